// project_versions.h: writes project files of every older version from the
// per-version layouts of the project file, so that the loader can be tested
// against each version step. Independent of the loader: the layouts are
// written down here a second time, from the file format's description.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace project_versions {

constexpr uint32_t kMagicKhd5 = 0x4B484435;  // "KHD5"
constexpr uint32_t kMagicKst5 = 0x4B737435;  // "Kst5"
constexpr size_t kHeaderSize = 160096;        // the current ProjectHeader
constexpr size_t kLegacySize = 13232;         // the LegacyHeader of 512..2048
constexpr size_t kRecordSize = 2304;          // the current WaypointRecord
constexpr size_t kFreeObjectSize = 904;
constexpr size_t kFreeTextSize = 528;
constexpr size_t kPictureSize = 57600;

// One key of a channel, as the file stores it.
struct FileKey {
    double time;
    double value;
    int32_t kind;
    uint8_t reserved[4];
};
static_assert(sizeof(FileKey) == 24, "a key is 24 bytes");

struct Slot {
    std::vector<std::vector<uint8_t>> records;   // kRecordSize each; cut to the version's size
    std::vector<FileKey> keys[15];               // one per record in every channel
};

// The content of a file in the current record layouts.
struct OldProjectFile {
    int32_t version = 3840;
    uint32_t magic = kMagicKhd5;
    std::vector<uint8_t> header = std::vector<uint8_t>(kHeaderSize);   // versions 2304..3840
    std::vector<uint8_t> legacy = std::vector<uint8_t>(kLegacySize);   // versions 512..2048
    std::vector<std::vector<uint8_t>> freeObjects;  // kFreeObjectSize each
    std::vector<std::vector<uint8_t>> freeTexts;    // kFreeTextSize each
    Slot slots[11];                                 // slot 10 is left out by 512 and 768
    std::vector<std::pair<int32_t, uint8_t>> pictures;  // key index, fill byte
};

// The versions a file can carry: 512 to 3840 in steps of 256.
std::vector<int32_t> allVersions();
// Bytes of the header part in the file after magic and version.
size_t headerBytesInFile(int32_t version, uint32_t magic);
// The file bytes of `f` in the layout of f.version and f.magic.
std::vector<uint8_t> writeOldProjectFile(const OldProjectFile& f);
// A small sample: frame rate 25, one route of three points, one free object,
// one free text, one key picture (when withPicture); counts set in the header
// or legacy header.
OldProjectFile sampleOldProject(int32_t version, uint32_t magic, bool withPicture = true);
// Adds a zero-filled record with the key values to slot s (all channels).
void addPoint(OldProjectFile& f, int s, double lon, double lat);

// Little-endian stores into a byte vector.
void put16(std::vector<uint8_t>& b, size_t off, int v);
void put32(std::vector<uint8_t>& b, size_t off, int32_t v);
void putDouble(std::vector<uint8_t>& b, size_t off, double v);

}  // namespace project_versions
