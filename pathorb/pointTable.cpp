#include "pointTable.h"

#include <sys/stat.h>

#include <optional>

namespace {

// Reads of a file that changes under each of them before the load gives up and keeps the
// table in place: a file saved in several writes settles well within three.
constexpr int kReadsOfAChangingFile = 3;

std::optional<struct stat> versionOf(const char* path) {
    struct stat status {};
    if (::stat(path, &status) != 0) return std::nullopt;
    return status;
}

bool sameVersion(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
    return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino && a->st_size == b->st_size &&
           a->st_mtim.tv_sec == b->st_mtim.tv_sec && a->st_mtim.tv_nsec == b->st_mtim.tv_nsec &&
           a->st_ctim.tv_sec == b->st_ctim.tv_sec && a->st_ctim.tv_nsec == b->st_ctim.tv_nsec;
}

bool cancelled(const ParseSettings& settings) { return settings.progress && settings.progress->cancel; }

}  // namespace

bool loadPointTable(VisualizerState& state, const char* path) {
    ParsedPointFile parsed;
    if (readPointTable(path, ParseSettings{}, parsed) != ParseOutcome::parsed) return false;
    installPointTable(state, parsed);
    return true;
}

ParseOutcome readPointTable(const char* path, ParseSettings settings, ParsedPointFile& into) {
    ParseOutcome outcome = ParseOutcome::changedWhileRead;
    for (int read = 0; read < kReadsOfAChangingFile && outcome == ParseOutcome::changedWhileRead; ++read) {
        if (cancelled(settings)) return ParseOutcome::cancelled;
        // A read that the file changed under is read again: the table is the file as it
        // was from the start of a read to its end, never a mix of two versions.
        const std::optional<struct stat> before = versionOf(path);
        outcome = parsePointFile(path, settings, into);
        if (outcome == ParseOutcome::parsed && !sameVersion(before, versionOf(path))) {
            outcome = ParseOutcome::changedWhileRead;
        }
    }
    return outcome;
}

void installPointTable(VisualizerState& state, ParsedPointFile& read) {
    state.pointTable.swap(read.rows);
    state.rowCount = static_cast<int>(state.pointTable.size() + 1);
    state.maxX = read.maxX;
    state.maxY = read.maxY;
    state.maxZ = read.maxZ;
    ++state.tableLoads;
}
