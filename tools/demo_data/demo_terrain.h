// demo_terrain.h: the synthetic terrain of the demo elevation stores. Nothing
// here is real geography: two smooth peaks inside one block of 1.40625 x
// 1.40625 degrees (one tile at level 7, 8 x 8 tiles at level 10), 0 metres
// everywhere else, so the terrain and its tests have relief at a known place.
#pragma once

#include <cmath>

namespace demo_terrain {

// The block that holds the relief: level-7 column 135, row 31 (rows from the
// north), longitudes 9.84375..11.25 E, latitudes 45.0..46.40625 N.
constexpr double kWestDeg = 9.84375, kEastDeg = 11.25, kSouthDeg = 45.0, kNorthDeg = 46.40625;

struct Peak {
    double lonDeg, latDeg;  // summit
    double heightM;         // summit height
    double radiusDeg;       // the slope reaches 0 m at this distance
};
constexpr Peak kPeaks[] = {
    {10.546875, 45.703125, 3000.0, 0.6},   // main peak in the block's centre
    {10.2, 46.0, 1200.0, 0.25},            // a lower neighbour on its north-west flank
};
constexpr double kMainPeakHeightM = 3000.0;

// Height in metres at a point: the higher of the peaks' cos^2 domes (smooth
// down to 0 at the radius; distances in plain degrees of longitude and latitude).
inline double heightM(double lonDeg, double latDeg) {
    double h = 0.0;
    for (const Peak& p : kPeaks) {
        double d = std::hypot(lonDeg - p.lonDeg, latDeg - p.latDeg);
        if (d >= p.radiusDeg) continue;
        double c = std::cos(d / p.radiusDeg * 1.5707963267948966);
        h = std::fmax(h, p.heightM * c * c);
    }
    return h;
}

}  // namespace demo_terrain
