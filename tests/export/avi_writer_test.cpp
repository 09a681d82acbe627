// The AVI facade theAviWriter over FFmpeg's AVI muxer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "export/export.h"
#include "export/movie_check.h"
#include "platform/platform.h"

namespace {
// Enough frames for two seconds at 25 frames per second, and less than one second at 60.
constexpr int kFrames = 50;

bool chooseMjpeg(void*, AviCompressOptions* o) {
    std::strcpy(o->encoderName, "mjpeg");
    o->quality = 95;
    return true;
}
bool chooseUnknown(void*, AviCompressOptions* o) {
    std::strcpy(o->encoderName, "no-such-encoder");
    return true;
}
// Returning false stands for a cancelled dialog, which aviOpen reports as AVIERR_USERABORT.
bool cancelChooser(void*, AviCompressOptions*) {
    return false;
}
}  // namespace

TEST(AviWriter, UncompressedFramesComeBackExactlyAtTheirRate) {
    struct Case { int fps; int width, height; };
    // 101 and 1366 pixels: rows of 3-byte pixels that are not a multiple of 4 bytes.
    const Case cases[] = {{25, 101, 61}, {30, 1366, 8}, {60, 101, 61}};
    const std::filesystem::path dir = scratchFolder("avi_writer");
    // The chooser outlives a single movie, so it is cleared here; without one the movie is stored
    // as rawvideo.
    setAviCodecChooser(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        const std::filesystem::path path = dir / ("movie" + std::to_string(c.fps) + ".avi");
        // The frames are kept because they can be compared only after aviClose has finished the
        // file.
        std::vector<std::vector<uint8_t>> given;
        ASSERT_TRUE(aviOpen(path16(path).c_str(), c.width, c.height, 24, c.fps, nullptr, 1));
        for (int i = 0; i < kFrames; ++i) {
            given.push_back(syntheticFrame(c.width, c.height, i));
            ASSERT_TRUE(aviAddFrame(given.back().data()));
        }
        ASSERT_TRUE(aviClose());
        EXPECT_EQ(aviLastError(), AVIERR_OK);

        const MovieProbe probe = probeMovie(path);
        EXPECT_EQ(probe.format.at("format_name"), "avi");
        const auto* v = probe.stream("video");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->at("codec_name"), "rawvideo");
        EXPECT_EQ(v->at("width"), std::to_string(c.width));
        EXPECT_EQ(v->at("height"), std::to_string(c.height));
        // A period in whole milliseconds would be 33 at 30 frames per second and 16 at 60, giving
        // back 30.3 and 62.5.
        EXPECT_EQ(v->at("r_frame_rate"), std::to_string(c.fps) + "/1");   // exact, not 1000 / period
        EXPECT_EQ(v->at("nb_frames"), std::to_string(kFrames));
        EXPECT_NEAR(std::stod(v->at("duration")), double(kFrames) / c.fps, 1e-6);
        const auto decoded = decodeFrames(path, "bgr24", c.width, c.height);
        ASSERT_EQ(decoded.size(), size_t(kFrames));
        // ASSERT stops at the first differing frame instead of reporting all that follow it.
        for (int i = 0; i < kFrames; ++i) ASSERT_EQ(decoded[i], given[i]) << "frame " << i;
    }
}

TEST(AviWriter, ChosenCodecIsUsed) {
    const std::filesystem::path dir = scratchFolder("avi_writer_codec");
    const std::filesystem::path path = dir / "mjpeg.avi";
    setAviCodecChooser(chooseMjpeg);
    ASSERT_TRUE(aviOpen(path16(path).c_str(), 198, 110, 24, 25, nullptr, 1));
    std::vector<std::vector<uint8_t>> given;
    for (int i = 0; i < kFrames; ++i) {
        given.push_back(syntheticFrame(198, 110, i));
        ASSERT_TRUE(aviAddFrame(given.back().data()));
    }
    ASSERT_TRUE(aviClose());
    // Reset before the checks, since a failing ASSERT below would leave the test with the chooser
    // still set.
    setAviCodecChooser(nullptr);
    const MovieProbe probe = probeMovie(path);
    ASSERT_NE(probe.stream("video"), nullptr);
    EXPECT_EQ(probe.stream("video")->at("codec_name"), "mjpeg");
    // This counts the packets actually read from the file, one for each frame given.
    EXPECT_EQ(probe.stream("video")->at("nb_read_packets"), std::to_string(kFrames));
    const auto decoded = decodeFrames(path, "bgr24", 198, 110);
    ASSERT_EQ(decoded.size(), size_t(kFrames));
    // MJPEG is lossy, so the frames are held to a signal-to-noise ratio instead of equal bytes.
    for (int i = 0; i < kFrames; ++i) EXPECT_GT(psnr(decoded[i], given[i]), 30) << i;

    const std::vector<std::string> encoders = listAviEncoders();
    for (const char* name : {"mjpeg", "rawvideo", "mpeg4", "huffyuv"})
        EXPECT_NE(std::find(encoders.begin(), encoders.end(), name), encoders.end()) << name;
}

// Each case spoils one thing and keeps the rest valid, so the code can be traced to its cause. The
// folder must stay empty after each failure: neither a partial movie nor the missing subfolder may
// appear.
TEST(AviWriter, FailuresCarryAviResultCodes) {
    const std::filesystem::path dir = scratchFolder("avi_writer_failures");
    const std::u16string path = path16(dir / "x.avi");
    struct Case { const char16_t* file; int width, height, bits, fps; AviCodecChooser chooser; int32_t code; };
    const std::u16string missing = path16(dir / "no" / "folder.avi");
    const Case cases[] = {
        {path.c_str(), 64, 48, 24, 0, nullptr, AVIERR_BADPARAM},       // no division by a zero rate
        {path.c_str(), 0, 48, 24, 25, nullptr, AVIERR_BADPARAM},
        {nullptr, 64, 48, 24, 25, nullptr, AVIERR_BADPARAM},
        {path.c_str(), 64, 48, 8, 25, nullptr, AVIERR_BADFORMAT},
        {path.c_str(), 64, 48, 24, 25, cancelChooser, AVIERR_USERABORT},
        {path.c_str(), 64, 48, 24, 25, chooseUnknown, AVIERR_NOCOMPRESSOR},
        {missing.c_str(), 64, 48, 24, 25, nullptr, AVIERR_FILEOPEN},
    };
    for (const Case& c : cases) {
        setAviCodecChooser(c.chooser);
        EXPECT_FALSE(aviOpen(c.file, c.width, c.height, c.bits, c.fps, nullptr, 1));
        EXPECT_EQ(aviLastError(), c.code);
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
    setAviCodecChooser(nullptr);
    // No open succeeded above, so there is no movie to add to or to close, and both calls must
    // report a bad handle.
    const uint8_t pixel[3] = {};
    EXPECT_FALSE(aviAddFrame(pixel));
    EXPECT_EQ(aviLastError(), AVIERR_BADHANDLE);
    EXPECT_FALSE(aviClose());
    EXPECT_EQ(aviLastError(), AVIERR_BADHANDLE);
}

// Codes without a text of their own share 790. That includes 0x80044000, the bare base of the
// AVIERR values, as well as an unrelated number such as 12345.
TEST(AviWriter, ResultCodesMapToTexts) {
    const struct { int32_t code; int text; } cases[] = {
        {AVIERR_OK, 769}, {REGDB_E_CLASSNOTREG, 774}, {AVIERR_UNSUPPORTED, 777}, {AVIERR_BADFORMAT, 770},
        {AVIERR_MEMORY, 771}, {AVIERR_INTERNAL, 778}, {AVIERR_BADFLAGS, 779}, {AVIERR_BADPARAM, 780},
        {AVIERR_BADSIZE, 781}, {AVIERR_BADHANDLE, 782}, {AVIERR_FILEREAD, 772}, {AVIERR_FILEWRITE, 783},
        {AVIERR_FILEOPEN, 773}, {AVIERR_COMPRESSOR, 784}, {AVIERR_NOCOMPRESSOR, 776}, {AVIERR_READONLY, 775},
        {AVIERR_NODATA, 785}, {AVIERR_BUFFERTOOSMALL, 786}, {AVIERR_CANTCOMPRESS, 787},
        {AVIERR_USERABORT, 788}, {AVIERR_ERROR, 789}, {12345, 790}, {int32_t(0x80044000), 790},
    };
    for (const auto& c : cases) EXPECT_EQ(aviErrorTextId(c.code), c.text) << std::hex << c.code;
    // The cast makes the sum the same negative 32-bit value as the code: 101 is 0x65, so
    // AVIERR_UNSUPPORTED is 0x80044065. The last two codes are adjacent, 0x800440C6 and
    // 0x800440C7.
    static_assert(AVIERR_UNSUPPORTED == int32_t(0x80044000 + 101), "AVIERR values are 0x80044000 + n");
    static_assert(AVIERR_USERABORT == int32_t(0x80044000 + 198), "AVIERR values are 0x80044000 + n");
    static_assert(AVIERR_ERROR == int32_t(0x80044000 + 199), "AVIERR values are 0x80044000 + n");
}
