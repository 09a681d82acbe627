/*
 * Tests where the per-user data folder is found and how a whole file is replaced. Both tests work
 * in a folder of their own under the system's temporary one and remove it at the end. The first
 * steers commonAppDataFolder through XDG_DATA_HOME and HOME, which belong to the whole process.
 * Its steps build on each other: the failing call near the end is checked against the path the
 * step before it left in folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/platform.h"

namespace {

std::filesystem::path tempRoot(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    // Process ids come round again, so leftovers under the same name are cleared. The folder
    // itself is not created here.
    std::filesystem::remove_all(dir);
    return dir;
}

TEST(SpecialFolders, CommonAppDataFromXdgOrHome) {
    const auto root = tempRoot("kst_folders_");
    const char* oldHome = std::getenv("HOME");
    // Copied before HOME is set below, as getenv's pointer need not survive that.
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    std::filesystem::path folder;
    ASSERT_EQ(commonAppDataFolder(folder, false), FolderStatus::ok);
    EXPECT_EQ(folder, root / "xdg");
    EXPECT_FALSE(std::filesystem::exists(folder));
    ASSERT_EQ(commonAppDataFolder(folder, true), FolderStatus::ok);
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // A relative XDG_DATA_HOME is ignored: the home folder's .local/share.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("HOME", (root / "home").c_str(), 1);
    ASSERT_EQ(commonAppDataFolder(folder, true), FolderStatus::ok);
    EXPECT_EQ(folder, root / "home" / ".local" / "share");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // A folder that cannot be made leaves the result unchanged.
    std::ofstream(root / "file") << "x";
    // The parent of sub is a regular file, so no folder can be made there.
    setenv("XDG_DATA_HOME", (root / "file" / "sub").c_str(), 1);
    EXPECT_EQ(commonAppDataFolder(folder, true), FolderStatus::createFailed);
    EXPECT_EQ(folder, root / "home" / ".local" / "share");

    unsetenv("XDG_DATA_HOME");
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    std::filesystem::remove_all(root);
}

TEST(WholeFileWrites, ReplaceOrKeepTheOldFile) {
    const auto root = tempRoot("kst_write_");
    std::filesystem::create_directories(root);
    const auto file = root / "a.bin";
    ASSERT_TRUE(writeFileReplacing(file, "old", 3));
    ASSERT_TRUE(writeFileReplacing(file, "newer", 5));
    EXPECT_EQ(std::filesystem::file_size(file), 5u);

    // The temporary name is taken by a folder: the write fails, the old file stays.
    auto temp = file;
    // For process 1234 this is a.bin.tmp1234. It has to match the name writeFileReplacing builds,
    // or the write below would go through.
    temp += ".tmp" + std::to_string(::getpid());
    std::filesystem::create_directories(temp);
    EXPECT_FALSE(writeFileReplacing(file, "broken!", 7));
    EXPECT_EQ(std::filesystem::file_size(file), 5u);
    EXPECT_FALSE(writeFileReplacing(root / "missing" / "b.bin", "x", 1));
    // The two entries are a.bin and the folder made above: neither failed write left anything
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 2);
    std::filesystem::remove_all(root);
}

}  // namespace
