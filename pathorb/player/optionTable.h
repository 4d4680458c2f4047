#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The visualizer's command-line options are one table, extended per extension like
// the commands (addPlayerOptions, ...). An option is "--name" alone or "--name VALUE"
// (also "--name=VALUE"); one whose argument is written in brackets ("[PORT]") takes its
// value only when one is given: "--name=VALUE", or a next word that starts with a
// digit. Operands (words not starting with "--") go, in order, to the
// operands registered, and every one left over to the last if it repeats. A handler returns why its value is wrong, or
// "" when it took it.
// --help and --version are the parser's own.
//
// parseCommandLine: with no options the program runs as it always has. --help prints
// the usage, every option, key and message to standard output and exits 0; --version
// prints "pathorb <version>" and exits 0; anything wrong prints the reason and the
// usage to standard error and exits with status 2.

using OptionHandler = std::function<std::string(const std::string& value)>;

struct ProgramOption {
    std::string name;      // "--port"
    std::string argument;  // "N"; empty for an option without a value
    std::string help;      // one line
    OptionHandler handler;
};

struct ProgramOperand {
    std::string name;  // "FILE"
    std::string help;
    OptionHandler handler;
    // The last operand may take every word left ("[FILE...]").
    bool repeats = false;
};

class OptionTable {
public:
    void add(ProgramOption option);
    void addOperand(ProgramOperand operand);
    const std::vector<ProgramOption>& options() const { return optionEntries; }
    const std::vector<ProgramOperand>& operands() const { return operandEntries; }
    const ProgramOption* find(const std::string& name) const;

private:
    std::vector<ProgramOption> optionEntries;
    std::vector<ProgramOperand> operandEntries;
};

struct CommandLineOutcome {
    bool run = true;  // false: exit at once with status
    int status = 0;
};

struct PlayerRegistry;

// The one-line usage: "pathorb [--port N] ... [FILE]".
std::string usageLine(const OptionTable& options);
// What --help prints.
void printHelp(const PlayerRegistry& registry, std::ostream& out);
CommandLineOutcome parseCommandLine(int argc, const char* const* argv, const PlayerRegistry& registry,
                                    std::ostream& out, std::ostream& err);
