// BC1 chain files: the header's bytes, a written chain mapped back as the
// blocks encodeBc1MipChain gives, and every damaged or outdated file refused
// (nothing mapped) rather than shown as a wrong sky.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sky/atmosphere/bc1_blocks.h"
#include "sky/atmosphere/bc1_chain_file.h"

using namespace KST;
namespace fs = std::filesystem;

namespace {

// One temporary folder per test process, named by the process id. Two living at once would share
// one path, and the first destroyed would delete the other's files, so each test or loop pass
// holds only one and starts with it empty.
class Folder {
public:
    Folder() : path_(fs::temp_directory_path() / ("kst_bc1_chain_" + std::to_string(getpid()))) {
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A path that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Opening for output truncates, so the file ends up holding just these bytes. The stream is a
// temporary: it is flushed and closed when the statement ends, before a later line reads the file.
void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every run; each
// number drawn keeps its low 8 bits.
std::vector<uint8_t> noise(size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(bytes);
    for (uint8_t& b : out) b = uint8_t(random());
    return out;
}

}  // namespace

// Pins the layout byte by byte, because files already on disk depend on it: magic at 0, width at
// 8, height at 12, chain size at 16, the two source values at 24 and 32, then zeros up to 64.
TEST(Bc1ChainFile, HeaderBytes) {
    const std::vector<uint8_t> h = bc1ChainHeader(10, 6, 0x0102030405060708ull, 0x1122334455667788ull);
    ASSERT_EQ(h.size(), 64u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 8), "KSTBC1M1");
    const std::vector<uint8_t> sizes = {10, 0, 0, 0, 6, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 8, h.begin() + 16), sizes);
    // 10 x 6: 3 x 2 blocks, then 5 x 3 (2 x 1), 2 x 1, 1 x 1: (6 + 2 + 1 + 1) x 8 bytes.
    EXPECT_EQ(bc1MipChainSize(10, 6), 80u);
    const std::vector<uint8_t> chain = {80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 16, h.begin() + 24), chain);
    // Both values are stored with the lowest byte first, so 0x0102030405060708 begins with 8.
    // Their differing digits would show a swapped order or swapped fields.
    const std::vector<uint8_t> source = {8, 7, 6, 5, 4, 3, 2, 1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 24, h.begin() + 40), source);
    EXPECT_TRUE(std::all_of(h.begin() + 40, h.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Bc1ChainFile, WrittenChainMapsAsTheEncodedBlocks) {
    Folder folder;
    const std::string picture = folder.file("sky.jpg"), blocks = folder.file("sky.bc1");
    writeAll(picture, noise(200000, 1));   // larger than both tagged spans together
    // Sides that are no multiple of 4 bring edge blocks into the chain. The levels take 60, 15, 6,
    // 1, 1 and 1 blocks: 84 blocks or 672 bytes, so the file has 736 with its header.
    const int w = 37, h = 21;
    const std::vector<uint8_t> rgb = noise(size_t(w) * h * 3, 2);
    std::string error;
    ASSERT_TRUE(writeBc1ChainFile(blocks, rgb.data(), w, h, picture, &error)) << error;
    // A finished write leaves no temporary file beside the chain.
    EXPECT_FALSE(fs::exists(blocks + ".part"));

    const Bc1MipChain expected = encodeBc1MipChain(rgb.data(), w, h);
    Bc1ChainMapping mapping;
    ASSERT_TRUE(mapBc1ChainFile(blocks, picture, &mapping));
    EXPECT_EQ(mapping.width, w);
    EXPECT_EQ(mapping.height, h);
    EXPECT_EQ(mapping.offsets, expected.offsets);
    // The mapping covers the header too, while its blocks pointer and offsets start after those 64
    // bytes.
    EXPECT_EQ(mapping.bytes, 64 + expected.blocks.size());
    EXPECT_EQ(std::memcmp(mapping.blocks, expected.blocks.data(), expected.blocks.size()), 0);
    // The caller owns the mapping and must release it by the start of its pages, not by the blocks
    // pointer.
    munmap(mapping.pages, mapping.bytes);
}

// Each damage is done to a good pair of files, then the chain must not map.
TEST(Bc1ChainFile, DamagedOrOutdatedFilesAreRefused) {
    const int w = 64, h = 32;
    const std::vector<uint8_t> rgb = noise(size_t(w) * h * 3, 3);
    struct Case {
        const char* name;
        std::function<void(const std::string& picture, const std::string& blocks)> damage;
    };
    // Changes one byte and keeps the file's length, so a size check alone can't catch it. An
    // offset past the end throws instead of passing unnoticed.
    const auto patchByte = [](const std::string& path, size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = readAll(path);
        bytes.at(at) = value;
        writeAll(path, bytes);
    };
    // The delta is signed: the sum is made in long before the cast, so -1 shortens the file.
    // Growth appends a zero byte.
    const auto resize = [](const std::string& path, long delta) {
        fs::resize_file(path, uintmax_t(long(fs::file_size(path)) + delta));
    };
    // The patched offsets are header fields: 7 is the magic's last digit, 8 and 12 the low bytes
    // of width and height, 16 that of the chain size. A 64 x 32 chain has 173 blocks, 1384 or
    // 0x568 bytes, so writing 7 there claims 0x507.
    const std::vector<Case> cases = {
        {"the chain cut short by a byte", [&](auto&, auto& b) { resize(b, -1); }},
        {"the chain one byte longer", [&](auto&, auto& b) { resize(b, 1); }},
        {"only part of the header", [&](auto&, auto& b) { fs::resize_file(b, 40); }},
        {"an empty chain file", [&](auto&, auto& b) { fs::resize_file(b, 0); }},
        {"another magic", [&](auto&, auto& b) { patchByte(b, 7, '2'); }},
        {"a width of 0", [&](auto&, auto& b) { patchByte(b, 8, 0); }},
        {"another height", [&](auto&, auto& b) { patchByte(b, 12, 16); }},
        {"another chain size", [&](auto&, auto& b) { patchByte(b, 16, 7); }},
        {"the picture changed near its start", [&](auto& p, auto&) { patchByte(p, 1000, 0x5a); }},
        {"the picture changed near its end", [&](auto& p, auto&) { patchByte(p, 199000, 0xa5); }},
        {"the picture one byte longer", [&](auto& p, auto&) { resize(p, 1); }},
        {"no picture", [&](auto& p, auto&) { fs::remove(p); }},
        {"no chain file", [&](auto&, auto& b) { fs::remove(b); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no damage carries over to the next.
        Folder folder;
        const std::string picture = folder.file("sky.jpg"), blocks = folder.file("sky.bc1");
        writeAll(picture, noise(200000, 4));
        ASSERT_TRUE(writeBc1ChainFile(blocks, rgb.data(), w, h, picture, nullptr));
        Bc1ChainMapping good;
        // The undamaged pair must map first; otherwise the refusal below could come from something
        // other than the damage.
        ASSERT_TRUE(mapBc1ChainFile(blocks, picture, &good));
        munmap(good.pages, good.bytes);
        c.damage(picture, blocks);
        Bc1ChainMapping mapping;
        EXPECT_FALSE(mapBc1ChainFile(blocks, picture, &mapping));
        // A refusal must also leave the pages null, so the caller has nothing to unmap.
        EXPECT_EQ(mapping.pages, nullptr);
    }
}

TEST(Bc1ChainFile, AFailedWriteLeavesThePathAsItWas) {
    Folder folder;
    const std::string picture = folder.file("sky.jpg");
    writeAll(picture, noise(1000, 5));
    const std::vector<uint8_t> rgb = noise(8 * 8 * 3, 6);
    std::string error;
    // No picture to make it from, and a folder that does not exist.
    EXPECT_FALSE(writeBc1ChainFile(folder.file("a.bc1"), rgb.data(), 8, 8, folder.file("none.jpg"), &error));
    // The message has to name the picture that couldn't be read.
    EXPECT_NE(error.find("none.jpg"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder.file("a.bc1")));
    EXPECT_FALSE(writeBc1ChainFile(folder.file("missing/a.bc1"), rgb.data(), 8, 8, picture, &error));
    EXPECT_FALSE(error.empty());
    // A good chain file stays as it was when a new one cannot be written over it.
    const std::string blocks = folder.file("b.bc1");
    ASSERT_TRUE(writeBc1ChainFile(blocks, rgb.data(), 8, 8, picture, nullptr));
    const std::vector<uint8_t> before = readAll(blocks);
    fs::create_directory(blocks + ".part");   // the temporary file's name is taken by a folder
    // The new picture uses another seed than the first, so an overwritten chain would differ from
    // the bytes kept in before.
    EXPECT_FALSE(writeBc1ChainFile(blocks, noise(8 * 8 * 3, 7).data(), 8, 8, picture, &error));
    EXPECT_EQ(readAll(blocks), before);
}
