// Windows Media movies: the profile template and WmvWriter's three states.
#include <gtest/gtest.h>

#include "export/export.h"
#include "export/movie_check.h"
#include "platform/platform.h"

namespace {
constexpr int kFrames = 50;

// The frame time is in units of 100 ns, cut to a whole number: 25 fps gives 400000 and 60 fps
// gives 166666. fps must not be 0.
std::u16string profileFor(double fps, int width, int height) {
    return fillWmvProfile(20000000, 20000000, int32_t(10000000 / fps), width, height);
}

// The driver hands frames over bottom row first.
std::vector<uint8_t> bottomUp(const std::vector<uint8_t>& topDown, int width, int height) {
    std::vector<uint8_t> out(topDown.size());
    // Rows are packed without padding, 594 bytes at width 198; row 0 of a picture 110 high lands
    // in row 109.
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::copy_n(topDown.begin() + ptrdiff_t(y * row), row, out.begin() + ptrdiff_t((height - 1 - y) * row));
    return out;
}
}  // namespace

TEST(WmvWriter, ProfileTemplateTakesNineValues) {
    // The two bit rates differ by one so that a swap would show.
    const std::string filled = utf16ToUtf8(fillWmvProfile(5000000, 5000001, 333666, 1366, 768));
    for (const char* piece : {"version=\"589824\"", "bitrate=\"5000000\"", "dwbitrate=\"5000001\"",
                              "avgtimeperframe=\"333666\"", "right=\"1366\" bottom=\"768\"",
                              "biwidth=\"1366\" biheight=\"768\"", "bicompression=\"WMV3\"",
                              "maxkeyframespacing=\"60000000\"", "name=\"Quillmarch profile\""})
        EXPECT_NE(filled.find(piece), std::string::npos) << piece;
    EXPECT_EQ(filled.find("%d"), std::string::npos);
    EXPECT_EQ(filled.rfind("  <profile", 0), 0u);
    EXPECT_EQ(filled.back(), '\n');
}

TEST(WmvWriter, MoviesHoldEveryFrameUpright) {
    struct Case { double fps; int width, height; };
    const Case cases[] = {{25, 198, 110}, {29.97, 198, 110}, {60, 1366, 32}};
    const std::filesystem::path dir = scratchFolder("wmv_writer");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        const std::filesystem::path path = dir / ("movie" + std::to_string(int(c.fps)) + ".wmv");
        std::vector<std::vector<uint8_t>> given;
        {
            // The writer lives in this inner scope, so it is finished and destroyed before ffprobe
            // opens the file.
            WmvWriter writer(path16(path).c_str(), c.fps, profileFor(c.fps, c.width, c.height).c_str());
            ASSERT_EQ(writer.state(), WmvWriterState::Opened);
            EXPECT_EQ(std::u16string(writer.errorText()), u"Method Succeeded");
            for (int i = 0; i < kFrames; ++i) {
                given.push_back(syntheticFrame(c.width, c.height, i));
                const std::vector<uint8_t> rows = bottomUp(given.back(), c.width, c.height);
                ASSERT_EQ(writer.appendFrame(c.width, c.height, rows.data(), 24), 0);
                // The first frame takes the state from Opened to Writing, and later frames keep it
                // there.
                EXPECT_EQ(writer.state(), WmvWriterState::Writing);
            }
            ASSERT_EQ(writer.finish(), 0);
        }
        const MovieProbe probe = probeMovie(path);
        EXPECT_EQ(probe.format.at("format_name"), "asf");
        const auto* v = probe.stream("video");
        ASSERT_NE(v, nullptr);
        // The stream reports wmv2 even though the profile text names WMV3.
        EXPECT_EQ(v->at("codec_name"), "wmv2");
        EXPECT_EQ(v->at("width"), std::to_string(c.width));
        EXPECT_EQ(v->at("height"), std::to_string(c.height));
        EXPECT_EQ(v->at("nb_read_packets"), std::to_string(kFrames));
        // ASF keeps milliseconds: the movie lasts 50 frames within a millisecond a frame.
        EXPECT_NEAR(std::stod(probe.format.at("duration")), kFrames / c.fps, 0.002 * kFrames);
        const auto decoded = decodeFrames(path, "bgr24", c.width, c.height);
        ASSERT_EQ(decoded.size(), size_t(kFrames));
        // 25 dB allows a root mean square error of about 14 levels. An upside-down picture misses
        // that by far, as its second channel climbs from 40 to almost 200 down the rows.
        for (int i = 0; i < kFrames; ++i) EXPECT_GT(psnr(decoded[i], given[i]), 25) << "frame " << i;
        // Neighbouring frames look alike, so the first and last must also match their own source
        // better than the one next to it; a shift by one frame would fail here.
        EXPECT_GT(psnr(decoded.front(), given.front()), psnr(decoded.front(), given[1]));
        EXPECT_GT(psnr(decoded.back(), given.back()), psnr(decoded.back(), given[kFrames - 2]));
    }
}

TEST(WmvWriter, FailuresCloseTheWriterAndLeaveNoFile) {
    const std::filesystem::path dir = scratchFolder("wmv_writer_failures");
    const std::u16string path = path16(dir / "x.wmv");
    const std::vector<uint8_t> frame = syntheticFrame(65, 48, 0);
    struct Case { std::u16string profile; double fps; int bits; const char16_t* text; WmvWriterState afterOpen; };
    // The bare profile and the zero rate fail in the constructor; the odd width and the 12-bit
    // depth fail only at the first frame, so those writers start as Opened. The zero rate goes to
    // the writer alone, since profileFor divides by its fps.
    const Case cases[] = {
        {u"<profile version=\"589824\"/>", 25, 24, u"Unable to Load System Profile", WmvWriterState::Closed},
        {profileFor(25, 65, 48), 25, 24, u"Unable to Initialize Writing", WmvWriterState::Opened},   // odd width
        {profileFor(25, 64, 48), 25, 12, u"Unable to Set Media Type", WmvWriterState::Opened},
        {profileFor(25, 64, 48), 0, 24, u"Unable to Set System Profile", WmvWriterState::Closed},
    };
    for (const Case& c : cases) {
        WmvWriter writer(path.c_str(), c.fps, c.profile.c_str());
        EXPECT_EQ(writer.state(), c.afterOpen);
        EXPECT_EQ(writer.appendFrame(64, 48, frame.data(), c.bits), kWmvFail);
        EXPECT_EQ(writer.state(), WmvWriterState::Closed);
        EXPECT_EQ(std::u16string(writer.errorText()), c.text);
        // A valid depth does not revive a closed writer.
        EXPECT_EQ(writer.appendFrame(64, 48, frame.data(), 24), kWmvFail);
        EXPECT_EQ(writer.finish(), kWmvFail);
        // Checked while the writer still exists, so the empty folder cannot be the destructor's
        // work.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}
