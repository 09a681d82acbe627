// The point icons: the tool draws the thirteen files the route objects
// register, each a small RGBA picture; "none.png" is clear, the others show
// a shape, and an icon's selected look differs from its normal one.
#include "editor/route_objects.h"

#include <osg/Image>
#include <osgDB/ReadFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Counts only pixels whose alpha byte is exactly 255, so a partly transparent pixel adds nothing.
// The index 3 is the alpha byte only in an RGBA picture with one byte per channel.
int opaquePixels(const osg::Image& image) {
    int n = 0;
    for (int y = 0; y < image.t(); ++y)
        for (int x = 0; x < image.s(); ++x) n += image.data(x, y)[3] == 255;
    return n;
}

TEST(PointIcons, TheToolDrawsEveryRegisteredFile) {
    // The process id in the folder name keeps test runs at the same time out of each other's
    // files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kst_point_icons_" + std::to_string(getpid()));
    const std::string command = std::string(KST_POINT_ICON_TOOL) + " " + folder.string();
    // The command must exit with 0 before anything is read, since every picture below comes from
    // its output.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A set, so a file that several icons share counts once; the 13 is the number of distinct
    // names over all icons, normal and selected.
    std::set<std::string> registered;
    for (int icon = 0; icon < kPointIconCount; ++icon)
        for (bool selected : {false, true}) registered.insert(pointIconFile(icon, selected));
    EXPECT_EQ(registered.size(), 13u);
    for (const char* file : kPointIconFiles) {
        SCOPED_TRACE(file);
        EXPECT_EQ(registered.count(file), 1u);
        osg::ref_ptr<osg::Image> image = osgDB::readImageFile((folder / file).string());
        ASSERT_TRUE(image.valid());
        EXPECT_EQ(image->s(), 32);
        EXPECT_EQ(image->t(), 32);
        EXPECT_EQ(image->getPixelFormat(), GLenum(GL_RGBA));
        if (std::string(file) == "none.png")
            EXPECT_EQ(opaquePixels(*image), 0);
        else
            EXPECT_GT(opaquePixels(*image), 50);
    }
    for (int icon = kIconStart; icon <= kIconEnd; ++icon) {
        osg::ref_ptr<osg::Image> normal = osgDB::readImageFile((folder / pointIconFile(icon, false)).string());
        osg::ref_ptr<osg::Image> selected = osgDB::readImageFile((folder / pointIconFile(icon, true)).string());
        ASSERT_TRUE(normal.valid() && selected.valid());
        // memcmp gives 0 only when all bytes agree, so one differing byte is enough to pass.
        EXPECT_NE(0, std::memcmp(normal->data(), selected->data(), normal->getTotalSizeInBytes())) << icon;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
