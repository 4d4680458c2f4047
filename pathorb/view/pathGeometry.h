#pragma once

#include <array>
#include <vector>

#include "state.h"

// The path as the scene places it (the sphere's rule for every row), built once per load
// and never per frame: its bounding box, which the framing cameras aim by, and the
// vertices of its trail, thinned to what a window can show.
//
// Thinning keeps the first and the last row and every row at least `tolerance` from the
// last row kept, where tolerance is the box's diagonal over (pixelsAcross x
// kTrailVerticesPerPixel): with the box filling a window pixelsAcross pixels across, the
// trail has at most about kTrailVerticesPerPixel vertices a pixel of its screen length,
// and no row it drops lies more than a fraction of a pixel off the line drawn.
constexpr double kTrailVerticesPerPixel = 2.0;

struct PathBounds {
    std::array<float, 3> lowest{};
    std::array<float, 3> highest{};
    bool empty = true;

    std::array<float, 3> centre() const;
    float diagonal() const;
};

struct PathGeometry {
    PathBounds bounds;
    // x, y, z of each row kept, in row order.
    std::vector<float> vertices;
    // The row of each vertex kept, ascending; finds the vertices of a span of rows.
    std::vector<int> rows;

    int vertexCount() const { return static_cast<int>(rows.size()); }
    // The vertices [first, first + count) that lie on rows lowRow..highRow.
    struct Span {
        int first;
        int count;
    };
    Span verticesOfRows(int lowRow, int highRow) const;
};

PathBounds pathBounds(const VisualizerState& state);
PathGeometry buildPathGeometry(const VisualizerState& state, double pixelsAcross);
