// Older project files from the per-version layouts (see project_versions.h).
#include "project_versions.h"

#include <cstring>

namespace project_versions {

namespace {

// A byte range of the in-memory legacy header. Ranges are written back to back, so bytes between
// two of them never reach the file and later fields move forward.
struct Piece {
    size_t from, length;
};

// Legacy header pieces in file order: versions 512..2048 by magic.
std::vector<Piece> legacyPieces(int32_t version, uint32_t magic) {
    const bool full = magic == kMagicKhd5;
    if (version <= 768) {
        // Drops bytes 48 to 51 and 92 to 95 and ends at 12832, 400 short of the image. A field at
        // legacy offset 166 thus lands at 158 in the header part, which is 166 in the file after
        // magic and version.
        if (full) return {{0, 48}, {52, 40}, {96, 12736}};
        return {{0, 5848}, {8176, 4656}};
    }
    if (full) return {{0, 13232}};
    if (version == 1024) return {{0, 5857}, {8176, 5056}};
    return {{0, 5856}, {8176, 5056}};
}

// Older records are prefixes of the current one: the writer cuts the tail, so a value set past
// byte 2199 is lost in version 512.
size_t recordBytes(int32_t version) { return version == 512 ? 2200 : version == 768 ? 2296 : kRecordSize; }
size_t freeObjectBytes(int32_t version) { return version == 512 ? 872 : kFreeObjectSize; }
size_t freeTextBytes(int32_t version) { return version == 512 ? 496 : kFreeTextSize; }
int slotCount(int32_t version) { return version <= 768 ? 10 : 11; }

void append(std::vector<uint8_t>& out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

}  // namespace

std::vector<int32_t> allVersions() {
    std::vector<int32_t> v;
    for (int32_t x = 512; x <= 3840; x += 256) v.push_back(x);
    return v;
}

size_t headerBytesInFile(int32_t version, uint32_t magic) {
    // The 160096-byte image less the 8 bytes of magic and version.
    if (version >= 3584) return 160088;
    if (version == 3328) return 158928;
    if (version == 3072) return 155408;
    if (version == 2816) return 151928;
    if (version >= 2304) return 15872;
    size_t n = 0;
    for (const Piece& p : legacyPieces(version, magic)) n += p.length;
    return n;
}

std::vector<uint8_t> writeOldProjectFile(const OldProjectFile& f) {
    std::vector<uint8_t> out;
    append(out, &f.magic, 4);
    append(out, &f.version, 4);
    if (f.version >= 2304) {
        // The first 8 bytes of this image stand for magic and version, already written from their
        // own fields; the legacy image has no such room.
        append(out, f.header.data() + 8, headerBytesInFile(f.version, f.magic));
    } else {
        for (const Piece& p : legacyPieces(f.version, f.magic)) append(out, f.legacy.data() + p.from, p.length);
    }
    // No count is written here, so the counts stored in the header must match these vectors.
    for (const auto& r : f.freeObjects) append(out, r.data(), freeObjectBytes(f.version));
    for (const auto& r : f.freeTexts) append(out, r.data(), freeTextBytes(f.version));
    for (int s = 0; s < slotCount(f.version); ++s) {
        const Slot& slot = f.slots[s];
        const int32_t n = int32_t(slot.records.size());
        append(out, &n, 4);
        for (const auto& r : slot.records) append(out, r.data(), recordBytes(f.version));
        // Keys carry no count of their own: every channel must hold as many as the slot has
        // records. Three points give 15 * 3 * 24 = 1080 bytes.
        for (const auto& ch : slot.keys) append(out, ch.data(), sizeof(FileKey) * ch.size());
    }
    for (const auto& p : f.pictures) {
        append(out, &p.first, 4);
        out.insert(out.end(), kPictureSize, p.second);
    }
    return out;
}

void put16(std::vector<uint8_t>& b, size_t off, int v) {
    const int16_t w = int16_t(v);
    std::memcpy(b.data() + off, &w, 2);
}
void put32(std::vector<uint8_t>& b, size_t off, int32_t v) { std::memcpy(b.data() + off, &v, 4); }
void putDouble(std::vector<uint8_t>& b, size_t off, double v) { std::memcpy(b.data() + off, &v, 8); }

void addPoint(OldProjectFile& f, int s, double lon, double lat) {
    std::vector<uint8_t> r(kRecordSize);
    // Bytes 2188 to 2191 fit even the 2200-byte record, so this survives every version's cut.
    put32(r, 2188, 25);  // legDuration
    f.slots[s].records.push_back(r);
    const double values[15] = {lon, lat, lon, lat, 1000000.0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0};
    const double time = 0;
    for (int c = 0; c < 15; ++c) f.slots[s].keys[c].push_back(FileKey{time, values[c], c == 4 ? 3 : 0, {}});
}

OldProjectFile sampleOldProject(int32_t version, uint32_t magic, bool withPicture) {
    OldProjectFile f;
    f.version = version;
    f.magic = magic;
    // Header offsets of the current layout; a legacy header holds them 8 bytes earlier.
    std::vector<uint8_t>& h = version >= 2304 ? f.header : f.legacy;
    const size_t shift = version >= 2304 ? 0 : 8;
    putDouble(h, 16 - shift, 25.0);       // frameRate
    put16(h, 36 - shift, 1);              // routeInUse[0]
    put16(h, 174 - shift, 1);             // freeObjectCount
    put16(h, 176 - shift, 1);             // freeTextCount
    put16(h, 178 - shift, -1);            // currentFreeObject
    put16(h, 182 - shift, -1);            // currentFreeText
    // keyThumbnailCount (+3744): legacy +3400
    put32(h, version >= 2304 ? 3744 : 3400, withPicture ? 1 : 0);
    f.freeObjects.emplace_back(kFreeObjectSize);
    f.freeObjects[0][0] = 0;              // a catalogue model
    f.freeTexts.emplace_back(kFreeTextSize);
    const char16_t line[] = u"Hi";
    // The size includes the terminating zero: 6 bytes at 64 to 69, inside the 496 that version 512
    // keeps.
    std::memcpy(f.freeTexts[0].data() + 64, line, sizeof line);
    addPoint(f, 0, 10.0, 50.0);
    addPoint(f, 0, 11.0, 51.0);
    addPoint(f, 0, 12.0, 52.0);
    if (withPicture) f.pictures.push_back({0, 0x5A});
    return f;
}

}  // namespace project_versions
