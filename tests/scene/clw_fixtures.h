// clw_fixtures.h: small ".clw" models for the scene tests, written with the
// tool's writer so that every test reads real file bytes.
#pragma once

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
