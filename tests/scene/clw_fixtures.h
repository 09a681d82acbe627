// clw_fixtures.h: small ".clw" models for the scene tests, written with the
// tool's writer so that every test reads real file bytes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "scene/clw/clw.h"
#include "tools/clw_writer.h"

// Reads file bytes; fails the test on a refusal.
inline CLWStatus readBytes(const std::vector<uint8_t>& bytes, CLWModel& model) {
    return readClwMemory(bytes.data(), bytes.size(), model);
}

// Points of a unit square in the z = 0 plane: 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1).
inline std::vector<float> squarePoints() { return {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}; }

inline ClwWritePolygon triangle(int32_t a, int32_t b, int32_t c, int32_t texture = -1,
                                int16_t red = 0, int16_t green = 0, int16_t blue = 0) {
    ClwWritePolygon p;
    p.a = a, p.b = b, p.c = c, p.texture = texture;
    p.red = red, p.green = green, p.blue = blue;
    return p;
}

// Two triangles over the square.
inline ClwWriter squareWriter() {
    ClwWriter w;
    w.addPoints(squarePoints());
    w.addPolygons({triangle(0, 1, 2), triangle(0, 2, 3)});
    return w;
}

// A folder under the system temp folder, removed with the object.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& name) {
        path = std::filesystem::temp_directory_path() /
               (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// An axis-aligned box in world coordinates (after the builder's 270 degree
// turn about x), every face one colour (r, g, b 0..255) and textured with
// the named texture file when one is given.
inline ClwWriter boxWriter(float cx, float cy, float cz, float hx, float hy, float hz, int r, int g, int b,
                           const char* textureName = nullptr) {
    ClwWriter w;
    const int32_t texture = textureName ? 0 : -1;
    if (textureName) w.addTexture(textureName);
    std::vector<float> pts;
    for (int i = 0; i < 8; ++i) {
        const float x = cx + ((i & 1) ? hx : -hx), y = cy + ((i & 2) ? hy : -hy), z = cz + ((i & 4) ? hz : -hz);
        pts.insert(pts.end(), {x, -z, y});  // world (x, y, z) is model (x, -z, y)
    }
    w.addPoints(pts);
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    std::vector<ClwWritePolygon> polys;
    for (const auto& f : faces)
        for (const auto& t : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            ClwWritePolygon p = triangle(t[0], t[1], t[2], texture, clwInverted(r), clwInverted(g), clwInverted(b));
            polys.push_back(p);
        }
    w.addPolygons(polys);
    return w;
}
