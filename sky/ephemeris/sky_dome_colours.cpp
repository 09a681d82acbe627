// The daylight sky's colour model: coefficients from the turbidity, overall
// brightness from the sun's elevation, and the texture refreshed four rows at a time.
#include "sky/ephemeris/sky_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace osgEphemeris {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kHalfPiF = 1.5707964f;
constexpr float kPiF = 3.14159265f;

}  // namespace

float clampTurbidity(float t) { return t < 1.0f ? 1.0f : t > 60.0f ? 60.0f : t; }

// The k values are exponents that shrink as the turbidity grows, and the clamp to 60 keeps them
// positive: there k1 is 2.0, k2 1.2 and k3 1.4, while k1 would reach zero just above 63. At
// turbidity 2, p is 1.2, k1 38.73 and e1 about 0.145.
SkyCoefficients skyCoefficients(float T) {
    const float p = 1.0f + 0.1f * T;
    SkyCoefficients c;
    c.a1 = 0.5f, c.k1 = 40.0f - 0.63333f * T, c.c1 = 0.09f + 0.00367f * T, c.k2 = 6.0f - 0.08f * T;
    c.d1 = 0.19f, c.a2 = 0.5f, c.c2 = 0.11f + 0.00367f * T, c.d2 = 0.17f;
    c.e1 = std::pow(0.2f, p), c.e2 = std::pow(0.4f, p), c.c3 = 0.1f, c.k3 = 8.0f - 0.11f * T;
    c.e3 = std::pow(0.3f, p), c.a3 = 0.5f, c.e4 = std::pow(0.6f, p), c.d3 = 0.4f;
    return c;
}

float skyBrightness(double elevationDeg) {
    const float e = float(elevationDeg * kPi / 180.0);
    if (e < -0.29f) return 0.0f;
    float x = float((e + 0.29f) / 2.8515926619344434 * (kPi / 2) - kPi);
    x = std::max(-kPiF, x);
    return std::pow(0.5f * std::cos(x) + 0.5f, 0.2f);
}

void SkyDomeColours::setTurbidity(float t) {
    turbidity = clampTurbidity(t);
    coefficients = skyCoefficients(turbidity);
}

// The texture does not change here; the new position reaches it through later updateRows calls,
// which also derive sunFactor from the stored elevation.
void SkyDomeColours::setSunPosition(double azimuthDeg, double elevationDeg) {
    sunAzimuthDeg = azimuthDeg, sunElevationDeg = elevationDeg;
    brightness = skyBrightness(elevationDeg);
}

float SkyDomeColours::angleToSun(int row, int column) const {
    const float A = float(sunAzimuthDeg * kPi / 180.0), e = float(sunElevationDeg * kPi / 180.0);
    const float sunX = std::cos(A) * std::cos(e), sunY = std::sin(A) * std::cos(e), sunZ = std::sin(e);
    const float alpha = kHalfPiF - (row + 0.5f) * kHalfPiF * (1.0f / 128.0f);
    const float beta = -kHalfPiF - (column + 0.5f) * 2.0f * kPiF * (1.0f / 128.0f);
    float cosGamma = std::cos(beta) * std::cos(alpha) * sunX + std::sin(beta) * std::cos(alpha) * sunY +
                     std::sin(alpha) * sunZ;
    // Rounding can carry the cosine just past +-1 where a texel looks straight at the sun.
    cosGamma = std::min(1.0f, std::max(-1.0f, cosGamma));
    return std::acos(cosGamma);
}

SkyColour SkyDomeColours::colourAt(int row, int column) const {
    const SkyCoefficients& k = coefficients;
    const float alpha = kHalfPiF - (row + 0.5f) * kHalfPiF * (1.0f / 128.0f);
    // z runs from near 0 at the zenith to near 1 at the horizon. It must come from the same row
    // formula as in angleToSun, or glow and gradient would drift apart.
    const float z = (kHalfPiF - alpha) / kHalfPiF;
    const float gamma = angleToSun(row, column);
    // s is 1 towards the sun and 0 opposite it. The exponent falls from 1 at the zenith to 0.1 at
    // the horizon, which spreads the glow sideways low in the sky.
    const float s = std::pow(1.0f - gamma / kPiF, 1.0f - 0.9f * z);
    const float S = sunFactor, B = brightness;
    const float sk = std::pow(s, k.k1), zk2 = std::pow(z, k.k2);
    float red = B * (k.a1 * sk + k.c1 * zk2 + k.d1);
    // A low sun makes S large and takes green and blue out of these terms, while red keeps its
    // full share, hence the warm colours at sunset.
    float green = B * (k.a2 * sk * (1 - S * k.e2) + k.c2 * zk2 * (1 - S * k.e1) + k.d2);
    float blue = B * (k.c3 * std::pow(z, k.k3) * (1 - S * k.e3) + k.a3 * sk * (1 - S * k.e4) + k.d3);
    const float L = 0.299f * red + 0.587f * green + 0.114f * blue;
    // Compresses the luminance to roughly 1 - exp(-5L). The 0.001 keeps the division defined when
    // the brightness is 0: L is then 0, f is 0 and the texel is black.
    const float f = (1.0f - std::exp(-5.0f * L)) / (L + 0.001f);
    auto level = [f](float channel) { return std::min(255.0f, std::max(0.0f, std::min(1.0f, f * channel) * 255.0f)); };
    return {level(red), level(green), level(blue)};
}

void SkyDomeColours::updateRows(uint8_t* image) {
    const float theta = float((90.0 - sunElevationDeg) * kPi / 180.0);
    // Falls off quickly as the sun climbs: 1 at the horizon, about 0.74 at 10 degrees and 0.06 at
    // 30. It is set before the null test, so a call without an image still refreshes it.
    sunFactor = std::pow(std::sin(theta), 20.0f);
    if (!image) return;
    // A full refresh takes 32 calls, and until then the image mixes rows computed for different
    // sun positions.
    for (int n = 0; n < kSkyRowsPerUpdate; ++n, ++skyRowCounter) {
        uint8_t* row = image + size_t(skyRowCounter) * kSkyTextureSize * 3;
        for (int c = 0; c < kSkyTextureSize; ++c) {
            SkyColour colour = colourAt(skyRowCounter, c);
            row[c * 3 + 0] = uint8_t(colour.red);
            row[c * 3 + 1] = uint8_t(colour.green);
            row[c * 3 + 2] = uint8_t(colour.blue);
        }
    }
    // Testing after the loop is enough because 128 is a multiple of the four rows per call.
    // Another row count must divide the texture size too, or the loop would write past the image.
    if (skyRowCounter >= kSkyTextureSize) skyRowCounter = 0;
}

void fillSkyImageBlue(uint8_t* image) {
    for (int i = 0; i < kSkyTextureSize * kSkyTextureSize; ++i) {
        image[i * 3 + 0] = 48, image[i * 3 + 1] = 48, image[i * 3 + 2] = 255;
    }
}

SkySector SkySector::make(double start, double end) {
    // floor rounds towards minus infinity, so negative angles also land in 0 to 360: -22.5 becomes
    // 337.5.
    auto reduce = [](double x) { return x - std::floor(x / 360.0) * 360.0; };
    return {reduce(start), reduce(end)};
}

bool SkySector::contains(double azimuthDeg) const {
    const double a = azimuthDeg - std::floor(azimuthDeg / 360.0) * 360.0;
    // A start above the end means that the sector crosses north, so it is the union of two ranges
    // instead of their overlap.
    return start <= end ? (start <= a && a <= end) : (a >= start || a <= end);
}

// Sectors follow each other with falling azimuth, as the texture columns do. Drawable 0 of 4 spans
// -22.5 to 112.5, stored as 337.5 to 112.5.
SkySector skyDomeSector(int i, int count) {
    const double w = 360.0 / count;
    return SkySector::make(90.0 - (i + 1) * w - w / 4, 90.0 - i * w + w / 4);
}

}  // namespace osgEphemeris
