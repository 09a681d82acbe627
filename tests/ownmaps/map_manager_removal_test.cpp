// Removal of own maps over a temporary data folder with a canary tree beside
// the cache: only an own map's description and folder ever go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "dialogs/ownmaps/map_manager.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Makes missing parent folders first, so a test can name a deep path in one call. The stream is a
// temporary and closes at the end of its statement, so the bytes are in the file before the next
// step looks at it.
void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Every entry below a folder with its bytes or link target, links not followed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        std::string& v = out[fs::relative(p, root).string()];
        // The link test has to come first: is_regular_file() looks through a link, so a link to a
        // file would otherwise be recorded with its target's bytes.
        if (it->is_symlink()) v = "link:" + fs::read_symlink(p).string();
        else if (it->is_regular_file()) {
            std::ifstream in(p, std::ios::binary);
            v.assign(std::istreambuf_iterator<char>(in), {});
        } else v = "dir";
    }
    return out;
}

// The remaining fields stay zero, WWW among them, so the record passes for one that was not
// downloaded. CachePath ends in a slash, and the map's folder is that path plus Name.
MapDescription record(const std::u16string& name, const fs::path& cache) {
    MapDescription m{};
    copyText16(m.Name, 32, name);
    copyText16(m.CachePath, 260, programPath(cache) + u"/");
    return m;
}

class OwnMapRemovalTest : public ::testing::Test {
protected:
    // Builds the same tree for each test: own descriptions under the data folder, tiles under the
    // cache, and a canary folder whose contents must survive. XDG_DATA_HOME is set here, before a
    // test calls removeOwnMap, so that the data folder is the temporary one.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("kst_removal_" + std::to_string(getpid()));
        fs::remove_all(root_);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ownMaps_ = root_ / "data/Quillmarch/EarthMaps/OwnMaps";
        cache_ = root_ / "cache";
        canary_ = root_ / "canary";
        writeFile(canary_ / "keep.txt", "canary");
        writeFile(canary_ / "canary.mbtiles", "store");
        // Gives the canary a store named like the link cache/Linked, so a removal that followed
        // the link would find what looks like a complete map.
        writeFile(canary_ / "Linked.mbtiles", "store");
        // With canary/inner as cache path, the name "canary" has a folder and a store here but no
        // description in OwnMaps.
        writeFile(canary_ / "inner/canary/canary.mbtiles", "deep");
        writeFile(root_ / "data/Quillmarch/EarthMaps/BaseMaps/World.qmf", "base");
        writeFile(ownMaps_ / "...qmf", "dots");   // what ".." + ".qmf" would name
        fs::create_directories(cache_);
    }
    void TearDown() override {
        // A cache folder left read-only by a test that ended early could not be emptied, so the
        // owner's rights come back before the tree is deleted.
        fs::permissions(cache_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    // An own map as the importer leaves it.
    void makeOwnMap(const std::string& name) {
        // The name appears three times: "Mine" gives OwnMaps/Mine.qmf, the folder cache/Mine and
        // the store cache/Mine/Mine.mbtiles.
        writeFile(ownMaps_ / (name + ".qmf"), "description");
        writeFile(cache_ / name / (name + ".mbtiles"), "tiles");
        writeFile(cache_ / name / "tms.xml", "<tms/>");
    }
    fs::path root_, ownMaps_, cache_, canary_;
};

}  // namespace

TEST_F(OwnMapRemovalTest, AnOwnMapGoesWholly) {
    makeOwnMap("Mine");
    makeOwnMap("Other");
    const OwnMapRemovalReport r = removeOwnMap(record(u"Mine", cache_), MapOrigin::own);
    EXPECT_EQ(r.status, OwnMapRemoval::removed);
    EXPECT_TRUE(r.detail.empty());
    EXPECT_FALSE(fs::exists(ownMaps_ / "Mine.qmf"));
    EXPECT_FALSE(fs::exists(cache_ / "Mine"));
    EXPECT_TRUE(fs::exists(ownMaps_ / "Other.qmf"));
    EXPECT_TRUE(fs::exists(cache_ / "Other/Other.mbtiles"));

    // A map whose folder is already gone loses its description.
    fs::remove_all(cache_ / "Other");
    // A missing folder is no failure: the status is still removed, not partlyRemoved.
    EXPECT_EQ(removeOwnMap(record(u"Other", cache_), MapOrigin::own).status, OwnMapRemoval::removed);
    EXPECT_FALSE(fs::exists(ownMaps_ / "Other.qmf"));
}

TEST_F(OwnMapRemovalTest, AnythingElseDeletesNothing) {
    makeOwnMap("Mine");
    // The link has a description and, seen through the link, a store, so being a link is what has
    // to stop the removal.
    fs::create_symlink(canary_, cache_ / "Linked");
    writeFile(ownMaps_ / "Linked.qmf", "description");
    writeFile(ownMaps_ / "Bare.qmf", "description");
    fs::create_directories(cache_ / "Bare");
    writeFile(cache_ / "Bare/photo.jpg", "not a map");
    // An own description named World exists too, so the installed case cannot be refused merely
    // for want of one.
    writeFile(ownMaps_ / "World.qmf", "description");

    // A downloaded record, read by the list reader, whose cache is the canary's parent.
    mapListLength = 0;
    overlayMapCount = imageLayerCount = 0;
    // CachePath plus Name gives root_/canary, which holds canary.mbtiles: followed blindly, this
    // record would delete the canary.
    const std::u16string list = u"\uFEFFImageLayer\r\nName=canary\r\nWWW=1\r\nCachePath=" + programPath(root_) +
                                u"/\r\n#NewMap\r\n";
    readMapDescriptionText(list.data(), list.size(), true);
    ASSERT_EQ(overlayMapCount, 1);
    const MapDescription downloaded = overlayMapList[0];
    // Keeps WWW=1 from the list but is passed with the origin own, so the record's flag must lead
    // to the refusal by itself.
    MapDescription downloadedAsOwn = downloaded;

    MapDescription relative = record(u"Mine", cache_);
    copyText16(relative.CachePath, 260, u"cache/");
    MapDescription unterminated = record(u"Mine", cache_);
    // Fills the whole array, leaving no terminating zero for a reader to stop at.
    for (char16_t& c : unterminated.Name) c = u'M';

    struct Case {
        const char* what;
        MapDescription map;
        MapOrigin origin;
    };
    const Case cases[] = {
        {"downloaded", downloaded, MapOrigin::downloaded},
        {"WWW set on an own record", downloadedAsOwn, MapOrigin::own},
        {"dot dot", record(u"..", canary_ / "inner"), MapOrigin::own},
        {"a path", record(u"a/../x", canary_), MapOrigin::own},
        {"a backslash path", record(u"..\\canary", canary_), MapOrigin::own},
        {"empty", record(u"", canary_), MapOrigin::own},
        {"folder is a link", record(u"Linked", cache_), MapOrigin::own},
        {"folder without its store", record(u"Bare", cache_), MapOrigin::own},
        {"installed base map", record(u"World", root_ / "data/Quillmarch/EarthMaps"), MapOrigin::installed},
        {"relative cache", relative, MapOrigin::own},
        {"unterminated name", unterminated, MapOrigin::own},
        {"own record without its description", record(u"canary", canary_ / "inner"), MapOrigin::own},
    };
    // Taken after the last set-up step and over the whole root, so data, cache and canary are all
    // compared. Comparing again after each case ties a loss to the case that caused it.
    const auto before = snapshot(root_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OwnMapRemovalReport r = removeOwnMap(c.map, c.origin);
        EXPECT_EQ(r.status, OwnMapRemoval::refused);
        EXPECT_EQ(snapshot(root_), before);
    }
    // The refusal names what was refused.
    EXPECT_EQ(removeOwnMap(record(u"Linked", cache_), MapOrigin::own).detail, programPath(cache_ / "Linked"));
    EXPECT_EQ(removeOwnMap(downloaded, MapOrigin::downloaded).detail, u"canary");
}

namespace {

// Sets or clears the immutable flag of a file (what stops even the superuser
// from unlinking it); false where the file system has no such flag.
bool setImmutable(const fs::path& p, bool on) {
    // Reading rights are enough here, since the flags are changed by ioctl and not by writing to
    // the file.
    const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes one bit of the flags just read, so the file's other flags survive. If reading them
    // failed, the second ioctl is not reached.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

}  // namespace

TEST_F(OwnMapRemovalTest, WhatStaysIsNamed) {
    makeOwnMap("Stuck");
    const fs::path store = cache_ / "Stuck/Stuck.mbtiles";
    // The superuser is not held back by permission bits, so as root the store file itself is made
    // immutable. Either way the folder cache/Stuck cannot go, and the same results are expected
    // below.
    if (geteuid() == 0) {
        if (!setImmutable(store, true)) GTEST_SKIP() << "no immutable files here";
    } else {
        // The map's folder cannot be unlinked from a read-only cache folder.
        fs::permissions(cache_, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const OwnMapRemovalReport r = removeOwnMap(record(u"Stuck", cache_), MapOrigin::own);
    // Both obstacles are lifted before the checks, so TearDown can delete the tree whatever the
    // outcome.
    if (geteuid() == 0) setImmutable(store, false);
    fs::permissions(cache_, fs::perms::owner_all, fs::perm_options::add);
    // The description goes although the folder stays, and the detail names the folder, not the
    // file that held it.
    EXPECT_EQ(r.status, OwnMapRemoval::partlyRemoved);
    EXPECT_EQ(r.detail, programPath(cache_ / "Stuck"));
    EXPECT_FALSE(fs::exists(ownMaps_ / "Stuck.qmf"));
    EXPECT_TRUE(fs::exists(cache_ / "Stuck"));
}
