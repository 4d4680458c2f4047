#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// OSC 1.0's address patterns: an address in which, within each part between slashes,
// "?" matches any one character, "*" any run of characters (none included), "[abc]" one
// of the characters listed ("a-z" a range, "!" first the characters not listed, "-"
// first or last itself) and "{foo,bar}" one of the words listed. Every other character,
// and each slash, matches itself; no wildcard matches a slash.
//
// A pattern is refused (AddressPattern::parse says why) when a "[" or "{" is not closed,
// a "]" or "}" closes nothing, a bracket or brace holds a slash or another "[" or "{",
// a bracket lists nothing, or the pattern is longer than kLongestAddressPattern bytes.
// Matching takes time in proportion to the pattern's length times the address's,
// whatever the wildcards.

constexpr std::size_t kLongestAddressPattern = 1024;

// True when address has a character that only a pattern has: ? * [ ] { }.
bool hasPatternCharacters(const std::string& address);

class AddressPattern {
public:
    // The pattern text says, or nothing with fault saying why it is refused.
    static std::optional<AddressPattern> parse(const std::string& text, std::string& fault);

    // True when the pattern matches every part of address, and address has as many parts.
    bool matches(const std::string& address) const;
    // True when the pattern's first part matches word (an address's first part, no slash)
    // and the pattern has further parts.
    bool firstPartMatches(const std::string& word) const;

    struct Token {
        enum class Kind { literal, anyOne, anyRun, oneOf, word } kind;
        std::vector<bool> characters;    // oneOf: by unsigned character, already negated
        std::vector<std::string> words;  // word: the alternatives; literal: one word
    };
    using Part = std::vector<Token>;

private:
    explicit AddressPattern(std::vector<Part> parts) : parts(std::move(parts)) {}
    std::vector<Part> parts;
};
