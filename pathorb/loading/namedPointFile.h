#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loading/pointColumns.h"
#include "player/pathConfinement.h"
#include "pointFileParse.h"
#include "state.h"
#include "timeColumn.h"

// The named load: reads a point file a user names (/pathorb/load, the command line) into
// a new table through the point file's reader (pointFileParse.h), split and parsed on
// all cores like the file command's large loads, with the options real files need:
//   - a UTF-8 byte-order mark;
//   - a header line: a first line in which no field starts a number (skipped), whose
//     names choose the columns read (loading/pointColumns.h), and a row of units under
//     it (every field a unit's word: "mm", "s"; skipped);
//   - blank lines (skipped); LF, CRLF and CR line ends, mixed as they come;
//   - the separator of the first data line: a tab, else a semicolon, else a comma, else
//     runs of spaces. With semicolons a comma in a field is a decimal comma ("3,5").
// Every field read (x, y, z and the time column; fields after the last of them, and by
// position those not chosen, are not looked at) is one finite decimal number from its
// first character to its last, blanks around it allowed, of magnitude at most
// kLargestWholeNumber; a line with fewer than three fields keeps the previous line's
// remaining coordinates. With columns chosen by the header's names a field of x, y or z
// that is empty or not a number makes its row a gap (state.h). Anything else is refused
// with the reason, naming the file and the first bad line (quoted, escaped) and, with a
// header, the column: a field that is not such a number, a line longer than
// kLongestNamedLine, a file that cannot be opened, is not a regular file (a FIFO, a
// device), changes while it is read, or holds no row. Point files in the file command's
// own format give the same numbers either way.
//
// The loader (loading/backgroundLoads.h) installs the table only when the read succeeded,
// so a failed load leaves the table it had.
//
// With a time column (counted from 1 among a line's fields) its field is also read into
// `times`, one a row, by the same carrying rule, in seconds: numbers in the column's unit
// (loading/pointColumns.h), or ISO 8601 date-times (isoDateTime.h; when the first row's is
// one) from the first row's; a line that does not reach it keeps the time of the line
// before. `times` stays empty when no line reaches it, and timeFault names the first line
// whose time goes back (a table may be loaded so, but not played at its times).

// Columns by the defaults, but no time column: x, y and z alone.
inline ColumnRequest noTimeColumn() {
    ColumnRequest request;
    request.timeColumn = 0;
    return request;
}

// The longest line a named file may hold, in bytes.
constexpr std::size_t kLongestNamedLine = std::size_t{1} << 20;

struct NamedReadOptions {
    // Which columns hold x, y, z and the time (loading/pointColumns.h).
    ColumnRequest columns = noTimeColumn();
    Confinement confinement = Confinement::none;
    ParseProgress* progress = nullptr;  // bytes read, and a cancel, for a load on another thread
    unsigned threads = 0;               // 0: one a processor
    std::size_t chunkBytes = kDefaultParseChunkBytes;
};

struct NamedLoadResult {
    bool loaded = false;
    std::string failure;    // when not loaded
    ParsedPointFile table;  // its rows, times, maxima and time fault, when loaded
    int linesSkipped = 0;   // header, units and blank lines
    // The columns read, as the header names them ("x=east,y=north,z=up,t=time"); "" for
    // a file without a header.
    std::string columns;
    // Whether the file's last byte ends a line: a file that ended so before and no
    // longer does was cut short while written (a full disk) or is still being written.
    bool endsWithLineBreak = false;
};

// Why a read that ended so failed ("cannot be opened", a refusal's reason); "" for parsed.
std::string parseFailureReason(ParseOutcome outcome, const ParsedPointFile& parsed);

NamedLoadResult readNamedPointFile(const std::string& path, const NamedReadOptions& options = {});
