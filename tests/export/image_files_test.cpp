// Image files of the export: sequence names, extensions, and every format
// saved through FreeImage and read back; a failed save keeps the older file.
#include <FreeImage.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "export/export_run.h"
#include "export/movie_check.h"

namespace {

// The number has at least five digits and goes before the last dot of the file name; a dot in a
// folder name does not count, so "/a.b/trip" gets it at the end.
TEST(ExportImageNames, SequenceNamesAndExtensions) {
    EXPECT_EQ(sequenceFileName(u"trip.png", 1), u"trip_00001.png");
    EXPECT_EQ(sequenceFileName(u"/a.b/trip.v2.jpg", 12345), u"/a.b/trip.v2_12345.jpg");
    EXPECT_EQ(sequenceFileName(u"/a.b/trip", 7), u"/a.b/trip_00007");
    struct Case {
        const char16_t* name;
        int format;
        const char16_t* expected;
    };
    // An extension that already matches apart from case is replaced by the lower-case one, while a
    // different one stays and the new one is added: "trip.jpeg" becomes "trip.jpeg.jpg". The
    // unknown format 42 falls back to jpg.
    const Case cases[] = {
        {u"trip", 0, u"trip.bmp"},  {u"trip", 1, u"trip.jpg"},      {u"trip", 2, u"trip.png"},
        {u"trip", 3, u"trip.ppm"},  {u"trip", 4, u"trip.tga"},      {u"trip", 5, u"trip.tif"},
        {u"trip", 6, u"trip.webp"}, {u"trip", 42, u"trip.jpg"},     {u"trip.PNG", 2, u"trip.png"},
        {u"trip.jpeg", 1, u"trip.jpeg.jpg"}, {u"Trip.Tif", 5, u"Trip.tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withImageExtension(c.name, imageSequenceExtension(c.format)), c.expected) << c.format;
}

std::vector<uint8_t> testPicture(int w, int h) {
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blue changes with the column, green with the row and red between the halves, so a
            // flipped picture or swapped channels cannot compare equal.
            uint8_t* p = &bgr[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(x * 20), p[1] = uint8_t(y * 30), p[2] = uint8_t(x < w / 2 ? 250 : 10);
        }
    return bgr;
}

// The picture read back as B, G, R rows, top first.
std::vector<uint8_t> readBack(const std::filesystem::path& file, FREE_IMAGE_FORMAT* format, int* w, int* h) {
    *format = FreeImage_GetFileType(file.c_str());
    FIBITMAP* loaded = FreeImage_Load(*format, file.c_str());
    // The sizes stay as the caller set them, so its zeros make the size checks fail when a file
    // cannot be loaded.
    if (!loaded) return {};
    // The conversion returns a new bitmap, so both have to be unloaded.
    FIBITMAP* bmp = FreeImage_ConvertTo24Bits(loaded);
    FreeImage_Unload(loaded);
    *w = int(FreeImage_GetWidth(bmp)), *h = int(FreeImage_GetHeight(bmp));
    std::vector<uint8_t> out(size_t(*w) * *h * 3);
    // FreeImage counts scan lines from the bottom, so the top row is line h - 1. Copying w x 3
    // bytes at a time drops the padding of its lines: 30 bytes of 32 at width 10.
    for (int r = 0; r < *h; ++r) std::memcpy(&out[size_t(r) * *w * 3], FreeImage_GetScanLine(bmp, *h - 1 - r), size_t(*w) * 3);
    FreeImage_Unload(bmp);
    return out;
}

TEST(ExportImageFiles, EveryFormatReadsBack) {
    const auto folder = scratchFolder("export_image_files");
    const int w = 10, h = 6;
    const std::vector<uint8_t> picture = testPicture(w, h);
    // As FreeImage recognises them: its PNM reader names every portable map PBM.
    const FREE_IMAGE_FORMAT formats[] = {FIF_BMP, FIF_JPEG, FIF_PNG, FIF_PBM, FIF_TARGA, FIF_TIFF, FIF_WEBP};
    // Type 7 is no known format and must come out as the fallback, BMP.
    for (int type = 0; type < 8; ++type) {
        // The names have no extension, so the format can only come from the type number.
        const auto file = folder / ("pic_" + std::to_string(type));
        ASSERT_TRUE(saveBgrImageFile(file, picture.data(), w, h, size_t(w) * 3, type, 90, ExportImageType::Bmp))
            << type;
        FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
        int rw = 0, rh = 0;
        const std::vector<uint8_t> back = readBack(file, &format, &rw, &rh);
        EXPECT_EQ(format, type < 7 ? formats[type] : FIF_BMP) << type;
        ASSERT_EQ(rw, w);
        ASSERT_EQ(rh, h);
        // JPEG loses detail and is held to a noise limit; the others, WebP included, must return
        // the exact bytes.
        if (type == 1) EXPECT_GT(psnr(back, picture), 15.0) << "sharp edges of a tiny JPEG";
        else EXPECT_EQ(back, picture) << "lossless type " << type;
        if (type == 3) {
            std::ifstream in(file, std::ios::binary);
            char magic[2] = {};
            in.read(magic, 2);
            EXPECT_EQ(std::string(magic, 2), "P6") << "binary PPM";
        }
    }
    // Every second row (half frames), and a non-ASCII name.
    const auto half = folder / u8"Reise_\u00fcber_\u00c4tna.png";
    // Starting one row down with a stride of two rows saves picture rows 1, 3 and 5, which is why
    // row r is compared with row 2r + 1 below.
    ASSERT_TRUE(saveBgrImageFile(half, picture.data() + size_t(w) * 3, w, h / 2, size_t(w) * 6, 2, 0,
                                 ExportImageType::Bmp));
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    int rw = 0, rh = 0;
    const std::vector<uint8_t> back = readBack(half, &format, &rw, &rh);
    ASSERT_EQ(rh, h / 2);
    for (int r = 0; r < h / 2; ++r)
        EXPECT_EQ(0, std::memcmp(&back[size_t(r) * w * 3], &picture[size_t(2 * r + 1) * w * 3], size_t(w) * 3));
    std::filesystem::remove_all(folder);
}

TEST(ExportImageFiles, FailedSaveKeepsTheOlderFile) {
    const auto folder = scratchFolder("export_image_fail");
    // Neither call passes any pixels, so the save has to return false for the missing folder and
    // for the zero width without reading them.
    EXPECT_FALSE(saveBgrImageFile(folder / "missing" / "a.png", nullptr, 4, 4, 12, 2, 0, ExportImageType::Bmp));
    EXPECT_FALSE(saveBgrImageFile(folder / "zero.png", nullptr, 0, 4, 12, 2, 0, ExportImageType::Bmp));
    const auto file = folder / "old.bmp";
    { std::ofstream(file) << "older picture"; }
    // A file-size limit in a child: the big BMP cannot be written.
    const int w = 400, h = 400;
    const std::vector<uint8_t> big = testPicture(w, h);
    // The limit is set in a child process because it would otherwise hold for every later write of
    // the test program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process at the limit; ignored, it lets the write return
        // an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The picture needs 400 x 400 x 3 = 480,000 bytes against a limit of 4,096. Exit code 0
        // means that the save failed as expected, and _exit skips the exit handlers and buffered
        // output copied from the parent.
        _exit(saveBgrImageFile(file, big.data(), w, h, size_t(w) * 3, 0, 0, ExportImageType::Bmp) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code worth reading, so this comes first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reports its failure";
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older picture");
    std::filesystem::remove_all(folder);
}

}  // namespace
