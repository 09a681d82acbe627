// itinerary_style.h: the description of a route-line style (the piece
// repeated along the line, its sizes, turns, material, textures and shaders),
// its order as the key of the style cache, and the generated pattern texture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RouteStyleDesc;

namespace KST {

struct ItineraryStyle {
    std::vector<std::string> textures{"", "", ""};  // diffuse, specular, normal; empty = generated
    std::vector<std::string> vertexShaders;
    std::vector<std::string> geometryShaders;
    std::vector<std::string> fragmentShaders;
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float specular[3] = {0, 0, 0};
    float emission[3] = {0, 0, 0};
    float shininess = 1.0f;
    float alpha = 1.0f;
    uint32_t patternColourA = 0;  // ARGB
    uint32_t patternColourB = 0;
    uint16_t pattern = 0;         // stripe pattern 0..4
    int16_t patternWhite = 0;     // non-zero: the generated texture is plain white
    int32_t sides = 1;            // 0 model style, n > 0 an n-sided prism
    uint8_t flatNormals = 1;
    float size1 = 1.0f;
    float size2 = 1.0f;
    float rotationY = 0;          // degrees
    float rotationX = 0;
    float rotationZ = 0;
    float uvScale[2] = {1.0f, 1.0f};
    std::string modelFile = "sphere.ive";
    float lift = 500.0f;
    int32_t ownerTag = 0;         // style table index + 1 of the builder

    // Cache order: every field but the pattern fields, which do not make a
    // style different.
    bool operator<(const ItineraryStyle& other) const;
};

constexpr int kPatternTextureSize = 64;
constexpr int kPatternCount = 5;

// One row of the generated colour texture: RGBA bytes of 64 pixels.
std::array<uint8_t, kPatternTextureSize * 4> patternTextureRow(const ItineraryStyle& style);

// Cache key of a generated texture of unit `unit` for style table index `index`.
std::string defaultTextureKey(int index, int unit);

// The project's style description as a route style.
ItineraryStyle itineraryStyleFrom(const RouteStyleDesc& desc);

// Radius of the route line: lineWidth scaled linearly between (range1,
// factor1) and (range2, factor2) at cameraRange, clamped between the two when
// clamp is set. Equal ranges give factor1 x lineWidth at every range.
double routeLineRadius(double lineWidth, double cameraRange, const double widthByRange[5]);

}  // namespace KST
