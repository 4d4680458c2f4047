/*
 * Splits one line into fields in a single pass from left to right. At the start of a field the
 * splitter looks past blanks: a quote there hands over to the quoted reader, anything else is
 * taken bare up to the next separator. The header helper tries candidate separators through the
 * same splitter, so they are judged by the same quoting rules.
 */
#include "paths/delimitedFields.h"

namespace {

constexpr char kQuote = '"';

bool isBlankBeside(char c, char separator) { return c != separator && (c == ' ' || c == '\t'); }

std::size_t blanksEnd(const std::string& line, std::size_t at, char separator) {
    while (at < line.size() && isBlankBeside(line[at], separator)) ++at;
    return at;
}

// The quoted field whose opening quote is at `at`, into field; where its closing quote
// ends, or npos when it has none.
std::size_t readQuoted(const std::string& line, std::size_t at, std::string& field) {
    for (++at; at < line.size(); ++at) {
        // Two quotes in a row add one quote to the field and are stepped over together; a lone one
        // closes it.
        if (line[at] != kQuote) {
            field += line[at];
        } else if (at + 1 < line.size() && line[at + 1] == kQuote) {
            field += kQuote;
            ++at;
        } else {
            return at + 1;
        }
    }
    return std::string::npos;
}

}  // namespace

DelimitedLine splitDelimited(const std::string& line, char separator) {
    DelimitedLine split;
    const auto faulty = [&split](const char* why) {
        // The fields vector holds only the fields finished so far, so its size + 1 numbers the
        // faulty one from 1.
        split.fault = "field " + std::to_string(split.fields.size() + 1) + " " + why;
        return split;
    };
    std::size_t start = 0;
    while (true) {
        std::size_t end = blanksEnd(line, start, separator);
        if (end < line.size() && line[end] == kQuote) {
            std::string field;
            end = readQuoted(line, end, field);
            if (end == std::string::npos) return faulty("opens a quote it does not close");
            end = blanksEnd(line, end, separator);
            if (end < line.size() && line[end] != separator) return faulty("has more after its closing quote");
            split.fields.push_back(std::move(field));
        } else {
            // The search begins at start, not past the blanks, so a bare field keeps its leading
            // and trailing blanks.
            end = line.find(separator, start);
            split.fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        }
        // A separator as the line's last byte does not end the loop: start becomes the line's size
        // and one more, empty, field follows.
        if (end >= line.size()) return split;
        start = end + 1;
    }
}

char separatorOfHeader(const std::string& header) {
    for (const char candidate : {'\t', ';', ','}) {
        const DelimitedLine split = splitDelimited(header, candidate);
        if (split.fault.empty() && split.fields.size() > 1) return candidate;
    }
    return ',';
}
