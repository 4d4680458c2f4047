#pragma once

// The fields of one line of a delimited table as spreadsheets write them: split at a
// separator byte, each field either bare or quoted in double quotes, so that it may hold
// the separator, with "" inside standing for one quote. Blanks (spaces, and tabs where the
// separator is not one) may stand around a quoted field. A quote inside a bare field is a
// byte of it like any other. A quoted field ends on its line: one left open, or followed by
// more than blanks before the next separator, is a fault of the line.

#include <string>
#include <vector>

struct DelimitedLine {
    std::vector<std::string> fields;  // quoted ones without their quotes
    std::string fault;                // empty when every field is whole; else which is not, and why
};

DelimitedLine splitDelimited(const std::string& line, char separator);

// The separator a header uses: the first of a tab, a semicolon and a comma that splits it
// into more than one field without a fault; a comma when none does.
char separatorOfHeader(const std::string& header);
