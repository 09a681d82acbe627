// Place database: file reading, the tree and its order, folds, name tables,
// and the search's options and scopes.
#include "dialogs/places.h"
#include "files/ui_text.h"
#include "place_file_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Region identifiers of the region name table, found by their GeoNames division codes.
const uint32_t kBavaria = regionCodeFor(placeCountry("DE"), u"02");
// Like kBavaria this must be found in the table: a code the table lacks gives 0, and two equal
// identifiers would merge the regions that the tree tests keep apart.
const uint32_t kThuringia = regionCodeFor(placeCountry("DE"), u"15");

// Turns a null pointer into an empty string, so a missing name fails a comparison instead of
// crashing the test.
std::u16string str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// Replaces whatever was loaded before. A failing ASSERT leaves only this helper, so the calling
// test carries on and its own checks fail next.
void load(const PlaceFileBuilder& b, uint32_t capacity = 1000) {
    ASSERT_EQ(loadPlaceDatabaseFromImage(b.bytes.data(), b.bytes.size(), capacity), 0);
}

// Names are looked up in the language set at the time of the call, while the order was fixed at
// load time. Call it under the same Language as the load.
std::vector<std::u16string> countryOrder() {
    std::vector<std::u16string> out;
    for (PlaceCountryNode* c = placeCountryList; c; c = c->next) out.push_back(countryName(c->countryCode));
    return out;
}

// Sets the interface language for one scope and puts the old one back at its end, also when an
// ASSERT leaves the test early. In these tests 1 is German, 2 is English, 3 gets the English names
// and 0 follows userPrimaryLanguage.
struct Language {
    explicit Language(int language) : saved(uiLanguage) { uiLanguage = language; }
    ~Language() { uiLanguage = saved; }
    int saved;
};

TEST(PlaceFile, StringsEndFromTheirSecondUnitAndSkippedRecordsAreNotCounted) {
    PlaceFileBuilder b;
    b.add(placeCountry("DE"), kBavaria, u"Erding", u"");
    // A record whose name's first unit is 0 but not stored as two 0 units:
    // the first unit is taken unexamined, so the string runs to the next 0.
    b.add(placeCountry("DE"), kBavaria, std::u16string(1, u'\0') + u"x", u"");
    // Country 0 makes the loader skip a record, and so does the empty name in the next one, even
    // though both have alternates. Their strings must still be read to the end, or Freising would
    // be read from the wrong offset.
    b.add(0, kBavaria, u"NoCountry", u"alt");
    b.add(placeCountry("DE"), kBavaria, u"", u"Leer");
    b.add(placeCountry("DE"), kBavaria, u"Freising", u"Frisinga,Freysing");
    load(b);
    EXPECT_EQ(acceptedPlaceCount, 2u);
    // All five records are read, but only Erding and Freising are accepted.
    EXPECT_EQ(placeLoadReport.recordsRead, 5u);
    EXPECT_EQ(placeLoadReport.truncatedBytes, 0u);
    // The pool holds the accepted records, not the capacity asked for.
    EXPECT_EQ(placePoolSize(), 2u);
    ASSERT_NE(placeCountryList, nullptr);
    PlaceRegionNode* region = placeCountryList->firstRegion;
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->next, nullptr);
    PlaceRecord* first = region->firstPlace;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(str(first->name), u"Erding");
    // A place without alternates points at an empty string, not at null.
    EXPECT_EQ(first->alternateNames[0], 0);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(str(first->next->name), u"Freising");
    EXPECT_EQ(str(first->next->alternateNames), u"Frisinga,Freysing");
    EXPECT_EQ(first->next->prev, first);
    EXPECT_EQ(first->next->region, region);
}

TEST(PlaceFile, TruncatedAndOverflowingFilesStopAtTheLastWholeRecord) {
    PlaceFileBuilder b;
    b.add(placeCountry("DE"), kBavaria, u"Erding", u"A,B");
    b.add(placeCountry("DE"), kBavaria, u"Freising", u"C");
    // The length of the first two records, and so the offset where the third begins.
    const size_t whole = b.bytes.size();
    b.add(placeCountry("DE"), kThuringia, u"Erfurt", u"D");
    // Every cut inside the third record keeps exactly the first two.
    for (size_t cut = whole; cut < b.bytes.size(); ++cut) {
        // The copy holds exactly the bytes before the cut, so nothing of the third record lies
        // behind its end.
        std::vector<uint8_t> part(b.bytes.begin(), b.bytes.begin() + cut);
        ASSERT_EQ(loadPlaceDatabaseFromImage(part.data(), part.size(), 1000), 0);
        EXPECT_EQ(acceptedPlaceCount, 2u) << cut;
        EXPECT_EQ(placePoolUsed, 2u) << cut;
        EXPECT_EQ(placePoolSize(), 2u) << cut;
        // The bytes of the unfinished record are reported as left over: a cut exactly at its start
        // gives 0, one byte further gives 1.
        EXPECT_EQ(placeLoadReport.truncatedBytes, cut - whole) << cut;
    }
    // A name without any terminator up to the end of the file.
    PlaceFileBuilder open;
    open.add(placeCountry("DE"), kBavaria, u"Erding");
    // Erding's empty alternates are stored as two 0 units, four bytes. Removing them and adding
    // "Endlos" without a 0 leaves the second string open, so the whole record is dropped although
    // its name is complete.
    open.bytes.resize(open.bytes.size() - 4);
    open.units(u"Endlos");
    load(open);
    EXPECT_EQ(acceptedPlaceCount, 0u);
    EXPECT_EQ(placeCountryList, nullptr);
    // A pool of two: the third accepted record is left out, the tree stays whole.
    load(b, 2);
    // Acceptance is counted apart from storage: three records pass the checks, two fit the pool,
    // and one is reported as overflow.
    EXPECT_EQ(acceptedPlaceCount, 3u);
    EXPECT_EQ(placePoolUsed, 2u);
    EXPECT_EQ(placeLoadReport.poolOverflow, 1u);
    EXPECT_EQ(placePoolSize(), 2u);
    // The record left out was the only one in Thuringia, so this catches a region node created for
    // a place that then had no room.
    for (PlaceCountryNode* c = placeCountryList; c; c = c->next)
        for (PlaceRegionNode* r = c->firstRegion; r; r = r->next) EXPECT_NE(r->firstPlace, nullptr);
}

TEST(PlaceFile, CorruptedBytesNeverReadPastTheImage) {
    PlaceFileBuilder b;
    // Twenty records alternate between two countries and spread over three neighbouring region
    // identifiers, so the tree has several branches.
    for (int i = 0; i < 20; ++i) b.add(placeCountry(i % 2 ? "DE" : "AT"), kBavaria + i % 3, u"Ort", u"X,Y");
    // A fixed seed makes the 300 rounds damage the same bytes on every run, so a failure can be
    // repeated.
    uint32_t seed = 7;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bad = b.bytes;
        for (int k = 0; k < 8; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The position comes from the middle bits of the seed and is kept below the size by
            // the remainder; the new byte comes from the top bits.
            bad[(seed >> 8) % bad.size()] = uint8_t(seed >> 24);
        }
        seed = seed * 1103515245u + 12345u;
        // The new length runs from 1 to the full size, so the image may be cut anywhere but is
        // never empty.
        bad.resize(1 + (seed >> 8) % bad.size());
        // Damaged content is not an error for the loader, which still returns 0. A capacity of 16
        // is below the 20 records, so the overflow path can be reached too.
        ASSERT_EQ(loadPlaceDatabaseFromImage(bad.data(), bad.size(), 16), 0);
        EXPECT_LE(placePoolUsed, 16u);
        std::vector<PlaceSearchResult> results;
        PlaceSearchState state;
        state.text = u"o";
        // The search walks the tree and reads the names, which shows whether the loader left a
        // link or string leading outside the image.
        searchPlaces(state, results);
    }
}

TEST(PlaceFile, MissingFileAndSecondLoad) {
    PlaceFileBuilder b;
    b.add(placeCountry("DE"), kBavaria, u"Erding");
    auto path = std::filesystem::temp_directory_path() / "kst_places_test.bin";
    {
        // The inner block closes the stream, which writes the bytes out before the file is loaded.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.bytes.data()), std::streamsize(b.bytes.size()));
    }
    EXPECT_EQ(loadPlaceDatabaseFrom(path, 10), 0);
    // Loading again replaces the first tree, so the counts stay at 1 instead of reaching 2.
    EXPECT_EQ(loadPlaceDatabaseFrom(path, 10), 0);
    EXPECT_EQ(acceptedPlaceCount, 1u);
    EXPECT_EQ(placePoolUsed, 1u);
    std::filesystem::remove(path);
    // A failed load also drops the earlier tree: the count returns to 0 and the country list to
    // null.
    EXPECT_EQ(loadPlaceDatabaseFrom(path, 10), -1);
    EXPECT_EQ(acceptedPlaceCount, 0u);
    EXPECT_EQ(placeCountryList, nullptr);
    // The program's own load looks beside the test executable, where there is no file.
    EXPECT_EQ(loadPlaceDatabase(), -1);
}

TEST(PlaceTree, CountriesAndRegionsFollowTheLanguageOfLoadTime) {
    PlaceFileBuilder b;
    // The places are added in no sorted order, so the order checked below is the loader's work.
    b.add(placeCountry("CH"), 1, u"Bern");
    // Region 7 has no row in the name table and gets the name "ZZZ", which sorts it behind the
    // known regions. Country "QQ" ends up last in the same way.
    b.add(placeCountry("DE"), 7, u"Unbekannt");
    b.add(placeCountry("DE"), kThuringia, u"Erfurt");
    b.add(placeCountry("DE"), kBavaria, u"Erding");
    b.add(placeCountry("AT"), 2, u"Wien");
    b.add(placeCountry("AF"), 3, u"Kabul");
    b.add(placeCountry("QQ"), 4, u"Nirgendwo");
    {
        // The language has to be set before the load, since the names of that moment decide the
        // order.
        Language german(1);
        load(b);
        EXPECT_EQ(countryOrder(), (std::vector<std::u16string>{u"Afghanistan", u"Deutschland", u"\u00D6sterreich",
                                                               u"Schweiz", u"ZZZ"}));
        // Afghanistan heads the German order just checked, so Deutschland is the second node.
        PlaceCountryNode* de = placeCountryList->next;
        std::vector<std::u16string> regions;
        for (PlaceRegionNode* r = de->firstRegion; r; r = r->next) regions.push_back(regionName(r->regionId));
        EXPECT_EQ(regions, (std::vector<std::u16string>{u"Bayern", u"Th\u00FCringen", u"ZZZ"}));
    }
    {
        Language english(2);
        load(b);
        EXPECT_EQ(countryOrder(), (std::vector<std::u16string>{u"Afghanistan", u"Austria", u"Germany",
                                                               u"Switzerland", u"ZZZ"}));
    }
    {
        // No load is needed here, because the name functions look at the language on each call.
        Language french(3);
        EXPECT_EQ(str(countryName(placeCountry("DE"))), u"Germany");
        EXPECT_EQ(str(regionName(kBavaria)), u"Bavaria");
    }
    {
        Language automatic(0);
        // Language restores only uiLanguage, so this second global is saved and put back by hand.
        uint16_t saved = userPrimaryLanguage;
        userPrimaryLanguage = kPrimaryLanguageGerman;
        EXPECT_EQ(str(countryName(placeCountry("DE"))), u"Deutschland");
        EXPECT_EQ(str(countryName(kPlaceContinentCode)), u"Kontinent");
        userPrimaryLanguage = saved;
    }
}

TEST(PlaceNames, TablesAndRegionCodes) {
    ASSERT_NE(kBavaria, 0u);
    EXPECT_NE(kBavaria, kThuringia);
    // 0 is the answer for a division the table lacks, and further down for country 0 as well.
    EXPECT_EQ(regionCodeFor(placeCountry("DE"), u"99"), 0u);
    EXPECT_NE(regionCodeFor(placeCountry("AD"), u"06"), 0u);
    EXPECT_GE(regionNameRowCount(), 3865u);
    // The two special codes for country and continent entries stand for themselves, whatever
    // division text comes with them.
    EXPECT_EQ(regionCodeFor(kPlaceCountryCode, u"anything"), kPlaceCountryCode);
    EXPECT_EQ(regionCodeFor(kPlaceContinentCode, u""), kPlaceContinentCode);
    EXPECT_EQ(regionCodeFor(0, u"02"), 0u);
    Language english(2);
    // The code is the two letters as bytes: 0x41 0x4C is "AL", and 0x44 0x5A in the next line is
    // "DZ".
    EXPECT_EQ(str(countryName(0x414C)), u"Albania");
    EXPECT_EQ(str(countryName(0x445A)), u"Algeria");
    EXPECT_EQ(str(countryName(kPlaceCountryCode)), u"Country");
    EXPECT_EQ(str(regionName(regionCodeFor(placeCountry("AD"), u"06"))), u"Sant Julia de Loria");
    {
        // The German scope nests inside the English one, which is back in force after the block.
        Language german(1);
        EXPECT_EQ(str(regionName(regionCodeFor(placeCountry("AD"), u"06"))), u"Sant Juli\u00E0 de Loria");
        EXPECT_EQ(str(regionName(kThuringia)), u"Th\u00FCringen");
    }
    EXPECT_GE(countryNameRowCount(), 248u);
}

TEST(PlaceFolds, AccentAndGermanSortFolds) {
    struct Case { const char16_t* source; const char16_t* accents; const char16_t* german; };
    const Case cases[] = {
        {u"Baden-Baden", u"Baden Baden", u"Baden-Baden"},
        {u"\u0142\u00F3d\u017A", u"lodz", u"\u0142\u00F3d\u017A"},
        {u"\u0141\u00F3d\u017A", u"\u0141odz", u"\u0141\u00F3d\u017A"},
        {u"Stra\u00DFe", u"Strase", u"Strasse"},
        {u"\u00D6sterreich", u"\u00D6sterreich", u"Osterreich"},
        {u"m\u00FCnchen", u"munchen", u"munchen"},
        {u"M\u00DCNCHEN", u"M\u00DCNCHEN", u"MUNCHEN"},
        {u"\u00F8 \u00D7 \u00E6", u"\u00F8 x a", u"\u00F8 \u00D7 \u00E6"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        char16_t out[64];
        foldAccents(out, c.source);
        EXPECT_EQ(str(out), str(c.accents)) ;
        foldGermanForSort(out, c.source);
        EXPECT_EQ(str(out), str(c.german));
    }
    // Swedish regions by their German sort keys: Å is no key, so it sorts last.
    const char16_t* names[] = {u"G\u00E4vleborg", u"Gotland", u"J\u00E4mtland", u"J\u00F6nk\u00F6ping",
                               u"Norrbotten", u"\u00D6rebro", u"Sk\u00E5ne", u"\u00C5lands landsbygd"};
    // Starts empty, so the first key passes; from then on each key must be strictly greater than
    // the one before.
    std::u16string previous;
    for (const char16_t* n : names) {
        char16_t key[64];
        foldGermanForSort(key, n);
        EXPECT_LT(previous, str(key));
        previous = key;
    }
}

// A small world for the search.
PlaceFileBuilder searchWorld() {
    // Region 99 is not in the table, so Baden-Baden falls under "ZZZ". Four places have a kind
    // other than 0, which the filter test counts on.
    PlaceFileBuilder b;
    b.add(placeCountry("DE"), kBavaria, u"M\u00FCnchen", u"Munich,Monaco di Baviera", 1500000, 1002);
    b.add(placeCountry("DE"), kBavaria, u"Augsburg", u"Augusta,Aux,Augsburgo", 300000, 0);
    b.add(placeCountry("DE"), kThuringia, u"Erfurt", u"", 1000000, 1004);
    b.add(placeCountry("DE"), 99, u"Baden-Baden", u"", 55000, 0);
    b.add(placeCountry("CH"), 5, u"Z\u00FCrich", u"Zurich", 400000, 1002);
    b.add(placeCountry("FR"), 6, u"Paris", u"", 2100000, 1002);
    b.add(placeCountry("FR"), 6, u"Paris-Plage", u"", 5000, 0);
    return b;
}

// Runs a search and copies the names out in result order. The alternate numbers are appended to
// the caller's vector without clearing it, so pass an empty one.
std::vector<std::u16string> names(const PlaceSearchState& state, std::vector<int>* alternates = nullptr) {
    std::vector<PlaceSearchResult> results;
    searchPlaces(state, results);
    std::vector<std::u16string> out;
    for (auto& r : results) {
        out.push_back(r.name);
        if (alternates) alternates->push_back(r.alternateIndex);
    }
    return out;
}

TEST(PlaceSearch, TextOptions) {
    Language german(1);
    load(searchWorld());
    using V = std::vector<std::u16string>;
    struct Case { const char16_t* text; int caseSensitive, whole, alternates; V expected; };
    const Case cases[] = {
        {u"baden", 0, 0, 1, V{u"Baden-Baden"}},
        {u"baden baden", 0, 0, 1, V{u"Baden-Baden"}},
        {u"m\u00FCnchen", 0, 0, 1, V{u"M\u00FCnchen"}},
        {u"M\u00FCNCHEN", 0, 0, 1, V{u"M\u00FCnchen"}},
        {u"M\u00DCNCHEN", 0, 0, 0, V{}},
        {u"Zurich", 1, 1, 0, V{}},
        {u"Zurich", 1, 0, 0, V{u"Z\u00FCrich"}},
        {u"paris", 0, 1, 1, V{u"Paris"}},
        {u"paris", 0, 0, 1, V{u"Paris", u"Paris-Plage"}},
        {u"augsburgo", 0, 0, 0, V{}},
        {u"", 0, 0, 1, V{u"M\u00FCnchen", u"Augsburg", u"Erfurt", u"Baden-Baden", u"Paris", u"Paris-Plage",
                         u"Z\u00FCrich"}},
    };
    for (const Case& c : cases) {
        PlaceSearchState s;
        s.text = c.text;
        s.caseSensitiveSearch = c.caseSensitive;
        s.wholeNameSearch = c.whole;
        s.searchAlternateNames = c.alternates;
        EXPECT_EQ(names(s), c.expected) << std::u16string(c.text).size();
    }
    // Third alternate name matches: listed once, with its number.
    PlaceSearchState s;
    // The main name "Augsburg" lacks the final o, so only the alternate can match. Alternates are
    // numbered from 1, which makes Augsburgo in "Augusta,Aux,Augsburgo" number 3.
    s.text = u"augsburgo";
    std::vector<int> alternates;
    EXPECT_EQ(names(s, &alternates), V{u"Augsburg"});
    EXPECT_EQ(alternates, std::vector<int>{3});
}

TEST(PlaceSearch, ScopesFiltersAndProgress) {
    Language german(1);
    load(searchWorld());
    using V = std::vector<std::u16string>;
    // German order: Deutschland, Frankreich, Schweiz; Deutschland's regions Bayern, Thüringen, ZZZ.
    PlaceSearchState s;
    s.countryIndex = 1;
    s.regionIndex = 2;
    EXPECT_EQ(names(s), V{u"Erfurt"});
    // The region index counts within the chosen country, so it is cleared before moving on to
    // Schweiz.
    s.regionIndex = 0;
    s.countryIndex = 3;
    EXPECT_EQ(names(s), V{u"Z\u00FCrich"});
    s.countryIndex = 0;
    s.populationThreshold = 1000000;
    EXPECT_EQ(names(s), (V{u"M\u00FCnchen", u"Erfurt", u"Paris"}));
    s.populationThreshold = 0;
    s.placeKindFilter = 1;
    std::vector<float> calls;
    std::vector<PlaceSearchResult> results;
    // The callback captures nothing and gets the vector back through the context pointer passed
    // last.
    searchPlaces(s, results, [](float p, void* c) { static_cast<std::vector<float>*>(c)->push_back(p); }, &calls);
    EXPECT_EQ(results.size(), 4u);
    // Four places pass the kind filter: the bar moves at 25, 50, 75 and ends at 100.
    EXPECT_EQ(calls, (std::vector<float>{25.0f, 50.0f, 75.0f, 100.0f}));
    // An empty database finds nothing and still ends the bar.
    freePlaceDatabase();
    calls.clear();
    // results still holds the four places of the previous search, so finding it empty shows that a
    // search clears it first.
    searchPlaces(s, results, [](float p, void* c) { static_cast<std::vector<float>*>(c)->push_back(p); }, &calls);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(calls, std::vector<float>{100.0f});
}

TEST(PlaceSearch, LongNamesAreComparedWithoutBuffers) {
    // The match for "uber" lies behind 5000 other characters, so a comparison that looked only at
    // the start of a name would miss it.
    std::u16string longName(5000, u'a');
    longName += u"\u00FCber";
    std::u16string longAlternate(250, u'b');
    PlaceFileBuilder b;
    b.add(placeCountry("DE"), kBavaria, longName, longAlternate + u",Kurz");
    load(b);
    PlaceSearchState s;
    s.text = u"uber";
    EXPECT_EQ(names(s).size(), 1u);
    // An alternate name of 200 units or more ends that place's search.
    s.text = u"kurz";
    // "Kurz" is a matching alternate, but the 250-unit name before it stops the place's search
    // before it is reached.
    EXPECT_TRUE(names(s).empty());
    // A search text beyond its 40 units is cut.
    std::u16string longText(100, u'a');
    s.text = longText.c_str();
    EXPECT_EQ(names(s).size(), 1u);
}

}  // namespace
