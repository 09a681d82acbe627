// Regression table over every committed track fixture and every project file
// version: the full result of a read is compared with the result stored beside
// the fixtures in tests/data/files/expected/. A reader that changes how it gets
// there (parser, buffering, mapping) must give the same tables byte for byte.
//
// KST_WRITE_EXPECTED=1 rewrites the stored results from the current readers;
// only do that for a deliberate change of a documented rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_fakes.h"
#include "files/gps_import.h"
#include "platform/platform.h"
#include "project_versions.h"

namespace pv = project_versions;

namespace {

std::filesystem::path dataRoot() {
    const char* root = std::getenv("KST_TEST_DATA");
    return std::filesystem::path(root ? root : "tests/data") / "files";
}

bool writingExpected() {
    const char* w = std::getenv("KST_WRITE_EXPECTED");
    return w && std::string(w) == "1";
}

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares `actual` with the stored file, or stores it.
void checkExpected(const std::filesystem::path& file, const std::string& actual) {
    if (writingExpected()) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(readText(file), actual) << file;
}

// Every field of a record, doubles to the last bit.
std::string dumpPoint(const GpsPoint& p) {
    char line[512];
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.17g %.17g %.17g %d %d %d %d %.17g |", p.latitude,
                  p.longitude, p.elevation, p.distance, p.angleToPrevious, p.angleToNext, p.day, p.month, p.year,
                  p.segmentStart, p.secondsOfDay);
    std::string s = line;
    for (char16_t c : p.name) {
        if (!c) break;
        char unit[8];
        std::snprintf(unit, sizeof unit, " %04x", unsigned(c));
        s += unit;
    }
    return s + "\n";
}

// Result, counts and the whole table: the points and the records behind them.
std::string dumpImport(const std::filesystem::path& file) {
    freeGpsPoints();
    const int r = importGpsFile(utf8ToUtf16(file.string()).c_str());
    std::string s = "result " + std::to_string(r) + " points " + std::to_string(gpsPointCount) + " segments " +
                    std::to_string(gpsSegmentCount) + "\n";
    if (r == 0 && gpsPoints)
        for (int i = 0; i < gpsPointCount + 2; ++i) s += dumpPoint(gpsPoints[i]);
    freeGpsPoints();
    return s;
}

TEST(FileRegression, EveryTrackFixtureGivesItsStoredTable) {
    int fixtures = 0;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dataRoot() / "gps")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        checkExpected(dataRoot() / "expected" / "tracks" / (f.filename().string() + ".txt"), dumpImport(f));
        ++fixtures;
    }
    EXPECT_GE(fixtures, 20);
}

// FNV-1a over the bytes the writer gives for the loaded project.
uint64_t projectDigest() {
    std::vector<uint8_t> bytes(projectFileSize());
    serializeProject(bytes.data());
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// A project with more records and pictures than the samples hold.
void openLargerProject() {
    for (int r = 0; r < 3; ++r) {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < 7; ++i) points.push_back({r + i * 0.5, 40.0 + i});
        makeRoute(r, points);
    }
    for (int k : {0, 2, 5, 9}) {
        std::free(keyThumbnails[k]);
        keyThumbnails[k] = static_cast<KeyThumbnail*>(std::malloc(sizeof(KeyThumbnail)));
        std::memset(keyThumbnails[k], 0x5A, sizeof(KeyThumbnail));
    }
}

class ProjectRegression : public ::testing::Test {
protected:
    void SetUp() override {
        installFakeFileServices();
        resetProjectForTest(25.0);
        setDefaultSettings(programSettings, u"");
    }
    // "<what> <load result> <size> <digest>" after loading the file.
    std::string loadLine(const std::string& what, const std::filesystem::path& file) {
        resetProjectForTest(25.0);
        const int r = loadProject(u16(file).c_str(), 1);
        char line[160];
        std::snprintf(line, sizeof line, "%s %d %zu %016" PRIx64 "\n", what.c_str(), r, projectFileSize(),
                      projectDigest());
        return line;
    }
    TempDataFolder data_;
};

TEST_F(ProjectRegression, EveryVersionAndMagicLoadsToItsStoredBytes) {
    std::string all;
    for (int32_t v : pv::allVersions())
        for (uint32_t magic : {pv::kMagicKhd5, pv::kMagicKst5})
            for (bool picture : {false, true}) {
                pv::OldProjectFile f = pv::sampleOldProject(v, magic, picture);
                pv::addPoint(f, 10, 5.5, 6.5);
                if (v >= 1024) pv::addPoint(f, 10, 7.5, 8.5);
                const std::filesystem::path file = data_.data() / "version.prj";
                writeBytes(file, pv::writeOldProjectFile(f));
                char what[64];
                std::snprintf(what, sizeof what, "v%d-%s-%s", v, magic == pv::kMagicKhd5 ? "KHD5" : "Kst5",
                              picture ? "picture" : "plain");
                all += loadLine(what, file);
                // Over an open project (its records and pictures reused): the same tables.
                const uint64_t fresh = projectDigest();
                openLargerProject();
                ASSERT_EQ(loadProject(u16(file).c_str(), 1), 0) << what;
                EXPECT_EQ(projectDigest(), fresh) << what;
                ASSERT_EQ(loadProject(u16(file).c_str(), 1), 0) << what;
                EXPECT_EQ(projectDigest(), fresh) << what;
            }
    for (const char* name : {"sample_v512_KHD5.prj", "sample_v1024_Kst5.prj"})
        all += loadLine(name, dataRoot() / name);
    checkExpected(dataRoot() / "expected" / "projects.txt", all);
}

}  // namespace
