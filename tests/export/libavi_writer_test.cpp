// The AVI library (uncompressed BGR) and the RIFF writer's OpenDML parts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "export/export.h"
#include "export/movie_check.h"
#include "export/movie_internal.h"
#include "platform/platform.h"

namespace {
constexpr int kFrames = 50;

// The search goes on one byte after each match, so overlapping matches count too; the four-letter
// tags looked for here cannot overlap themselves.
size_t countOf(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(LibAvi, UncompressedFramesComeBackExactly) {
    struct Case { float fps; const char* rate; int width, height; };
    // None of the widths gives a row length divisible by 4 (303, 4,098 and 99 bytes), so each case
    // needs padded rows in the file. The rate 29.97 must be stored as the exact fraction
    // 30000/1001.
    const Case cases[] = {{25, "25/1", 101, 61}, {29.97f, "30000/1001", 1366, 8}, {60, "60/1", 33, 17}};
    const std::filesystem::path dir = scratchFolder("libavi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // The rate is cut to a whole number, giving 25, 29 and 60, so the three names stay
        // distinct.
        const std::filesystem::path path = dir / ("movie" + std::to_string(int(c.fps)) + ".avi");
        LibAviFile* file = LibAVIOpen(path16(path).c_str(), c.width, c.height, c.fps);
        ASSERT_NE(file, nullptr);
        std::vector<std::vector<uint8_t>> given;
        for (int i = 0; i < kFrames; ++i) {
            given.push_back(syntheticFrame(c.width, c.height, i));
            ASSERT_EQ(LibAVIAddFrame(file, given.back().data(), c.width, c.height), 0);
        }
        // The movie appears under its own name only once it is closed, so an unfinished one is
        // never found there.
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_EQ(LibAVIClose(file), 0);
        const MovieProbe probe = probeMovie(path);
        EXPECT_EQ(probe.format.at("format_name"), "avi");
        const auto* v = probe.stream("video");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->at("codec_name"), "rawvideo");
        EXPECT_EQ(v->at("pix_fmt"), "bgr24");
        EXPECT_EQ(v->at("width"), std::to_string(c.width));
        EXPECT_EQ(v->at("height"), std::to_string(c.height));
        EXPECT_EQ(v->at("r_frame_rate"), c.rate);
        EXPECT_EQ(v->at("nb_frames"), std::to_string(kFrames));
        EXPECT_EQ(v->at("nb_read_packets"), std::to_string(kFrames));
        EXPECT_NEAR(std::stod(v->at("duration")), kFrames / double(c.fps), 1e-3);
        const auto decoded = decodeFrames(path, "bgr24", c.width, c.height);
        ASSERT_EQ(decoded.size(), size_t(kFrames));
        // Nothing is compressed, so every byte must match; padding or row order handled wrongly
        // would show here.
        for (int i = 0; i < kFrames; ++i) ASSERT_EQ(decoded[i], given[i]) << "frame " << i;
    }
}

TEST(LibAvi, FailuresAreReportedAndLeaveNoFile) {
    const std::filesystem::path dir = scratchFolder("libavi_failures");
    const std::filesystem::path path = dir / "x.avi";
    // A zero rate, a zero width and a missing folder each give a null handle, and the calls below
    // must accept such a handle and return -1.
    EXPECT_EQ(LibAVIOpen(path16(path).c_str(), 64, 48, 0.0f), nullptr);
    EXPECT_EQ(LibAVIOpen(path16(path).c_str(), 0, 48, 25.0f), nullptr);
    EXPECT_EQ(LibAVIOpen(path16(dir / "no" / "x.avi").c_str(), 64, 48, 25.0f), nullptr);
    EXPECT_EQ(LibAVIAddFrame(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(LibAVIClose(nullptr), -1);
    // A frame of the wrong size abandons the movie; an older file of the name stays.
    std::ofstream(path) << "older";
    LibAviFile* file = LibAVIOpen(path16(path).c_str(), 64, 48, 25.0f);
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> frame = syntheticFrame(64, 48, 0);
    EXPECT_EQ(LibAVIAddFrame(file, frame.data(), 64, 48), 0);
    EXPECT_EQ(LibAVIAddFrame(file, frame.data(), 32, 48), -1);
    // The frame has the right size again, but one refused frame ends the movie for good, and the
    // close reports it too.
    EXPECT_EQ(LibAVIAddFrame(file, frame.data(), 64, 48), -1);
    EXPECT_EQ(LibAVIClose(file), -1);
    // "older" is 5 bytes long, so the earlier file was neither replaced nor emptied.
    EXPECT_EQ(std::filesystem::file_size(path), 5u);
    // The older file is the only entry, so no temporary file is left by the abandoned movie or the
    // failed opens.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// The OpenDML layout with small parts: RIFF AVIX parts, ix00 chunks and the
// super index, read back by ffprobe and ffmpeg frame for frame.
TEST(RiffAviFile, OpenDmlPartsReadBack) {
    const std::filesystem::path dir = scratchFolder("riff_parts");
    const std::filesystem::path path = dir / "parts.avi";
    const int w = 101, h = 61;
    // Rows are padded to a multiple of 4 bytes: 101 x 3 = 303 becomes 304, and a frame takes 304 x
    // 61 = 18,544 bytes.
    const uint32_t stride = (w * 3 + 3) & ~3u;
    RiffStreamInfo video;
    video.type = fourCC("vids");
    video.chunkId = fourCC("00db");
    video.scale = 1;
    video.rate = 25;
    video.frameWidth = w;
    video.frameHeight = h;
    video.format = bitmapInfoHeader(w, h, 24, 0, stride * h);
    RiffAviFile file;
    // 204,800 bytes hold at most 11 such frames, so 50 frames need at least 5 parts: the first
    // RIFF and four AVIX parts, the minimum expected below.
    file.setPartLimit(200 * 1024);
    ASSERT_TRUE(file.create(path, {video}, 40000, w, h));
    std::vector<std::vector<uint8_t>> given;
    // An uncompressed bitmap of positive height is stored bottom row first, so picture row y goes
    // to row h - 1 - y. The padding byte of each row keeps its zero from here.
    std::vector<uint8_t> dib(stride * h);
    for (int i = 0; i < kFrames; ++i) {
        given.push_back(syntheticFrame(w, h, i));
        for (int y = 0; y < h; ++y)
            std::copy_n(given.back().begin() + y * w * 3, w * 3, dib.begin() + (h - 1 - y) * stride);
        ASSERT_TRUE(file.writeChunk(0, dib.data(), uint32_t(dib.size()), 1));
    }
    ASSERT_TRUE(file.finish());

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Tags are counted in the raw bytes of the whole file, so these counts hold only while the
    // pixels do not happen to spell one.
    const size_t parts = countOf(bytes, "AVIX");
    EXPECT_GE(parts, 4u);
    // Every part has its own index chunk, the first one included, hence one more than the AVIX
    // parts; the old-style idx1 occurs once.
    EXPECT_EQ(countOf(bytes, "ix00"), parts + 1);
    EXPECT_EQ(countOf(bytes, "idx1"), 1u);
    const size_t indx = bytes.find("indx");
    ASSERT_NE(indx, std::string::npos);
    uint32_t entries = 0;
    // The entry count follows the tag (4 bytes), the chunk size (4) and the entry layout fields
    // (4). It is copied out because the offset may not be aligned for a 32-bit read.
    std::memcpy(&entries, bytes.data() + indx + 12, 4);
    // The super index needs one entry for each ix00 chunk; with fewer, a reader that relies on it
    // would miss the frames of a part.
    EXPECT_EQ(entries, parts + 1);

    const MovieProbe probe = probeMovie(path);
    ASSERT_NE(probe.stream("video"), nullptr);
    EXPECT_EQ(probe.stream("video")->at("nb_frames"), std::to_string(kFrames));
    EXPECT_EQ(probe.stream("video")->at("nb_read_packets"), std::to_string(kFrames));
    const auto decoded = decodeFrames(path, "bgr24", w, h);
    ASSERT_EQ(decoded.size(), size_t(kFrames));
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(decoded[i], given[i]) << "frame " << i;
}
