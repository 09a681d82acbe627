// The GPS position of photos: small JPEGs with chosen EXIF GPS entries
// (well-formed and malformed), written here byte by byte and made by
// tools/make_exif_fixture (FreeImage and libexif write them), read back from
// their EXIF block alone.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "editor/photo_gps.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// EXIF field types.
constexpr uint16_t kAscii = 2, kLong = 4, kRational = 5, kSRational = 10;

// count is stored apart from data because the block writer derives the entry's size from type and
// count. The two must agree, or the offsets of later entries go wrong.
struct GpsEntry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> data;      // count values of the type, little-endian
};

// Low byte first, as the "II" byte order requires: 0x8825 becomes 25 88.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Each pair adds eight bytes, numerator then denominator, so degrees, minutes and seconds make 24
// bytes. The type can be changed without changing the bytes, which lets a test vary the declared
// type alone.
GpsEntry coordinate(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> parts, uint16_t type = kRational) {
    GpsEntry e{tag, type, uint32_t(parts.size()), {}};
    for (auto [n, d] : parts) put32(e.data, n), put32(e.data, d);
    return e;
}
// In the EXIF GPS directory tag 2 is the latitude and tag 4 the longitude; tags 1 and 3 hold their
// references.
GpsEntry latitude(std::vector<std::pair<uint32_t, uint32_t>> p, uint16_t type = kRational) { return coordinate(2, p, type); }
GpsEntry longitude(std::vector<std::pair<uint32_t, uint32_t>> p) { return coordinate(4, p); }
GpsEntry reference(uint16_t tag, const std::string& text) {
    // An ASCII count includes the closing zero: "N" has count 2, and an empty reference still has
    // count 1 with a single zero byte.
    GpsEntry e{tag, kAscii, uint32_t(text.size() + 1), {}};
    e.data.assign(text.begin(), text.end());
    e.data.push_back(0);
    return e;
}
// Six LONG values: 24 bytes that are no rationals.
GpsEntry latitudeAsLongs() {
    // Six values of four bytes are as long as three rationals and hold the same numbers, so only
    // the type tells this entry from a good latitude.
    GpsEntry e{2, kLong, 6, {}};
    for (uint32_t v : {48u, 1u, 8u, 1u, 3000u, 100u}) put32(e.data, v);
    return e;
}

// Bytes for one value of a TIFF field type; 3 is SHORT and 9 is SLONG. Types not listed count as
// one byte, which is right for ASCII.
size_t typeSize(uint16_t type) {
    switch (type) {
    case 3: return 2;
    case kLong: case 9: return 4;
    case kRational: case kSRational: return 8;
    default: return 1;
    }
}

// A little-endian TIFF block: IFD0 with the GPS pointer, the GPS IFD in the given order, its data.
std::vector<uint8_t> exifBlock(const std::vector<GpsEntry>& entries) {
    // "II" declares little-endian order and 42 is the fixed TIFF number. Offsets in the block
    // count from this first byte, not from the start of the JPEG.
    std::vector<uint8_t> t = {'I', 'I', 42, 0};
    put32(t, 8);
    // The GPS directory follows IFD0 directly: 8 header bytes, 2 for the entry count, 12 for its
    // one entry and 4 for the next-directory offset put it at 26.
    const uint32_t gpsIfd = 8 + 2 + 12 + 4;
    put16(t, 1);
    // Tag 0x8825 is the GPS directory pointer, a single LONG whose value is the offset worked out
    // above.
    put16(t, 0x8825), put16(t, kLong), put32(t, 1), put32(t, gpsIfd);
    put32(t, 0);
    // The larger values start behind the whole GPS directory. With four entries that is 26 + 2 +
    // 48 + 4 = 80.
    uint32_t data = gpsIfd + 2 + 12 * uint32_t(entries.size()) + 4;
    std::vector<uint8_t> tail;
    put16(t, uint16_t(entries.size()));
    for (const GpsEntry& e : entries) {
        put16(t, e.tag), put16(t, e.type), put32(t, e.count);
        const size_t bytes = typeSize(e.type) * e.count;
        // TIFF keeps a value of up to four bytes inside the entry itself, so "N" with its zero (2
        // bytes) is stored here, padded to four. Without the padding the following entries would
        // shift.
        if (bytes <= 4) {
            std::vector<uint8_t> inline4 = e.data;
            inline4.resize(4, 0);
            t.insert(t.end(), inline4.begin(), inline4.end());
        } else {
            // The offset is taken before the data is appended, so it points at this entry's first
            // byte. With four entries the first coordinate lands at 80 and the second, 24 bytes
            // on, at 104.
            put32(t, data + uint32_t(tail.size()));
            tail.insert(tail.end(), e.data.begin(), e.data.end());
        }
    }
    // A next-directory offset of 0 ends the chain. It must be written before the tail, because the
    // data offsets already count these four bytes.
    put32(t, 0);
    t.insert(t.end(), tail.begin(), tail.end());
    return t;
}

// An 8 x 8 JPEG from FreeImage with an APP1 "Exif" segment after its SOI marker.
std::vector<uint8_t> jpegWithGps(const std::vector<GpsEntry>* entries) {
    FIBITMAP* dib = FreeImage_Allocate(8, 8, 24);
    FIMEMORY* mem = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(FIF_JPEG, dib, mem, 0));
    BYTE* bytes = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(mem, &bytes, &size);
    // The bytes are copied out first because the acquired buffer belongs to the memory stream and
    // is gone once that is closed.
    std::vector<uint8_t> jpeg(bytes, bytes + size);
    FreeImage_CloseMemory(mem);
    FreeImage_Unload(dib);
    if (!entries) return jpeg;
    // The two zeros after the FF E1 marker hold the place of the length, which is known only once
    // the TIFF block is appended. "Exif" and two zero bytes must come before that block.
    std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> tiff = exifBlock(*entries);
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // A JPEG segment length counts its own two bytes but not the marker. For two references and
    // two coordinates the block is 128 bytes and the segment 138, so the length is 136.
    const size_t length = app1.size() - 2;
    // JPEG lengths are stored high byte first, unlike the little-endian TIFF data inside.
    app1[2] = uint8_t(length >> 8), app1[3] = uint8_t(length);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// Each test gets a folder created in SetUp and removed with its contents in TearDown. The process
// id in its name keeps test processes running at the same time apart.
class PhotoGps : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kst_photo_gps_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Names are UTF-8 in the tests and the returned path is UTF-16, as the reader takes it.
    // Writing the same name again replaces the file, and the temporary stream is closed before the
    // path is returned.
    std::u16string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = dir_ / fs::u8path(name);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return utf8ToUtf16(p.u8string());
    }
    fs::path dir_;
};

// 3000/100 is 30 seconds; the denominator other than 1 shows whether the division is really made.
const std::pair<uint32_t, uint32_t> kDeg48 = {48, 1}, kMin8 = {8, 1}, kSec30 = {3000, 100};
const double kLat = 48.0 + 8.0 / 60.0 + 30.0 / 3600.0;   // 48.141666...
const double kLon = 11.0 + 34.0 / 60.0;                  // 11.566666...
GpsEntry goodLatitude() { return latitude({kDeg48, kMin8, kSec30}); }
GpsEntry goodLongitude() { return longitude({{11, 1}, {34, 1}, {0, 1}}); }

// Reads the photo: the expected result, the position when it is 1, else the caller's values untouched.
void expectReading(const std::u16string& path, int result, double longitude, double latitude) {
    // 99.0 differs from every position expected in these tests, so a value that was not written
    // shows up in either branch.
    double lon = 99.0, lat = 99.0;
    // A failed ASSERT leaves only this helper, so the calling test goes on with its next case.
    ASSERT_EQ(readPhotoGpsPosition(path.c_str(), &lon, &lat), result);
    if (result == 1) {
        EXPECT_DOUBLE_EQ(lon, longitude);
        EXPECT_DOUBLE_EQ(lat, latitude);
    } else {
        EXPECT_EQ(lon, 99.0) << "untouched";
        EXPECT_EQ(lat, 99.0) << "untouched";
    }
}

struct GpsCase {
    const char* name;
    std::vector<GpsEntry> entries;
    int result;
    double longitude, latitude;     // expected when the result is 1
};

TEST_F(PhotoGps, EntriesGiveTheirPosition) {
    // One usable coordinate is enough for result 1, and a missing or malformed partner counts as
    // 0.0. A value out of range refuses the whole position: 180 degrees and 1 second fails, while
    // exactly 180 and 90 pass. Only a capital S or W negates.
    const GpsCase cases[] = {
        {"north and east", {reference(1, "N"), goodLatitude(), reference(3, "E"), goodLongitude()}, 1, kLon, kLat},
        {"south and west negate", {reference(1, "S"), goodLatitude(), reference(3, "W"), goodLongitude()}, 1, -kLon, -kLat},
        {"lower-case s and w do not", {reference(1, "s"), goodLatitude(), reference(3, "w"), goodLongitude()}, 1, kLon, kLat},
        {"references after their coordinates", {goodLatitude(), goodLongitude(), reference(1, "S"), reference(3, "W")}, 1,
         -kLon, -kLat},
        {"seconds with a zero denominator are left out", {latitude({kDeg48, kMin8, {30, 0}}), goodLongitude()}, 1, kLon,
         48.0 + 8.0 / 60.0},
        {"every denominator zero", {latitude({{48, 0}, {8, 0}, {30, 0}}), goodLongitude()}, 1, kLon, 0.0},
        {"latitude only: the longitude is 0.0", {reference(1, "N"), goodLatitude()}, 1, 0.0, kLat},
        {"a 16-byte latitude counts as 0.0", {latitude({kDeg48, kMin8}), goodLongitude()}, 1, kLon, 0.0},
        {"24 bytes of LONG values are no coordinate", {latitudeAsLongs(), goodLongitude()}, 1, kLon, 0.0},
        {"signed rationals are no coordinate", {latitude({kDeg48, kMin8, kSec30}, kSRational), goodLongitude()}, 1, kLon,
         0.0},
        {"an empty reference is north", {reference(1, ""), goodLatitude(), reference(3, ""), goodLongitude()}, 1, kLon,
         kLat},
        {"only malformed coordinates", {latitude({kDeg48, kMin8}), latitudeAsLongs()}, 0, 0, 0},
        {"only references", {reference(1, "S"), reference(3, "W")}, 0, 0, 0},
        {"latitude beyond 90 degrees", {latitude({{91, 1}, {0, 1}, {0, 1}}), goodLongitude()}, 0, 0, 0},
        {"longitude beyond 180 degrees", {goodLatitude(), longitude({{180, 1}, {0, 1}, {1, 1}})}, 0, 0, 0},
        {"a huge numerator", {latitude({{4000000000u, 1}, {0, 1}, {0, 1}})}, 0, 0, 0},
        {"exactly the south pole and the date line", {reference(1, "S"), latitude({{90, 1}, {0, 1}, {0, 1}}),
                                                      reference(3, "W"), longitude({{180, 1}, {0, 1}, {0, 1}})},
         1, -180.0, -90.0},
    };
    int n = 0;
    for (const GpsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A numbered file for each case, so no case can read the photo of the one before.
        const std::u16string path = write("case" + std::to_string(n++) + ".jpg", jpegWithGps(&c.entries));
        expectReading(path, c.result, c.longitude, c.latitude);
    }
}

TEST_F(PhotoGps, FilesWithoutAPositionLeaveTheCallersValues) {
    const std::vector<uint8_t> text = {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    const std::u16string paths[] = {
        write("plain.jpg", jpegWithGps(nullptr)),
        write("text.jpg", text),
        write("empty.jpg", {}),
        utf8ToUtf16((dir_ / "missing.jpg").u8string()),
    };
    for (const std::u16string& p : paths) {
        // Two different starting values, so swapped or zeroed outputs would be noticed as well as
        // overwritten ones.
        double lon = -5.0, lat = 7.0;
        EXPECT_EQ(readPhotoGpsPosition(p.c_str(), &lon, &lat), 0) << utf16ToUtf8(p);
        EXPECT_EQ(lon, -5.0);
        EXPECT_EQ(lat, 7.0);
    }
}

TEST_F(PhotoGps, ANonAsciiFileNameWorks) {
    const std::vector<GpsEntry> e = {reference(1, "N"), goodLatitude(), reference(3, "E"), goodLongitude()};
    // The name mixes Latin, Greek and punctuation beyond ASCII, so it survives only if both the
    // file system path and the UTF-16 conversion treat it as UTF-8.
    const std::u16string path = write("Grüße aus München – Ωμέγα.jpg", jpegWithGps(&e));
    double lon = 0, lat = 0;
    ASSERT_EQ(readPhotoGpsPosition(path.c_str(), &lon, &lat), 1);
    EXPECT_DOUBLE_EQ(lat, kLat);
    EXPECT_DOUBLE_EQ(lon, kLon);
}

// Cut at every few bytes and filled with noise: each read ends cleanly.
TEST_F(PhotoGps, TruncatedAndRandomFilesEndCleanly) {
    const std::vector<GpsEntry> e = {reference(1, "S"), goodLatitude(), reference(3, "W"), goodLongitude()};
    const std::vector<uint8_t> whole = jpegWithGps(&e);
    // The fixed seed makes the noise the same on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    // Starts at 0, an empty file, and moves on by 7 bytes, so the cuts fall at varying places
    // within the segment header, the directories and their data.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        const std::u16string p = write("cut.jpg", part);
        double lon = 1, lat = 2;
        const int r = readPhotoGpsPosition(p.c_str(), &lon, &lat);
        // A cut photo may or may not give a position, but a reported latitude must be the
        // complete, negated one and not a value built from part of the data.
        if (r == 1) {
            EXPECT_DOUBLE_EQ(lat, -kLat);
        }
    }
    for (int k = 0; k < 40; ++k) {
        std::vector<uint8_t> noise = whole;
        // The index starts at 2, so the SOI marker stays intact and the file still begins like a
        // JPEG. The damage can fall anywhere behind it, the EXIF block included.
        for (int flips = 0; flips < 12; ++flips) noise[2 + random() % (noise.size() - 2)] = uint8_t(random());
        const std::u16string p = write("noise.jpg", noise);
        double lon = 1, lat = 2;
        const int r = readPhotoGpsPosition(p.c_str(), &lon, &lat);
        // Noise can change the numbers into another valid position, so only the allowed ranges can
        // be checked here.
        if (r == 1) {
            EXPECT_LE(std::fabs(lat), 90.0);
            EXPECT_LE(std::fabs(lon), 180.0);
        }
    }
    std::vector<uint8_t> junk(4096);
    for (uint8_t& b : junk) b = uint8_t(random());
    junk[0] = 0xFF, junk[1] = 0xD8;   // looks like a JPEG from its first bytes
    const std::u16string p = write("junk.jpg", junk);
    double lon = 1, lat = 2;
    EXPECT_EQ(readPhotoGpsPosition(p.c_str(), &lon, &lat), 0);
}


// A small photo whose EXIF block points past its own end: the whole-file
// loader read a wild address on it; the EXIF block is refused as damaged.
TEST_F(PhotoGps, ADamagedExifBlockIsRefused) {
    // KST_TEST_DATA names the data folder; without it the path is relative, so the test has to be
    // started from the folder that contains tests/data.
    const fs::path data = std::getenv("KST_TEST_DATA") ? std::getenv("KST_TEST_DATA") : "tests/data";
    const fs::path photo = data / "fuzz" / "photo_gps" / "exif_block_read_past_its_end.jpg";
    // Without this check a missing photo would also give result 0, and the test would pass without
    // reading the damaged block.
    ASSERT_TRUE(fs::exists(photo));
    double lon = 1, lat = 2;
    EXPECT_EQ(readPhotoGpsPosition(utf8ToUtf16(photo.u8string()).c_str(), &lon, &lat), 0);
    EXPECT_TRUE(lon == 1 && lat == 2);
    // The bytes in memory read the same; a sound photo's bytes give its position.
    std::ifstream in(photo, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(readPhotoGpsPositionBytes(bytes.data(), bytes.size(), &lon, &lat), 0);
    EXPECT_TRUE(lon == 1 && lat == 2);
    const std::vector<GpsEntry> e = {reference(1, "N"), goodLatitude(), reference(3, "E"), goodLongitude()};
    const std::vector<uint8_t> whole = jpegWithGps(&e);
    // lon and lat still hold 1 and 2 from the refused reads, so the values compared next must come
    // from this call.
    ASSERT_EQ(readPhotoGpsPositionBytes(whole.data(), whole.size(), &lon, &lat), 1);
    EXPECT_DOUBLE_EQ(lat, kLat);
    EXPECT_DOUBLE_EQ(lon, kLon);
}

// ---- Photos made by tools/make_exif_fixture (libexif) -----------------------------------------
// exiftool confirms what the well-formed ones hold, so the reader and the
// fixtures cannot share one misunderstanding of the format.

const std::string kGoodLat = "lat=48/1,8/1,3000/100", kGoodLon = "lon=11/1,34/1,0/1";

// Makes one shell word of any text: inside single quotes only the quote itself is special, so it
// is written as a closing quote, an escaped quote and an opening one. it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command; its exit status, its standard output in `out`.
int run(const std::string& command, std::string* out = nullptr) {
    // popen hands the command to a shell, so callers must quote their arguments, and they add 2>&1
    // when error output is wanted too.
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buffer[512];
    // Reads to the end of the output before pclose, so the command is not cut off while it is
    // still writing.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
    const int status = pclose(p);
    if (out) *out = text;
    // -1 stands for a command that could not be started or did not exit by itself, for example one
    // ended by a signal. It cannot be confused with an exit status, which is 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The photo `name` made by the fixture tool from the entries, in `dir`; its path.
std::string makeFixture(const fs::path& dir, const std::string& name, const std::vector<std::string>& entries) {
    const std::string path = (dir / fs::u8path(name)).u8string();
    std::string command = std::string(KST_EXIF_FIXTURE_MAKER) + " " + quoted(path);
    for (const std::string& e : entries) command += " " + quoted(e);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    // After a failure the path is still returned, and the reading that follows reports its own
    // error.
    EXPECT_EQ(run(command + " 2>&1"), 0) << command;
    return path;
}

// The last field also selects the case for the exiftool run: null leaves the photo out, which
// suits those that are malformed on purpose.
struct FixtureCase {
    const char* name;
    std::vector<std::string> entries;
    int result;
    double longitude, latitude;     // expected when the result is 1
    const char* exiftool;           // what exiftool reads from a well-formed photo, else null
};

TEST_F(PhotoGps, FixturePhotosGiveTheirPosition) {
    const FixtureCase cases[] = {
        {"north and east", {"latref=N", kGoodLat, "lonref=E", kGoodLon}, 1, kLon, kLat,
         "N\t48.1416666666667\tE\t11.5666666666667"},
        {"south and west negate", {"latref=S", kGoodLat, "lonref=W", kGoodLon}, 1, -kLon, -kLat,
         "S\t48.1416666666667\tW\t11.5666666666667"},
        {"references after the coordinates", {kGoodLat, kGoodLon, "latref=S", "lonref=W"}, 1, -kLon, -kLat,
         "S\t48.1416666666667\tW\t11.5666666666667"},
        {"latitude only: the longitude is 0.0", {"latref=N", kGoodLat}, 1, 0.0, kLat, "N\t48.1416666666667\t-\t-"},
        {"lower-case s and w do not negate", {"latref=s", kGoodLat, "lonref=w", kGoodLon}, 1, kLon, kLat, nullptr},
        {"seconds 30/0 are left out", {"lat=48/1,8/1,30/0", kGoodLon}, 1, kLon, 48.0 + 8.0 / 60.0, nullptr},
        {"every denominator zero", {"lat=48/0,8/0,30/0", kGoodLon}, 1, kLon, 0.0, nullptr},
        {"a 16-byte latitude counts as 0.0", {"latref=N", "lat=48/1,8/1", kGoodLon}, 1, kLon, 0.0, nullptr},
        {"a latitude of LONG values is no coordinate", {"lat:long=48,1,8,1,3000,100", kGoodLon}, 1, kLon, 0.0, nullptr},
        {"a signed rational latitude is no coordinate", {"lat:srational=48/1,8/1,3000/100", kGoodLon}, 1, kLon, 0.0,
         nullptr},
        {"empty references read as north and east", {"latref=", kGoodLat, "lonref=", kGoodLon}, 1, kLon, kLat, nullptr},
        {"only malformed coordinates", {"lat=48/1,8/1", "lon:long=11,1,34,1,0,1"}, 0, 0, 0, nullptr},
        {"only references", {"latref=S", "lonref=W"}, 0, 0, 0, nullptr},
        {"latitude beyond 90 degrees", {"lat=91/1,0/1,0/1", kGoodLon}, 0, 0, 0, nullptr},
        {"no GPS entries at all", {}, 0, 0, 0, nullptr},
    };
    std::vector<std::string> confirmed;
    std::string expectedLines;
    int n = 0;
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = makeFixture(dir_, "case" + std::to_string(n++) + ".jpg", c.entries);
        expectReading(utf8ToUtf16(path), c.result, c.longitude, c.latitude);
        // Path and expected line are added together, so both lists keep the same order and can be
        // compared as one text.
        if (c.exiftool) confirmed.push_back(path), expectedLines += std::string(c.exiftool) + "\n";
    }
    // One exiftool run over the well-formed photos: a tab-separated line each, in order.
    std::string command = "exiftool -n -T -EXIF:GPSLatitudeRef -EXIF:GPSLatitude -EXIF:GPSLongitudeRef "
                          "-EXIF:GPSLongitude";
    // With -n the values are plain decimal numbers, and -T prints a row per file with "-" for a
    // missing tag, hence "-\t-" for the photo with a latitude only. The EXIF values carry no sign;
    // the reference column holds the direction.
    for (const std::string& p : confirmed) command += " " + quoted(p);
    std::string said;
    // Error output is joined in, so a missing exiftool explains itself in the message. Any warning
    // would also end up in the text compared below.
    ASSERT_EQ(run(command + " 2>&1", &said), 0) << "exiftool (libimage-exiftool-perl) is needed: " << said;
    EXPECT_EQ(said, expectedLines);
}

TEST_F(PhotoGps, FixtureUnreadableFilesAndNamesBeyondAscii) {
    // A non-ASCII file name reaches the reader as UTF-8.
    const std::string named = makeFixture(dir_, "Grüße aus München – Ωμέγα.jpg", {"latref=S", kGoodLat, "lonref=E", kGoodLon});
    double lon = 0, lat = 0;
    ASSERT_EQ(readPhotoGpsPosition(utf8ToUtf16(named).c_str(), &lon, &lat), 1);
    EXPECT_DOUBLE_EQ(lat, -kLat);
    EXPECT_DOUBLE_EQ(lon, kLon);
    // The same photo cut at every few bytes ends cleanly; a cut reader leaves the values alone.
    std::ifstream in(named, std::ios::binary);
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the loop below: with an empty or tiny file it would run few or no cuts and pass
    // without testing much.
    ASSERT_GT(whole.size(), 100u);
    const std::string cutPath = (dir_ / "cut.jpg").u8string();
    for (size_t cut = 0; cut < whole.size(); cut += 5) {
        // The same file is truncated and rewritten for each cut. The stream is a temporary, closed
        // at the end of this statement, so the reader sees the finished file.
        std::ofstream(cutPath, std::ios::binary | std::ios::trunc).write(whole.data(), std::streamsize(cut));
        double x = 1, y = 2;
        const int r = readPhotoGpsPosition(utf8ToUtf16(cutPath).c_str(), &x, &y);
        if (r == 1) EXPECT_DOUBLE_EQ(y, -kLat) << cut;
        else EXPECT_TRUE(x == 1 && y == 2) << cut;
    }
    // A missing file.
    double x = 1, y = 2;
    EXPECT_EQ(readPhotoGpsPosition(utf8ToUtf16((dir_ / "missing.jpg").u8string()).c_str(), &x, &y), 0);
    EXPECT_TRUE(x == 1 && y == 2);
}

TEST_F(PhotoGps, FixtureTheToolRefusesBadEntries) {
    const std::string tool = KST_EXIF_FIXTURE_MAKER, out = quoted((dir_ / "bad.jpg").u8string());
    // args is shell text appended as it stands, so paths in it are already quoted. Status 2 goes
    // with arguments the tool cannot accept as written, and 1 with well-formed ones that fail
    // later, such as a repeated tag or a folder that does not exist.
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"", 2},                                   // no output file
        {out + " lat", 2},                         // no value
        {out + " lat=48/1,8", 2},                  // a rational without denominator
        {out + " lat=-1/1,0/1,0/1", 2},            // unsigned
        {out + " where=1", 2},                     // unknown name
        {out + " lat:float=1", 2},                 // unknown type
        {out + " lat=1/1,0/1,0/1 lat=2/1,0/1,0/1", 1},   // the same tag twice
        {quoted((dir_ / "no" / "such" / "folder.jpg").u8string()) + " latref=N", 1},
    };
    for (const auto& c : cases) {
        std::string said;
        EXPECT_EQ(run(tool + " " + c.args + " 2>&1", &said), c.status) << c.args;
        // The message must name the tool: a shell error about something else could also give a
        // non-zero status.
        EXPECT_NE(said.find("make_exif_fixture"), std::string::npos) << c.args << ": " << said;
    }
    // Checked after all cases, since they share this output name: no refused call may leave a
    // photo behind.
    EXPECT_FALSE(fs::exists(dir_ / "bad.jpg"));
}

}  // namespace
