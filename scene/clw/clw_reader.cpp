// clw_reader.cpp: reading ".clw" files into a CLWModel.
//
// The whole file is read into memory first, so every chunk is checked
// against the end of its FORM before a byte of it is used. Numbers are
// big-endian except the "POL2" normals and the "PART" records.

#include "scene/clw/clw.h"

#include <cstring>
#include <fstream>

#include "platform/platform.h"

namespace {

// Files above this size are refused rather than read (the largest models of
// the program are a few megabytes).
constexpr uint64_t kClwMaxFileBytes = 256u << 20;
// "FORM" lengths of this value or less are refused (a chunk budget of 100).
constexpr uint32_t kClwMinFormLength = 112;
constexpr size_t kClwChunkHeader = 12;
constexpr size_t kClwAnimHeader = 16;
constexpr size_t kClwPol2Size = 36;        // compact record without normals
constexpr size_t kClwPol2NormalsSize = 72;  // compact record with normals
constexpr size_t kClwPolsMinSize = 12;     // a record must at least hold a, b, c

uint32_t beU32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
int32_t beI32(const uint8_t* p) { return int32_t(beU32(p)); }
int16_t beI16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }
float beF32(const uint8_t* p) {
    uint32_t u = beU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
float leF32(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);  // the host is little-endian (platform.h)
    return f;
}
bool tagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Swaps a 32-bit field of a record read in file order into host order.
template <typename T>
void swap32(T& v) {
    static_assert(sizeof(T) == 4);
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u = __builtin_bswap32(u);
    std::memcpy(&v, &u, 4);
}
void swap16(int16_t& v) { v = int16_t(__builtin_bswap16(uint16_t(v))); }

// One chunk: payload bytes and the header's element size.
struct Chunk {
    const uint8_t* data;
    size_t size;
    int32_t elementSize;
};

CLWStatus readPoints(const Chunk& c, CLWModel& m) {
    if (c.size % 12 != 0) return CLWStatus::BadChunk;
    m.points.resize(c.size / 4);
    for (size_t i = 0; i < m.points.size(); ++i) m.points[i] = beF32(c.data + 4 * i);
    return CLWStatus::Ok;
}

CLWStatus readPols(const Chunk& c, CLWModel& m) {
    const int32_t es = c.elementSize;
    if (es < int32_t(kClwPolsMinSize) || es > int32_t(kClwPolygonSize) || c.size % es != 0)
        return CLWStatus::BadChunk;
    const size_t n = c.size / es;
    m.polygons.assign(n, CLWPolygon{});
    for (size_t r = 0; r < n; ++r) {
        CLWPolygon& p = m.polygons[r];
        std::memcpy(&p, c.data + r * es, es);  // the record is read over a cleared one
        swap32(p.a), swap32(p.b), swap32(p.c), swap32(p.reserved12);
        swap32(p.textureIndex), swap32(p.reserved20);
        swap16(p.red), swap16(p.green), swap16(p.blue);
        for (float& f : p.uv) swap32(f);
    }
    m.polygonCount = int32_t(n) - 1;
    m.storedNormals = false;
    return CLWStatus::Ok;
}

CLWStatus readPol2(const Chunk& c, CLWModel& m) {
    const int32_t es = c.elementSize;
    const bool normals = es > 70;
    if (es < int32_t(kClwPol2Size) || es > int32_t(kClwPolygonSize) ||
        (normals && es < int32_t(kClwPol2NormalsSize)) || c.size % es != 0)
        return CLWStatus::BadChunk;
    const size_t n = c.size / es;
    m.polygons.assign(n, CLWPolygon{});
    for (size_t r = 0; r < n; ++r) {
        const uint8_t* s = c.data + r * es;
        CLWPolygon& p = m.polygons[r];
        p.a = beI16(s), p.b = beI16(s + 2), p.c = beI16(s + 4);
        p.textureIndex = beI16(s + 6);
        p.reserved12 = -1;
        for (int k = 0; k < 6; ++k) p.uv[k] = beF32(s + 8 + 4 * k);
        p.red = s[32], p.green = s[33], p.blue = s[34];
        if (normals)
            for (int k = 0; k < 9; ++k) p.vertexNormals[k] = -leF32(s + 36 + 4 * k);
    }
    m.polygonCount = int32_t(n) - 1;
    m.storedNormals = normals;
    return CLWStatus::Ok;
}

CLWStatus readTexture(const Chunk& c, CLWModel& m) {
    if (int(m.textures.size()) >= kClwMaxTextures) return CLWStatus::BadChunk;
    const uint8_t* rec = c.data + 4;  // after the ignored u32
    const size_t recSize = c.size - 4;
    std::string name;
    if (recSize > kClwTextureNameOffset) {
        const char* s = reinterpret_cast<const char*>(rec + kClwTextureNameOffset);
        const size_t room = std::min(recSize - kClwTextureNameOffset, kClwTextureNameMax);
        name.assign(s, strnlen(s, room));
    }
    const size_t sep = name.find_last_of("\\:/");
    if (sep != std::string::npos && sep > 0) name.erase(0, sep + 1);
    m.textures.push_back(CLWTextureSlot{name});
    return CLWStatus::Ok;
}

CLWStatus readAnim(const Chunk& c, CLWModel& m) {
    if (c.size < kClwAnimHeader || (c.size - kClwAnimHeader) % 12 != 0) return CLWStatus::BadChunk;
    const int32_t slot = beI32(c.data), frame = beI32(c.data + 4);
    const int32_t count = beI32(c.data + 8), durationMs = beI32(c.data + 12);
    if (slot < 0 || slot >= kClwAnimationSlots || frame < 0 || frame >= kClwMaxFrames ||
        count < 0 || count > kClwMaxFrames)
        return CLWStatus::BadChunk;
    CLWAnimation& a = m.animations[slot];
    a.frameCount = count;
    a.durationMs = durationMs;
    if (a.frames.size() <= size_t(frame)) a.frames.resize(frame + 1);
    std::vector<float>& f = a.frames[frame];
    f.resize((c.size - kClwAnimHeader) / 4);
    for (size_t i = 0; i < f.size(); ++i) f[i] = beF32(c.data + kClwAnimHeader + 4 * i);
    return CLWStatus::Ok;
}

CLWStatus readEmitters(const Chunk& c, CLWModel& m) {
    if (c.size > sizeof(m.emitters)) return CLWStatus::BadChunk;
    std::memcpy(m.emitters.data(), c.data, c.size);  // little-endian, as the host
    for (CLWEmitter& e : m.emitters) {
        e.reserved16 = -1;
        e.reserved28 = 0.0f;
        e.reserved32 = 0.0f;
    }
    return CLWStatus::Ok;
}

CLWStatus readChunk(const uint8_t* tag, const Chunk& c, CLWModel& m) {
    if (tagIs(tag, "PNTS")) return readPoints(c, m);
    if (tagIs(tag, "POLS")) return readPols(c, m);
    if (tagIs(tag, "POL2")) return readPol2(c, m);
    if (tagIs(tag, "TIMG")) return readTexture(c, m);
    if (tagIs(tag, "ANIM")) return readAnim(c, m);
    if (tagIs(tag, "PART")) return readEmitters(c, m);
    if (tagIs(tag, "NMLS")) m.normalBuffer.assign(c.data, c.data + c.size);
    return CLWStatus::Ok;  // other tags are skipped by their length
}

// Checks that every index the builder follows lies inside its table.
CLWStatus checkModel(const CLWModel& m) {
    if (m.points.empty() || m.polygonCount < 1) return CLWStatus::NoGeometry;
    const int64_t points = int64_t(m.pointCount());
    for (int32_t i = 0; i < m.polygonCount; ++i) {
        const CLWPolygon& p = m.polygons[i];
        if (p.a >= points || p.b >= points || p.c >= points || p.textureIndex >= kClwMaxTextures)
            return CLWStatus::BadChunk;
    }
    for (const CLWAnimation& a : m.animations) {
        for (const std::vector<float>& f : a.frames)
            if (!f.empty() && f.size() != m.points.size()) return CLWStatus::BadChunk;
    }
    // The builder plays slot 0: each of its frames must be there.
    const CLWAnimation& a0 = m.animations[0];
    for (int32_t j = 0; j < a0.frameCount; ++j)
        if (size_t(j) >= a0.frames.size() || a0.frames[j].empty()) return CLWStatus::BadChunk;
    for (const CLWEmitter& e : m.emitters)
        if (e.kind >= kClwParticleKinds) return CLWStatus::BadChunk;
    return CLWStatus::Ok;
}

CLWStatus readChunks(const uint8_t* data, size_t end, CLWModel& m) {
    size_t pos = kClwChunkHeader;
    while (pos < end) {
        if (end - pos < kClwChunkHeader) return CLWStatus::Truncated;
        const uint8_t* tag = data + pos;
        const int32_t length = beI32(data + pos + 4);
        const int32_t elementSize = beI32(data + pos + 8);
        pos += kClwChunkHeader;
        if (length < 0) return CLWStatus::BadChunk;
        size_t payload = size_t(length);
        if (tagIs(tag, "TIMG")) {  // the length field is not used by "TIMG"
            if (elementSize < 0 || size_t(elementSize) > kClwTextureRecordSize)
                return CLWStatus::BadChunk;
            payload = 4 + size_t(elementSize);
        }
        if (payload > end - pos) return CLWStatus::Truncated;
        const CLWStatus s = readChunk(tag, Chunk{data + pos, payload, elementSize}, m);
        if (s != CLWStatus::Ok) return s;
        pos += payload;
    }
    return CLWStatus::Ok;
}

}  // namespace

CLWStatus readClwMemory(const uint8_t* data, size_t size, CLWModel& model) {
    if (size < kClwChunkHeader || !tagIs(data, "FORM") || !tagIs(data + 8, "COBJ"))
        return CLWStatus::NotClw;
    const uint32_t formLength = beU32(data + 4);
    if (formLength <= kClwMinFormLength) return CLWStatus::FormTooShort;
    // The FORM length counts the whole file from its first byte: the chunks
    // take formLength - 12 bytes after the header.
    if (formLength > size) return CLWStatus::Truncated;
    model.release();
    CLWStatus s = readChunks(data, formLength, model);
    if (s == CLWStatus::Ok) s = checkModel(model);
    if (s != CLWStatus::Ok) {
        model.release();
        return s;
    }
    if (!model.storedNormals) computeClwNormals(model);
    return CLWStatus::Ok;
}

CLWStatus readClwFile(const char16_t* path, CLWModel& model) {
    if (!path || !path[0]) return CLWStatus::EmptyPath;
    std::ifstream in(nativePath(path), std::ios::binary | std::ios::ate);
    if (!in) return CLWStatus::OpenFailed;
    const std::streamoff size = in.tellg();
    if (size < 0) return CLWStatus::OpenFailed;
    if (uint64_t(size) > kClwMaxFileBytes) return CLWStatus::TooLarge;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return CLWStatus::OpenFailed;
    return readClwMemory(bytes.data(), bytes.size(), model);
}

bool CLWReader(const char16_t* path, CLWModel& model) {
    return readClwFile(path, model) == CLWStatus::Ok;
}
