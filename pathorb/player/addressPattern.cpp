/*
 * Reads address patterns into tokens and tests addresses against them. The reader goes through the
 * text once, starting a new part at each slash, and gives up at the first fault with a message
 * saying what is wrong. Matching pairs the pattern's parts with the address's one by one, so no
 * wildcard reaches across a slash. Within a part it follows all reachable positions at once
 * instead of backtracking.
 */
#include "player/addressPattern.h"

#include <utility>

namespace {

using Token = AddressPattern::Token;
using Part = AddressPattern::Part;

constexpr std::size_t kCharacters = 256;

// The comma, dash and exclamation mark are left out because they have a meaning only inside braces
// or brackets.
bool isPatternCharacter(char c) { return c == '?' || c == '*' || c == '[' || c == ']' || c == '{' || c == '}'; }

// Plain char may be signed, and a byte above 127 would then become a negative table index.
unsigned char byte(char c) { return static_cast<unsigned char>(c); }

// A cursor over one pattern, good for a single read. It refers to the text without copying it, so
// the text must outlive the reader. Each successful token read leaves the cursor just past what it
// consumed.
class PatternReader {
public:
    explicit PatternReader(const std::string& text) : text(text) {}

    std::optional<std::vector<Part>> read(std::string& fault) {
        // There is one part from the start, so \"/a/b\" gives three: an empty one, \"a\" and
        // \"b\". Empty text gives a single empty part.
        std::vector<Part> parts(1);
        while (at < text.size()) {
            const char c = text[at];
            if (c == '/') {
                ++at;
                parts.emplace_back();
            } else if (!readToken(parts.back(), fault)) {
                return std::nullopt;
            }
        }
        return parts;
    }

private:
    bool readToken(Part& part, std::string& fault) {
        const char c = text[at];
        switch (c) {
            case '?':
                ++at;
                part.push_back({Token::Kind::anyOne, {}, {}});
                return true;
            case '*':
                ++at;
                // A run of stars matches what one does.
                if (part.empty() || part.back().kind != Token::Kind::anyRun) {
                    part.push_back({Token::Kind::anyRun, {}, {}});
                }
                return true;
            case '[':
                return readBracket(part, fault);
            case '{':
                return readBraces(part, fault);
            case ']':
            case '}':
                fault = std::string("\"") + c + "\" at " + std::to_string(at) + " closes nothing";
                return false;
            default:
                appendLiteral(part, c);
                ++at;
                return true;
        }
    }

    // Neighbouring plain characters grow one token: \"ab?c\" becomes the literal \"ab\", a
    // single-character wildcard and the literal \"c\".
    void appendLiteral(Part& part, char c) {
        if (part.empty() || part.back().kind != Token::Kind::literal) {
            part.push_back({Token::Kind::literal, {}, {std::string()}});
        }
        part.back().words[0] += c;
    }

    // The text up to the closer, or a fault when it is not there or holds what it may not.
    bool readEnclosed(char opener, char closer, std::string& inside, std::string& fault) {
        const std::size_t start = at;
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            const char c = text[i];
            // The closer is tested before the forbidden characters, and the cursor moves only on
            // success.
            if (c == closer) {
                inside = text.substr(at + 1, i - at - 1);
                at = i + 1;
                return true;
            }
            if (c == '/' || c == '[' || c == '{' || (c == ']' && closer == '}') || (c == '}' && closer == ']')) {
                fault = std::string("\"") + opener + "\" at " + std::to_string(start) + " holds \"" + c + "\"";
                return false;
            }
        }
        fault = std::string("\"") + opener + "\" at " + std::to_string(start) + " is not closed";
        return false;
    }

    bool readBracket(Part& part, std::string& fault) {
        const std::size_t start = at;
        std::string inside;
        if (!readEnclosed('[', ']', inside, fault)) return false;
        const bool negated = !inside.empty() && inside[0] == '!';
        // The mark goes before the emptiness test, so \"[!]\" is a fault just as \"[]\" is.
        if (negated) inside.erase(0, 1);
        if (inside.empty()) {
            fault = "\"[\" at " + std::to_string(start) + " lists no character";
            return false;
        }
        std::vector<bool> listed(kCharacters, false);
        for (std::size_t i = 0; i < inside.size(); ++i) {
            // A dash between two characters is a range; first or last it is itself.
            if (i + 2 < inside.size() && inside[i + 1] == '-') {
                unsigned from = byte(inside[i]);
                unsigned to = byte(inside[i + 2]);
                // A backward range means the same as a forward one: \"c-a\" lists a, b and c.
                if (from > to) std::swap(from, to);
                // The counter is wider than a byte, so a range ending at 255 still terminates.
                for (unsigned c = from; c <= to; ++c) listed[c] = true;
                // With the loop's own step this passes the whole range. In \"a-c-e\" the second
                // dash is therefore listed as itself, followed by e.
                i += 2;
            } else {
                listed[byte(inside[i])] = true;
            }
        }
        if (negated) listed.flip();
        // Done after the flip, since negation would otherwise let a slash in.
        listed[byte('/')] = false;
        part.push_back({Token::Kind::oneOf, std::move(listed), {}});
        return true;
    }

    bool readBraces(Part& part, std::string& fault) {
        std::string inside;
        if (!readEnclosed('{', '}', inside, fault)) return false;
        std::vector<std::string> words;
        std::size_t begin = 0;
        for (std::size_t comma = inside.find(','); comma != std::string::npos; comma = inside.find(',', begin)) {
            words.push_back(inside.substr(begin, comma - begin));
            begin = comma + 1;
        }
        // The text after the last comma is a word even when empty, so \"{a,}\" matches \"a\" or
        // nothing at all.
        words.push_back(inside.substr(begin));
        part.push_back({Token::Kind::word, {}, std::move(words)});
        return true;
    }

    const std::string& text;
    std::size_t at = 0;
};

// Whether part matches the whole of word: the ends of the word each token can reach,
// token by token, so that no pattern takes more than tokens x length steps (times the
// words of a brace).
bool partMatches(const Part& part, const char* word, std::size_t length) {
    // reached[i] says that the tokens so far can consume exactly the first i characters, hence one
    // entry more than the length. For \"{a,ab}c\" against \"abc\" the braces reach 1 and 2; from 1
    // the literal fails on b, from 2 it reaches 3, the whole word.
    std::vector<bool> reached(length + 1, false);
    reached[0] = true;
    for (const Token& token : part) {
        std::vector<bool> next(length + 1, false);
        bool any = false;
        for (std::size_t from = 0; from <= length; ++from) {
            if (!reached[from]) continue;
            switch (token.kind) {
                case Token::Kind::anyRun:
                    for (std::size_t to = from; to <= length; ++to) next[to] = true;
                    any = true;
                    // The lowest reached position already marks everything after it, so going on
                    // would only repeat work.
                    from = length;  // every later end is reached already
                    break;
                case Token::Kind::anyOne:
                    if (from < length) next[from + 1] = any = true;
                    break;
                case Token::Kind::oneOf:
                    if (from < length && token.characters[byte(word[from])]) next[from + 1] = any = true;
                    break;
                case Token::Kind::literal:
                case Token::Kind::word:
                    for (const std::string& candidate : token.words) {
                        // The size test comes first so that the comparison stays within the word,
                        // which may be followed by more of the address.
                        if (candidate.size() <= length - from &&
                            candidate.compare(0, candidate.size(), word + from, candidate.size()) == 0) {
                            next[from + candidate.size()] = any = true;
                        }
                    }
                    break;
            }
        }
        // With no position left, later tokens have nowhere to start from.
        if (!any) return false;
        reached = std::move(next);
    }
    return reached[length];
}

}  // namespace

bool hasPatternCharacters(const std::string& address) {
    for (const char c : address) {
        if (isPatternCharacter(c)) return true;
    }
    return false;
}

std::optional<AddressPattern> AddressPattern::parse(const std::string& text, std::string& fault) {
    // Bounding the text also bounds the number of tokens each match has to step through.
    if (text.size() > kLongestAddressPattern) {
        fault = "longer than " + std::to_string(kLongestAddressPattern) + " bytes";
        return std::nullopt;
    }
    std::optional<std::vector<Part>> parts = PatternReader(text).read(fault);
    if (!parts) return std::nullopt;
    return AddressPattern(std::move(*parts));
}

bool AddressPattern::matches(const std::string& address) const {
    std::size_t begin = 0;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const std::size_t slash = address.find('/', begin);
        const bool last = index + 1 == parts.size();
        // The pattern's last part must meet the address's last, and no earlier one may. \"/a\"
        // fails on \"/a/b\" because a slash remains, and \"/a/b\" fails on \"/a\" because none
        // does.
        if (last != (slash == std::string::npos)) return false;
        const std::size_t end = last ? address.size() : slash;
        if (!partMatches(parts[index], address.data() + begin, end - begin)) return false;
        // After the last part this lies past the end of the address, but the loop stops before
        // using it.
        begin = end + 1;
    }
    return true;
}

// Needs at least one part beyond the one tested: \"/a/b\" can match the word \"a\", while \"/a\"
// has only two parts and gives false.
bool AddressPattern::firstPartMatches(const std::string& word) const {
    // Part 0 is what comes before the leading slash: empty in every address.
    return parts.size() > 2 && parts[0].empty() && partMatches(parts[1], word.data(), word.size());
}
