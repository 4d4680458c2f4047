#include "console.h"

#include <errno.h>

#include <cctype>
#include <limits>
#include <type_traits>

namespace {

// Reads value by the stream's own rules. A failed read that did not meet the end of the
// input leaves the stream failing for good; clearing it and dropping the rest of the
// line lets the next read start on fresh input. A number too large for value fails with
// value held at its type's limit, which nothing else leaves there.
template <typename Value>
ReadOutcome readValue(std::istream& in, Value& value) {
    // A read that finds no input at all leaves value as it was: start from nothing.
    value = Value{};
    if (in >> value) return ReadOutcome::read;
    if (in.eof() || in.bad()) return ReadOutcome::inputEnded;
    bool beyondLimits = false;
    if constexpr (std::is_arithmetic_v<Value>) {
        beyondLimits = value == std::numeric_limits<Value>::max() || value == std::numeric_limits<Value>::lowest();
    }
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return beyondLimits ? ReadOutcome::outOfRange : ReadOutcome::notUnderstood;
}

template <typename Value>
ReadOutcome ask(Console& console, const std::string& prompt, Value& value) {
    say(console, prompt);
    return readValue(console.in, value);
}

bool sameLetter(char typed, char letter) {
    return std::tolower(static_cast<unsigned char>(typed)) == std::tolower(static_cast<unsigned char>(letter));
}

}  // namespace

void say(Console& console, const std::string& line) { console.out << line << std::endl; }

// Named like every other line the programs write on standard error: by the name the
// program was invoked under.
void complain(Console& console, const std::string& line) {
    console.err << program_invocation_short_name << ": " << line << std::endl;
}

bool askForLetter(Console& console, const std::string& prompt, char letter) {
    for (;;) {
        say(console, prompt);
        char typed = 0;
        if (!(console.in >> typed)) return false;
        if (sameLetter(typed, letter)) return true;
    }
}

ReadOutcome askForWord(Console& console, const std::string& prompt, std::string& word) {
    return ask(console, prompt, word);
}

ReadOutcome askForNumber(Console& console, const std::string& prompt, float& value) {
    return ask(console, prompt, value);
}

ReadOutcome askForWholeNumber(Console& console, const std::string& prompt, int32_t& value) {
    return ask(console, prompt, value);
}
