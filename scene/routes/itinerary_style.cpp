// itinerary_style.cpp: route style order, the generated pattern texture rows,
// the conversion from the project's style description and the line radius.
#include "scene/routes/itinerary_style.h"

#include "project/project.h"

#include <algorithm>
#include <tuple>

namespace KST {

namespace {

// Copies a C array into a std::array, which compares element by element; in make_tuple a plain
// array would decay to a pointer and compare by address.
template <size_t N>
std::array<float, N> arr(const float (&v)[N]) {
    std::array<float, N> a{};
    std::copy(v, v + N, a.begin());
    return a;
}

// A field left out here lets two styles that differ only in it count as the same cache key.
// Strings and vectors are held by reference, so the tuple must not outlive s.
auto styleTie(const ItineraryStyle& s) {
    return std::make_tuple(s.sides, s.flatNormals, s.size1, s.size2, s.rotationY, s.rotationX, s.rotationZ, s.lift,
                           s.ownerTag, arr(s.uvScale), arr(s.diffuse), arr(s.ambient), arr(s.emission),
                           arr(s.specular), s.shininess, s.alpha, std::cref(s.textures), std::cref(s.vertexShaders),
                           std::cref(s.fragmentShaders), std::cref(s.geometryShaders), std::cref(s.modelFile));
}

// Runs of colour A and B across a row, from x = 0, for each pattern.
struct PatternRuns {
    // The four counts of each pattern add up to 64, the width of the row.
    int runs[4];  // A, B, A, B pixel counts
};
constexpr PatternRuns kPatterns[kPatternCount] = {
    {{64, 0, 0, 0}}, {{56, 8, 0, 0}}, {{24, 8, 24, 8}}, {{32, 32, 0, 0}}, {{8, 24, 8, 24}},
};

}  // namespace

bool ItineraryStyle::operator<(const ItineraryStyle& other) const { return styleTie(*this) < styleTie(other); }

std::array<uint8_t, kPatternTextureSize * 4> patternTextureRow(const ItineraryStyle& style) {
    std::array<uint8_t, kPatternTextureSize * 4> row{};
    if (style.patternWhite != 0) {
        row.fill(255);
        return row;
    }
    // An unknown pattern number falls back to pattern 0, a row of colour A only.
    const PatternRuns& p = kPatterns[style.pattern < kPatternCount ? style.pattern : 0];
    int x = 0;
    for (int run = 0; run < 4; ++run) {
        const uint32_t c = (run % 2 == 0) ? style.patternColourA : style.patternColourB;
        // x runs on from one run to the next: pattern 2 paints A on 0-23, B on 24-31, A on 32-55
        // and B on 56-63.
        for (int n = 0; n < p.runs[run] && x < kPatternTextureSize; ++n, ++x) {
            // Reorders ARGB to RGBA bytes: 0x80FF4000 becomes 255, 64, 0, 128.
            row[x * 4 + 0] = uint8_t(c >> 16);
            row[x * 4 + 1] = uint8_t(c >> 8);
            row[x * 4 + 2] = uint8_t(c);
            row[x * 4 + 3] = uint8_t(c >> 24);
        }
    }
    return row;
}

// The index in front keeps the generated textures of different table entries apart, for example
// "3ITINERARY_DEFAULT_NORMAL_IMAGE_FILE.png" for index 3, unit 2.
std::string defaultTextureKey(int index, int unit) {
    return std::to_string(index) +
           (unit == 2 ? "ITINERARY_DEFAULT_NORMAL_IMAGE_FILE.png" : "ITINERARY_DEFAULT_COLOR_IMAGE_FILE.png");
}

ItineraryStyle itineraryStyleFrom(const RouteStyleDesc& d) {
    ItineraryStyle s;
    s.textures.assign(d.textures, d.textures + 3);
    std::copy(d.diffuse, d.diffuse + 3, s.diffuse);
    std::copy(d.ambient, d.ambient + 3, s.ambient);
    std::copy(d.specular, d.specular + 3, s.specular);
    std::copy(d.emission, d.emission + 3, s.emission);
    s.shininess = d.shininess;
    s.alpha = d.alpha;
    s.patternColourA = d.colour1;
    s.patternColourB = d.colour2;
    // Clamped while still an int, since a negative number would wrap to a large one in uint16_t.
    s.pattern = uint16_t(std::clamp<int>(d.stripePattern, 0, kPatternCount - 1));
    s.sides = d.profileSides;
    s.flatNormals = d.flatShading ? 1 : 0;
    s.size1 = d.heightScale;
    s.size2 = d.widthScale;
    s.rotationY = d.rotation[0];
    s.rotationX = d.rotation[1];
    s.rotationZ = d.rotation[2];
    s.uvScale[0] = d.textureScale[0];
    s.uvScale[1] = d.textureScale[1];
    s.modelFile = d.modelFile;
    s.lift = d.sizeValue;
    s.ownerTag = d.styleId;
    return s;
}

// With width 10 and w = {1000, 1, 5000, 3, 1}, y1 is 10 and y2 is 30: range 3000 gives 20, and
// range 9000 gives 50, clamped to 30.
double routeLineRadius(double lineWidth, double cameraRange, const double w[5]) {
    const double y1 = w[1] * lineWidth, y2 = w[3] * lineWidth;
    // Equal ranges would divide by zero below.
    if (w[2] == w[0]) return y1;
    double r = y1 + (y2 - y1) * (cameraRange - w[0]) / (w[2] - w[0]);
    // The second factor may be the smaller one, and std::clamp needs its lower bound first.
    if (w[4] != 0) r = std::clamp(r, std::min(y1, y2), std::max(y1, y2));
    return r;
}

}  // namespace KST
