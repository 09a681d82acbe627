/*
 * Runs the delete, copy, move, read-only and walk functions on real folders and checks what is
 * left on disk. The fixture makes a new temporary root for each test; the test builds its files
 * below it, passes the paths as UTF-16 and inspects the outcome through std::filesystem. Symbolic
 * links get special attention, because following one would reach files outside the tree being
 * handled.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

class FileTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kst-tree-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    // Folders may still be read-only when a test fails, and remove_all could not empty them. The
    // iterator yields a folder before entering it, so the mode is restored in time for the
    // descent.
    void TearDown() override {
        for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it)
            chmod(it->path().c_str(), 0755);
        fs::remove_all(root_);
    }
    void file(const fs::path& p, const std::string& text = "data") {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    std::u16string p16(const fs::path& p) { return programPath(p); }
    fs::path root_;
};

}  // namespace

TEST_F(FileTree, DeleteRemovesReadOnlyEntriesAndNeverFollowsLinks) {
    fs::path tree = root_ / "cache" / "Alps";
    file(tree / "Alps.mbtiles");
    file(tree / "sub" / "deep" / "tile.jxl");
    chmod((tree / "Alps.mbtiles").c_str(), 0444);
    // On POSIX, removing an entry needs write permission on its folder, not on the file.
    // deleteTree must therefore make "deep" writable before tile.jxl can go.
    chmod((tree / "sub" / "deep").c_str(), 0555);
    // A link planted in the tree points at a folder that must survive.
    file(root_ / "precious" / "keep.txt", "keep");
    fs::create_directory_symlink(root_ / "precious", tree / "sub" / "link");
    EXPECT_EQ(deleteTree(p16(tree).c_str()), 1);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(root_ / "precious" / "keep.txt"));
    EXPECT_EQ(deleteTree(p16(root_ / "missing").c_str()), 0);
    // The path of a link is not a folder to empty.
    fs::create_directory_symlink(root_ / "precious", root_ / "alias");
    EXPECT_EQ(deleteTree(p16(root_ / "alias").c_str()), 0);
    EXPECT_TRUE(fs::exists(root_ / "precious" / "keep.txt"));
}

TEST_F(FileTree, CopyRefusesExistingFilesAndCopiesLinksAsLinks) {
    fs::path src = root_ / "src", dst = root_ / "dst";
    file(src / "a.txt", "new a");
    file(src / "b.txt", "new b");
    file(src / "sub" / "c.txt", "c");
    fs::create_symlink("/etc/hostname", src / "link");
    file(dst / "a.txt", "old a");
    EXPECT_EQ(copyTree(p16(src).c_str(), p16(dst).c_str()), 0);  // dst existed, a.txt refused
    std::ifstream a(dst / "a.txt");
    std::string text((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old a");
    // The refused a.txt makes the result 0 but does not stop the copy: the other entries still
    // arrive.
    EXPECT_TRUE(fs::exists(dst / "b.txt"));
    EXPECT_TRUE(fs::exists(dst / "sub" / "c.txt"));
    EXPECT_TRUE(fs::is_symlink(dst / "link"));
    // The link keeps its target text, so the copy does not depend on the target being there.
    EXPECT_EQ(fs::read_symlink(dst / "link"), "/etc/hostname");

    fs::path moved = root_ / "moved";
    EXPECT_EQ(moveTree(p16(src).c_str(), p16(moved).c_str()), 1);
    EXPECT_FALSE(fs::exists(src));
    EXPECT_TRUE(fs::exists(moved / "sub" / "c.txt"));

    file(root_ / "ro.txt");
    chmod((root_ / "ro.txt").c_str(), 0444);
    EXPECT_EQ(clearReadOnly(p16(root_ / "ro.txt").c_str()), 1);
    struct stat st{};
    stat((root_ / "ro.txt").c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_EQ(clearReadOnly(p16(root_ / "none").c_str()), 0);
}

namespace {
void collect(const char16_t* path, const FindRecord& record, void* context) {
    // The context is the vector whose address the walk lambda hands to walkDirectory.
    auto* seen = static_cast<std::vector<std::string>*>(context);
    seen->push_back(utf16ToUtf8(path) + (record.isDirectory ? "/" : ""));
}
}  // namespace

TEST_F(FileTree, WalkListsMatchesBeforeSubfoldersAndSkipsLongPaths) {
    file(root_ / "fonts" / "b.TTF");
    file(root_ / "fonts" / "a.ttf");
    file(root_ / "fonts" / "readme.txt");
    file(root_ / "fonts" / "sub" / "c.otf");
    file(root_ / "fonts" / ".hidden" / "d.ttf");
    file(root_ / "elsewhere" / "e.ttf");
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "fonts" / "linked");
    std::string base = (root_ / "fonts").string() + "/";
    // Base and name together take 260 characters, and ".ttf" brings the path to 264, too long for
    // the 260-unit buffer. With a base of 27 characters the name has 233.
    std::string longName(260 - base.size(), 'x');
    file(root_ / "fonts" / (longName + ".ttf"));

    auto walk = [&](const char16_t* pattern, bool recurse) {
        std::vector<std::string> seen;
        char16_t path[260];
        copyText16(path, 260, utf8ToUtf16(base));
        EXPECT_TRUE(walkDirectory(path, pattern, recurse, collect, &seen));
        return seen;
    };
    std::vector<std::string> flat = walk(u"*.ttf", false);
    // b.TTF was created first yet comes second, and it matches although its case differs from the
    // pattern's.
    EXPECT_EQ(flat, (std::vector<std::string>{base + "a.ttf", base + "b.TTF"}));
    std::vector<std::string> deep = walk(u"*.ttf", true);
    // Folders are entered although their own names do not match the pattern, hidden ones included.
    // The linked folder is not entered, so e.ttf is absent.
    EXPECT_EQ(deep, (std::vector<std::string>{base + "a.ttf", base + "b.TTF", base + ".hidden/d.ttf"}));
    std::vector<std::string> all = walk(u"*.*", false);
    // "sub" and "linked" show that this pattern also matches names without a dot.
    EXPECT_EQ(all.size(), 6u);  // .hidden/, a, b, linked, readme, sub/ (the long name is skipped)
}
