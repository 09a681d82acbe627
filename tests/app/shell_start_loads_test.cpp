// What the program's start-up loads on threads of its own: once awaited, the
// same data as a load on the calling thread. The place file is the generated
// gazetteer of this build, linked beside this test program where the
// program's loader looks for it (beside its executable).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/shell.h"
#include "app/wiring/shell_wiring.h"
#include "dialogs/places.h"
#include "platform/edition.h"

namespace {

namespace fs = std::filesystem;

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

std::string placeFileName() {
    const std::u16string name(currentEdition().placeFileName);
    return std::string(name.begin(), name.end());
}

// The place tree as a list of numbers: country codes, region ids, each place's
// name length, coordinates and population, in list order.
std::vector<double> placeTree() {
    std::vector<double> out{double(acceptedPlaceCount), double(placePoolUsed), double(placeLoadReport.recordsRead)};
    for (PlaceCountryNode* c = placeCountryList; c; c = c->next) {
        out.push_back(c->countryCode);
        for (PlaceRegionNode* r = c->firstRegion; r; r = r->next) {
            out.push_back(r->regionId);
            for (PlaceRecord* p = r->firstPlace; p; p = p->next) {
                size_t n = 0;
                while (p->name && p->name[n]) ++n;
                out.insert(out.end(), {double(n), p->latitude, p->longitude, double(p->population)});
            }
        }
    }
    return out;
}

class StartLoads : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("KST_BINARY_DIR");
        const fs::path generated = fs::path(bin ? bin : ".") / "app" / placeFileName();
        if (!fs::exists(generated)) GTEST_SKIP() << "no generated place file at " << generated;
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        ASSERT_GT(n, 0);
        exe[n] = 0;
        link_ = fs::path(exe).parent_path() / placeFileName();
        std::error_code ec;
        fs::remove(link_, ec);
        fs::create_symlink(generated, link_);
        installShellServices();
    }
    void TearDown() override {
        releaseShellServices();
        freePlaceDatabase();
        std::error_code ec;
        if (!link_.empty()) fs::remove(link_, ec);
    }
    fs::path link_;
};

TEST_F(StartLoads, PlacesReadOnAThreadAreTheSameOnceAwaited) {
    ASSERT_NE(shellServices.loadPlaceDatabase, nullptr);
    shellServices.loadPlaceDatabase();
    awaitPlaceDatabase();
    const std::vector<double> threaded = placeTree();
    ASSERT_GT(acceptedPlaceCount, 1000u);
    ASSERT_EQ(loadPlaceDatabase(), 0);
    EXPECT_EQ(placeTree(), threaded);
    // A second load while one may still run waits for it; awaiting twice is harmless.
    shellServices.loadPlaceDatabase();
    shellServices.loadPlaceDatabase();
    awaitPlaceDatabase();
    awaitPlaceDatabase();
    EXPECT_EQ(placeTree(), threaded);
}

}  // namespace
