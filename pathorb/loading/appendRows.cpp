/*
 * Builds batches of rows from plain numbers or blob bytes, judges them against a table and its
 * times, and writes them at the table's end. Refusals come back as text in place of a result. The
 * writing functions check nothing themselves, so appendRefusal has to pass a batch first. Growth
 * is done by hand ahead of the writes, to control how much memory is taken and how.
 */
#include "loading/appendRows.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr double kColumnsWithoutTime = 3;
constexpr double kColumnsWithTime = 4;

// This has to come before the time order check: NaN compares false with everything, so it would
// pass there, and as a first value it would stick as a maximum.
bool allFinite(const AppendBatch& batch) {
    for (const auto& point : batch.points) {
        for (const double value : point) {
            if (!std::isfinite(value)) return false;
        }
    }
    for (const double time : batch.times) {
        if (!std::isfinite(time)) return false;
    }
    return true;
}

// An empty table takes a batch with or without times, and from then on appended rows must be of
// the same kind.
std::optional<std::string> timesRefusal(const std::vector<PointRow>& rows, const std::vector<double>& tableTimes,
                                        const AppendBatch& batch) {
    const bool tableHasRows = !rows.empty();
    if (tableHasRows && !tableTimes.empty() && batch.times.empty()) {
        return std::string("the table has times: every row appended needs its time");
    }
    if (tableHasRows && tableTimes.empty() && !batch.times.empty()) {
        return std::string("the table has no times: rows appended take none");
    }
    // Minus infinity lets the first time pass when there is none before it. Equal times are
    // accepted: after 5.0, a batch of 5.0 and 4.9 is refused for the 4.9.
    double before = tableHasRows && !tableTimes.empty() ? tableTimes.back() : -HUGE_VAL;
    for (const double time : batch.times) {
        if (time < before) return "a row's time goes back before the row above it";
        before = time;
    }
    return std::nullopt;
}

// A live stream grows the table for as long as it runs, and the kernel's zeroing of the
// memory it grows into is most of what appending costs. So the memory is taken in steps
// of four times the rows (untouched memory is only reserved: the resident size follows
// the rows), so that fewer rows are moved into fresh memory at each step, and asked of
// the kernel as huge pages where it gives them (transparent huge pages on request): a
// page fault every 65,536 rows rather than every 128. Where four times is more than the
// machine lends, twice, then just what is needed.
constexpr std::size_t kHugePage = 2 << 20;
constexpr std::size_t kGrowthSteps[] = {4, 2};

// The start is rounded up and the end down, so only whole huge pages inside the block are advised:
// 6 MiB starting at 3 MiB gives 4 to 8 MiB. The result of madvise is ignored, since without it the
// memory still works with ordinary pages.
void adviseHugePages(void* start, std::size_t bytes) {
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kHugePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// With capacity 1000 and 1001 rows needed, this tries 4000, then 2000, then 1001. The last try is
// outside the catch, so its failure reaches the caller while the table is still untouched.
std::vector<PointRow> reservedRows(std::size_t rows, std::size_t capacity) {
    std::vector<PointRow> grown;
    for (const std::size_t factor : kGrowthSteps) {
        try {
            grown.reserve(std::max(rows, factor * capacity));
            return grown;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    }
    grown.reserve(rows);
    return grown;
}

void reserveRows(std::vector<PointRow>& table, std::size_t rows) {
    if (rows <= table.capacity()) return;
    std::vector<PointRow> grown = reservedRows(rows, table.capacity());
    // The advice comes before the copy, because the copy is what first touches the pages.
    adviseHugePages(grown.data(), grown.capacity() * sizeof(PointRow));
    grown.assign(table.begin(), table.end());
    // The old memory is freed when grown goes out of scope, so pointers and iterators into the
    // table from before the call are no longer valid.
    table.swap(grown);
}

// The loader's rule for a maximum: the first row's value, then every strictly larger one.
void noteMaximum(double& maximum, double value, bool first) {
    // The first row replaces the maximum even when smaller, so a value left from before does not
    // outlive an emptied table: a first -5 replaces 0.
    if (first || value > maximum) maximum = value;
}

}  // namespace

std::variant<AppendBatch, std::string> batchFromValues(double columns, const std::vector<double>& values) {
    // The exact comparison also refuses 3.5 and NaN before the conversion to an integer below.
    if (columns != kColumnsWithoutTime && columns != kColumnsWithTime) {
        return std::string("the columns must be 3 (x y z) or 4 (x y z t)");
    }
    if (values.size() > kMostAppendValues) {
        return "too many values: at most " + std::to_string(kMostAppendValues) + " in one message";
    }
    const auto width = static_cast<std::size_t>(columns);
    // Seven values in 3 columns are refused. No values at all pass as an empty batch, which
    // appendRefusal turns down.
    if (values.size() % width != 0) {
        return std::to_string(values.size()) + " values are not a whole number of rows of " + std::to_string(width);
    }
    AppendBatch batch;
    batch.points.reserve(values.size() / width);
    if (width == kColumnsWithTime) batch.times.reserve(values.size() / width);
    for (std::size_t at = 0; at < values.size(); at += width) {
        batch.points.push_back({values[at], values[at + 1], values[at + 2]});
        if (width == kColumnsWithTime) batch.times.push_back(values[at + 3]);
    }
    return batch;
}

std::variant<std::vector<double>, std::string> valuesFromLittleEndianFloats(const std::string& bytes) {
    constexpr std::size_t kFloatBytes = 4;
    if (bytes.size() % kFloatBytes != 0) {
        return "the blob's " + std::to_string(bytes.size()) + " bytes are not a whole number of 4-byte floats";
    }
    std::vector<double> values(bytes.size() / kFloatBytes);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t index = 0; index < values.size(); ++index, data += kFloatBytes) {
        // Shifting unsigned bytes into place gives the same number whatever the machine's byte
        // order: 00 00 80 3F becomes 0x3F800000, which is 1.0.
        const uint32_t bits =
            uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
        float value;
        // Copying the bits reads them as a float without breaking the aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        values[index] = value;
    }
    return values;
}

std::optional<std::string> appendRefusal(const VisualizerState& state, const std::vector<double>& tableTimes,
                                         const AppendBatch& batch) {
    return appendRefusal(state.pointTable, tableTimes, batch);
}

std::optional<std::string> appendRefusal(const std::vector<PointRow>& rows, const std::vector<double>& tableTimes,
                                         const AppendBatch& batch) {
    if (batch.points.empty()) return std::string("no rows to append");
    if (!batch.times.empty() && batch.times.size() != batch.points.size()) {
        return std::string("every row needs its time, or none does");
    }
    if (!allFinite(batch)) return std::string("every value must be a finite number");
    // This keeps the table at INT_MAX - 2 rows or fewer after an append, so that rowCount, which
    // is one more, fits an int.
    if (batch.points.size() >= static_cast<std::size_t>(INT_MAX) - 1 - rows.size()) {
        return std::string("the table is full");
    }
    return timesRefusal(rows, tableTimes, batch);
}

// The maxima point to those of x, y and z in that order and must not be null.
void appendPoints(std::vector<PointRow>& rows, const std::array<double*, 3>& maxima, const AppendBatch& batch) {
    reserveRows(rows, rows.size() + batch.points.size());
    // Numbering goes on from the last row's own number, not from the table's size, so it does not
    // repeat after old rows are dropped: with rows 5 to 10 left, the next is 11. An empty table
    // starts at 1.
    double rowNumber = rows.empty() ? 0.0 : rows.back()[0];
    for (const auto& point : batch.points) {
        const bool first = rows.empty();
        for (std::size_t axis = 0; axis < 3; ++axis) noteMaximum(*maxima[axis], point[axis], first);
        rowNumber += 1.0;
        rows.push_back({rowNumber, point[0], point[1], point[2]});
    }
}

void appendToTable(VisualizerState& state, const AppendBatch& batch) {
    appendPoints(state.pointTable, {&state.maxX, &state.maxY, &state.maxZ}, batch);
    // rowCount is one more than the rows held: 11 for ten rows. The times are kept elsewhere, and
    // the caller has to append them too.
    state.rowCount = static_cast<int>(state.pointTable.size()) + 1;
}
