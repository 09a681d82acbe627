// FFmpeg comes with the first movie: a process that links the movie writers
// (as the program does) has none of its libraries loaded until a movie is
// opened, and the movie is then encoded and muxed through the functions
// taken from them. This binary links no FFmpeg of its own, so what is loaded
// is what the writers loaded.
#include "export/movie_internal.h"

#include "loaded_libraries.h"

#include <gtest/gtest.h>
#include <libavutil/pixfmt.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kst_test::libraryLoaded;

const char* const kFfmpegLibraries[] = {"libavformat.so", "libavcodec.so", "libavutil.so", "libswscale.so"};

TEST(FfmpegCalls, TheLibrariesComeWithTheFirstMovie) {
    for (const char* l : kFfmpegLibraries) EXPECT_FALSE(libraryLoaded(l)) << l << " is loaded before any movie";

    const fs::path target = fs::temp_directory_path() / ("kst_ffmpeg_calls_" + std::to_string(getpid()) + ".avi");
    MovieStreamSettings s;
    s.muxerName = "avi";
    s.encoderName = "mpeg4";
    s.rate = MovieRate{25, 1};
    s.width = 64;
    s.height = 48;
    FfmpegMovieStream movie;
    ASSERT_EQ(movie.open(target, s), 0);
    std::vector<uint8_t> picture(size_t(s.width) * s.height * 4);
    for (int frame = 0; frame < 3; ++frame) {
        std::fill(picture.begin(), picture.end(), uint8_t(60 * frame));
        EXPECT_EQ(movie.writePicture(picture.data(), s.width, s.height, s.width * 4, AV_PIX_FMT_BGRA), 0);
    }
    EXPECT_EQ(movie.finish(), 0);
    EXPECT_EQ(movie.framesWritten(), 3);
    std::error_code ec;
    EXPECT_GT(fs::file_size(target, ec), 0u) << ec.message();
    fs::remove(target, ec);

    for (const char* l : kFfmpegLibraries) EXPECT_TRUE(libraryLoaded(l)) << l;
}

}  // namespace
