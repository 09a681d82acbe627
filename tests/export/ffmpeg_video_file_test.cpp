// QuickTime and MP4 movies, checked with ffprobe and ffmpeg.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "export/export.h"
#include "export/movie_check.h"

namespace {
// Writes movies of synthetic frames through FfmpegVideoFile and judges the finished files from
// outside, by probing their streams and decoding their pictures. The calls go open, then one write
// per frame, then close; the movie appears under its own name only with close, so files are
// checked after it. Open answers 0, and a write of one frame and close answer 1, while failures
// are negative. Pictures are compared by PSNR because the codecs lose detail; byte equality is
// asked only between two movies encoded alike.
constexpr int kFrames = 50;

// One movie to write and what has to come back from it. The codec is given as the number of an
// FFmpeg codec id.
struct MovieCase {
    const char* name;
    const char* extension;
    int codecId;
    float fps;
    const char* rate;        // as ffprobe prints it
    int width, height;
    const char* codecName;
    const char* formatName;  // substring of ffprobe's format_name
    // Lower bound in decibels for each decoded frame against the one handed over, set per codec:
    // 35 for ProRes, 28 for Motion JPEG and MPEG-4.
    double minPsnr;
};

// Swaps the first and third byte of each pixel of syntheticFrame, which is in B,G,R order, so a
// blue pixel 255,0,0 becomes 0,0,255.
std::vector<uint8_t> rgbFrame(int w, int h, int i) {
    std::vector<uint8_t> f = syntheticFrame(w, h, i);
    for (size_t p = 0; p < f.size(); p += 3) std::swap(f[p], f[p + 2]);   // as writeFrames takes them
    return f;
}
}  // namespace

TEST(FfmpegVideoFile, CodecChoicesAreFfmpegCodecIds) {
    // Indexed by the choice: the last one gives ProRes again, as does a choice outside the range.
    // For MP4 an unknown choice falls back to H.264.
    const int quickTime[] = {AV_CODEC_ID_PRORES, AV_CODEC_ID_MJPEG, AV_CODEC_ID_MPEG4, AV_CODEC_ID_H264,
                             AV_CODEC_ID_PRORES};
    for (int choice = 0; choice < 5; ++choice) EXPECT_EQ(quickTimeCodecId(choice), quickTime[choice]) << choice;
    EXPECT_EQ(quickTimeCodecId(-1), AV_CODEC_ID_PRORES);
    EXPECT_EQ(mp4CodecId(0), AV_CODEC_ID_H264);
    EXPECT_EQ(mp4CodecId(1), AV_CODEC_ID_MPEG4);
    EXPECT_EQ(mp4CodecId(7), AV_CODEC_ID_H264);
}

TEST(FfmpegVideoFile, RatesAndBitRates) {
    struct Case { double fps; int num, den; };
    // Rates are matched to the exact fractions of video: 29.97 passed through a float is about
    // 29.9699993 and still has to give 30000/1001. Zero, negative and NaN rates give 0/0.
    const Case cases[] = {{25, 25, 1}, {29.97, 30000, 1001}, {double(29.97f), 30000, 1001}, {23.976, 24000, 1001},
                          {59.94, 60000, 1001}, {60, 60, 1}, {12.5, 25, 2}, {0, 0, 0}, {-5, 0, 0}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        const MovieRate r = movieRateFromFps(c.fps);
        EXPECT_EQ(r.num, c.num) << c.fps;
        EXPECT_EQ(r.den, c.den) << c.fps;
    }
    // Qualities 0 to 5 have fixed rates in bits per second. Outside that range, as with 6 and -1,
    // the second argument is used as it is.
    const int64_t rates[] = {2000000, 5000000, 10000000, 20000000, 50000000, 100000000};
    for (int q = 0; q < 6; ++q) EXPECT_EQ(videoQualityBitRate(q, 0), rates[q]);
    EXPECT_EQ(videoQualityBitRate(6, 100000000), 100000000);
    EXPECT_EQ(videoQualityBitRate(-1, 10000000), 10000000);
}

TEST(FfmpegVideoFile, MoviesPlayAtTheirRateWithEveryFrame) {
    // The sizes are even, as 4:2:0 needs, but mostly not multiples of the 16 pixel blocks the
    // codecs work in: 1366 is 85 * 16 + 6. The size checks thus also show that padding is cut off
    // again.
    const MovieCase cases[] = {
        {"prores25", ".mov", quickTimeCodecId(0), 25.0f, "25/1", 198, 110, "prores", "mov", 35},
        {"mjpeg2997", ".mov", quickTimeCodecId(1), 29.97f, "30000/1001", 198, 110, "mjpeg", "mov", 28},
        {"mpeg4_60", ".mov", quickTimeCodecId(2), 60.0f, "60/1", 198, 110, "mpeg4", "mov", 28},
        {"h264_25", ".mov", quickTimeCodecId(3), 25.0f, "25/1", 1366, 32, "h264", "mov", 30},
        {"h264_2997", ".mp4", mp4CodecId(0), 29.97f, "30000/1001", 198, 110, "h264", "mp4", 30},
        {"mpeg4_2997", ".mp4", mp4CodecId(1), 29.97f, "30000/1001", 198, 110, "mpeg4", "mp4", 28},
    };
    const std::filesystem::path dir = scratchFolder("ffmpeg_video_file");
    for (const MovieCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / (std::string(c.name) + c.extension);
        // The frames are kept in memory, since they are compared only after the movie is closed
        // and decoded.
        std::vector<std::vector<uint8_t>> given;
        FfmpegVideoFile movie;
        // Quality 3 is 20 million bits per second, enough for the PSNR bounds of these small
        // pictures.
        ASSERT_EQ(movie.open(path.c_str(), c.codecId, -1, c.fps, videoQualityBitRate(3, 0), c.width, c.height), 0);
        for (int i = 0; i < kFrames; ++i) {
            given.push_back(rgbFrame(c.width, c.height, i));
            ASSERT_EQ(movie.writeFrames(given.back().data(), 1, c.width, c.height), 1);
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << "not in place before close";
        ASSERT_EQ(movie.close(), 1);

        const MovieProbe probe = probeMovie(path);
        EXPECT_NE(probe.format.at("format_name").find(c.formatName), std::string::npos);
        const auto* v = probe.stream("video");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->at("codec_name"), c.codecName);
        EXPECT_EQ(v->at("width"), std::to_string(c.width));
        EXPECT_EQ(v->at("height"), std::to_string(c.height));
        EXPECT_EQ(v->at("nb_read_packets"), std::to_string(kFrames));
        EXPECT_EQ(v->at("avg_frame_rate"), c.rate);
        // 50 frames at 25 a second last 2 seconds. Half a frame of tolerance, 0.02 seconds here,
        // allows for rounding but not for a lost frame.
        EXPECT_NEAR(std::stod(v->at("duration")), kFrames / double(c.fps), 0.5 / c.fps);

        const auto decoded = decodeFrames(path, "rgb24", c.width, c.height);
        ASSERT_EQ(decoded.size(), size_t(kFrames));
        for (int i = 0; i < kFrames; ++i) EXPECT_GT(psnr(decoded[i], given[i]), c.minPsnr) << "frame " << i;
        // Neighboring frames may be alike enough to pass the bound above, so the first and the
        // last frame must also be closer to their own picture than to the one beside it. This
        // catches a movie shifted by one frame.
        EXPECT_GT(psnr(decoded.front(), given.front()), psnr(decoded.front(), given[1]));
        EXPECT_GT(psnr(decoded.back(), given.back()), psnr(decoded.back(), given[kFrames - 2]));
    }
}

// The export hands its B,G,R frames to the movie as they are: the movie is
// the one their R,G,B copies make, to the byte of every decoded frame, for
// each codec and also for frames of another size (scaled to the movie's).
TEST(FfmpegVideoFile, BgrFramesMakeTheMovieTheirRgbCopiesMake) {
    struct Case {
        const char* name;
        const char* extension;
        int codecId;
        int width, height;          // the movie
        int frameWidth, frameHeight;  // the frames handed over
    };
    // In the last row frames of 128 x 96 go into a movie of 64 x 48, so the scaling takes part in
    // the comparison too.
    const Case cases[] = {
        {"h264", ".mp4", mp4CodecId(0), 198, 110, 198, 110},
        {"h264_hd", ".mp4", mp4CodecId(0), 640, 360, 640, 360},
        {"mpeg4", ".mp4", mp4CodecId(1), 198, 110, 198, 110},
        {"prores", ".mov", quickTimeCodecId(0), 198, 110, 198, 110},
        {"mjpeg", ".mov", quickTimeCodecId(1), 198, 110, 198, 110},
        {"h264_scaled", ".mp4", mp4CodecId(0), 64, 48, 128, 96},
    };
    constexpr int kMovieFrames = 6;
    const std::filesystem::path dir = scratchFolder("ffmpeg_video_file_bgr");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path bgrPath = dir / (std::string(c.name) + "_bgr" + c.extension);
        const std::filesystem::path rgbPath = dir / (std::string(c.name) + "_rgb" + c.extension);
        FfmpegVideoFile bgrMovie, rgbMovie;
        // Both movies are opened with the same settings, so the order of the color bytes is the
        // only thing that differs between them.
        ASSERT_EQ(bgrMovie.open(bgrPath.c_str(), c.codecId, -1, 25, videoQualityBitRate(3, 0), c.width, c.height), 0);
        ASSERT_EQ(rgbMovie.open(rgbPath.c_str(), c.codecId, -1, 25, videoQualityBitRate(3, 0), c.width, c.height), 0);
        for (int i = 0; i < kMovieFrames; ++i) {
            // syntheticFrame is already in B,G,R order and goes in unchanged, while the other
            // movie gets the swapped copy of the same picture.
            ASSERT_EQ(bgrMovie.writeBgrFrame(syntheticFrame(c.frameWidth, c.frameHeight, i).data(), c.frameWidth,
                                             c.frameHeight), 1);
            ASSERT_EQ(rgbMovie.writeFrames(rgbFrame(c.frameWidth, c.frameHeight, i).data(), 1, c.frameWidth,
                                           c.frameHeight), 1);
        }
        ASSERT_EQ(bgrMovie.close(), 1);
        ASSERT_EQ(rgbMovie.close(), 1);
        const auto fromBgr = decodeFrames(bgrPath, "rgb24", c.width, c.height);
        const auto fromRgb = decodeFrames(rgbPath, "rgb24", c.width, c.height);
        ASSERT_EQ(fromBgr.size(), size_t(kMovieFrames));
        ASSERT_EQ(fromRgb.size(), size_t(kMovieFrames));
        // Compared inside EXPECT_TRUE so that a failure names the frame without printing all its
        // bytes.
        for (int i = 0; i < kMovieFrames; ++i) EXPECT_TRUE(fromBgr[i] == fromRgb[i]) << "frame " << i;
        // Two movies with the same wrong colors would still agree, so one frame is also held
        // against the real picture. The scaled movie is compared with a picture drawn at 64 x 48,
        // not with the scaled one, hence the lower bound of 15.
        EXPECT_GT(psnr(fromBgr[0], rgbFrame(c.width, c.height, 0)), c.frameWidth == c.width ? 28 : 15);
    }
    // Refused without a movie or without pixels.
    FfmpegVideoFile closed;
    const std::vector<uint8_t> frame = syntheticFrame(64, 48, 0);
    EXPECT_EQ(closed.writeBgrFrame(frame.data(), 64, 48), -1);
    FfmpegVideoFile open;
    ASSERT_EQ(open.open((dir / "refused.mp4").c_str(), mp4CodecId(0), -1, 25, 0, 64, 48), 0);
    // A refused frame must not spoil the movie: after both refusals it is still open, and close
    // finishes it.
    EXPECT_LT(open.writeBgrFrame(nullptr, 64, 48), 0);
    EXPECT_LT(open.writeBgrFrame(frame.data(), 0, 48), 0);
    EXPECT_EQ(open.close(), 1);
}

TEST(FfmpegVideoFile, FailuresAreReportedAndLeaveNoFile) {
    const std::filesystem::path dir = scratchFolder("ffmpeg_video_file_failures");
    const std::vector<uint8_t> frame = rgbFrame(101, 61, 0);
    struct Case { const char* file; int codecId; int width; };
    const Case cases[] = {
        {"movie.unknownext", AV_CODEC_ID_H264, 102},   // no container for the name
        {"odd.mp4", AV_CODEC_ID_H264, 101},            // 4:2:0 needs an even width
        {"nocodec.mp4", AV_CODEC_ID_CAVS + 100000, 102},
        {"missing/folder/movie.mp4", AV_CODEC_ID_H264, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path path = dir / c.file;
        FfmpegVideoFile movie;
        // The height of 62 is even, so in the row with width 101 the width alone is to blame.
        EXPECT_LT(movie.open(path.c_str(), c.codecId, -1, 25, 0, c.width, 62), 0);
        // A failed open leaves the object without a movie: frames are refused with -1 and close
        // has nothing to finish.
        EXPECT_EQ(movie.writeFrames(frame.data(), 1, 101, 61), -1);
        EXPECT_LT(movie.close(), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
        // The folder has to stay empty altogether, which rules out temporary files and a newly
        // made missing/folder as well.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}

TEST(FfmpegVideoFile, OlderFileIsReplacedOnlyByAFinishedMovie) {
    const std::filesystem::path dir = scratchFolder("ffmpeg_video_file_replace");
    const std::filesystem::path path = dir / "trip.mp4";
    // The text is 11 bytes long, and the stream is closed at the end of the statement, so the file
    // is complete before the movie opens.
    std::ofstream(path) << "older movie";
    FfmpegVideoFile movie;
    ASSERT_EQ(movie.open(path.c_str(), mp4CodecId(0), -1, 25, 0, 64, 48), 0);
    const std::vector<uint8_t> frame = rgbFrame(64, 48, 3);
    ASSERT_EQ(movie.writeFrames(frame.data(), 1, 64, 48), 1);
    // Still the 11 bytes of the old text while a frame has been written: the new movie grows in
    // another file until close.
    EXPECT_EQ(std::filesystem::file_size(path), 11u);
    // A frame of another size is scaled to the movie size.
    const std::vector<uint8_t> big = rgbFrame(128, 96, 4);
    ASSERT_EQ(movie.writeFrames(big.data(), 1, 128, 96), 1);
    ASSERT_EQ(movie.close(), 1);
    const MovieProbe probe = probeMovie(path);
    ASSERT_NE(probe.stream("video"), nullptr);
    EXPECT_EQ(probe.stream("video")->at("nb_read_packets"), "2");
    // Just the movie is in the folder, so the temporary file became the movie and was not copied
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "temporary file left";
}

TEST(FfmpegVideoFile, EmptyMovieIsStillAMovie) {
    const std::filesystem::path dir = scratchFolder("ffmpeg_video_file_empty");
    FfmpegVideoFile movie;
    // No frame is written between open and close; the container alone has to be good enough for
    // ffprobe to name its format.
    ASSERT_EQ(movie.open((dir / "empty.mov").c_str(), quickTimeCodecId(1), -1, 25, 0, 64, 48), 0);
    EXPECT_EQ(movie.close(), 1);
    const MovieProbe probe = probeMovie(dir / "empty.mov");
    ASSERT_TRUE(probe.format.count("format_name"));
    EXPECT_NE(probe.format.at("format_name").find("mov"), std::string::npos);
}

// Two programs exporting to one file at the same time (two windows, one
// target): each writes its own temporary file, so both movies finish whole and
// the one finished last stands. With one shared temporary name the first to
// finish put the other's half-written frames in place and the second failed.
TEST(FfmpegVideoFile, TwoProgramsExportingOneFileEachFinishAWholeMovie) {
    const std::filesystem::path path = scratchFolder("ffmpeg_video_file_two") / "trip.mp4";
    constexpr int kW = 64, kH = 48, kEach = 12;
    // One pipe for each direction fixes the order of events: the child opens and writes, the
    // parent writes and closes a whole movie, then the child goes on and closes.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    // Writes kEach frames starting at picture number first, and stops at the first one that is
    // refused.
    const auto writeMovie = [&](int first, FfmpegVideoFile& movie) {
        for (int i = first; i < first + kEach; ++i)
            if (movie.writeFrames(rgbFrame(kW, kH, i).data(), 1, kW, kH) != 1) return false;
        return true;
    };
    // Both sides open their movie after the fork, so they share the target path but no encoder and
    // no open movie file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    char token = 0;
    if (child == 0) {
        // Opens first, finishes last: frames 100 onwards.
        FfmpegVideoFile movie;
        bool ok = movie.open(path.c_str(), mp4CodecId(0), -1, 25, 0, kW, kH) == 0 && writeMovie(100, movie);
        // The write stands before ok on purpose: the token has to go out even after a failure, or
        // the parent would wait for it without end.
        ok = write(toParent[1], "o", 1) == 1 && ok;
        ok = read(toChild[0], &token, 1) == 1 && ok;
        ok = writeMovie(100 + kEach, movie) && ok;
        // close runs before ok is looked at, so the movie is finished in either case. _exit keeps
        // the child from going on with the test program.
        _exit(movie.close() == 1 && ok ? 0 : 1);
    }
    ASSERT_EQ(read(toParent[0], &token, 1), 1);
    FfmpegVideoFile movie;
    // Failures from here to the token are only noted: leaving the test early would keep the child
    // waiting in its read.
    EXPECT_EQ(movie.open(path.c_str(), mp4CodecId(0), -1, 25, 0, kW, kH), 0);
    EXPECT_TRUE(writeMovie(0, movie));
    EXPECT_EQ(movie.close(), 1);
    EXPECT_EQ(write(toChild[1], "c", 1), 1);
    int status = -1;
    // The file is read only after the child has ended, because its close puts the last movie in
    // place.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second program's export failed";
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);

    const auto decoded = decodeFrames(path, "rgb24", kW, kH);
    // The child finished last, so its 24 frames stand, pictures 100 to 123; the parent's movie has
    // only 12, starting at picture 0.
    ASSERT_EQ(decoded.size(), size_t(2 * kEach));
    for (int i = 0; i < 2 * kEach; ++i) EXPECT_GT(psnr(decoded[i], rgbFrame(kW, kH, 100 + i)), 30) << "frame " << i;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1) << "temporary files left";
}
