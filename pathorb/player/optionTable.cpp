#include "player/optionTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "pathorbVersion.h"
#include "player/namespaceWords.h"
#include "player/registry.h"
#include "pointTable.h"
#include "ports.h"

namespace {

constexpr const char* kProgramName = "pathorb";
constexpr const char* kHelpOption = "--help";
constexpr const char* kVersionOption = "--version";
constexpr std::size_t kHelpColumn = 24;

// Keeps at least two spaces before the description. A text of 20 characters gets 4 spaces to reach
// column 24; one of 23 no longer fits and gets two, which shifts its description to the right.
std::string padded(const std::string& text) {
    return text.size() + 2 <= kHelpColumn ? text + std::string(kHelpColumn - text.size(), ' ') : text + "  ";
}

std::string optionWithArgument(const ProgramOption& option) {
    return option.argument.empty() ? option.name : option.name + " " + option.argument;
}

struct Failure {
    std::string reason;
};

// Splits "--name=value" into its two parts; otherwise leaves value unset.
bool splitInlineValue(const std::string& word, std::string& name, std::string& value) {
    // The first equals sign splits the word, so a value may hold more of them: "--name=a=b" gives
    // "--name" and "a=b".
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
        name = word;
        return false;
    }
    name = word.substr(0, equals);
    value = word.substr(equals + 1);
    return true;
}

// "[PORT]": the value may be left out.
bool isOptionalArgument(const std::string& argument) { return !argument.empty() && argument.front() == '['; }

// A left-out value is told from the word after it by its first letter: a number is the
// value, anything else (an option, a file) is not.
bool takesOptionalValue(const std::string& word) {
    // The cast matters for bytes above 127: where char is signed they are negative, and isdigit is
    // undefined for such values.
    return !word.empty() && std::isdigit(static_cast<unsigned char>(word[0]));
}

}  // namespace

// Names are not checked for duplicates: find returns the first entry of a name, while the help
// lists both.
void OptionTable::add(ProgramOption option) { optionEntries.push_back(std::move(option)); }
void OptionTable::addOperand(ProgramOperand operand) { operandEntries.push_back(std::move(operand)); }

// The pointer leads into the vector, so a later add may invalidate it.
const ProgramOption* OptionTable::find(const std::string& name) const {
    for (const ProgramOption& option : optionEntries) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

std::string usageLine(const OptionTable& options) {
    std::string line = std::string("usage: ") + kProgramName;
    for (const ProgramOption& option : options.options()) line += " [" + optionWithArgument(option) + "]";
    for (const ProgramOperand& operand : options.operands()) {
        line += " [" + operand.name + (operand.repeats ? "...]" : "]");
    }
    return line + "\n       " + kProgramName + " " + kHelpOption + "|" + kVersionOption;
}

// Options, operands, keys and commands come from the registry, so the registrations must be
// complete before this runs. The two built-in options, Escape and the controller's messages are
// not in those tables and are written out here.
void printHelp(const PlayerRegistry& registry, std::ostream& out) {
    out << usageLine(registry.options) << "\n\nPlay back a path of 3D points, steered over OSC.\n\nOptions:\n";
    for (const ProgramOperand& operand : registry.options.operands()) {
        out << "  " << padded(operand.name) << operand.help << "\n";
    }
    for (const ProgramOption& option : registry.options.options()) {
        out << "  " << padded(optionWithArgument(option)) << option.help << "\n";
    }
    out << "  " << padded(kHelpOption) << "print this help and exit\n";
    out << "  " << padded(kVersionOption) << "print the version and exit\n";
    out << "\nKeys in the window:\n";
    for (const KeyBinding& binding : registry.keys.bindings()) {
        out << "  " << padded(binding.name) << binding.description << "\n";
    }
    out << "  " << padded("Escape") << "end the program\n";
    out << "\nOSC messages (s a string; n a number, sent as int32, float, int64 or double; b a flag,\n"
           "1 or 0 as a number, or true or false; [ ] optional; replies go to the sender):\n";
    for (const PlayerCommand& command : registry.commands.commands()) {
        out << "  " << command.address;
        if (!command.signature.empty()) out << " " << command.signature;
        out << "\n      " << command.description << "\n";
    }
    out << "\nReplies and pushes (replies to a command's sender, pushes to the subscribers):\n";
    for (const SentMessage& sent : kPlayerSends) {
        out << "  " << sent.address;
        if (*sent.arguments) out << " " << sent.arguments;
        out << "\n      " << sent.description << "\n";
    }
    out << "\nThe controller's messages (the address pattern names the host the Done reply goes to):\n"
        << "  " << padded("file NAME RATE (ssf)") << "set the rate, load " << kPointFileName
        << ", reply Done to the reply port (" << kReplyPort << " unless --reply-port)\n"
        << "  " << padded("Start (s)") << "start the animation (and resume a pause)\n"
        << "  " << padded("Goto ROW (si)") << "jump to that row\n"
        << "  " << padded("fps RATE (sf)") << "change the rate\n";
}

CommandLineOutcome parseCommandLine(int argc, const char* const* argv, const PlayerRegistry& registry,
                                    std::ostream& out, std::ostream& err) {
    const OptionTable& table = registry.options;
    const auto refuse = [&](const std::string& reason) {
        err << kProgramName << ": " << reason << "\n" << usageLine(table) << "\n";
        return CommandLineOutcome{false, 2};
    };
    std::size_t operandsTaken = 0;
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const std::string word = argv[index];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            const std::vector<ProgramOperand>& operands = table.operands();
            const bool lastRepeats = !operands.empty() && operands.back().repeats;
            if (operandsTaken == operands.size() && !lastRepeats) {
                return refuse("unexpected argument \"" + word + "\"");
            }
            const ProgramOperand& operand = operands[std::min(operandsTaken++, operands.size() - 1)];
            const std::string reason = operand.handler(word);
            if (!reason.empty()) return refuse(operand.name + ": " + reason);
            continue;
        }
        if (word == kHelpOption) {
            printHelp(registry, out);
            return {false, 0};
        }
        if (word == kVersionOption) {
            out << kProgramName << " " << kVersion << "\n";
            return {false, 0};
        }
        std::string name;
        std::string value;
        const bool inlineValue = splitInlineValue(word, name, value);
        const ProgramOption* option = table.find(name);
        if (!option) return refuse("unknown option \"" + name + "\"");
        if (option->argument.empty() && inlineValue) return refuse(name + " takes no value");
        if (!option->argument.empty() && !inlineValue) {
            if (isOptionalArgument(option->argument)) {
                if (index + 1 < argc && takesOptionalValue(argv[index + 1])) value = argv[++index];
            } else {
                if (index + 1 == argc) return refuse(name + " needs a value " + option->argument);
                value = argv[++index];
            }
        }
        const std::string reason = option->handler(value);
        if (!reason.empty()) return refuse(name + ": " + reason);
    }
    return {};
}
