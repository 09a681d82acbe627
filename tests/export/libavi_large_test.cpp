// A 2.1 GB uncompressed AVI (OpenDML beyond 2 GB): ffprobe counts every frame.
#include <gtest/gtest.h>

#include <cstring>

#include "export/export.h"
#include "export/movie_check.h"
#include "platform/platform.h"

TEST(LibAviLarge, PassesTwoGigabytes) {
    const int w = 1920, h = 1080;
    const int frames = 340;   // 340 x 6,220,800 bytes = 2.11 GB
    const std::filesystem::path dir = scratchFolder("libavi_large");
    const std::filesystem::path path = dir / "large.avi";
    LibAviFile* file = LibAVIOpen(utf8ToUtf16(path.string()).c_str(), w, h, 25.0f);
    ASSERT_NE(file, nullptr);
    // Only two pictures are made: the first is repeated 339 times and the last differs, which is
    // enough to recognise the final frame.
    std::vector<uint8_t> first = syntheticFrame(w, h, 0);
    std::vector<uint8_t> last = syntheticFrame(w, h, frames - 1);
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ(LibAVIAddFrame(file, (i == frames - 1 ? last : first).data(), w, h), 0) << i;
    ASSERT_EQ(LibAVIClose(file), 0);
    // The pixels alone take 2,115,072,000 bytes, so a file that lacks three frames falls below
    // this bound.
    EXPECT_GT(std::filesystem::file_size(path), uint64_t(2100) * 1000 * 1000);
    const MovieProbe probe = probeMovie(path);
    ASSERT_NE(probe.stream("video"), nullptr);
    EXPECT_EQ(probe.stream("video")->at("nb_frames"), std::to_string(frames));
    // nb_frames is what the file states, while this count comes from reading the packets, so the
    // index and the data are checked separately.
    EXPECT_EQ(probe.stream("video")->at("nb_read_packets"), std::to_string(frames));
    // The last frame, beyond 2 GB, is the last one given.
    const std::string select = "select=eq(n\\," + std::to_string(frames - 1) + ")";
    // Passthrough stops ffmpeg from repeating or dropping frames to keep a steady rate, so the
    // output is just the selected picture.
    const std::string raw = runTool({"ffmpeg", "-v", "error", "-i", path.string(), "-vf", select, "-fps_mode",
                                     "passthrough", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    ASSERT_EQ(raw.size(), last.size());
    EXPECT_EQ(std::memcmp(raw.data(), last.data(), last.size()), 0);
    EXPECT_NE(std::memcmp(raw.data(), first.data(), first.size()), 0);
    // After a failure the movie stays on disk to be examined.
    if (!HasFailure()) std::filesystem::remove_all(dir);
}
