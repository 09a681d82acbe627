// FreeImage comes with the first still picture: a process that links the
// export (as the program does) has no FreeImage loaded until it writes a
// picture, which it then encodes through the functions taken from the
// library. This binary links no FreeImage of its own, so what is loaded is
// what the export loaded.
#include "export/export_run.h"

#include "loaded_libraries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kst_test::libraryLoaded;

TEST(FreeImageCalls, TheLibraryComesWithTheFirstPicture) {
    EXPECT_FALSE(libraryLoaded("libfreeimage.so")) << "FreeImage is loaded before any picture";
    const fs::path target = fs::temp_directory_path() / ("kst_freeimage_calls_" + std::to_string(getpid()) + ".png");
    const int width = 8, height = 4;
    std::vector<uint8_t> bgr(size_t(width) * height * 3, 200);
    ASSERT_TRUE(saveBgrImageFile(target, bgr.data(), width, height, size_t(width) * 3, int(ExportImageType::Png), 90,
                                 ExportImageType::Png));
    std::string head(8, '\0');
    std::ifstream(target, std::ios::binary).read(&head[0], 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_TRUE(libraryLoaded("libfreeimage.so"));
    std::error_code ec;
    fs::remove(target, ec);
}

}  // namespace
