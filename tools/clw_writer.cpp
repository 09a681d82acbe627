// clw_writer.cpp: ".clw" files from points, polygons, textures, morph frames
// and emitters.

#include "tools/clw_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

// Encodes model data into tagged chunks in memory and saves the result as one file. The add
// methods each build a payload and hand it to addChunk, which appends it to chunks_ in call order;
// bytes() puts the file header in front and writeFile stores that. Numbers go out high byte first,
// except emitter fields and stored normals, which are copied in host order. The sizes below are in
// bytes and set where pad ends a record.
constexpr size_t kPolsRecord = 152;
constexpr size_t kPol2Record = 36;
constexpr size_t kPol2NormalsRecord = 72;
constexpr size_t kTimgRecord = 456;
constexpr size_t kTimgNameOffset = 192;
constexpr size_t kTimgNameMax = 263;
constexpr size_t kEmitterRecord = 204;
constexpr size_t kEmitterSlots = 20;

// Shifts by 24, 16, 8 and 0, so 0x01020304 is stored as 01 02 03 04.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void putI16(std::vector<uint8_t>& out, int16_t v) {
    out.push_back(uint8_t(uint16_t(v) >> 8));
    out.push_back(uint8_t(v));
}
// Stores the bit pattern, not a converted number: 1.0f becomes 3F 80 00 00.
void putF32(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putU32(out, u);
}
void putLe(std::vector<uint8_t>& out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);  // the host is little-endian
}
// Fills with zeros up to an offset counted from recordStart, which also serves to reach a field
// inside a record. The offset must not lie below what is already written, because resize would
// then cut bytes off.
void pad(std::vector<uint8_t>& out, size_t recordStart, size_t recordSize) {
    out.resize(recordStart + recordSize, 0);
}

// The polygons followed by the terminator record (a = -1).
std::vector<ClwWritePolygon> withTerminator(const std::vector<ClwWritePolygon>& polygons) {
    std::vector<ClwWritePolygon> all = polygons;
    // The remaining fields keep their defaults, and an empty polygon list still yields this one
    // record.
    ClwWritePolygon terminator;
    terminator.a = terminator.b = terminator.c = -1;
    all.push_back(terminator);
    return all;
}

}  // namespace

void ClwWriter::addChunk(const char* tag, const std::vector<uint8_t>& payload, int32_t elementSize,
                         int64_t lengthField) {
    // Exactly four characters are read, so a shorter tag must not be passed.
    chunks_.insert(chunks_.end(), tag, tag + 4);
    // A given lengthField changes only the stated length; the payload is still written in full.
    putU32(chunks_, uint32_t(lengthField >= 0 ? lengthField : int64_t(payload.size())));
    putU32(chunks_, uint32_t(elementSize));
    chunks_.insert(chunks_.end(), payload.begin(), payload.end());
}

void ClwWriter::addPoints(const std::vector<float>& xyz) {
    std::vector<uint8_t> p;
    for (float f : xyz) putF32(p, f);
    addChunk("PNTS", p, 12);
}

void ClwWriter::addPolygons(const std::vector<ClwWritePolygon>& polygons) {
    std::vector<uint8_t> p;
    const std::vector<ClwWritePolygon> all = withTerminator(polygons);
    for (const ClwWritePolygon& q : all) {
        const size_t start = p.size();
        // Six words take bytes 0 to 23, with the texture at 16. Zeros run to 48, the colours end
        // at 56 and the texture coordinates at 80, then zeros fill up to 152.
        putU32(p, uint32_t(q.a)), putU32(p, uint32_t(q.b)), putU32(p, uint32_t(q.c));
        putU32(p, 0), putU32(p, uint32_t(q.texture)), putU32(p, 0);
        pad(p, start, 48);
        putI16(p, q.red), putI16(p, q.green), putI16(p, q.blue), putI16(p, 0);
        for (float f : q.uv) putF32(p, f);
        pad(p, start, kPolsRecord);
    }
    addChunk("POLS", p, int32_t(kPolsRecord));
}

void ClwWriter::addCompactPolygons(const std::vector<ClwWritePolygon>& polygons, bool withNormals) {
    const size_t size = withNormals ? kPol2NormalsRecord : kPol2Record;
    std::vector<uint8_t> p;
    const std::vector<ClwWritePolygon> all = withTerminator(polygons);
    for (const ClwWritePolygon& q : all) {
        const size_t start = p.size();
        // Indices are narrowed to 16 bits here, so points above 32767 cannot be addressed. The
        // fields add up to 8 + 24 + 4 = 36 bytes, and the nine normals bring that to 72.
        putI16(p, int16_t(q.a)), putI16(p, int16_t(q.b)), putI16(p, int16_t(q.c));
        putI16(p, int16_t(q.texture));
        for (float f : q.uv) putF32(p, f);
        p.push_back(uint8_t(q.red)), p.push_back(uint8_t(q.green)), p.push_back(uint8_t(q.blue));
        p.push_back(0);
        if (withNormals) putLe(p, q.normals, sizeof q.normals);
        pad(p, start, size);
    }
    addChunk("POL2", p, int32_t(size));
}

void ClwWriter::addTexture(const std::string& fileName) {
    std::vector<uint8_t> p;
    // This word stands before the record and is not part of the element size: the payload is 460
    // bytes, the stated size 456.
    putU32(p, 0);
    std::vector<uint8_t> record(kTimgRecord, 0);
    // Longer names are cut. The name can end at byte 192 + 263 = 455 at most, which leaves the
    // last byte of the record zero as a terminator.
    std::memcpy(record.data() + kTimgNameOffset, fileName.data(), std::min(fileName.size(), kTimgNameMax));
    p.insert(p.end(), record.begin(), record.end());
    addChunk("TIMG", p, int32_t(kTimgRecord));
}

void ClwWriter::addFrame(int32_t slot, int32_t frame, int32_t frameCount, int32_t durationMs,
                         const std::vector<float>& xyz) {
    std::vector<uint8_t> p;
    // Four words precede the points, so a frame of two points has 16 + 24 = 40 bytes, while the
    // element size names one point.
    putU32(p, uint32_t(slot)), putU32(p, uint32_t(frame));
    putU32(p, uint32_t(frameCount)), putU32(p, uint32_t(durationMs));
    for (float f : xyz) putF32(p, f);
    addChunk("ANIM", p, 12);
}

void ClwWriter::addEmitters(const std::vector<ClwWriteEmitter>& emitters) {
    std::vector<uint8_t> p;
    // Emitters past the twentieth are dropped, and missing slots are not filled up: three emitters
    // give 612 bytes.
    for (size_t i = 0; i < emitters.size() && i < kEmitterSlots; ++i) {
        const ClwWriteEmitter& e = emitters[i];
        const size_t start = p.size();
        putLe(p, &e.kind, 4);
        pad(p, start, 20);
        putLe(p, &e.scale, 4);
        putLe(p, &e.tile, 4);
        pad(p, start, 116);
        putLe(p, e.position, 12);
        pad(p, start, kEmitterRecord);
    }
    addChunk("PART", p, int32_t(kEmitterRecord));
}

std::vector<uint8_t> ClwWriter::bytes() const {
    std::vector<uint8_t> out = {'F', 'O', 'R', 'M'};
    // The 12 covers the FORM tag, this length and the COBJ tag, so a file without chunks states
    // 12.
    putU32(out, uint32_t(12 + chunks_.size()));
    out.insert(out.end(), {'C', 'O', 'B', 'J'});
    out.insert(out.end(), chunks_.begin(), chunks_.end());
    return out;
}

bool ClwWriter::writeFile(const std::filesystem::path& path) const {
    const std::vector<uint8_t> data = bytes();
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Flushing brings out errors of buffered writes while the temporary file can still be
        // given up.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    // The inner block has closed the stream by now. Only this step touches the target path, so a
    // failure before it leaves an existing file alone.
    std::filesystem::rename(temp, path, ec);
    if (!ec) return true;
    std::filesystem::remove(temp, ec);
    return false;
}
