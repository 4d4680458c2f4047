// Arbitrary bytes as the point file, loaded by the visualizer's loader and checked
// against the loading rules worked through plainly (lines at line feeds, fields at
// commas, each through atof, short lines keeping the previous coordinates); and then
// the frames that follow: the playback step and the sphere placement over the loaded
// table, with the row, the rate and the clock readings taken from the input too. The
// file is also read split into small chunks on several threads, with a time column,
// which must give the sequential reader's result bit for bit. The same bytes are then
// read as a named file (the dialects: header, separators, any line end, whole numbers):
// split or on one thread the same table or the same refusal, and a table only of
// finite numbers in range; and with CR LF line ends for LF ones, the same again. A file
// with a header is read by its columns' names, or by names asked for, keeping value
// columns or not, as the file's size picks.
//
// The input's last 117 bytes are the numbers (FuzzedDataProvider takes numbers from the
// end: 4 + 8 + 1 for the run, 13 for each of 2 x 4 frames); what comes before is the file.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "decimalField.h"
#include "loading/namedPointFile.h"
#include "playback.h"
#include "pointFileParse.h"
#include "pointTable.h"
#include "spherePlacement.h"
#include "state.h"

namespace {

// Loads of the same file in one run: the second one meets a table already filled.
constexpr int kMostLoads = 2;
// Frames run after each load; enough for the row to advance, wrap and be jumped again.
constexpr int kFramesPerLoad = 4;

// What the input says about one frame.
struct FrameInput {
    bool gotoArrives;  // a Goto command lands before the frame
    int32_t gotoRow;
    int32_t elapsedMillis;
    int32_t frameNum;
};

struct RunInput {
    int32_t startRow;
    double playbackFps;
    int loads;
    FrameInput frames[kMostLoads][kFramesPerLoad];
};

int pointFile = -1;
std::string pointFilePath;
// The size of the input's file, as its reads pick what they ask by.
std::size_t pointFileSize = 0;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "point_file_fuzzer: %s\n", what);
    std::abort();
}

void replacePointFile(const std::vector<uint8_t>& content) {
    if (::ftruncate(pointFile, 0) != 0 || ::lseek(pointFile, 0, SEEK_SET) != 0) fail("cannot reset the point file");
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(pointFile, content.data() + written, content.size() - written);
        if (n <= 0) fail("cannot write the point file");
        written += static_cast<std::size_t>(n);
    }
}

// Any double at all, NaNs and infinities included.
double anyDouble(FuzzedDataProvider& input) {
    const uint64_t bits = input.ConsumeIntegral<uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The rows the loader must make of content, by the rules written out one by one.
std::vector<PointRow> expectedRows(const std::vector<uint8_t>& content) {
    const std::string text(content.begin(), content.end());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lineFeed; (lineFeed = text.find('\n', start)) != std::string::npos; start = lineFeed + 1) {
        std::string line = text.substr(start, lineFeed - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (start < text.size()) {
        std::string line = text.substr(start);
        if (line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }

    std::vector<PointRow> rows;
    PointRow scratch{};
    for (const std::string& line : lines) {
        std::size_t position = 1;
        std::size_t fieldStart = 0;
        for (std::size_t end = 0; end <= line.size() && position <= 3; ++end) {
            if (end != line.size() && line[end] != ',') continue;
            if (end > fieldStart) scratch[position++] = std::atof(line.substr(fieldStart, end - fieldStart).c_str());
            fieldStart = end + 1;
        }
        scratch[0] = static_cast<double>(rows.size() + 1);
        rows.push_back(scratch);
    }
    return rows;
}

bool sameRow(const PointRow& a, const PointRow& b) { return std::memcmp(a.data(), b.data(), sizeof(PointRow)) == 0; }

// The load's rows are the expected ones, and at most one more: the row that reading
// past a final line feed yields repeats the coordinates before it.
void checkRows(const VisualizerState& state, std::size_t firstRow, const std::vector<PointRow>& expected) {
    const std::size_t loaded = state.pointTable.size() - firstRow;
    if (loaded != expected.size() && loaded != expected.size() + 1) fail("the load made a wrong number of rows");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!sameRow(state.pointTable[firstRow + i], expected[i])) fail("a row differs from its line's fields");
    }
    if (loaded > expected.size()) {
        PointRow repeated = expected.empty() ? PointRow{} : expected.back();
        repeated[0] = static_cast<double>(loaded);
        if (!sameRow(state.pointTable.back(), repeated)) fail("the row after the last line is not a repeat");
    }
}

// The maximum of one axis over the rows of the last load, when none of them is NaN.
void checkAxisMaximum(const VisualizerState& state, std::size_t firstRow, std::size_t axis, double maximum) {
    bool anyNan = false;
    bool seen = false;
    double largest = 0.0;
    for (std::size_t i = firstRow; i < state.pointTable.size(); ++i) {
        const double value = state.pointTable[i][axis];
        anyNan = anyNan || std::isnan(value);
        if (!seen || value > largest) largest = value;
        seen = true;
    }
    if (!anyNan && std::memcmp(&largest, &maximum, sizeof largest) != 0 && largest != maximum) {
        fail("an axis maximum is not the largest coordinate of the load");
    }
}

// What one load must leave behind, whatever the file held.
void checkLoad(const VisualizerState& state, std::size_t rowsBefore, const std::vector<PointRow>& expected) {
    if (state.rowCount < 1) fail("rowCount below one after a load");
    const std::size_t loaded = static_cast<std::size_t>(state.rowCount - 1);
    if (state.pointTable.size() < loaded) fail("rowCount counts more rows than the table holds");
    // The load's rows are the last ones, numbered from 1.
    const std::size_t firstRow = state.pointTable.size() - loaded;
    if (firstRow != 0 && firstRow != rowsBefore) fail("a load neither replaced nor extended the table");
    checkRows(state, firstRow, expected);
    checkAxisMaximum(state, firstRow, 1, state.maxX);
    checkAxisMaximum(state, firstRow, 2, state.maxY);
    checkAxisMaximum(state, firstRow, 3, state.maxZ);
}

void checkFrame(const VisualizerState& state, int frame) {
    if (state.rowCount > 1 && (state.currentRow < 0 || state.currentRow >= state.rowCount - 1)) {
        fail("playback left currentRow outside the table");
    }
    const CycleColour colour = cycleColour(frame, state.currentRow);
    for (float channel : {colour.red, colour.green, colour.blue}) {
        if (!(channel >= 0.0f && channel <= 1.0f)) fail("a colour channel outside [0, 1]");
    }
    if (const auto position = spherePosition(state)) {
        for (float c : {position->x, position->y, position->z}) {
            if (!std::isfinite(c) || std::fabs(c) > kFarWorldCoordinate) fail("a sphere placed out of reach");
        }
    }
}

// Chunk sizes of the split read, picked by the file's size: from boundaries after nearly
// every line to a few in a file of a few hundred lines.
constexpr std::size_t kChunkSizes = 97;
// Time columns tried, from none up to a column beyond most lines.
constexpr std::size_t kTimeColumns = 6;

ParsedPointFile parseWith(unsigned threads, std::size_t chunkBytes, int timeColumn) {
    ParsedPointFile parsed;
    ParseSettings settings;
    settings.threads = threads;
    settings.chunkBytes = chunkBytes;
    settings.timeColumn = timeColumn;
    if (parsePointFile(pointFilePath.c_str(), settings, parsed) != ParseOutcome::parsed) fail("a parse failed");
    return parsed;
}

// Empty vectors may hold no storage at all: memcmp must not see their null pointers.
bool sameBytes(const void* a, const void* b, std::size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; }

bool sameParse(const ParsedPointFile& a, const ParsedPointFile& b) {
    const double aMaxima[] = {a.maxX, a.maxY, a.maxZ};
    const double bMaxima[] = {b.maxX, b.maxY, b.maxZ};
    return a.rows.size() == b.rows.size() && a.times.size() == b.times.size() &&
           sameBytes(a.rows.data(), b.rows.data(), a.rows.size() * sizeof(PointRow)) &&
           sameBytes(a.times.data(), b.times.data(), a.times.size() * sizeof(double)) &&
           sameBytes(aMaxima, bMaxima, sizeof aMaxima);
}

// The split read against the sequential reference, with a time column picked from the file.
void checkSplitRead(std::size_t fileSize) {
    const int timeColumn = static_cast<int>(fileSize % kTimeColumns);
    const ParsedPointFile sequential = parseWith(1, kDefaultParseChunkBytes, timeColumn);
    if (!sameParse(parseWith(2, 1 + fileSize % kChunkSizes, timeColumn), sequential)) fail("the split read differs");
}

// Names of columns a header may hold, asked for by --columns as the file's size picks.
const char* const kColumnNames[] = {"", "x=b,y=c,z=a", "t=time", "x=lasi:x,t=t", "z=up"};
constexpr std::size_t kColumnNameChoices = sizeof kColumnNames / sizeof kColumnNames[0];

NamedLoadResult readNamed(unsigned threads, std::size_t chunkBytes, int timeColumn) {
    NamedReadOptions options;
    options.threads = threads;
    options.chunkBytes = chunkBytes;
    options.columns.timeColumn = timeColumn;
    // Which columns a header's file is read by, and whether it keeps the others, from the
    // same numbers as the time column: every read of one input asks the same.
    const auto pick = static_cast<std::size_t>(timeColumn) + pointFileSize;
    options.columns.timeColumnGiven = pick % 2 == 0;
    options.columns.keepValueColumns = pick % 3 != 0;
    options.columns.names = std::get<ColumnNames>(parseColumnNames(kColumnNames[pick % kColumnNameChoices]));
    return readNamedPointFile(pointFilePath, options);
}

bool sameColumns(const std::vector<ValueColumn>& a, const std::vector<ValueColumn>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t column = 0; column < a.size(); ++column) {
        if (a[column].name != b[column].name || a[column].values.size() != b[column].values.size() ||
            !sameBytes(a[column].values.data(), b[column].values.data(), a[column].values.size() * sizeof(float)))
            return false;
    }
    return true;
}

bool sameNamed(const NamedLoadResult& a, const NamedLoadResult& b) {
    const ParsedPointFile& x = a.table;
    const ParsedPointFile& y = b.table;
    const double xMaxima[] = {x.maxX, x.maxY, x.maxZ};
    const double yMaxima[] = {y.maxX, y.maxY, y.maxZ};
    const bool sameFault =
        x.timeFault.has_value() == y.timeFault.has_value() && (!x.timeFault || x.timeFault->line == y.timeFault->line);
    return a.loaded == b.loaded && a.failure == b.failure && x.rows.size() == y.rows.size() &&
           x.times.size() == y.times.size() &&
           sameBytes(x.rows.data(), y.rows.data(), x.rows.size() * sizeof(PointRow)) &&
           sameBytes(x.times.data(), y.times.data(), x.times.size() * sizeof(double)) &&
           sameBytes(xMaxima, yMaxima, sizeof xMaxima) && a.linesSkipped == b.linesSkipped && sameFault &&
           a.columns == b.columns && sameColumns(x.columns, y.columns);
}

// The named read split against one thread, and what a loaded table may hold.
void checkNamedRead(std::size_t fileSize) {
    const int timeColumn = static_cast<int>(fileSize % kTimeColumns);
    const NamedLoadResult whole = readNamed(1, kDefaultParseChunkBytes, timeColumn);
    if (!sameNamed(readNamed(2, 1 + fileSize % kChunkSizes, timeColumn), whole)) fail("the named split read differs");
    if (whole.loaded == whole.table.rows.empty()) fail("a named load without rows, or a failure with rows");
    for (const PointRow& row : whole.table.rows) {
        // A gap holds the gap's NaN in every coordinate, and nothing else is no number.
        if (isGapRow(row)) {
            if (!isGapCoordinate(row[2]) || !isGapCoordinate(row[3])) fail("a gap row with a coordinate");
            continue;
        }
        for (std::size_t axis = 1; axis < row.size(); ++axis) {
            if (!(std::fabs(row[axis]) <= kLargestWholeNumber)) fail("a named load holds a number out of range");
        }
    }
    for (double time : whole.table.times) {
        if (!(std::fabs(time) <= kLargestTimeNumber)) fail("a named load holds a time out of range");
    }
    for (const ValueColumn& column : whole.table.columns) {
        if (column.values.size() != whole.table.rows.size()) fail("a value column without one value a row");
    }
}

// The named read's shortcuts for plain lines against its full rules alone: the same
// lines with CR LF ends, which no shortcut takes, read the same.
void checkNamedShortcuts(const std::vector<uint8_t>& content) {
    if (std::find(content.begin(), content.end(), '\r') != content.end()) return;
    const int timeColumn = static_cast<int>(content.size() % kTimeColumns);
    const NamedLoadResult whole = readNamed(1, kDefaultParseChunkBytes, timeColumn);
    std::vector<uint8_t> withCarriageReturns;
    for (uint8_t byte : content) {
        if (byte == '\n') withCarriageReturns.push_back('\r');
        withCarriageReturns.push_back(byte);
    }
    replacePointFile(withCarriageReturns);
    const bool same = sameNamed(readNamed(1, kDefaultParseChunkBytes, timeColumn), whole);
    replacePointFile(content);
    if (!same) fail("the named read of plain lines differs from its full rules");
}

RunInput readNumbers(FuzzedDataProvider& input) {
    RunInput run{};
    run.startRow = input.ConsumeIntegral<int32_t>();
    run.playbackFps = anyDouble(input);
    run.loads = input.ConsumeIntegralInRange(1, kMostLoads);
    for (auto& load : run.frames) {
        for (FrameInput& frame : load) {
            frame.gotoArrives = input.ConsumeBool();
            frame.gotoRow = input.ConsumeIntegral<int32_t>();
            frame.elapsedMillis = input.ConsumeIntegral<int32_t>();
            frame.frameNum = input.ConsumeIntegral<int32_t>();
        }
    }
    return run;
}

void runFrames(VisualizerState& state, const FrameInput (&frames)[kFramesPerLoad]) {
    for (const FrameInput& frame : frames) {
        if (frame.gotoArrives) state.currentRow = frame.gotoRow;
        playbackStep(state, frame.elapsedMillis);
        checkFrame(state, frame.frameNum);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pointFile = ::memfd_create("3dpoints.csv", 0);
    if (pointFile < 0) fail("no memory file for the point table");
    pointFilePath = "/proc/self/fd/" + std::to_string(pointFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const RunInput run = readNumbers(input);
    const std::vector<uint8_t> content = input.ConsumeRemainingBytes<uint8_t>();
    replacePointFile(content);
    pointFileSize = content.size();
    const std::vector<PointRow> expected = expectedRows(content);
    checkSplitRead(content.size());
    checkNamedRead(content.size());
    checkNamedShortcuts(content);

    VisualizerState state;
    state.currentRow = run.startRow;
    state.playbackFps = run.playbackFps;
    for (int load = 0; load < run.loads; ++load) {
        const std::size_t rowsBefore = state.pointTable.size();
        if (!loadPointTable(state, pointFilePath.c_str())) fail("the point file could not be opened");
        checkLoad(state, rowsBefore, expected);
        runFrames(state, run.frames[load]);
    }
    return 0;
}
