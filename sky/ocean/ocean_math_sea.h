// ocean_math_sea.h: where the sea may be drawn, coarsely, and whether any of
// it is in a camera's view; without OpenSceneGraph.
//
// The globe is cut into a pyramid of latitude/longitude cells (2 x 1 at the
// top, 512 x 256 cells of 0.703 degrees at the bottom). A bottom cell is
// marked when the land mask's picture has a texel in it that is not plain
// land (water, or no mask there); the marks are widened by one cell on every
// side, so that the terrain's filtering of the mask and its coarser levels
// never reach past them, and each upper cell is marked when one of its four
// is. A view sees sea when a marked bottom cell's bounding sphere lies inside
// the camera's four side planes and not wholly behind the horizon.
//
// The same marks, on a finer grid, give each place's distance to the nearest
// texel that is not plain land: the water turns away its triangles well
// inside land, which the ground covers anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sky/ocean/ocean_math_frame.h"

namespace KST {

class SeaCells {
public:
    static constexpr int kLevels = 9;                        // 2 x 1 .. 512 x 256
    static constexpr int kColumns = 2 << (kLevels - 1);      // bottom level
    static constexpr int kRows = 1 << (kLevels - 1);

    SeaCells();
    // Marks the bottom cells under the texels of a plate carree picture (R, G,
    // B, A bytes, rows from the north) spanning west..east, south..north in
    // degrees: a texel is plain land when its red and alpha are both at least
    // kLandLevel.
    static constexpr uint8_t kLandLevel = 250;
    void markMaskTexels(const uint8_t* rgba, int width, int height, double west, double south, double east,
                        double north);
    // Marks every bottom cell that meets the area (a mask tile that could not be read).
    void markArea(double west, double south, double east, double north);
    // Widens the marks and fills the upper levels; call once after marking.
    void finish();

    bool marked(int level, int column, int row) const {
        return cells_[std::size_t(level)][std::size_t(row) * std::size_t(2 << level) + std::size_t(column)] != 0;
    }
    int markedBottomCells() const;

    // After finish(): for each texel of a plate carree grid of kInlandColumns
    // x kInlandRows (rows from the south, west to east from -180 degrees),
    // its distance to the nearest marked texel in texels, centre to centre,
    // never more than the true distance, capped at 255; 0 on marked texels.
    // Texels are marked as the bottom cells are, without the widening.
    static constexpr int kInlandColumns = 2048, kInlandRows = 1024;
    const std::vector<uint8_t>& inlandDistance() const { return inland_; }

private:
    void mark(int column, int row) { cells_[kLevels - 1][std::size_t(row) * kColumns + std::size_t(column)] = 1; }
    void markInland(double west, double south, double east, double north);
    std::vector<std::vector<uint8_t>> cells_;
    std::vector<uint8_t> inland_;  // marks until finish(), then distances
};

// The camera of one frame as the sea test reads it.
struct SeaView {
    OceanMatrix view;        // world to eye (row vectors, as the scene graph keeps it)
    OceanMatrix projection;  // eye to clip
    // How far drawn ground may lie above or below the ellipsoid (the relief
    // times the vertical scale).
    double reliefM = 11000.0;
};

// True when a marked cell may show in the view (conservative: a cell near
// the view's edge or the horizon counts as seen).
bool seaInView(const SeaCells& cells, const SeaView& view);

// How many pixels the water's mirror can move the ground in a view at most:
// the mirror shows a point of the ground at height h twice h lower, and seen
// from the eye that drop moves it at most 2h / d focal lengths across the
// picture, d the distance to the nearest ground (the eye's height over the
// equatorial radius less the relief); the focal length in pixels is the
// projection's vertical scale times half the picture's height. The ground
// is at most view.reliefM high. Infinite for a projection without
// perspective or an eye within the relief.
double mirrorShiftPixels(const SeaView& view, int pictureHeight);

}  // namespace KST
