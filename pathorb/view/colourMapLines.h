#pragma once

// Lines coloured by value take their colour from the colour map (viridis.h) held in a 1D
// texture, each vertex carrying where its value lies in the range (colourMapCoordinate,
// colourBy.h) as its texture coordinate. GL interpolates the coordinate along a line and
// looks each fragment's colour up, so the line follows the map at every point however
// far apart the vertices that thinning keeps: colours given at the vertices would blend
// in RGB, through colours the map never takes (violet to yellow through brown, where the
// map passes through blue and green).
//
// Every track's trail draws this way (trailLines.h), between the construction and the end
// of one of these. The texture lives as long as the window's
// GL context, as the trail's buffer does.
class ColourMapLines {
public:
    // coordinates: one a vertex, from client memory, with no buffer bound.
    explicit ColourMapLines(const float* coordinates);
    ~ColourMapLines();
    ColourMapLines(const ColourMapLines&) = delete;
    ColourMapLines& operator=(const ColourMapLines&) = delete;
};
