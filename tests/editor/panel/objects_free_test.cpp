// The free-object pages of the Objects tab (page 2 and the drag-and-drop page
// 3) on the main window's own controls: golden dumps, the sorted lists, the
// name field, the Position group on the globe, the flat map and the view, the
// dangling link, the particle and appearance rows over a generated catalogue,
// and the repairs (extents without room, the latitude knob, checked indices,
// 5000 long names).
#include "objects_fixture.h"

#include "editor/golden.h"
#include "scene/catalogue_fixtures.h"

#include <cstring>

namespace {

// Renames an object in place, taking at most 31 units and stopping at the terminator.
void nameObject(int i, const char16_t* name) {
    char16_t* n = freeObjectRecords[i].poolRecord.displayName;
    // Clears what a longer earlier name left behind; the loop below does not copy the terminator.
    std::memset(n, 0, sizeof freeObjectRecords[i].poolRecord.displayName);
    for (int k = 0; name[k] && k < 31; ++k) n[k] = name[k];
}

// Objects of the given kinds (objectKind, objectVariant) named as given.
void makeObjects(std::initializer_list<std::tuple<uint8_t, int16_t, const char16_t*>> objects) {
    // Fills the table from index 0 and ends with the count. Records past the count keep what they
    // held, so a test sees them only if the count is ignored.
    int i = 0;
    for (const auto& [kind, variant, name] : objects) {
        freeObjectRecords[i] = FreeObjectRecord{};
        freeObjectRecords[i].objectKind = kind;
        freeObjectRecords[i].objectVariant = variant;
        // -1 in both fields means no link; it is also what the panel writes when it clears a
        // dangling one.
        freeObjectRecords[i].linkedStopoverSerial = -1;
        freeObjectRecords[i].linkCompanion = -1;
        // Sizes run 100, 101, 102 and so on, so the size field tells which object was read.
        freeObjectRecords[i].size = int16_t(100 + i);
        nameObject(i, name);
        ++i;
    }
    projectHeader.freeObjectCount = int16_t(i);
}

std::string entryNames(const Control* c) {
    // The list's value table read back as object indices, joined.
    std::string s;
    // Gives "" for a null control or one without a value table. Each number is followed by a
    // space, the last one too, so expected strings end in one: "2 0 1 ".
    for (int32_t k = 0; c && c->valueTable && k < c->groupSize; ++k) s += std::to_string(c->valueTable[k]) + " ";
    return s;
}

// One object of each sort the pages treat differently: 0 is a dynamic 3D object, 1 a picture, 2 a
// static 3D object. Object 0 is selected and carries position, fade and effect values for the
// groups to show.
void threeObjects() {
    makeObjects({{0, 0, u"Lighthouse"}, {1, 0, u"Harbour map"}, {0, 1, u"Logo"}});
    freeObjectRecords[0].freeObjectPosition[0] = 12.5;
    freeObjectRecords[0].freeObjectPosition[1] = 45.25;
    freeObjectRecords[0].freeObjectPosition[2] = 250;
    freeObjectRecords[0].fadeInEffect = 2;
    freeObjectRecords[0].fadeIn = 30;
    freeObjectRecords[0].effects[1] = -35;
    projectHeader.currentFreeObject = 0;
}

// dumpCases resets the project before each setUp, so a case states its page and selection itself.
// The number in a name is the freeObjectPage: 0 position, 1 view, 2 fade, 3 effects. Names and
// order go into the joined dump, so changing either changes the golden text.
const ObjectsWindow::PaintCase kPages[] = {
    {"free, no objects", [](ObjectsWindow&) { objectsPage(projectHeader) = 2; }},
    {"free, none selected",
     [](ObjectsWindow&) {
         threeObjects();
         // Has to follow threeObjects, which selects object 0.
         projectHeader.currentFreeObject = -1;
         objectsPage(projectHeader) = 2;
     }},
    {"free 0 position, globe", [](ObjectsWindow&) { threeObjects(); objectsPage(projectHeader) = 2; }},
    {"free 0 position, static",
     [](ObjectsWindow&) {
         threeObjects();
         // Object 2 has variant 1, the static kind, whose position group differs from the globe's.
         projectHeader.currentFreeObject = 2;
         objectsPage(projectHeader) = 2;
     }},
    {"free 1 view", [](ObjectsWindow&) { threeObjects(); objectsPage(projectHeader) = 2; freeObjectPage(projectHeader) = 1; }},
    {"free 2 fade", [](ObjectsWindow&) { threeObjects(); objectsPage(projectHeader) = 2; freeObjectPage(projectHeader) = 2; }},
    {"free 3 effects, rotate x",
     [](ObjectsWindow&) { threeObjects(); objectsPage(projectHeader) = 2; freeObjectPage(projectHeader) = 3; }},
    {"drop, none selected",
     [](ObjectsWindow&) {
         threeObjects();
         projectHeader.currentFreeObject = -1;
         objectsPage(projectHeader) = 3;
     }},
    {"drop 0 position", [](ObjectsWindow&) { threeObjects(); objectsPage(projectHeader) = 3; }},
    {"drop 3 effects, move around",
     [](ObjectsWindow&) {
         threeObjects();
         objectsPage(projectHeader) = 3;
         freeObjectPage(projectHeader) = 3;
         // Effect 5 is "Move around", the last of the six effects.
         freeObjectEffectShown(projectHeader) = 5;
     }},
};

}  // namespace

// Joins the dumps of the cases above into one text and compares it with the stored file, so a
// change in any page shows up as a difference there.
TEST_F(ObjectsWindow, FreeObjectDumpsMatchTheReviewedGolden) {
    expectMatchesGolden("../panel/golden/objects_free_dumps.txt", dumpCases(kPages));
}

// ---- Lists and the name field -----------------------------------------------------------------------------

TEST_F(ObjectsWindow, ListsAreSortedAndMapBackToTheirObjects) {
    // One paint of the list: the page, the selected object, the expected entry-to-value table and
    // the entry that must be marked.
    struct Case {
        int16_t page;
        int16_t selected;
        std::string table;   // entry -> value
        int32_t selectedEntry;
    };
    // The names stand out of order: a is object 2, b object 0 and c object 1, hence the table "2 0
    // 1 " after sorting.
    makeObjects({{0, 0, u"b"}, {0, 0, u"c"}, {0, 0, u"a"}});
    // Object 1 is c, so entry 2 is marked; object 2 is a, so entry 0 is.
    const Case kCases[] = {
        {2, 1, "2 0 1 ", 2},   // page 2: entry -> object; a, b, c
        {2, -1, "2 0 1 ", 1},  // none selected: object 0's entry
        {3, 2, "2 0 1 ", 0},   // page 3: entry -> list position (all listed)
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "page " << c.page << " selected " << c.selected);
        projectHeader.currentFreeObject = c.selected;
        paintObjects(c.page);
        EXPECT_EQ(control(900)->groupSize, 3);
        EXPECT_EQ(entryNames(control(900)), c.table);
        EXPECT_EQ(control(900)->selectedIndex, c.selectedEntry);
        // The entries stand in one shared buffer, separated by bars, in the sorted order.
        EXPECT_EQ(std::u16string(listTextBuffer), u"a|b|c");
    }
    // Page 3 lists dynamic 3D objects only: a static one and a picture are left out.
    makeObjects({{0, 1, u"static"}, {0, 0, u"b"}, {0, 0, u"a"}, {1, 0, u"picture"}});
    projectHeader.currentFreeObject = 2;
    paintObjects(3);
    EXPECT_EQ(std::u16string(listTextBuffer), u"a|b");
    EXPECT_EQ(control(900)->groupSize, 2);
    // The values are positions among the listed objects, not object indices. With the static
    // object skipped, b is position 0 and a position 1, so the sorted a, b reads "1 0 ". On page 2
    // the same entries would carry object indices.
    EXPECT_EQ(entryNames(control(900)), "1 0 ");
    EXPECT_EQ(getChoiceValue(list, 900), 1);                 // the entry a: list position 1
    EXPECT_EQ(listedFreeObjectAt(getChoiceValue(list, 900)), 2);   // which the shell maps to object 2
    // Only objects this page does not list: "---", and the selected one is still filled.
    makeObjects({{0, 1, u"static"}, {1, 0, u"picture"}});
    // Differs from the 101 that makeObjects gave, so the field below can only have read this
    // record's current size.
    freeObjectRecords[1].size = 140;
    projectHeader.currentFreeObject = 1;
    paintObjects(3);
    // The "---" placeholder counts as an entry, so the list is not empty.
    EXPECT_EQ(control(900)->groupSize, 1);
    EXPECT_EQ(std::u16string(listTextBuffer), u"---");
    EXPECT_EQ(fieldText(943), "picture");
    EXPECT_EQ(fieldText(3050), "140%");
    EXPECT_FALSE(disabled(926));
}

// List entries are cut to 20 characters while the name field shows the full name, because the
// field points straight at the record's buffer.
TEST_F(ObjectsWindow, LongNamesAreCutInTheListAndWholeInTheField) {
    makeObjects({{0, 0, u"Lighthouse of the north cape"}});   // 28 characters
    // Replaces a longer name; without clearing the buffer first, the last three letters of the old
    // one would remain.
    nameObject(0, u"ABCDEFGHIJKLMNOPQRSTUVWXY");              // 25
    projectHeader.currentFreeObject = 0;
    paintObjects(2);
    EXPECT_EQ(std::u16string(listTextBuffer), u"ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(fieldText(943), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    // Compares addresses, not characters: typing in the field changes the record itself.
    EXPECT_EQ(control(943)->text, freeObjectRecords[0].poolRecord.displayName);   // edited in place
    // No selection: the field gets its own empty buffer back.
    projectHeader.currentFreeObject = -1;
    paintObjects(2);
    // If the control kept pointing at the record, input without a selection would still change
    // object 0's name.
    EXPECT_NE(control(943)->text, freeObjectRecords[0].poolRecord.displayName);
    EXPECT_EQ(fieldText(943), "");
}

// An index outside the objects must read as no selection on both pages: rows disabled, boxes
// unchecked and size zero, while the list itself stays filled.
TEST_F(ObjectsWindow, NoSelectionDisablesTheObjectRows) {
    makeObjects({{0, 0, u"one"}, {1, 0, u"two"}});
    // Object 0 has both flags set and size 100, so the unchecked boxes and "0%" below prove that
    // the rows do not fall back to the first record.
    freeObjectRecords[0].animationOn = 1;
    freeObjectRecords[0].sizeStatic = 1;
    // -1, past the count, past the table, and a count past the table: nothing selected.
    for (int16_t selected : {int16_t(-1), int16_t(2), int16_t(5000), int16_t(7000)}) {
        for (int16_t page : {int16_t(2), int16_t(3)}) {
            SCOPED_TRACE(::testing::Message() << selected << " on page " << page);
            projectHeader.currentFreeObject = selected;
            paintObjects(page);
            EXPECT_GE(control(900)->groupSize, 1);
            for (uint32_t id : {943u, 925u, 926u, 927u, 897u, 899u, 904u, 905u, 906u, 3050u})
                EXPECT_TRUE(disabled(id)) << id;
            // Each page has rows of its own to check: 901 stays usable on page 2, and page 3 shows
            // the colour button 3711 in place of the style list 3703.
            if (page == 2) {
                EXPECT_TRUE(disabled(902));
                EXPECT_TRUE(disabled(903));
                EXPECT_FALSE(disabled(901));
                EXPECT_EQ(getChoiceValue(list, 900), 0);   // object 0's entry
            } else {
                EXPECT_TRUE(disabled(3713));
                EXPECT_TRUE(disabled(3714));
                EXPECT_TRUE(disabled(3705));
                EXPECT_TRUE(shown(3711));
                EXPECT_FALSE(shown(3703));
            }
            EXPECT_EQ(control(897)->checked, 0);
            EXPECT_EQ(control(899)->checked, 0);
            EXPECT_EQ(fieldText(3050), "0%");
        }
    }
    projectHeader.freeObjectCount = 9000;   // more than the table holds: read as 5000
    // 6000 is below the stored count but above the table's 5000, so it fails to select only if the
    // count is limited before the comparison.
    projectHeader.currentFreeObject = 6000;
    paintObjects(2);
    EXPECT_TRUE(disabled(943));
}

// ---- Position group -------------------------------------------------------------------------------------------

TEST_F(ObjectsWindow, PositionOnTheGlobeTheViewAndTheFlatMap) {
    // Two objects share the first coordinate, 12.5, so the difference in the knob comes from the
    // kind of object: degrees on the globe, percent of the view for a static one.
    makeObjects({{0, 0, u"globe"}, {0, 1, u"static"}});
    FreeObjectRecord& g = freeObjectRecords[0];
    g.freeObjectPosition[0] = 12.5;
    g.freeObjectPosition[1] = -33.75;
    g.freeObjectPosition[2] = 250;
    FreeObjectRecord& s = freeObjectRecords[1];
    s.freeObjectPosition[0] = 12.5;
    s.freeObjectPosition[1] = 80;

    projectHeader.currentFreeObject = 0;
    paintObjects(2);
    EXPECT_EQ(labelText(1906), "Longitude");
    EXPECT_EQ(labelText(1908), "Latitude");
    EXPECT_EQ(labelText(1910), "Altitude");
    // On the globe the knobs count sixtieths of a degree: 12.5 x 60 = 750 and -33.75 x 60 = -2025.
    EXPECT_EQ(control(907)->value, 750);
    EXPECT_EQ(control(910)->value, -2025);
    char16_t text[64];
    // The expected text comes from the same formatter, so this checks which value is shown and
    // where, not the wording of the text.
    formatLongitudeText(text, 12.5);
    EXPECT_EQ(fieldText(3051), utf16ToUtf8(text));
    formatLatitudeText(text, -33.75);
    EXPECT_EQ(fieldText(3052), utf16ToUtf8(text));
    EXPECT_EQ(fieldText(3053), "2.50%");
    EXPECT_TRUE(shown(913));
    // The latitude knob turns between the poles on the globe.
    EXPECT_EQ(control(910)->position, -5400);
    // `position` is the lower end of the knob's range and `total` the upper one. 90 degrees x 60
    // gives 5400 for latitude, 180 x 60 gives 10800 for longitude.
    EXPECT_EQ(control(910)->total, 5400);
    EXPECT_EQ(control(907)->total, 10800);

    projectHeader.currentFreeObject = 1;
    paintObjects(2);
    EXPECT_EQ(labelText(1906), "Horizontal");
    EXPECT_EQ(labelText(1908), "Vertical");
    // Now in hundredths of a percent: 12.5 gives 1250, in a range of 0 to 10000.
    EXPECT_EQ(control(907)->value, 1250);
    EXPECT_EQ(fieldText(3051), "12.50%");
    EXPECT_EQ(control(910)->total, 10000);
    EXPECT_EQ(control(907)->position, 0);
    // A static object has no altitude, so that row, shown for the globe object above, must
    // disappear.
    for (uint32_t id : {913u, 914u, 915u, 3053u}) EXPECT_FALSE(shown(id)) << id;
    freeObjectPage(projectHeader) = 1;
    paintObjects(2);
    EXPECT_TRUE(disabled(945));   // a static object faces the view
    EXPECT_FALSE(disabled(916));
}

// Painting moves a position into the flat map's extent and writes it back to the record. An axis
// without room is left alone, and its field shows "---" instead of a percentage.
TEST_F(ObjectsWindow, FlatMapPositionsAreClampedIntoTheExtent) {
    makeObjects({{0, 0, u"flat"}});
    projectHeader.currentFreeObject = 0;
    projectHeader.flatMapMode = 1;
    FreeObjectRecord& o = freeObjectRecords[0];
    struct Case {
        double extent[4];   // minimum x, minimum y, maximum x, maximum y
        double x, y;
        double expectedX, expectedY;
        int32_t knobX;
        const char *fieldX, *fieldY;
    };
    // The axes are judged separately: in the fourth case x counts as having no room and stays 1.2,
    // while y still reads "50.00%". In the first case x 1.2 is cut to 1.0, and y 0.5 out of 2
    // reads "25.00%".
    const Case kCases[] = {
        {{0, 0, 1, 2}, 1.2, 0.5, 1.0, 0.5, 3600, "100.00%", "25.00%"},
        {{0, 0, 1, 2}, -0.5, 3, 0.0, 2.0, 0, "0.00%", "100.00%"},
        // No room in the extent: the record stays as it is and the fields read "---".
        {{0, 0, 0, 0}, 1.2, 0.5, 1.2, 0.5, 4320, "---", "---"},
        {{-2, 0, 0, 1}, 1.2, 0.5, 1.2, 0.5, 4320, "---", "50.00%"},
        {{0, 3, 1, 3}, 0.5, 7, 0.5, 7, 1800, "50.00%", "---"},
        {{2, 0, 1, 1}, 0.5, 0.5, 0.5, 0.5, 1800, "---", "50.00%"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.extent[0] << " " << c.extent[2] << " x " << c.x);
        std::memcpy(projectHeader.flatMapExtent, c.extent, sizeof c.extent);
        o.freeObjectPosition[0] = c.x;
        o.freeObjectPosition[1] = c.y;
        // Taken after the position is set and before painting, so a difference can only come from
        // the paint.
        const FreeObjectRecord before = o;
        paintObjects(2);
        EXPECT_EQ(o.freeObjectPosition[0], c.expectedX);
        EXPECT_EQ(o.freeObjectPosition[1], c.expectedY);
        // Applies where no clamping is expected. The whole record is then compared, which also
        // catches a write to some other member.
        const bool kept = c.expectedX == c.x && c.expectedY == c.y;
        EXPECT_TRUE(!kept || std::memcmp(&before, &o, sizeof o) == 0);   // byte for byte
        // The knob counts 3600 per map unit, after clamping: 1.2 cut to 1.0 gives 3600, while an
        // unclamped 1.2 gives 4320.
        EXPECT_EQ(control(907)->value, c.knobX);
        EXPECT_EQ(fieldText(3051), c.fieldX);
        EXPECT_EQ(fieldText(3052), c.fieldY);
        EXPECT_EQ(labelText(1906), "Horizontal");
        // The vertical knob has a range of its own here, neither the globe's 5400 nor a static
        // object's 10000.
        EXPECT_EQ(control(910)->total, 10800);
    }
}

// ---- Link ------------------------------------------------------------------------------------------------------------

TEST_F(ObjectsWindow, DanglingLinkIsClearedWhenPainted) {
    // Supplies a real waypoint whose serial the object can link to.
    makeTestRoute({1, 0, 1});
    makeObjects({{0, 0, u"linked"}});
    projectHeader.currentFreeObject = 0;
    FreeObjectRecord& o = freeObjectRecords[0];
    for (int16_t page : {int16_t(2), int16_t(3)}) {
        // Set again for each page, because the previous pass ended with the link cleared.
        o.linkedStopoverSerial = trackRecord(0, 2)->serial;
        o.linkCompanion = 4;
        paintObjects(page);
        EXPECT_EQ(o.linkedStopoverSerial, trackRecord(0, 2)->serial);   // still there: kept
        for (uint32_t id : {925u, 926u, 927u}) EXPECT_FALSE(disabled(id)) << id;
        o.linkedStopoverSerial = 987654;                                 // a point that is gone
        paintObjects(page);
        EXPECT_EQ(o.linkedStopoverSerial, -1);
        // The companion has to go together with the serial; a leftover 4 would belong to no link.
        EXPECT_EQ(o.linkCompanion, -1);
        EXPECT_TRUE(disabled(925));
        EXPECT_TRUE(disabled(927));
        // 926 depends on the selection alone and stays usable without a link, unlike 925 and 927.
        EXPECT_FALSE(disabled(926));
    }
}

// ---- Drag-and-drop page: particles and appearance ------------------------------------------------------------------

TEST_F(ObjectsWindow, ParticleToggleFollowsThePoolFlags) {
    makeObjects({{0, 0, u"ship"}});
    projectHeader.currentFreeObject = 0;
    struct Case {
        uint32_t flags;
        bool enabled, on;
    };
    // 0x4000 makes the toggle available and 0x8000 switches it on, but the second counts only with
    // the first: 0x8000 alone gives a disabled, unchecked box.
    for (const Case& c : {Case{0xC000, true, true}, Case{0x4000, true, false}, Case{0x8000, false, false},
                          Case{0, false, false}}) {
        setPoolFlags(freeObjectRecords[0].poolRecord, c.flags);
        paintObjects(3);
        EXPECT_EQ(disabled(3705), !c.enabled) << std::hex << c.flags;
        EXPECT_EQ(control(3705)->checked, c.on ? 1 : 0) << std::hex << c.flags;
        EXPECT_EQ(labelText(3722), "Particle");
    }
}

// Adds a generated catalogue in a folder of its own to the window. A test calls writeCatalogue to
// create and load the package, then selectRow to put one of its rows into object 0, and then
// paints page 3.
struct AppearanceCase : ObjectsWindow {
    std::filesystem::path data;
    void SetUp() override {
        ObjectsWindow::SetUp();
        // `data` stays empty when the window could not be set up; TearDown still runs and checks
        // for that.
        if (HasFatalFailure() || IsSkipped()) return;
        data = catalogue_test::freshCatalogue("kst_objects_styles");
    }
    void TearDown() override {
        // The catalogue is dropped before its folder is deleted.
        resetCatalogue();
        if (!data.empty()) std::filesystem::remove_all(data);
        ObjectsWindow::TearDown();
    }
    // Builds the bytes of a style's "info.txt": UTF-16 with a byte order mark and one name line
    // for each of two languages. Both carry the same name, so the tests do not depend on the
    // language in use.
    static std::vector<uint8_t> nameFile(const std::u16string& name) {
        const std::u16string text = u"#NAME_GER\t" + name + u"\r\n#NAME_ENG\t" + name + u"\r\n";
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        // Low byte first, as the mark FF FE announces: "R" becomes 52 00.
        for (char16_t c : text) bytes.push_back(uint8_t(c & 0xFF)), bytes.push_back(uint8_t(c >> 8));
        return bytes;
    }
    // A package "demo" with rows house (styles), flag (one style, colourable) and post (one style).
    void writeCatalogue(int description, const std::vector<std::u16string>& styleNames, int styles) {
        catalogue_test::TestPackage p;
        // Decides where the style names go: 1 puts them into the package data, any other value
        // into "info.txt" files in the style folders. The two loops below test it in their
        // conditions, so just one of them runs.
        p.description = description;
        p.withData = false;
        p.rows = {catalogue_test::typeLine(u"house", 1, 0, 200, 0, styles),
                  catalogue_test::typeLine(u"flag", 1, 1, 201, UserColour, 1),
                  catalogue_test::typeLine(u"post", 1, 2, 202, 0, 1)};
        catalogue_test::writePackage(data, p);
        PackageDataContent content = catalogue_test::testContent(p, 3);
        // Style names of the package data: type name id + 500.
        for (size_t k = 0; description == 1 && k < styleNames.size(); ++k)
            content.texts.push_back({uint32_t(700 + k), {styleNames[k], styleNames[k], styleNames[k], u""}});
        catalogue_test::writeBytes(catalogue_test::infoFolder(data) / "demo.kpkg", buildPackageData(content));
        for (size_t k = 0; description != 1 && k < styleNames.size(); ++k)
            catalogue_test::writeBytes(data / "3dpool" / "objects" / "demo" / "house" /
                                           ("style" + std::to_string(k + 1)) / "info.txt",
                                       nameFile(styleNames[k]));
        // Loading has to wait until the package and the style files are written.
        loadCatalogue();
        setCatalogueDataFolder(data);
    }
    // Makes object 0 the given catalogue row in the given style and selects it. The pool record is
    // replaced whole, which also overwrites the name makeObjects set, so the name is written
    // again.
    void selectRow(const char16_t* folder, int style) {
        makeObjects({{0, 0, u"object"}});
        PoolObjectRecord r = catalogue_test::catalogueRowRecord(u"demo", folder);
        setPoolStyleIndex(r, style);
        r.colour = 0xFF336699;
        const char16_t* name = u"object";
        // 14 bytes are the six letters and the terminator, two bytes each.
        std::memcpy(r.displayName, name, 14);
        freeObjectRecords[0].poolRecord = r;
        projectHeader.currentFreeObject = 0;
    }
    // Splits the list buffer at the bars; text without a bar comes back as a single entry.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        std::string s = utf16ToUtf8(listTextBuffer);
        size_t start = 0;
        for (size_t bar; (bar = s.find('|', start)) != std::string::npos; start = bar + 1) out.push_back(s.substr(start, bar - start));
        out.push_back(s.substr(start));
        return out;
    }
};

TEST_F(AppearanceCase, StyleNamesFromTheStyleFolders) {
    writeCatalogue(0, {u"Red", u"Blue", u"Green"}, 3);
    // Stops here if the package did not load, since the checks below would then fail for an
    // unrelated reason.
    ASSERT_EQ(packageCount, 1);
    selectRow(u"house", 1);   // Blue
    paintObjects(3);
    EXPECT_TRUE(shown(3703));
    EXPECT_FALSE(shown(3711));
    EXPECT_FALSE(disabled(3703));
    EXPECT_EQ(control(3703)->groupSize, 3);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Blue", "Green", "Red"}));
    // Red, Blue and Green are styles 0, 1 and 2; sorted by name they come out as 1, 2, 0.
    EXPECT_EQ(entryNames(control(3703)), "1 2 0 ");
    // The marked entry is the first one, Blue, but its value is the style index 1.
    EXPECT_EQ(getChoiceValue(list, 3703), 1);   // the record's style is marked
    EXPECT_EQ(labelText(3723), "Appearance");
}

TEST_F(AppearanceCase, MissingStyleFilesReadStyleN) {
    writeCatalogue(0, {u"Red"}, 3);   // style2 and style3 have no "info.txt"
    selectRow(u"house", 0);
    paintObjects(3);
    // The missing files do not shorten the list; the catalogue row's style count decides its
    // length, and a nameless style reads as its index plus one.
    EXPECT_EQ(control(3703)->groupSize, 3);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Red", "Style 2", "Style 3"}));
}

TEST_F(AppearanceCase, StyleNamesFromThePackageData) {
    writeCatalogue(1, {u"Oak", u"Ash"}, 2);
    ASSERT_EQ(packageCount, 1);
    // Makes sure the names below come by way of the package data and not from style folders.
    ASSERT_EQ(packageTable[0].description, 1);
    selectRow(u"house", 0);
    paintObjects(3);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Ash", "Oak"}));
    // Style 0 is Oak, the second entry after sorting; the value is the style and not the place in
    // the list.
    EXPECT_EQ(getChoiceValue(list, 3703), 0);
}

// With a single style there is nothing to choose, so the button takes the list's place. It is
// usable only for a row that can be coloured, such as flag.
TEST_F(AppearanceCase, OneStyleShowsTheColourButton) {
    writeCatalogue(0, {}, 3);
    struct Case {
        const char16_t* folder;
        bool enabled;
        // The expected colour as alpha, red, green, blue; 0 stands for a row without a colour,
        // whose swatch must be dark grey or black.
        uint32_t swatch;
    };
    for (const Case& c : {Case{u"flag", true, 0xFF336699}, Case{u"post", false, 0}}) {
        selectRow(c.folder, 0);
        paintObjects(3);
        EXPECT_TRUE(shown(3711));
        EXPECT_FALSE(shown(3703));
        EXPECT_EQ(disabled(3711), !c.enabled);
        const Control* button = control(3711);
        ASSERT_NE(button->normalImage, nullptr);
        // The image has three bytes per pixel and no padding between rows, so pixel (8, 8) starts
        // at (8 x width + 8) x 3.
        const uint8_t* swatch = button->normalImage + (size_t(8) * button->width + 8) * 3;   // R, G, B at (8, 8)
        // The record's blue-grey (0x336699) under the swatch's gloss, or black.
        if (c.swatch) {
            // Blue 0x99 exceeds red 0x33 by 0x66; asking for more than 0x30 leaves room for the
            // gloss, which changes the exact values.
            EXPECT_GT(swatch[2], swatch[0] + 0x30);
        } else {
            EXPECT_TRUE(swatch[0] == swatch[1] && swatch[1] == swatch[2] && swatch[0] < 0x40);
        }
    }
    // A row the package does not have, or no package at all: the row is disabled.
    selectRow(u"house", 0);
    // The package has three rows, so 9999 is far outside it.
    setPoolRowIndex(freeObjectRecords[0].poolRecord, 9999);
    paintObjects(3);
    EXPECT_TRUE(disabled(3711));
    resetCatalogue();
    // Selected again without a catalogue; the row must be disabled and the style list stay hidden.
    selectRow(u"house", 0);
    paintObjects(3);
    EXPECT_TRUE(disabled(3711));
    EXPECT_FALSE(shown(3703));
}

// ---- 5000 objects -------------------------------------------------------------------------------------------------------

TEST_F(ObjectsWindow, FiveThousandLongNamesPaintWithinTheListBuffer) {
    // Fills the whole table. The names are 30 letters long and start one letter later for each
    // object, so they repeat after 26 objects and the sort meets many equal names.
    for (int i = 0; i < kMaxFreeObjects; ++i) {
        freeObjectRecords[i] = FreeObjectRecord{};
        char16_t* n = freeObjectRecords[i].poolRecord.displayName;
        for (int k = 0; k < 30; ++k) n[k] = char16_t(u'a' + (i + k) % 26);
        n[30] = 0;
    }
    projectHeader.freeObjectCount = kMaxFreeObjects;
    // The last object of the table. The name field must show its 30 letters whether or not the
    // list had room for it.
    projectHeader.currentFreeObject = 4999;
    for (int16_t page : {int16_t(2), int16_t(3)}) {
        paintObjects(page);
        const int32_t entries = control(900)->groupSize;
        EXPECT_GT(entries, 1000);
        // 20 letters and a separator make 21 units, so about 1560 of the 5000 names fit.
        EXPECT_LT(entries, kMaxFreeObjects);   // what fits: 21 units each in 32768
        EXPECT_LT(std::char_traits<char16_t>::length(listTextBuffer), size_t(kListTextBufferUnits));
        EXPECT_EQ(fieldText(943).size(), 30u);
    }
    projectHeader.freeObjectCount = 0;
}
