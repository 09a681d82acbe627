// Whole-file reads in one step and files written in pieces through a buffer:
// what is read is what the file holds, what is committed is every piece in
// order, and a writer that fails or is dropped leaves the old file.
#include "files/file_bytes.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        char name[] = "/tmp/kst-file-bytes-XXXXXX";
        path = mkdtemp(name) ? name : "/tmp";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string contentOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Bytes that show a piece in the wrong place or twice.
std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7) >> 3);
    return s;
}

TEST(ReplacingFileWriter, PiecesOfEverySizeArriveInOrder) {
    TempFolder t;
    struct Case {
        size_t buffer;
        std::vector<size_t> pieces;
    };
    const Case cases[] = {
        {0, {5, 0, 70000}},                      // unbuffered
        {16, {3, 13, 1, 16, 40, 2}},             // exact fill, larger than the buffer, small after large
        {4096, {2304, 2304, 57604, 4, 0, 4095}},
        {size_t(1) << 20, {160096, 4, 2304, 360, 57600}},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = t.path / "out.bin";
        std::filesystem::remove(file);
        std::string want;
        {
            ReplacingFileWriter out(file, c.buffer);
            ASSERT_TRUE(out.isOpen());
            unsigned seed = 0;
            for (size_t n : c.pieces) {
                const std::string piece = pattern(n, ++seed);
                ASSERT_TRUE(out.write(piece.data(), piece.size()));
                want += piece;
            }
            EXPECT_FALSE(std::filesystem::exists(file));  // nothing under the real name before commit
            ASSERT_TRUE(out.commit());
        }
        EXPECT_EQ(contentOf(file), want) << "buffer " << c.buffer;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path), {}), 1);  // no temporary left
    }
}

TEST(ReplacingFileWriter, DroppedOrFailedWritesKeepTheOldFile) {
    TempFolder t;
    const std::filesystem::path file = t.path / "keep.bin";
    ASSERT_TRUE(writeFileReplacing(file, "old", 3));
    {
        ReplacingFileWriter out(file, 16);
        ASSERT_TRUE(out.write("new bytes that never land", 25));
    }  // dropped without commit
    EXPECT_EQ(contentOf(file), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path), {}), 1);
    // A disk that runs full: writes past a file-size limit fail, the commit
    // reports it and the old file stays.
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool wrote = true, committed = true;
    {
        ReplacingFileWriter out(file, 16);
        const std::string big = pattern(1000, 1);
        for (int i = 0; i < 4; ++i) wrote = out.write(big.data(), big.size()) && wrote;
        committed = out.commit();
    }
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(committed);
    EXPECT_EQ(contentOf(file), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path), {}), 1);
    ReplacingFileWriter missing(t.path / "no" / "such.bin");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.commit());
}

TEST(FileBytes, WholeFilesOfEverySizeAreReadAsTheyAre) {
    TempFolder t;
    for (size_t n : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(300001), (size_t(2) << 20) + 7}) {
        const std::filesystem::path file = t.path / ("f" + std::to_string(n));
        const std::string want = pattern(n, unsigned(n));
        ASSERT_TRUE(writeFileReplacing(file, want.data(), want.size()));
        for (bool writable : {false, true}) {
            FileBytes f;
            ASSERT_TRUE(f.open(file, writable)) << n;
            ASSERT_EQ(f.size(), n);
            EXPECT_TRUE(n == 0 || std::memcmp(f.data(), want.data(), n) == 0) << n;
            if (writable && n) f.data()[0] ^= 1;  // a private copy: the file stays
        }
        EXPECT_EQ(contentOf(file), want);
    }
    FileBytes none, folder;
    EXPECT_FALSE(none.open(t.path / "missing"));
    EXPECT_FALSE(folder.open(t.path));  // not a regular file
    EXPECT_EQ(folder.size(), 0u);
}

}  // namespace
