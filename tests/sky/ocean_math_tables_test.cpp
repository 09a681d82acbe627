// The first sea's tables file: the build's file holds exactly the tables a
// start would work out from the generator's first state, a written file reads
// back, and a file of another sea, another state or a damaged one is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sky/ocean/ocean_math.h"
#include "sky/ocean/ocean_math_tables.h"

using namespace KST;
namespace fs = std::filesystem;

namespace {

// Falls back to the current directory when KST_BINARY_DIR is unset; the null test has to come
// first, as a path cannot be made from a null pointer.
std::string builtTables() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return (fs::path(bin ? bin : ".") / "data" / "gfx" / "ocean2" / "sea_tables.raw").string();
}

// The tables of `p` worked out from generator state `from`, and the state they leave.
OceanTableValues workedOut(const OceanWaveParameters& p, uint32_t from, uint32_t* after) {
    // The generator is process-wide, so its state is set here to make the result depend on `p` and
    // `from` alone, whatever ran before. The state handed back is read after the spectra are drawn
    // and before the layers are summed.
    setOceanRandomState(from);
    OceanTableValues v;
    drawOceanSpectra(p, &v);
    *after = oceanRandomState();
    sumSlopeVarianceLayers(p, &v, 3);
    return v;
}

// Compares bits, not values: 0.0 and -0.0 differ here, while two NaNs of the same pattern are
// equal. The sizes are compared first so that memcmp stays within both buffers.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A small sea, so the cases run in moments.
OceanWaveParameters smallSea() {
    OceanWaveParameters p;
    // The passes and the size belong together: 2 to the power 4 is 16.
    p.fftPasses = 4, p.fftSize = 16, p.slopeVarianceSize = 4;
    return p;
}

}  // namespace

TEST(SeaTablesFile, TheBuildsFileHoldsTheFirstSeaAsAStartWorksItOut) {
    const OceanWaveParameters sea;
    uint32_t after = 0;
    const OceanTableValues expected = workedOut(sea, kOceanRandomSeed, &after);
    OceanTableValues read;
    uint32_t readAfter = 0;
    ASSERT_TRUE(readOceanTablesFile(builtTables(), sea, kOceanRandomSeed, &read, &readAfter)) << builtTables();
    // The state after the draws comes back with the tables, so whoever reads the file can leave
    // the generator where working the tables out would have left it.
    EXPECT_EQ(readAfter, after);
    EXPECT_TRUE(sameBits(read.spectrum12, expected.spectrum12));
    EXPECT_TRUE(sameBits(read.spectrum34, expected.spectrum34));
    EXPECT_TRUE(sameBits(read.layers, expected.layers));
    // memcmp again, because the float must match to the last bit.
    EXPECT_EQ(std::memcmp(&read.delta, &expected.delta, sizeof(float)), 0);
    // Any other state of the generator draws other phases: the file is not for it.
    EXPECT_FALSE(readOceanTablesFile(builtTables(), sea, after, &read, &readAfter));
}

TEST(SeaTablesFile, WrittenTablesReadBackAndOthersAreRefused) {
    // The process id keeps runs that go on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("kst_sea_tables_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "sea_tables.raw").string();
    const OceanWaveParameters sea = smallSea();
    uint32_t after = 0;
    const OceanTableValues values = workedOut(sea, 77, &after);
    std::string error;
    ASSERT_TRUE(writeOceanTablesFile(path, sea, 77, after, values, &error)) << error;
    // 96 bytes come before the floats. Two spectra of 4 x 16 x 16 floats and a table of 4 x 4 x 4
    // texels of 4 floats make 2048 + 256 = 2304 floats, so the file has 96 + 9216 = 9312 bytes.
    EXPECT_EQ(fs::file_size(path), 96u + (2 * 4 * 16 * 16 + 4 * 4 * 4 * 4) * 4u);
    EXPECT_FALSE(fs::exists(path + ".part"));
    OceanTableValues read;
    uint32_t readAfter = 0;
    ASSERT_TRUE(readOceanTablesFile(path, sea, 77, &read, &readAfter));
    EXPECT_EQ(readAfter, after);
    EXPECT_TRUE(sameBits(read.layers, values.layers));
    EXPECT_TRUE(sameBits(read.spectrum34, values.spectrum34));

    // Each case spoils one side only: either the request differs from a good file, or the file
    // differs from a good request. The other function does nothing.
    struct Case {
        const char* name;
        std::function<void(OceanWaveParameters&, uint32_t&)> change;   // of what is asked for
        std::function<void()> damage;                                  // of the file
    };
    // Opening for both reading and writing keeps the rest of the file, where writing alone would
    // empty it. The stream closes on return, so the byte is on file before the read. A case needs
    // the old byte to differ from 0x5a.
    const auto patchByte = [&](size_t at) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(at));
        f.put('\x5a');
    };
    // Offsets below 96 fall in the header. Of the floats, 96 + 999 lies inside the spectra, which
    // end at byte 96 + 8192 = 8288, and the table's case hits byte 8291, the last byte of the
    // table's first float.
    const std::vector<Case> cases = {
        {"another wind", [](OceanWaveParameters& p, uint32_t&) { p.windSpeed = 6.0f; }, [] {}},
        {"waves both ways", [](OceanWaveParameters& p, uint32_t&) { p.oneWayWaves = false; }, [] {}},
        {"another patch size", [](OceanWaveParameters& p, uint32_t&) { p.gridSizes[3] = 3.0f; }, [] {}},
        {"another table size", [](OceanWaveParameters& p, uint32_t&) { p.slopeVarianceSize = 5; }, [] {}},
        {"another generator state", [](OceanWaveParameters&, uint32_t& s) { s = 78; }, [] {}},
        {"another magic", [](OceanWaveParameters&, uint32_t&) {}, [&] { patchByte(6); }},
        {"another state after", [](OceanWaveParameters&, uint32_t&) {}, [&] { patchByte(65); }},
        {"another delta", [](OceanWaveParameters&, uint32_t&) {}, [&] { patchByte(70); }},
        {"a byte of the spectra changed", [](OceanWaveParameters&, uint32_t&) {}, [&] { patchByte(96 + 999); }},
        {"a byte of the table changed", [](OceanWaveParameters&, uint32_t&) {}, [&] { patchByte(96 + 2 * 4 * 16 * 16 * 4 + 3); }},
        {"the file cut short", [](OceanWaveParameters&, uint32_t&) {},
         [&] { fs::resize_file(path, fs::file_size(path) - 4); }},
        {"the file one float longer", [](OceanWaveParameters&, uint32_t&) {},
         [&] { fs::resize_file(path, fs::file_size(path) + 4); }},
        {"no file", [](OceanWaveParameters&, uint32_t&) {}, [&] { fs::remove(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the case before may have patched, resized or removed
        // the file.
        ASSERT_TRUE(writeOceanTablesFile(path, sea, 77, after, values, nullptr));
        OceanWaveParameters asked = sea;
        uint32_t state = 77;
        c.change(asked, state);
        c.damage();
        OceanTableValues untouched;
        // Marker values: a refused read must leave the caller's tables and state as they were, so
        // -1, the empty layers and 12345 have to survive.
        untouched.delta = -1.0f;
        uint32_t stateAfter = 12345;
        EXPECT_FALSE(readOceanTablesFile(path, asked, state, &untouched, &stateAfter));
        EXPECT_EQ(untouched.delta, -1.0f);
        EXPECT_TRUE(untouched.layers.empty());
        EXPECT_EQ(stateAfter, 12345u);
    }
    fs::remove_all(folder);
}
