// The generated gazetteer beside the program: its records, its countries and a
// few known places found by the search at their coordinates. Skips when the
// file has not been generated (./run.sh makes it).
#include "dialogs/places.h"
#include "platform/edition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path generatedFile() {
    const char* binary = std::getenv("KST_BINARY_DIR");
    std::u16string name(currentEdition().placeFileName);
    return std::filesystem::path(binary ? binary : ".") / "app" / std::string(name.begin(), name.end());
}

// Resident memory of this process in kB (VmRSS).
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool findsPlace(const char16_t* text, float lat, float lon) {
    PlaceSearchState s;
    s.text = text;
    s.wholeNameSearch = 1;
    s.populationThreshold = 250000;
    std::vector<PlaceSearchResult> results;
    searchPlaces(s, results);
    for (auto& r : results)
        if (std::fabs(r.place->latitude - lat) < 0.1f && std::fabs(r.place->longitude - lon) < 0.1f) return true;
    return false;
}

// The file's bytes, which the names point into, are not kept resident once
// the tree is built (the records, 56 bytes a place, are): the load grows the
// process by much less than the file, and a search reads the names again.
TEST(GeneratedPlaces, FileBytesAreHandedBackOnceLoadedAndSearchReadsThemAgain) {
    auto path = generatedFile();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no generated place file at " << path;
    freePlaceDatabase();
    const long before = residentKb();
    ASSERT_EQ(loadPlaceDatabaseFrom(path, uint32_t(currentEdition().placePoolCapacity)), 0);
    const long grown = residentKb() - before;
    const long fileKb = long(std::filesystem::file_size(path) / 1024);
    EXPECT_LT(grown, fileKb * 3 / 4) << "kB the load added for a file of " << fileKb << " kB";
    EXPECT_TRUE(findsPlace(u"Paris", 48.85f, 2.35f));
    EXPECT_TRUE(findsPlace(u"M\u00FCnchen", 48.14f, 11.58f));
    freePlaceDatabase();
}

TEST(GeneratedPlaces, KnownPlacesAndEveryCountry) {
    auto path = generatedFile();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no generated place file at " << path;
    ASSERT_EQ(loadPlaceDatabaseFrom(path, uint32_t(currentEdition().placePoolCapacity)), 0);
    // cities500 of the pinned package: 199,568 places, 7 continents, 246 countries.
    EXPECT_EQ(acceptedPlaceCount, 199821u);
    EXPECT_EQ(placeLoadReport.truncatedBytes, 0u);
    EXPECT_EQ(placeLoadReport.poolOverflow, 0u);
    EXPECT_EQ(placePoolUsed, acceptedPlaceCount);
    // Every country with places has a name and an entry of its own.
    size_t countries = 0, countryEntries = 0;
    for (PlaceCountryNode* c = placeCountryList; c; c = c->next) {
        EXPECT_NE(std::u16string(countryName(c->countryCode)), u"ZZZ") << c->countryCode;
        if (c->countryCode == kPlaceCountryCode) {
            for (PlaceRegionNode* r = c->firstRegion; r; r = r->next)
                for (PlaceRecord* p = r->firstPlace; p; p = p->next) ++countryEntries;
        } else if (c->countryCode != kPlaceContinentCode) {
            ++countries;
        }
    }
    EXPECT_GT(countries, 240u);
    EXPECT_EQ(countryEntries, countries);
    struct Known { const char16_t* text; float lat, lon; };
    const Known known[] = {{u"M\u00FCnchen", 48.14f, 11.58f}, {u"Z\u00FCrich", 47.37f, 8.55f}, {u"Paris", 48.85f, 2.35f}};
    for (const Known& k : known) {
        PlaceSearchState s;
        s.text = k.text;
        s.wholeNameSearch = 1;
        s.populationThreshold = 250000;
        std::vector<PlaceSearchResult> results;
        searchPlaces(s, results);
        bool found = false;
        for (auto& r : results)
            found |= std::fabs(r.place->latitude - k.lat) < 0.1f && std::fabs(r.place->longitude - k.lon) < 0.1f;
        EXPECT_TRUE(found) << std::string(k.text, k.text + 1);
    }
}

}  // namespace
