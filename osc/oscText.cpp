/*
 * Rewrites arbitrary bytes as zero-free UTF-8 by copying valid runs and escaping the bytes between
 * them.
 */
#include "oscText.h"

#include <utf8cpp/utf8.h>

#include <algorithm>

namespace {

// The high four bits give the first digit: byte 0x1f becomes \x1f.
void appendEscaped(std::string& written, unsigned char byte) {
    static const char kHexDigits[] = "0123456789abcdef";
    written += "\\x";
    written += kHexDigits[byte >> 4];
    written += kHexDigits[byte & 0xf];
}

// A run of valid UTF-8, its zero bytes escaped.
void appendValid(std::string& written, std::string::const_iterator from, std::string::const_iterator to) {
    for (auto zero = std::find(from, to, '\0'); zero != to; zero = std::find(from, to, '\0')) {
        written.append(from, zero);
        appendEscaped(written, 0);
        from = zero + 1;
    }
    written.append(from, to);
}

}  // namespace

std::string validUtf8(const std::string& text) {
    if (utf8::is_valid(text.begin(), text.end()) && text.find('\0') == std::string::npos) return text;
    std::string written;
    written.reserve(text.size() + 16);
    auto from = text.begin();
    for (;;) {
        // Zero is valid UTF-8, so appendValid handles it within the run. For bytes 61 ff 62, the
        // run "a" is copied, ff is escaped, and the search resumes at "b".
        const auto invalid = utf8::find_invalid(from, text.end());
        appendValid(written, from, invalid);
        if (invalid == text.end()) return written;
        appendEscaped(written, static_cast<unsigned char>(*invalid));
        from = invalid + 1;
    }
}
