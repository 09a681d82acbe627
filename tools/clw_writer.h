// clw_writer.h: writes ".clw" 3D model files (big-endian IFF chunks, as the
// reader expects), for the data tools and the test fixtures.
//
//   ClwWriter w;
//   w.addPoints({0,0,0, 1,0,0, 0,1,0});
//   w.addPolygons({{0, 1, 2}});
//   w.writeFile("tri.clw");
//
// The FORM length counts the whole file; chunk payloads follow their 12-byte
// headers without padding. Chunks are written in the order they are added;
// addChunk writes any chunk as given, for files that must break the rules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One triangle. Colours are the stored, inverted values (255 - channel).
struct ClwWritePolygon {
    int32_t a = 0, b = 0, c = 0;
    int32_t texture = -1;               // index of an added texture; -1 untextured
    int16_t red = 0, green = 0, blue = 0;  // inverted: 0 is full channel
    float uv[6] = {0, 0, 0, 0, 0, 0};   // (u, v) of a, b, c
    float normals[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // "POL2" with normals only, as stored
};

// One particle emitter of the "PART" chunk.
struct ClwWriteEmitter {
    int32_t kind = -1;                  // 0..14; negative: unused slot
    float scale = 1.0f;
    int32_t tile = 0;                   // tile of the 4 x 4 particle atlas
    float position[3] = {0, 0, 0};
};

// The inverted value stored for a colour channel.
inline int16_t clwInverted(int channel) { return int16_t(255 - channel); }

class ClwWriter {
public:
    // Any chunk: tag (4 characters), payload, element size; the length field
    // is the payload size unless lengthField is 0 or more.
    void addChunk(const char* tag, const std::vector<uint8_t>& payload, int32_t elementSize,
                  int64_t lengthField = -1);
    // "PNTS": x, y, z per point.
    void addPoints(const std::vector<float>& xyz);
    // "POLS": 152-byte records, then a terminator record (a = -1).
    void addPolygons(const std::vector<ClwWritePolygon>& polygons);
    // "POL2": 36-byte records, or 72-byte records with the stored normals.
    void addCompactPolygons(const std::vector<ClwWritePolygon>& polygons, bool withNormals);
    // "TIMG": one texture file name (the record is 456 bytes).
    void addTexture(const std::string& fileName);
    // "ANIM": one morph frame of an animation slot.
    void addFrame(int32_t slot, int32_t frame, int32_t frameCount, int32_t durationMs,
                  const std::vector<float>& xyz);
    // "PART": emitter records in slot order (at most 20).
    void addEmitters(const std::vector<ClwWriteEmitter>& emitters);
    // The whole file.
    std::vector<uint8_t> bytes() const;
    // Writes the file through a temporary name in the same folder; false on failure
    // (an existing file is then left as it was).
    bool writeFile(const std::filesystem::path& path) const;

private:
    std::vector<uint8_t> chunks_;
};
