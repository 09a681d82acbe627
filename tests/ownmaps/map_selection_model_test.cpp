// The selection dialogs' model without a display: lists, indexes from names,
// result bits and what Ok writes into the project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/settings.h"
#include "files/ui_text.h"
#include "dialogs/ownmaps/map_manager.h"
#include "platform/platform.h"
#include "project/project.h"

namespace {

namespace fs = std::filesystem;

// The lists are globals shared by the tests. Resetting the counts is enough, because records
// beyond a count are not looked at.
void clearLists() {
    baseMapCount = imageLayerCount = landmaskLayerCount = overlayMapCount = 0;
    heightfieldLayerCount = extraLayerCount = 0;
}

// A description with every head field set from the name, so that a copied
// head shows whose it is.
MapDescription describe(const char16_t* name, int16_t simple = 0, double width = 1) {
    MapDescription m{};
    copyText16(m.Name, 32, name);
    copyText16(m.Format, 8, u"jxl");
    copyText16(m.Filename, 260, name);
    copyText16(m.CachePath, 260, u"/cache/");
    // Width, and Height with it, is what tells records of the same name apart: the two "World"
    // maps get 10 and 30.
    m.Width = width;
    m.Height = width / 2;
    m.minLevel = 0;
    m.maxLevel = 7;
    m.TileSize = 512;
    m.MBTiles = 1;
    m.Mode = 3;
    m.Simple = simple;
    return m;
}

void addBase(const MapDescription& m) { baseMapList[baseMapCount++] = m; }
// Each layer is entered twice, in the list of its kind and in the overlay list. The removal choice
// works on overlay positions, the map and land mask choices on the lists by kind.
void addLayer(const MapDescription& m, MapLayerKind kind, MapOrigin origin = MapOrigin::own) {
    if (kind == kImageLayer) imageLayerList[imageLayerCount++] = m;
    else landmaskLayerList[landmaskLayerCount++] = m;
    // The origin shares its index with the record, so it must be stored before the next line
    // raises the count.
    overlayMapOrigin[overlayMapCount] = origin;
    overlayMapList[overlayMapCount++] = m;
}

const uint8_t* at(const ProjectHeader& h, size_t offset) { return reinterpret_cast<const uint8_t*>(&h) + offset; }
bool zeroHead(const ProjectHeader& h, size_t offset) {
    for (size_t k = 0; k < kMapSlotBytes; ++k)
        if (at(h, offset)[k]) return false;
    return true;
}
// Compares the first kMapSlotBytes of the description, the part that a project slot holds.
bool sameHead(const ProjectHeader& h, size_t offset, const MapDescription& m) {
    return std::memcmp(at(h, offset), &m, kMapSlotBytes) == 0;
}
// The name starts 4 bytes into a slot. No terminating zero is copied, so the slot must be zero
// behind the name, as it is in a blank header.
void putName(ProjectHeader& h, size_t offset, const char16_t* name) {
    std::memcpy(reinterpret_cast<uint8_t*>(&h) + offset + 4, name, std::char_traits<char16_t>::length(name) * 2);
}

// Byte offsets of the slot groups in the header; further slots of a group follow at steps of
// kMapSlotBytes. Written as plain numbers, they check the layout independently of the struct's
// field names.
constexpr size_t kBaseSlot = 3880, kMapSlots = 5040, kLandmaskSlots = 151936, kFlagSlots = 155416;

// make_unique zeroes the header, so each slot starts out empty. It goes on the heap because it is
// well over 150,000 bytes long.
std::unique_ptr<ProjectHeader> blankHeader() { return std::make_unique<ProjectHeader>(); }

// Globe lists: two base maps named "World", overlays with a duplicate and a
// flat map among them, land masks, removable and reserved names.
void fillGlobeLists() {
    // The order matters, since the tests count on positions. Image layers become Alps 0, FlatOne
    // 1, VOV_Roads 2, Alps 3, Server 4. In the overlay list Coast is 4 and Server, added last, is
    // 7.
    clearLists();
    addBase(describe(u"World", 0, 10));
    addBase(describe(u"Night", 0, 20));
    addBase(describe(u"World", 0, 30));
    addLayer(describe(u"Alps", 0, 1), kImageLayer);
    addLayer(describe(u"FlatOne", 1, 2), kImageLayer);
    addLayer(describe(u"VOV_Roads", 0, 3), kImageLayer);
    addLayer(describe(u"Alps", 0, 4), kImageLayer);
    addLayer(describe(u"Coast", 0, 5), kLandmaskLayer);
    addLayer(describe(u"Grelnor_Sea", 0, 6), kLandmaskLayer);
    addLayer(describe(u"xZarurare_Rezezevivurex", 0, 7), kLandmaskLayer);
    addLayer(describe(u"Server", 0, 8), kImageLayer, MapOrigin::downloaded);
}

}  // namespace

TEST(MapSelectionModel, GlobeListsAndIndexesFromNames) {
    fillGlobeLists();
    auto h = blankHeader();
    putName(*h, kBaseSlot, u"World");
    putName(*h, kMapSlots, u"Alps");
    putName(*h, kMapSlots + kMapSlotBytes, u"Gone");           // stale: opens as "Off"
    putName(*h, kMapSlots + 2 * kMapSlotBytes, u"FlatOne");    // a flat map is not offered on the globe
    putName(*h, kLandmaskSlots + kMapSlotBytes, u"Coast");
    putName(*h, kFlagSlots, u"elfenbeink\u0081ueste");
    putName(*h, kFlagSlots + 2 * kMapSlotBytes, u"atlantis");
    MapSelectionModel model(0);
    // open() takes the names from the header, and computeFromLists() then turns them into indexes
    // into the lists as they stand. The indexes mean nothing before that second step.
    model.open(*h);
    ASSERT_TRUE(model.computeFromLists());

    EXPECT_EQ(model.baseIndex, 2);                 // the later of two "World"
    // Row 0 is "Off" and FlatOne is left out, so the rows are Alps 1, VOV_Roads 2, Alps 3, Server
    // 4. Row 3 therefore stands for imageLayerList[3], which is what writeProject is checked
    // against below.
    EXPECT_EQ(model.mapIndex[0], 3);               // Alps, VOV_Roads, Alps, Server: the later Alps
    EXPECT_EQ(model.mapIndex[1], 0);
    EXPECT_EQ(model.mapIndex[2], 0);
    EXPECT_EQ(model.landmaskIndex[0], 0);
    EXPECT_EQ(model.landmaskIndex[1], 1);
    EXPECT_EQ(model.flagIndex[0], 32);             // row 31: Ivory Coast, its key with U+0081
    EXPECT_EQ(model.flagIndex[2], 0);

    // The base list has no "Off" entry, so its index counts from the first map, unlike the
    // overlay, land mask and flag choices.
    EXPECT_EQ(model.baseChoiceText(), u"World|Night|World");
    EXPECT_EQ(model.overlayChoiceText(), std::u16string(uiText(615)) + u"|Alps|VOV_Roads|Alps|Server");
    EXPECT_EQ(model.landmaskChoiceText(),
              std::u16string(uiText(615)) + u"|Coast|Grelnor_Sea|xZarurare_Rezezevivurex");
    // Reserved names and downloaded maps are offered as layers, never for removal.
    EXPECT_EQ(model.removalChoiceText(), u"Alps|Alps|Coast");

    // Ok: heads byte for byte at their offsets, zeros for "Off".
    ProjectHeader& p = *h;
    model.writeProject(p);
    EXPECT_TRUE(sameHead(p, kBaseSlot, baseMapList[2]));
    EXPECT_TRUE(sameHead(p, kMapSlots, imageLayerList[3]));
    EXPECT_TRUE(zeroHead(p, kMapSlots + kMapSlotBytes));
    // FlatOne was named in this slot on opening. As it resolved to "Off", writing the project
    // wipes the old name.
    EXPECT_TRUE(zeroHead(p, kMapSlots + 2 * kMapSlotBytes));
    EXPECT_TRUE(zeroHead(p, kLandmaskSlots));
    EXPECT_TRUE(sameHead(p, kLandmaskSlots + kMapSlotBytes, landmaskLayerList[0]));
    // Flag index 32 is table row 31, because index 0 is "Off". The key is written 4 bytes into the
    // slot, like a map's name.
    const char16_t* key = CountryFlagTable[31].key;
    EXPECT_EQ(std::memcmp(at(p, kFlagSlots + 4), key, std::char_traits<char16_t>::length(key) * 2), 0);
    // U+0081 counts as one unit: 10 before it, 5 after it, 16 together.
    EXPECT_EQ(std::char_traits<char16_t>::length(key), 16u);
    EXPECT_TRUE(zeroHead(p, kFlagSlots + 2 * kMapSlotBytes));
}

TEST(MapSelectionModel, UnknownBaseMapGivesTheFirstAndEmptyListEndsTheDialog) {
    fillGlobeLists();
    auto h = blankHeader();
    putName(*h, kBaseSlot, u"Nowhere");
    MapSelectionModel model(0);
    model.open(*h);
    ASSERT_TRUE(model.computeFromLists());
    // A base map cannot be "Off", so an unknown name falls back to index 0, and writing the
    // project replaces the stale name with that map's head.
    EXPECT_EQ(model.baseIndex, 0);
    model.writeProject(*h);
    EXPECT_TRUE(sameHead(*h, kBaseSlot, baseMapList[0]));

    // With no base map there is nothing to fall back on, and the false result tells the caller
    // that the dialog cannot go on.
    baseMapCount = 0;
    EXPECT_FALSE(model.computeFromLists());
}

TEST(MapSelectionModel, EditCopiesRoundTripAtTheirOffsets) {
    fillGlobeLists();
    auto h = blankHeader();
    uint8_t* b = reinterpret_cast<uint8_t*>(h.get());
    const uint32_t boundaries = 0x80FF2010, cities = 0xFF102030;
    // Values go in and come out by raw offset, so a field that moved in the header would fail here
    // even if the model still agreed with itself.
    std::memcpy(b + 2428, &boundaries, 4);
    std::memcpy(b + 3784, &cities, 4);
    const int16_t mode = 2, names = 1, height = 250;
    std::memcpy(b + 186, &mode, 2);
    std::memcpy(b + 3780, &names, 2);
    std::memcpy(b + 3000, &height, 2);
    b[3782] = 1;
    b[3783] = 1;
    MapSelectionModel model(0);
    model.open(*h);
    // The edit copies are complete after open() alone; they do not depend on the lists.
    EXPECT_EQ(model.boundariesColor, boundaries);
    EXPECT_EQ(model.boundariesMode, 2);
    EXPECT_EQ(model.cityNamesMode, 1);
    EXPECT_EQ(model.cityNamesColor, cities);
    EXPECT_EQ(model.cityLights, 1);
    EXPECT_EQ(model.terrainRelief, 1);
    EXPECT_EQ(model.mountainHeight, 250);
    ASSERT_TRUE(model.computeFromLists());

    model.boundariesColor = 0x11223344;
    model.setBoundariesMode(1);
    model.setCityNamesMode(2);
    model.setCityLights(0);
    model.setTerrainRelief(0);
    // The height is held to 1 through 400 and the setter returns what it kept: 999 gives 400 and 0
    // gives 1. The last call wins, so 1 is what the header is expected to hold.
    EXPECT_EQ(model.setMountainHeight(999), 400);
    EXPECT_EQ(model.setMountainHeight(0), 1);
    model.writeProject(*h);
    uint32_t c = 0;
    int16_t v = 0;
    std::memcpy(&c, b + 2428, 4);
    EXPECT_EQ(c, 0x11223344u);
    std::memcpy(&v, b + 186, 2);
    EXPECT_EQ(v, 1);
    std::memcpy(&v, b + 3780, 2);
    EXPECT_EQ(v, 2);
    std::memcpy(&v, b + 3000, 2);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(b[3782], 0);
    EXPECT_EQ(b[3783], 0);
}

// Changes to what the project shows set bit value 4. Picking a row in the removal list and setting
// the mountain height leave the result at 0.
TEST(MapSelectionModel, ResultBitsPerAction) {
    struct Case {
        const char* what;
        // A plain function pointer; the lambdas below convert to it because they capture nothing.
        void (*act)(MapSelectionModel&);
        int32_t bits;
        bool rebuild;
    };
    const Case cases[] = {
        {"base map", [](MapSelectionModel& m) { m.chooseBaseMap(1); }, 4, true},
        {"map slot", [](MapSelectionModel& m) { m.chooseMap(1, 1); }, 4, true},
        {"map off", [](MapSelectionModel& m) { m.chooseMap(0, 0); }, 4, true},
        {"land mask", [](MapSelectionModel& m) { m.chooseLandmask(2, 1); }, 4, true},
        {"flag", [](MapSelectionModel& m) { m.chooseFlag(0, 28); }, 4, true},
        {"boundaries", [](MapSelectionModel& m) { m.setBoundariesMode(0); }, 4, false},
        {"city names", [](MapSelectionModel& m) { m.setCityNamesMode(1); }, 4, false},
        {"city lights", [](MapSelectionModel& m) { m.setCityLights(1); }, 4, false},
        {"mountains", [](MapSelectionModel& m) { m.setTerrainRelief(1); }, 4, false},
        {"import", [](MapSelectionModel& m) { m.noteImport(1, 0, nullptr); }, 4, true},
        {"removal yes", [](MapSelectionModel& m) { m.noteRemoval(); }, 4, true},
        {"removal choice", [](MapSelectionModel& m) { m.chooseRemoval(1); }, 0, true},
        {"mountain height", [](MapSelectionModel& m) { m.setMountainHeight(30); }, 0, false},
    };
    fillGlobeLists();
    auto h = blankHeader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case, so bits from an earlier action cannot make a later one pass.
        // The header is shared, but nothing is written back to it here.
        MapSelectionModel model(0);
        model.open(*h);
        ASSERT_TRUE(model.computeFromLists());
        c.act(model);
        EXPECT_EQ(model.resultBits, c.bits);
    }
    // A choice stores the name, so the next build finds it again.
    MapSelectionModel model(0);
    model.open(*h);
    ASSERT_TRUE(model.computeFromLists());
    // Row 3 is the later Alps, the one a lookup by name picks, so the index is the same after the
    // lists are computed again.
    model.chooseMap(1, 3);
    model.chooseFlag(0, 28);
    model.chooseBaseMap(1);
    EXPECT_EQ(model.mapName[1], u"Alps");
    EXPECT_EQ(model.flagName[0], u"deutschland");
    ASSERT_TRUE(model.computeFromLists());
    EXPECT_EQ(model.mapIndex[1], 3);
    EXPECT_EQ(model.flagIndex[0], 28);
    EXPECT_EQ(model.baseIndex, 1);
}

TEST(MapSelectionModel, RemovalIndexIsPulledBackAndEmptyListShowsNoEntry) {
    fillGlobeLists();
    auto h = blankHeader();
    MapSelectionModel model(0);
    model.open(*h);
    ASSERT_TRUE(model.computeFromLists());
    // The removal rows are Alps 0, Alps 1 and Coast 2, with no "Off" entry in front.
    model.chooseRemoval(2);
    ASSERT_TRUE(model.computeFromLists());
    EXPECT_EQ(model.removalIndex, 2);
    // Turns the row into a position in the overlay list: row 2 is Coast, which sits at 4 because
    // FlatOne and VOV_Roads are skipped but still counted there.
    EXPECT_EQ(model.removalTarget(), 4);     // "Coast" in the overlay list
    // Overlays 0 to 3 remain, of which the two Alps can be removed. Index 2 is now past the end
    // and is pulled back to 1, which is overlay 3.
    overlayMapCount = 4;                     // the land masks are gone
    ASSERT_TRUE(model.computeFromLists());
    EXPECT_EQ(model.removalIndex, 1);
    EXPECT_EQ(model.removalTarget(), 3);
    overlayMapCount = 0;
    ASSERT_TRUE(model.computeFromLists());
    // With nothing left to remove the target is -1, which callers must not use as an index; the
    // choice then shows one text in place of a list.
    EXPECT_EQ(model.removalTarget(), -1);
    EXPECT_EQ(model.removalChoiceText(), uiText(194));
}

// Language 1 gives German names whatever the user's primary language is, and 0 lets that language
// decide. Languages 2 and 3 give English names even with primary language 7.
TEST(MapSelectionModel, CountryNamesByLanguage) {
    struct Case { int language; uint16_t primary; bool german; };
    const Case cases[] = {{1, 9, true}, {0, 7, true}, {0, 9, false}, {2, 7, false}, {3, 7, false}};
    // Both settings are globals that other tests see too, so they are saved here and put back
    // after the loop.
    const int savedLanguage = uiLanguage;
    const uint16_t savedPrimary = userPrimaryLanguage;
    MapSelectionModel model(0);
    for (const Case& c : cases) {
        uiLanguage = c.language;
        userPrimaryLanguage = c.primary;
        EXPECT_EQ(countryFlagsInGerman(), c.german);
        const std::u16string text = model.flagChoiceText();
        // The bars on both sides make this match a whole entry, not part of a longer name.
        EXPECT_NE(text.find(c.german ? u"|\u00C4gypten|" : u"|Egypt|"), std::u16string::npos);
        // One entry comes before the countries, so there are as many bars as countries.
        EXPECT_EQ(std::count(text.begin(), text.end(), u'|'), kCountryFlagCount);
    }
    uiLanguage = savedLanguage;
    userPrimaryLanguage = savedPrimary;
    EXPECT_EQ(std::u16string(CountryFlagTable[0].key), u"aegypten");
    EXPECT_EQ(std::u16string(CountryFlagTable[158].englishName), u"Cyprus");
    EXPECT_EQ(std::u16string(CountryFlagTable[154].germanName), u"Vereinigtes K\u00F6nigreich");
}

// More than 32,768 units of names (2,000 removable maps of 31 units): the
// text grows instead of overrunning.
TEST(MapSelectionModel, LongChoiceTextsGrow) {
    clearLists();
    addBase(describe(u"World"));
    for (int k = 0; k < kOverlayMapCapacity; ++k) {
        std::u16string name = u"AVeryLongOwnMapNameInTheList_";
        // Cuts the name to 27 units, ending in "TheLis"; four digits bring it to 31, which leaves
        // one of the 32 units of Name for the terminating zero.
        name.resize(27, u'_');
        for (int d = 1000; d > 0; d /= 10) name += char16_t(u'0' + (k / d) % 10);
        // Alternating the kinds makes the removal list draw on image layers and land masks alike.
        addLayer(describe(name.c_str()), k % 2 ? kLandmaskLayer : kImageLayer);
    }
    MapSelectionModel model(0);
    auto h = blankHeader();
    model.open(*h);
    ASSERT_TRUE(model.computeFromLists());
    const std::u16string text = model.removalChoiceText();
    // 2,000 names of 31 units and 1,999 bars between them: 62,000 + 1,999 = 63,999.
    EXPECT_EQ(text.size(), 2000u * 32 - 1);
    EXPECT_EQ(text.substr(text.size() - 31), u"AVeryLongOwnMapNameInTheLis1999");
}

TEST(MapSelectionModel, FlatMapVariant) {
    clearLists();
    addBase(describe(u"World"));
    MapDescription plain = describe(u"Plain", 1, 3);
    // This map has an extent of its own but no geographic bounds, so west, south, east and north
    // are expected as zeros in the header.
    plain.MapMinLon = 0, plain.MapMinLat = 0, plain.MapMaxLon = 2048, plain.MapMaxLat = 1024;
    MapDescription geo = describe(u"VOV_WorldMap", 1, 4);
    geo.MapMinLon = 0, geo.MapMinLat = 0, geo.MapMaxLon = 360, geo.MapMaxLat = 180;
    geo.MapMinLonOriGPS = -180, geo.MapMaxLonOriGPS = 180, geo.MapMinLatOriGPS = -85, geo.MapMaxLatOriGPS = 85;
    // The header is expected to hold 1 for this value, not 0x101.
    geo.Mercator = 0x101;
    // The counterpart of FlatOne: a map with Simple 0 is not offered in the flat variant. It sits
    // at index 0, so rows 1 and 2 are Plain and VOV_WorldMap, with list indexes 1 and 2.
    addLayer(describe(u"GlobeOnly", 0), kImageLayer);
    addLayer(plain, kImageLayer);
    addLayer(geo, kImageLayer);
    addLayer(describe(u"FlatMask", 1), kLandmaskLayer);

    struct Case {
        const char* what;
        int32_t mapChoice;   // -1: as opened
        const MapDescription* written;
        double bounds[4], geoBounds[4];
        uint8_t mercator;
        bool ballKept;
    };
    // The extent comes from the chosen map, or is 0, 0, 1, 1 for "Off". Of the three cases, the
    // navigation ball settings survive in the one whose map has geographic bounds; in the others
    // they are reset to 0.
    const Case cases[] = {
        {"opened with the world map", -1, &imageLayerList[2], {0, 0, 360, 180}, {-180, -85, 180, 85}, 1, true},
        {"a map without bounds", 1, &imageLayerList[1], {0, 0, 2048, 1024}, {0, 0, 0, 0}, 0, false},
        {"off", 0, nullptr, {0, 0, 1, 1}, {0, 0, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a header of its own, because open() already writes to it in this
        // variant.
        auto h = blankHeader();
        h->navigationBallPreset = 3;
        h->navigationBallKind = 1;
        h->colour3676 = 0xFF123456;
        MapSelectionModel model(1);
        model.open(*h);
        // The default name reaches the project at once, before Ok or Cancel.
        EXPECT_EQ(std::u16string(h->mapLayers[1].name), u"VOV_WorldMap");
        ASSERT_TRUE(model.computeFromLists());
        EXPECT_EQ(model.overlayChoiceText(), std::u16string(uiText(615)) + u"|Plain|VOV_WorldMap");
        EXPECT_EQ(model.mapIndex[0], 2);
        EXPECT_EQ(model.backgroundColor, 0xFF123456u);
        // With -1 no choice is made, so the default that open() put in the slot is what gets
        // written.
        if (c.mapChoice >= 0) model.chooseMap(0, c.mapChoice);
        model.chooseLandmask(0, 1);
        model.backgroundColor = 0xFF000080;
        model.writeProject(*h);
        if (c.written) EXPECT_TRUE(sameHead(*h, kMapSlots, *c.written));
        else EXPECT_TRUE(zeroHead(*h, kMapSlots));
        EXPECT_TRUE(sameHead(*h, kLandmaskSlots, landmaskLayerList[0]));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(h->flatMapExtent[k], c.bounds[k]) << k;
        // The scale is 80 in all three cases, even with the map "Off".
        EXPECT_EQ(h->flatMapScale, 80.0);
        EXPECT_EQ(h->flatMapWest, c.geoBounds[0]);
        EXPECT_EQ(h->flatMapSouth, c.geoBounds[1]);
        EXPECT_EQ(h->flatMapEast, c.geoBounds[2]);
        EXPECT_EQ(h->flatMapNorth, c.geoBounds[3]);
        EXPECT_EQ(h->flatMapMercator, c.mercator);
        EXPECT_EQ(h->navigationBallPreset, c.ballKept ? 3 : 0);
        EXPECT_EQ(h->navigationBallKind, c.ballKept ? 1 : 0);
        EXPECT_EQ(h->colour3676, 0xFF000080u);
    }

    // A name already in the slot stays; an import selects the new map.
    auto h = blankHeader();
    // The same slot is read back as mapLayers[1], so that element is the first overlay slot. The
    // default name goes in when the slot is empty and does not replace a name already there.
    putName(*h, kMapSlots, u"Plain");
    MapSelectionModel model(1);
    model.open(*h);
    EXPECT_EQ(std::u16string(h->mapLayers[1].name), u"Plain");
    // With 0 and 1 the new name goes into the first land mask slot. With 1 and 0 below, the map
    // slot keeps "Plain", though the result bits still report a change.
    model.noteImport(0, 1, u"NewMask");
    EXPECT_EQ(model.landmaskName[0], u"NewMask");
    model.noteImport(1, 0, u"NotMade");
    EXPECT_EQ(model.mapName[0], u"Plain");
    EXPECT_EQ(model.resultBits, kMapSelectionChanged);
}

// The scan keeps where each overlay record came from.
TEST(MapSelectionModel, ScanRecordsOrigins) {
    const fs::path root = fs::temp_directory_path() / ("kst_origins_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path maps = root / "Quillmarch/EarthMaps";
    fs::create_directories(maps / "BaseMaps");
    fs::create_directories(maps / "OwnMaps");
    // Writes the 16-bit units as they lie in memory, after a leading U+FEFF as byte order mark.
    const auto write = [](const fs::path& p, const std::u16string& text) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
    };
    write(maps / "BaseMaps/world.qmf", u"\uFEFFName=World\r\n");
    // Lies in the base map folder, but its ImageLayer line makes it an overlay. The folder still
    // decides its origin, which is installed.
    write(maps / "BaseMaps/lights.qmf", u"\uFEFFImageLayer\r\nName=Lights\r\n");
    write(maps / "OwnMaps/mine.qmf", u"\uFEFFImageLayer\r\nName=Mine\r\nCachePath=/c/\r\n");
    // mapListText is a bare pointer into this string, so the string must stay alive and unchanged
    // until the pointer is cleared at the end.
    static std::u16string list = u"\uFEFFImageLayer\r\nName=Remote\r\nWWW=1\r\n#NewMap\r\n";
    mapListText = list.data();
    mapListLength = int32_t(list.size());
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    const int32_t savedInternet = programSettings.internetOff;
    programSettings.internetOff = 0;

    auto h = blankHeader();
    MapSelectionModel model(0);
    model.open(*h);
    // Unlike computeFromLists(), which takes the lists as they are, build() fills them first, from
    // the two folders and the downloaded text.
    ASSERT_TRUE(model.build());
    // Four descriptions give three overlays, as World has no ImageLayer line. The check stops the
    // test before the loop could read records that were not filled.
    ASSERT_EQ(overlayMapCount, 3);
    const std::pair<const char16_t*, MapOrigin> expected[] = {
        {u"Lights", MapOrigin::installed}, {u"Mine", MapOrigin::own}, {u"Remote", MapOrigin::downloaded}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(std::u16string(overlayMapList[k].Name), expected[k].first);
        EXPECT_EQ(overlayMapOrigin[k], expected[k].second);
    }
    EXPECT_EQ(model.removalChoiceText(), u"Mine");

    // The setting and the list pointer are globals, so they are put back for the tests that run
    // after this one.
    programSettings.internetOff = savedInternet;
    mapListText = nullptr;
    mapListLength = 0;
    fs::remove_all(root);
}
