#pragma once

#include <string>

// OSC 1.0 leaves the encoding of a string open; peers read UTF-8, and many refuse a
// string that is not. Text the programs quote from outside (a file name, an address a
// peer sent) may hold any bytes, so what they send their peers is written by this rule:
// valid UTF-8 without zero bytes is written as it is; each byte that breaks it (and each
// zero byte, which would end an OSC string) is written as \xNN, two lowercase hex digits,
// as Python's "backslashreplace" writes it. A backslash already in the text stays as it
// is.
std::string validUtf8(const std::string& text);
