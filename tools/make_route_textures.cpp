// make_route_textures: the 32 textures of the route lines ("bamboo" ...
// "shoetracks_woman"), computed: for each a height field and a colour field
// that repeat seamlessly, written as "<name>_d.png" (colour, with alpha where
// the line shows only its marks), "<name>_s.png" (specular strength, grey) and
// "<name>_n.png" (tangent-space normal map from the same height field) into
// the folder given (the data folder's "gfx/itinerary/textures/").
//
// Usage: make_route_textures <folder>
//
// Along the line is x (the texture's s), across it y (t, 0..1 over the
// line's width).
#include "project/project.h"

#include <osg/Image>
#include <osgDB/WriteFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace {

// Side of each square texture in texels. The normal map takes height differences per texel, so
// doubling this roughly halves the slopes of the same pattern and flattens the relief unless
// kRelief grows with it.
constexpr int kSize = 128;
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};
Rgb mix(const Rgb& a, const Rgb& b, double t) {
    // Callers may pass more than 1: cracks adds up to 0.2 of noise to a crack value of 1. The
    // clamp then holds the result at b instead of running past it.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// One texel of a texture: height 0..1, colour, opacity, specular strength.
struct Texel {
    // The height itself is never written out: makeTexture uses only differences between
    // neighbouring heights. A value a little over 1, as rail can give, therefore does no harm.
    double height = 0.5;
    Rgb colour{1, 1, 1};
    double alpha = 1;
    double specular = 0.1;
};

// ---- Seamless noise and cells ------------------------------------------------------

uint32_t hash3(int x, int y, int seed) {
    // The arithmetic is unsigned, so overflow wraps by definition and a negative coordinate
    // converts to a fixed value. The same three inputs give the same hash, which makes the
    // textures repeatable from run to run.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Keeps the low 24 bits and divides by 2^24, so the result can be 0 but never reaches 1.
double random01(int x, int y, int seed) { return (hash3(x, y, seed) & 0xFFFFFF) / double(0x1000000); }

// Value noise with `cells` cells across the texture, repeating at its edges.
double valueNoise(double u, double v, int cells, int seed) {
    const double x = u * cells, y = v * cells;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // Lattice indices wrap modulo `cells`, which makes the noise repeat when u or v advances by 1.
    // With 4 cells, u = 0.95 gives x = 3.8, which lies between lattice points 3 and 4, and 4 wraps
    // to 0. Adding `cells` before the second % keeps negative indices in range.
    auto at = [&](int i, int j) { return random01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    // Smoothed weights have zero slope at the lattice points, so no creases show along the cell
    // borders.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}
// Each octave doubles the cell count, which stays a whole number, so the sum repeats with the same
// period as a single octave. Dividing by the summed amplitudes (0.5 + 0.25 + 0.125 + 0.0625 =
// 0.9375 for four) brings the result back to 0..1 whatever the number of octaves.
double fractalNoise(double u, double v, int cells, int seed, int octaves = 4) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += valueNoise(u, v, cells << o, seed + o) * amplitude;
        total += amplitude;
        amplitude *= 0.5;
    }
    return sum / total;
}

// Distances to the nearest and second nearest of `cells` x `cells` jittered
// points (repeating), and the id of the nearest.
struct CellHit {
    // Both distances are in cells, not in texture units: 0.5 with 6 cells is a twelfth of the
    // texture. Their difference is 0 on the border between two cells and grows towards the inside,
    // which is how cracks and stones find their edges.
    double nearest, second;
    uint32_t id;
};
// Searches the texel's own cell and its eight neighbours, each holding one point, and keeps the
// two smallest distances.
CellHit cellNoise(double u, double v, int cells, int seed) {
    const double x = u * cells, y = v * cells;
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    CellHit hit{1e9, 1e9, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            // The wrapped indices choose the random offsets and the id, while the position below
            // uses the unwrapped cell. A point beyond the right edge is thus the same point as the
            // one at the left edge, but is measured at its true distance.
            const int gx = ((cx + i) % cells + cells) % cells, gy = ((cy + j) % cells + cells) % cells;
            // The offset lies between 0.15 and 0.85 of a cell, which keeps points of neighbouring
            // cells at least 0.3 apart along the axis that separates them.
            const double px = cx + i + 0.15 + 0.7 * random01(gx, gy, seed);
            const double py = cy + j + 0.15 + 0.7 * random01(gx, gy, seed + 101);
            const double d = std::hypot(x - px, y - py);
            if (d < hit.nearest) {
                // The former nearest must move down before it is overwritten, or the second
                // distance would be lost.
                hit.second = hit.nearest;
                hit.nearest = d;
                hit.id = hash3(gx, gy, seed);
            } else if (d < hit.second) {
                hit.second = d;
            }
        }
    return hit;
}

// Rises from 0 at a to 1 at b and is flat beyond them; halfway between gives 0.5. a and b must
// differ, since their difference is the divisor. Falling edges are written as 1 - smoothStep(...).
double smoothStep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
// Distance to the nearest repetition (period 1) of a coordinate.
double wrapDistance(double a, double b) {
    // Right for coordinates within 0..1: 0.95 and 0.05 differ by 0.9, so the way round the edge,
    // 0.1, is returned. Differences over 1 would give a negative result.
    const double d = std::fabs(a - b);
    return std::min(d, 1 - d);
}
// Inside of an ellipse centred at (cx, cy) with radii (rx, ry), turned by angle; 1 inside, soft edge.
double ellipse(double u, double v, double cx, double cy, double rx, double ry, double angle = 0) {
    double dx = u - cx, dy = v - cy;
    // Moves the offset to the nearest repetition, so a mark that crosses an edge of the texture
    // continues at the opposite one: u = 0.98 with cx = 0.02 gives 0.96, which becomes -0.04.
    dx -= std::round(dx);
    dy -= std::round(dy);
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = (dx * c + dy * s) / rx, y = (-dx * s + dy * c) / ry;
    // The root is 1 on the rim. Full strength holds up to 0.85 of the radius, and the last 0.15
    // fades to 0.
    return 1 - smoothStep(0.85, 1.0, std::sqrt(x * x + y * y));
}

// ---- The textures --------------------------------------------------------------------

Texel bamboo(double u, double v) {
    // Four segments per repeat. The value is the distance to the nearest segment end as a fraction
    // of a segment, at most 0.5.
    const double node = wrapDistance(std::fmod(u * 4, 1.0), 0.0);
    // This is 0 at a node and 1 from 0.06 of a segment away, so the nodes come out as narrow
    // grooves about two texels to either side.
    const double ridge = smoothStep(0.0, 0.06, node);
    const double fibre = fractalNoise(u * 0.2, v, 16, 3, 3);
    Texel t;
    // The sine is 0 at both edges of the line and 1 in its middle, which rounds the cane across
    // its width.
    t.height = 0.3 + 0.5 * ridge + 0.2 * std::sin(v * kPi);
    t.colour = mix({0.45, 0.55, 0.15}, {0.85, 0.8, 0.45}, 0.4 + 0.4 * fibre + 0.2 * ridge);
    t.specular = 0.35;
    return t;
}
Texel beads(double u, double v) {
    const double cu = (std::floor(u * 8) + 0.5) / 8;
    // Distance from the centre of the bead's own eighth of the texture. Along the line it reaches
    // only 0.5 at the border to the next bead, so neighbours merge in the middle; across it passes
    // 1 at about 0.45 from the centre line, where the bead ends.
    const double d = std::hypot((u - cu) * 8, (v - 0.5) * 2.2);
    const double bead = std::max(0.0, 1 - d);
    Texel t;
    // The square root rises steeply at the rim and levels off inwards, which gives a round bead
    // rather than a cone.
    t.height = std::sqrt(bead);
    const int which = int(std::floor(u * 8)) % 3;
    const Rgb colours[3] = {{0.85, 0.2, 0.2}, {0.95, 0.85, 0.3}, {0.25, 0.45, 0.9}};
    t.colour = mix({0.2, 0.2, 0.2}, colours[which], smoothStep(0.0, 0.1, bead));
    // Outside the beads the alpha is 0, so only the beads show.
    t.alpha = smoothStep(0.0, 0.05, bead);
    t.specular = 0.8 * bead;
    return t;
}
Texel weave(double u, double v, const Rgb& a, const Rgb& b, int threads, int seed) {
    const double x = u * threads, y = v * threads;
    // Alternates the two thread directions like a chessboard. The thread count must be even for
    // the pattern to meet itself at the edges; the callers pass 32, 40 and 48.
    const bool over = (int(std::floor(x)) + int(std::floor(y))) % 2 == 0;
    // The profile is taken across the thread that lies on top: 0 at the sides of the square and 1
    // in its middle.
    const double along = std::sin(std::fmod(over ? y : x, 1.0) * kPi);
    Texel t;
    t.height = 0.3 + 0.6 * along;
    t.colour = mix(over ? a : b, {1, 1, 1}, 0.1 * fractalNoise(u, v, 32, seed, 2));
    t.specular = 0.05;
    return t;
}
Texel grain(double u, double v, const Rgb& dark, const Rgb& light, int seed) {
    const double turbulence = fractalNoise(u, v, 4, seed);
    // Twelve rings across the width; the turbulence shifts their phase by up to three whole rings,
    // which bends them into grain.
    const double rings = 0.5 + 0.5 * std::sin((v * 12 + turbulence * 3) * 2 * kPi);
    Texel t;
    t.height = 0.4 + 0.3 * rings + 0.3 * fractalNoise(u, v, 32, seed + 7, 2);
    t.colour = mix(dark, light, rings * 0.7 + 0.3 * fractalNoise(u * 0.25, v, 16, seed + 9, 2));
    t.specular = 0.2;
    return t;
}
Texel checks(double u, double v) {
    const bool a = int(std::floor(u * 8)) % 2 == 0, b = int(std::floor(v * 8)) % 2 == 0;
    // The weave supplies the height and specular; only the colour is replaced below, at 0.7, so
    // 30% of the thread colours still show through.
    Texel t = weave(u, v, {0.8, 0.15, 0.15}, {0.95, 0.95, 0.9}, 32, 11);
    t.colour = mix(t.colour, (a == b) ? Rgb{0.75, 0.1, 0.1} : (a || b ? Rgb{0.9, 0.6, 0.6} : Rgb{0.97, 0.97, 0.95}), 0.7);
    return t;
}
Texel leaves(double u, double v, bool swirly, int seed) {
    const CellHit c = cellNoise(u, v, 6, seed);
    // One angle from 0 to 6.27 is taken from the cell's id, so all texels of a leaf without the
    // swirl share it.
    const double angle = (c.id % 628) / 100.0 + (swirly ? 6 * u : 0);
    double leaf = 0;
    // The larger of two discs: the plain one, and one whose distance is shifted by up to 0.2
    // depending on the angle. With a sine of -1 the fading edge moves from 0.2..0.5 out to
    // 0.4..0.7, and with a positive sine the plain disc wins.
    for (int k = 0; k < 2; ++k) leaf = std::max(leaf, 1 - smoothStep(0.2, 0.5, c.nearest + 0.2 * k * std::sin(angle)));
    const Rgb autumn[4] = {{0.85, 0.35, 0.1}, {0.95, 0.7, 0.15}, {0.6, 0.15, 0.1}, {0.45, 0.6, 0.15}};
    Texel t;
    t.height = 0.3 + 0.5 * leaf + 0.2 * (1 - smoothStep(0.0, 0.03, std::fabs(c.second - c.nearest)));
    t.colour = mix({0.3, 0.25, 0.15}, swirly ? Rgb{0.25, 0.6, 0.2} : autumn[c.id % 4], leaf);
    t.specular = 0.15;
    return t;
}
Texel cracks(double u, double v) {
    const CellHit c = cellNoise(u, v, 8, 21);
    // Full crack on the border between two cells, gone where the two distances differ by 0.06 or
    // more.
    const double crack = 1 - smoothStep(0.0, 0.06, c.second - c.nearest);
    Texel t;
    t.height = 0.7 - 0.6 * crack + 0.1 * fractalNoise(u, v, 16, 22, 2);
    t.colour = mix({0.85, 0.7, 0.5}, {0.45, 0.33, 0.2}, crack + 0.2 * fractalNoise(u, v, 8, 23, 3));
    t.specular = 0.05;
    return t;
}
Texel bands(double u, double v, double waves, int seed) {
    const double n = fractalNoise(u, v, 4, seed);
    // The callers' wave counts, 3 and 5, are whole numbers, so the sine ends the texture in the
    // phase it began with; a fractional count would leave a seam.
    const double a = 0.5 + 0.5 * std::sin((u * waves + n * 4) * 2 * kPi);
    const double b = 0.5 + 0.5 * std::sin((v * waves + n * 3) * 2 * kPi);
    Texel t;
    t.height = 0.5 * a + 0.5 * b;
    t.colour = {0.5 + 0.5 * std::sin(6.28 * (a + 0.0)), 0.5 + 0.5 * std::sin(6.28 * (b + 0.33)),
                0.5 + 0.5 * std::sin(6.28 * (a * b + 0.66))};
    t.specular = 0.3;
    return t;
}
Texel flowers(double u, double v, const Rgb& petals, int seed) {
    const CellHit c = cellNoise(u, v, 5, seed);
    const double centre = 1 - smoothStep(0.05, 0.1, c.nearest);
    const double petal = 1 - smoothStep(0.15, 0.3, c.nearest);
    Texel t;
    t.height = 0.2 + 0.5 * petal + 0.3 * centre;
    // The layers are painted from the inside of the expression outwards: petals over green, then
    // the centre over both.
    t.colour = mix(mix({0.2, 0.45, 0.15}, petals, petal), {0.95, 0.8, 0.2}, centre);
    t.specular = 0.1;
    return t;
}
Texel brushed(double u, double v, const Rgb& base, double shine, int seed) {
    // Scaling u by 0.05 stretches the noise twenty times along the line: at 64 cells across, only
    // 3.2 cells are passed along it, which turns the noise into streaks.
    const double streak = fractalNoise(u * 0.05, v, 64, seed, 3);
    Texel t;
    t.height = 0.5 + 0.2 * streak;
    t.colour = mix(base, {1, 1, 1}, 0.3 * streak);
    t.specular = shine;
    return t;
}
Texel leopard(double u, double v) {
    const CellHit c = cellNoise(u, v, 7, 41);
    // The product of a rising and a falling step leaves a ring: full from 0.24 to 0.3 of a cell,
    // nothing below 0.18 or above 0.36.
    const double ring = smoothStep(0.18, 0.24, c.nearest) * (1 - smoothStep(0.3, 0.36, c.nearest));
    Texel t;
    t.height = 0.5 + 0.2 * fractalNoise(u, v, 32, 42, 2);
    t.colour = mix(mix({0.9, 0.7, 0.35}, {0.7, 0.45, 0.15}, 1 - smoothStep(0.0, 0.2, c.nearest)), {0.1, 0.07, 0.05},
                   ring);
    t.specular = 0.05;
    return t;
}
Texel marble(double u, double v) {
    const double n = fractalNoise(u, v, 4, 51, 5);
    // The power of 0.25 lifts all but the smallest values towards 1 (0.5 becomes 0.84, 0.1 becomes
    // 0.56), so thin dark veins remain only where the sine passes through zero.
    const double vein = std::pow(std::fabs(std::sin((u + v + n * 2.5) * 2 * kPi)), 0.25);
    Texel t;
    t.height = 0.4 + 0.3 * vein;
    t.colour = mix({0.35, 0.35, 0.4}, {0.95, 0.95, 0.93}, vein);
    t.specular = 0.7;
    return t;
}
Texel bricks(double u, double v, const Rgb& brick, const Rgb& mortar, bool square, int seed) {
    const double rows = square ? 4 : 4, columns = square ? 8 : 4;
    const double y = v * rows, row = std::floor(y);
    // Every second row of bricks is shifted by half a brick; tiles stay aligned. The number of
    // rows must stay even, or the last row and the first would carry the same shift where the
    // texture repeats.
    const double x = u * columns + ((!square && int(row) % 2) ? 0.5 : 0.0);
    const double fx = x - std::floor(x), fy = y - row;
    // Distance to the nearest joint in cell units. For bricks the distance along the line is
    // doubled, so the upright joints take half as large a share of a cell as the level ones.
    const double joint = std::min(std::min(fx, 1 - fx) * (square ? 1 : 2), std::min(fy, 1 - fy));
    const double body = smoothStep(0.03, 0.07, joint);
    Texel t;
    t.height = 0.3 + 0.6 * body + 0.1 * fractalNoise(u, v, 16, seed, 2);
    t.colour = mix(mortar, mix(brick, {0, 0, 0}, 0.25 * random01(int(std::floor(x)), int(row), seed)), body);
    t.specular = square ? 0.5 * body : 0.05;
    return t;
}
Texel stones(double u, double v, bool sharp) {
    const CellHit c = cellNoise(u, v, 6, sharp ? 61 : 62);
    const double edge = c.second - c.nearest;
    // Sharp stones rise within 0.1 of the border and are flat on top; the others climb over 0.35,
    // and the square root gives them a rounded shoulder.
    const double body = sharp ? smoothStep(0.0, 0.1, edge) : std::sqrt(smoothStep(0.0, 0.35, edge));
    // One grey per stone, from 0.4 to just under 0.8, taken from the id of its cell.
    const double shade = 0.4 + 0.4 * ((c.id >> 4) % 100) / 100.0;
    Texel t;
    t.height = 0.15 + 0.85 * body;
    t.colour = mix({0.25, 0.22, 0.2}, {shade, shade * 0.97, shade * 0.92}, body);
    t.specular = 0.2 * body;
    return t;
}
Texel spots(double u, double v) {
    const CellHit c = cellNoise(u, v, 6, 71);
    const double dot = 1 - smoothStep(0.2, 0.26, c.nearest);
    const Rgb colours[4] = {{0.9, 0.2, 0.2}, {0.2, 0.6, 0.9}, {0.95, 0.85, 0.2}, {0.3, 0.8, 0.3}};
    Texel t;
    t.height = 0.4 + 0.4 * dot;
    t.colour = mix({0.97, 0.97, 0.95}, colours[c.id % 4], dot);
    t.specular = 0.3;
    return t;
}
Texel interference(double u, double v, int a, int b) {
    // Two waves at right angles to each other, along (a, b) and (b, -a). Because a and b are
    // integers, both complete whole periods over the texture and it repeats without a seam.
    const double w = std::sin(2 * kPi * (a * u + b * v)) * std::sin(2 * kPi * (b * u - a * v));
    Texel t;
    t.height = 0.5 + 0.5 * w;
    t.colour = mix({0.2, 0.1, 0.4}, {0.3, 0.95, 0.8}, 0.5 + 0.5 * w);
    t.specular = 0.4;
    return t;
}
Texel rail(double u, double v) {
    // Eight sleepers per repeat, each filling 35% of its step.
    const double sleeper = std::fmod(u * 8, 1.0) < 0.35 ? 1.0 : 0.0;
    const double rails = std::max(1 - smoothStep(0.02, 0.04, std::fabs(v - 0.3)),
                                  1 - smoothStep(0.02, 0.04, std::fabs(v - 0.7)));
    const double ballast = fractalNoise(u, v, 32, 81, 2);
    Texel t;
    // The comparison on v counts as 1 or 0 and cuts the sleepers off short of the line's edges.
    t.height = 0.2 + 0.3 * sleeper * (v > 0.1 && v < 0.9) + 0.5 * rails + 0.1 * ballast;
    t.colour = mix(mix({0.45, 0.42, 0.4}, {0.4, 0.28, 0.18}, sleeper * (v > 0.1 && v < 0.9)), {0.75, 0.75, 0.78},
                   rails);
    t.specular = 0.8 * rails;
    return t;
}
Texel road(double u, double v) {
    const double asphalt = fractalNoise(u, v, 64, 91, 2);
    // The centre line is dashed: four dashes per repeat, each as long as the gap after it.
    const double centre = (std::fabs(v - 0.5) < 0.03 && std::fmod(u * 4, 1.0) < 0.5) ? 1.0 : 0.0;
    const double edges = (std::fabs(v - 0.08) < 0.02 || std::fabs(v - 0.92) < 0.02) ? 1.0 : 0.0;
    Texel t;
    t.height = 0.5 + 0.1 * asphalt + 0.05 * (centre + edges);
    t.colour = mix({0.22 + 0.1 * asphalt, 0.22 + 0.1 * asphalt, 0.24 + 0.1 * asphalt}, {0.95, 0.95, 0.9},
                   std::max(centre, edges));
    t.specular = 0.1;
    return t;
}
// Two tyre tracks with a tread of `lugs` bars across; wide for cars, one narrow track for motorcycles.
Texel tyres(double u, double v, bool car) {
    const double half = car ? 0.12 : 0.1;
    const double d = car ? std::min(std::fabs(v - 0.25), std::fabs(v - 0.75)) : std::fabs(v - 0.5);
    const double inside = 1 - smoothStep(half - 0.02, half, d);
    // For cars the phase grows with the distance from the middle of the line, so the bars slant
    // and the two tracks mirror each other. Between the bars the value is 0.4 rather than 0, so
    // the tread stays faintly visible.
    const double lug = std::fmod(u * (car ? 24 : 32) + (car ? std::fabs(v - 0.5) * 3 : 0), 1.0) < 0.45 ? 1.0 : 0.4;
    Texel t;
    t.height = 0.5 - 0.3 * inside * lug;
    t.colour = {1, 1, 1};
    // Alpha carries the mark, the colour being plain white: 1.0 on a bar, 0.55 + 0.45 * 0.4 = 0.73
    // between bars, 0 outside the tracks.
    t.alpha = inside * (0.55 + 0.45 * lug);
    t.specular = 0.0;
    return t;
}
// Prints of two feet, left and right, one after the other along the line.
enum class Print { Bare, Man, Woman };
Texel prints(double u, double v, Print kind) {
    double mark = 0;
    // The feet stand half a repeat apart, on opposite sides of the middle. Taking the maximum
    // joins overlapping shapes without adding their strengths.
    for (int foot = 0; foot < 2; ++foot) {
        const double cu = 0.25 + 0.5 * foot, cv = foot ? 0.35 : 0.65;
        if (kind == Print::Bare) {
            mark = std::max(mark, ellipse(u, v, cu, cv, 0.11, 0.07));
            for (int toe = 0; toe < 5; ++toe)
                mark = std::max(mark, ellipse(u, v, cu + 0.15, cv + (foot ? -1 : 1) * (toe - 2) * 0.03, 0.018, 0.014));
        } else {
            mark = std::max(mark, ellipse(u, v, cu + 0.04, cv, 0.11, 0.075));  // sole
            const double heel = kind == Print::Man ? 0.06 : 0.025;
            mark = std::max(mark, ellipse(u, v, cu - 0.13, cv, heel, kind == Print::Man ? 0.06 : 0.025));
            // Grooves across the sole.
            if (kind == Print::Man && std::fmod(u * 64, 1.0) < 0.4) mark *= 0.6;
        }
    }
    Texel t;
    t.height = 0.5 - 0.3 * mark;
    t.colour = {1, 1, 1};
    t.alpha = mark;
    t.specular = 0.0;
    return t;
}

struct RouteTexture {
    const char* name;
    // std::function lets the plain functions and the lambdas that bind extra arguments sit in the
    // same table. It is called with u and v strictly between 0 and 1.
    std::function<Texel(double, double)> texel;
};

// Index i + 1 of the project's line texture names (0 is the plain line).
const RouteTexture kRouteTextures[] = {
    {"bamboo", bamboo},
    {"beads", beads},
    {"brownfabric", [](double u, double v) { return weave(u, v, {0.45, 0.3, 0.18}, {0.55, 0.38, 0.22}, 32, 5); }},
    {"brownwood", [](double u, double v) { return grain(u, v, {0.4, 0.25, 0.12}, {0.7, 0.5, 0.3}, 6); }},
    {"checkeredfabric", checks},
    {"coloredleaves", [](double u, double v) { return leaves(u, v, false, 13); }},
    {"crackeddesert", cracks},
    {"crazy", [](double u, double v) { return bands(u, v, 3, 31); }},
    {"darkwood", [](double u, double v) { return grain(u, v, {0.16, 0.09, 0.05}, {0.35, 0.22, 0.12}, 33); }},
    {"flowers", [](double u, double v) { return flowers(u, v, {0.9, 0.3, 0.6}, 34); }},
    {"foil", [](double u, double v) { return brushed(u, v, {0.75, 0.75, 0.8}, 1.0, 35); }},
    {"greentablecloth", [](double u, double v) { return weave(u, v, {0.1, 0.45, 0.15}, {0.15, 0.55, 0.2}, 48, 36); }},
    {"leopard", leopard},
    {"marble", marble},
    {"metal", [](double u, double v) { return brushed(u, v, {0.5, 0.52, 0.55}, 0.8, 37); }},
    {"naturalfabric", [](double u, double v) { return weave(u, v, {0.85, 0.8, 0.68}, {0.8, 0.74, 0.6}, 40, 38); }},
    {"redbrick", [](double u, double v) { return bricks(u, v, {0.65, 0.2, 0.12}, {0.75, 0.72, 0.66}, false, 39); }},
    {"sharpstones", [](double u, double v) { return stones(u, v, true); }},
    {"spotty", spots},
    {"stones", [](double u, double v) { return stones(u, v, false); }},
    {"swirlyleaves", [](double u, double v) { return leaves(u, v, true, 43); }},
    {"tile", [](double u, double v) { return bricks(u, v, {0.85, 0.88, 0.9}, {0.5, 0.5, 0.5}, true, 44); }},
    {"weird", [](double u, double v) { return interference(u, v, 3, 2); }},
    {"weird2", [](double u, double v) { return bands(u, v, 5, 45); }},
    {"yellowflowers", [](double u, double v) { return flowers(u, v, {0.98, 0.9, 0.2}, 46); }},
    {"rail", rail},
    {"road", road},
    {"track_car", [](double u, double v) { return tyres(u, v, true); }},
    {"track_motorcycle", [](double u, double v) { return tyres(u, v, false); }},
    {"footprints", [](double u, double v) { return prints(u, v, Print::Bare); }},
    {"shoetracks_man", [](double u, double v) { return prints(u, v, Print::Man); }},
    {"shoetracks_woman", [](double u, double v) { return prints(u, v, Print::Woman); }},
};
// main's loop also counts to 32 and compares each entry with the project's names by position, so
// entries must be added or moved in both places, and this number and the loop's changed together.
static_assert(sizeof(kRouteTextures) / sizeof(kRouteTextures[0]) == 32, "one texture per line texture name");

// Clamps before converting, since a value outside the range of a byte would not survive the cast.
// 0.5 gives 127.5, which rounds to 128.
uint8_t toByte(double x) { return uint8_t(std::lround(std::clamp(x, 0.0, 1.0) * 255)); }

// The temporary name ends in ".png" because osgDB chooses the writer by the file's extension. It
// lies in the same folder, so the rename does not have to cross file systems.
bool writeImage(const osg::Image& image, const std::filesystem::path& path) {
    // Written beside its final name, then renamed over it.
    const std::filesystem::path temporary = path.string() + ".tmp.png";
    if (!osgDB::writeImageFile(image, temporary.string())) return false;
    // The error_code overload reports a failed rename through the return value instead of
    // throwing.
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

bool makeTexture(const RouteTexture& texture, const std::filesystem::path& folder) {
    std::vector<Texel> texels(size_t(kSize) * kSize);
    // All texels are computed before any image is filled, because the normal at one texel needs
    // the heights of its neighbours. Sampling at texel centres keeps u and v off 0 and 1.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            texels[size_t(y) * kSize + x] = texture.texel((x + 0.5) / kSize, (y + 0.5) / kSize);
    osg::ref_ptr<osg::Image> diffuse = new osg::Image, specular = new osg::Image, normal = new osg::Image;
    diffuse->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    specular->allocateImage(kSize, kSize, 1, GL_RGB, GL_UNSIGNED_BYTE);
    normal->allocateImage(kSize, kSize, 1, GL_RGB, GL_UNSIGNED_BYTE);
    // Wraps at the edges, so the normals continue across the repeat: x = -1 reads column 127 and x
    // = 128 reads column 0. Adding kSize once is enough for the single step used here.
    auto height = [&](int x, int y) { return texels[size_t((y + kSize) % kSize) * kSize + (x + kSize) % kSize].height; };
    constexpr double kRelief = 4.0;  // slope of the normal map per unit of height per texel
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Texel& t = texels[size_t(y) * kSize + x];
            uint8_t* d = diffuse->data(x, y);
            d[0] = toByte(t.colour.r), d[1] = toByte(t.colour.g), d[2] = toByte(t.colour.b), d[3] = toByte(t.alpha);
            uint8_t* s = specular->data(x, y);
            s[0] = s[1] = s[2] = toByte(t.specular);
            // Central difference: the two neighbours are two texels apart, hence the 0.5.
            const double dx = (height(x + 1, y) - height(x - 1, y)) * 0.5 * kRelief;
            const double dy = (height(x, y + 1) - height(x, y - 1)) * 0.5 * kRelief;
            const double length = std::sqrt(dx * dx + dy * dy + 1);
            uint8_t* n = normal->data(x, y);
            // The normal (-dx, -dy, 1) is scaled to unit length and mapped from -1..1 to bytes.
            // Flat ground gives 128, 128, 255. A height rising by 0.1 per texel along x gives dx =
            // 0.4 and length 1.077, hence 80, 128, 246.
            n[0] = toByte(0.5 - 0.5 * dx / length), n[1] = toByte(0.5 - 0.5 * dy / length);
            n[2] = toByte(0.5 + 0.5 / length);
        }
    const std::string base = (folder / texture.name).string();
    // Stops at the first image that cannot be written; those already renamed into place stay.
    return writeImage(*diffuse, base + "_d.png") && writeImage(*specular, base + "_s.png") &&
           writeImage(*normal, base + "_n.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_route_textures <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // The return value is also false for a folder that already exists, so only the error code
    // tells a failure.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make_route_textures: cannot make the folder %s\n", folder.c_str());
        return 1;
    }
    // Each name is checked just before its texture is made, so a mismatch further down the table
    // ends the run with the earlier textures already written.
    for (int i = 0; i < 32; ++i) {
        // The names are the project's: each texture must be the one the styles ask for.
        if (std::string(kRouteTextures[i].name) != lineTextureNames[i + 1]) {
            std::fprintf(stderr, "make_route_textures: texture %d is %s, the project names %s\n", i + 1,
                         kRouteTextures[i].name, lineTextureNames[i + 1]);
            return 1;
        }
        if (!makeTexture(kRouteTextures[i], folder)) {
            std::fprintf(stderr, "make_route_textures: cannot write %s\n", kRouteTextures[i].name);
            return 1;
        }
    }
    return 0;
}
