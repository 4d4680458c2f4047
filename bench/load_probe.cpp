// One load of a point file in a fresh process, timed around the load call alone, with
// the process's memory before and at its peak after. Prints one JSON object.
//
// Usage: bench_load_probe LOADER FILE
//   pathorb                  the visualizer's loadPointTable (the file command's rules)
//   pathorb-named            the visualizer's named load (/pathorb/load: header, separators,
//                            whole numbers, a time column)
//   pathorb-parse-1          the file command's rules on one thread: the parse alone
//   getline-tokenizer-atof   a plain loader: std::getline, Boost's char_separator
//                            tokenizer, atof, push_back (the yardstick the loader grew from)
//   getline-count            std::getline over the file counting lines: the floor that
//                            any line-by-line reader through iostreams stands on
//   fresh-table-memory       no parse: fresh memory for the table of the file's lines (32
//                            bytes a line) mapped and cleared as the loader has it done,
//                            on every core: the part of a load the machine's memory costs
//                            whatever the parse (it varies widely on a virtual machine,
//                            whose host may have to back every fresh page)
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/tokenizer.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lineScan.h"
#include "loading/namedPointFile.h"
#include "pointFileParse.h"
#include "pointTable.h"
#include "state.h"

namespace {

struct LoadResult {
    std::size_t rows = 0;
    std::size_t tableBytes = 0;
};

// A kibibyte count from /proc/self/status ("VmRSS", "VmHWM"), 0 when absent.
long statusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line[length] == ':') return std::atol(line.c_str() + length + 1);
    }
    return 0;
}

// CPU time of the process: what the load costs, little disturbed by other work on the
// machine, which wall time is not.
double processCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// The loaded tables outlive the timed call, so that freeing them is not timed.
VisualizerState pathorbState;
std::vector<PointRow> plainTable;

LoadResult loadWithPathorb(const char* file) {
    VisualizerState& state = pathorbState;
    loadPointTable(state, file);
    return {state.pointTable.size(), state.pointTable.capacity() * sizeof(PointRow)};
}

ParsedPointFile namedTable;

LoadResult loadNamed(const char* file) {
    NamedReadOptions options;
    options.columns = ColumnRequest{};  // as /pathorb/load reads by default
    NamedLoadResult result = readNamedPointFile(file, options);
    if (!result.loaded) std::fprintf(stderr, "%s\n", result.failure.c_str());
    namedTable = std::move(result.table);
    return {namedTable.rows.size(),
            namedTable.rows.capacity() * sizeof(PointRow) + namedTable.times.capacity() * sizeof(double)};
}

ParsedPointFile parsedOnOneThread;

LoadResult parseOnOneThread(const char* file) {
    ParseSettings settings;
    settings.threads = 1;
    parsePointFile(file, settings, parsedOnOneThread);
    return {parsedOnOneThread.rows.size(), parsedOnOneThread.rows.capacity() * sizeof(PointRow)};
}

LoadResult loadWithGetlineTokenizerAtof(const char* file) {
    using Tokenizer = boost::tokenizer<boost::char_separator<char>>;
    const boost::char_separator<char> separator(",");
    std::vector<PointRow>& table = plainTable;
    PointRow row{};
    std::ifstream in(file);
    std::string line;
    int lineNumber = 1;
    while (in.good()) {
        std::getline(in, line);
        row[0] = lineNumber++;
        std::size_t position = 1;
        for (const std::string& field : Tokenizer(line, separator)) {
            if (position > 3) break;
            row[position++] = std::atof(field.c_str());
        }
        table.push_back(row);
    }
    return {table.size(), table.capacity() * sizeof(PointRow)};
}

LoadResult countWithGetline(const char* file) {
    std::ifstream in(file);
    std::string line;
    std::size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    return {lines, 0};
}

// Lines of the file, as the loader counts them (without a final line feed, one more).
std::size_t countLines(const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> piece(std::size_t{1} << 20);
    std::size_t lines = 0;
    char last = '\n';
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        lines += countLineFeeds(piece.data(), piece.data() + got);
        last = piece[got - 1];
    }
    return lines + (last != '\n' ? 1 : 0);
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14 on
#endif

// Counted before the timed call: the yardstick is the memory alone.
std::size_t freshTableRows = 0;

LoadResult mapFreshTableMemory(const char*) {
    const std::size_t rows = freshTableRows;
    const std::size_t bytes = rows * sizeof(PointRow);
    void* table = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (table == MAP_FAILED) return {0, 0};
    ::madvise(table, bytes, MADV_HUGEPAGE);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t pages = bytes / pageSize;
    std::vector<std::thread> workers;
    for (unsigned thread = 0; thread < threads; ++thread) {
        workers.emplace_back([=] {
            char* const first = static_cast<char*>(table) + pages * thread / threads * pageSize;
            char* const last = static_cast<char*>(table) + pages * (thread + 1) / threads * pageSize;
            // Where the kernel cannot populate, the pages are written one by one.
            if (::madvise(first, static_cast<std::size_t>(last - first), MADV_POPULATE_WRITE) != 0) {
                for (char* page = first; page < last; page += pageSize) *page = 1;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    return {rows, bytes};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s pathorb|pathorb-named|pathorb-parse-1|getline-tokenizer-atof|getline-count|"
                     "fresh-table-memory FILE\n",
                     argv[0]);
        return 2;
    }
    const std::string loader = argv[1];
    const char* file = argv[2];
    LoadResult (*load)(const char*) = nullptr;
    if (loader == "pathorb") load = loadWithPathorb;
    if (loader == "pathorb-named") load = loadNamed;
    if (loader == "pathorb-parse-1") load = parseOnOneThread;
    if (loader == "getline-tokenizer-atof") load = loadWithGetlineTokenizerAtof;
    if (loader == "getline-count") load = countWithGetline;
    if (loader == "fresh-table-memory") {
        load = mapFreshTableMemory;
        freshTableRows = countLines(file);
    }
    if (!load) {
        std::fprintf(stderr, "unknown loader %s\n", loader.c_str());
        return 2;
    }

    const long rssBefore = statusKib("VmRSS");
    const double cpuStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const LoadResult result = load(file);
    const auto stop = std::chrono::steady_clock::now();
    const double cpuStop = processCpuSeconds();
    const long hwmAfter = statusKib("VmHWM");

    std::printf(
        "{\"loader\": \"%s\", \"rows\": %zu, \"seconds\": %.6f, \"cpu_seconds\": %.6f, \"table_bytes\": %zu, "
        "\"rss_before_kib\": %ld, \"hwm_after_kib\": %ld}\n",
        loader.c_str(), result.rows, std::chrono::duration<double>(stop - start).count(), cpuStop - cpuStart,
        result.tableBytes, rssBefore, hwmAfter);
    return 0;
}
