#include "paths/pathFileRead.h"

#include <unistd.h>

#include <cstring>
#include <utility>

#include "loading/loadFailure.h"
#include "paths/c3dFile.h"
#include "paths/gpxFile.h"
#include "paths/longFormFile.h"
#include "paths/trcFile.h"

namespace {

PathTablesRead readPoints(LoadRequest request, ParseProgress& progress) {
    // A path keeps the header's other columns, for colour by value.
    request.columns.keepValueColumns = true;
    FinishedLoad read = readNow(request, &progress);
    PathTablesRead result;
    if (!read.loaded) {
        result.failure = std::move(read.failure);
        return result;
    }
    PathTable table;
    table.rows = std::move(read.table.rows);
    table.maxima = {read.table.maxX, read.table.maxY, read.table.maxZ};
    if (!read.timeFault) table.times = std::move(read.table.times);
    table.columns = std::move(read.table.columns);
    result.tables.emplace_back(std::string(), std::move(table));
    return result;
}

// A file of many paths goes to the reader of its format, told by its first bytes: a
// capture (C3D, TRC), GPS tracks (GPX), else a long-form table.
PathTablesRead readManyPaths(int fd, const std::string& name, ParseProgress& progress) {
    char head[64];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const std::size_t size = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (looksLikeC3d(reinterpret_cast<const unsigned char*>(head), size)) return readC3dFrom(fd, name, &progress);
    if (looksLikeXml(head, size)) return readGpxFrom(fd, name, &progress);
    if (looksLikeTrc(head, size)) return readTrcFrom(fd, name, &progress);
    return readLongFormFrom(fd, name, &progress);
}

PathTablesRead readLongForm(const LoadRequest& request, ParseProgress& progress) {
    const OpenedToRead opened = openToRead(request.path, request.confinement);
    if (!opened.refusal.empty()) return {request.path + ": " + opened.refusal, {}};
    if (opened.fd.get() < 0) return {request.path + ": " + openFailureReason(request.path, opened.error), {}};
    PathTablesRead read = readManyPaths(opened.fd.get(), request.path, progress);
    // Each path's table grew a row at a time: it keeps no room it will not use (a show of
    // many short paths would otherwise hold up to twice its rows).
    for (auto& entry : read.tables) {
        PathTable& table = entry.second;
        table.rows.shrink_to_fit();
        table.times.shrink_to_fit();
        for (PathTable::ValueColumn& column : table.columns) column.values.shrink_to_fit();
    }
    return read;
}

}  // namespace

PathTablesRead readPathFile(const LoadRequest& request, PathFileLayout layout, ParseProgress& progress) {
    return layout == PathFileLayout::points ? readPoints(request, progress) : readLongForm(request, progress);
}
