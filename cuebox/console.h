#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// The controller's console: the user's answers come in, prompts and progress lines go
// out, and complaints about input go to the error stream. The program wires it to the
// standard streams; tests wire it to string streams.
struct Console {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// How a read from the console ended.
enum class ReadOutcome {
    read,           // the value was read
    notUnderstood,  // the input could not be read as the value; the rest of its line was dropped
    outOfRange,     // a number beyond what the value can hold; the rest of its line was dropped
    inputEnded,     // the console has no more input, now or ever after
};

// Writes line and a line break to the console's output, then flushes, so that the user
// sees it before the next read blocks.
void say(Console& console, const std::string& line);
// Writes one line on the error stream, after the program's invocation name.
void complain(Console& console, const std::string& line);

// Writes prompt and reads non-blank characters one at a time, prompting again before
// each further one, until one is letter in either case. The rest of its line stays in
// the input. Returns false when the input ends first.
bool askForLetter(Console& console, const std::string& prompt, char letter);

// Writes prompt and reads one blank-delimited word into word.
ReadOutcome askForWord(Console& console, const std::string& prompt, std::string& word);

// Writes prompt and reads a decimal number, with fraction and exponent, into value.
ReadOutcome askForNumber(Console& console, const std::string& prompt, float& value);

// Writes prompt and reads an optionally signed whole number into value; the read stops
// before the first character that cannot belong to it, which stays in the input.
ReadOutcome askForWholeNumber(Console& console, const std::string& prompt, int32_t& value);
