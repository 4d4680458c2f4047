#pragma once

#include <array>
#include <optional>
#include <vector>

#include "spherePlacement.h"
#include "state.h"

// The path as the scene places it (the sphere's rule for every row), built once per load
// and never per frame: its bounding box, which the framing cameras aim by, and the
// vertices of its trail, thinned to what a window can show.
//
// Thinning works with a tolerance of the box's diagonal over (pixelsAcross x
// kTrailVerticesPerPixel), half a pixel with the box filling a window pixelsAcross
// pixels across. It keeps the first and the last row; of the others, first only those
// at least the tolerance from the last one taken (so at most kTrailVerticesPerPixel a
// pixel of the path's screen length), then of those only where the path bends: a row is
// dropped while every row since the last one kept lies within the tolerance of the
// straight line from that row on (looking back at most kLongestChordRows rows). No row
// dropped lies more than twice the tolerance, a pixel, off the line drawn, and a smooth
// path keeps a vertex every few tens of pixels.
//
// A gap row (state.h) is always a vertex, of NaN coordinates, and breaks the trail: the
// vertex before it is the last row thinning had taken before the gap, and the first row
// after it starts afresh; gapVertices says where they are, so that no line is drawn to,
// from or across one. The box passes gaps by.
constexpr double kTrailVerticesPerPixel = 2.0;
constexpr int kLongestChordRows = 64;

struct PathBounds {
    std::array<float, 3> lowest{};
    std::array<float, 3> highest{};
    bool empty = true;

    std::array<float, 3> centre() const;
    float diagonal() const;
    void grow(const std::array<float, 3>& point);
};

struct PathGeometry {
    PathBounds bounds;
    // x, y, z of each row kept, in row order.
    std::vector<float> vertices;
    // The row of each vertex kept, ascending; finds the vertices of a span of rows.
    std::vector<int> rows;
    // The vertices (indices, ascending) of gap rows.
    std::vector<int> gapVertices;
    // Rows appended after the last vertex that thinning has not yet decided on (each lies
    // within the tolerance of the straight line from that vertex to the newest of them).
    struct PendingRow {
        std::array<float, 3> point;
        int row;
    };
    std::vector<PendingRow> pending;

    int vertexCount() const { return static_cast<int>(rows.size()); }
    // The vertices [first, first + count) that lie on rows lowRow..highRow.
    struct Span {
        int first;
        int count;
    };
    Span verticesOfRows(int lowRow, int highRow) const;
    // The table's first `dropped` rows went (a row cap): their vertices go, the rows of
    // the others count from the new first row. Gives how many vertices went (vertices
    // holds none once uploaded: the caller drops them where they live).
    int dropFirstRows(int dropped);
    // The runs of vertices [first, first + count) without a gap among them.
    std::vector<Span> unbrokenRuns(Span span) const;
};

// Of state's table placed by the core's placement, or by the one given.
PathBounds pathBounds(const VisualizerState& state);
PathBounds pathBounds(const VisualizerState& state, const Placement& placement);
PathGeometry buildPathGeometry(const VisualizerState& state, double pixelsAcross);
PathGeometry buildPathGeometry(const VisualizerState& state, const Placement& placement, double pixelsAcross);
// The same for any table of rows, placed with the placement given; seenAcross, when
// given, is the length across the window in the scene's units that the tolerance is a
// pixel fraction of, in place of the table's own box's diagonal (a path drawn small in a
// larger scene needs no finer vertices than the scene's pixels).
PathBounds tableBounds(const std::vector<PointRow>& table, const Placement& placement);
PathGeometry buildTableGeometry(const std::vector<PointRow>& table, const Placement& placement, double pixelsAcross,
                                std::optional<double> seenAcross = std::nullopt);

// Rows appended since (fromRow on) added to geometry, placed with the placement the
// geometry was built with, in time independent of the rows before: the box grows by
// them, and they are thinned by the build's rule (the tolerance of the box grown so
// far), so that rows streamed in keep no more vertices than the same rows loaded. The
// newest rows may be no vertex yet (pending): they lie within the tolerance of the line
// from the last vertex to the last row. Gives the vertices added (x, y, z each).
std::vector<float> extendPathGeometry(PathGeometry& geometry, const VisualizerState& state, std::size_t fromRow,
                                      const Placement& placement, double pixelsAcross);
