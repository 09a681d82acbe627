// Page 1 of the Texts tab, the free texts, on a 1280 x 800 main window with
// the main window's own controls: golden dumps of each case and sub-page, the
// sorted list with its value table, the position rows on the globe, the view
// and the flat map, the dangling link, and 2500 long texts within the list.
#include "objects_fixture.h"

#include "editor/golden.h"
#include "editor/panel/texts_tab.h"

#include <cfenv>
#include <cstring>

namespace {

// Copies the text and ends it with a zero unit. There is no length check, so the destination must
// have room for text.size() + 1 units. Units behind the zero keep their old content.
void putLine(char16_t* line, const std::u16string& text) {
    std::memcpy(line, text.data(), text.size() * sizeof(char16_t));
    line[text.size()] = 0;
}

// Free texts whose first lines are given ("" leaves every line empty).
void makeTexts(std::initializer_list<std::u16string> firstLines) {
    // Fills the global records from index 0 and sets the count to match. Records behind the new
    // count are not cleared, and the selection is left alone, so a caller sets currentFreeText
    // itself.
    int16_t i = 0;
    for (const std::u16string& line : firstLines) {
        FreeTextRecord& t = freeTextRecords[i];
        // Starting from a fresh record keeps fields set by an earlier test or case out of this
        // one.
        t = FreeTextRecord{};
        // -1 in both link fields means not linked; 0 would not do, since route 0 is a real route
        // in the link test.
        t.freeTextLinkSerial = -1;
        t.freeTextLinkRoute = -1;
        t.freeTextAlignment = 1;
        putLine(t.freeTextLines[0], line);
        ++i;
    }
    projectHeader.freeTextCount = i;
}

// Joins the value table as text, with a space after each number, so a table of 2, 1, 0 gives "2 1
// 0 " with the trailing space. A null control or one without a table gives an empty string.
std::string tableOf(const Control* c) {
    std::string s;
    for (int32_t k = 0; c && c->valueTable && k < c->groupSize; ++k) s += std::to_string(c->valueTable[k]) + " ";
    return s;
}

struct FreeTexts : ObjectsWindow {
    // Selects the tab, page and sub-page before drawing, so a test only prepares records and
    // selection. Calling it again repaints from the current project state.
    void paintTexts(int16_t subPage = 0) {
        projectHeader.sidePanelTab = 2;
        textsPage(projectHeader) = 1;
        freeTextPage(projectHeader) = subPage;
        texts.clear();
        drawSidePanel();
    }
};

// The shared sample: text 0 is filled in and selected, text 1 has only empty lines, and text 2 has
// just a first line. The cases below change this state afterwards, so they call it first.
void threeTexts() {
    makeTexts({u"Zurich", u"", u"Berlin"});
    FreeTextRecord& t = freeTextRecords[0];
    putLine(t.freeTextLines[1], u"Hauptbahnhof");
    t.freeTextLongitude = 8.5;
    t.freeTextLatitude = 47.375;
    t.freeTextAltitude = 250;
    t.freeTextRotationX = 30.9;
    t.freeTextFaceCamera = 2;
    t.fontStyle = 1;
    t.freeTextFadeInEffect = 2;
    t.fadeIn = 30;
    t.stop = 100;
    t.fadeOut = 50;
    t.effects[6] = 1;
    t.effects[7] = -35;
    t.effects[8] = 1250;
    projectHeader.fontStyles[1].fontSize = 120;
    projectHeader.currentFreeText = 0;
}

// Each set-up runs on a freshly reset project with the Texts tab and its page 1 already chosen, so
// a case states only what differs from that.
const ObjectsWindow::PaintCase kCases[] = {
    {"no free texts", [](ObjectsWindow&) {}},
    {"none selected", [](ObjectsWindow&) { threeTexts(); projectHeader.currentFreeText = -1; }},
    {"selected, position", [](ObjectsWindow&) { threeTexts(); }},
    {"selected, font settings", [](ObjectsWindow&) { threeTexts(); textEditMode(projectHeader) = 1; }},
    {"selected, view", [](ObjectsWindow&) { threeTexts(); freeTextPage(projectHeader) = 1; }},
    {"selected, fade", [](ObjectsWindow&) { threeTexts(); freeTextPage(projectHeader) = 2; }},
    {"selected, effects bounce",
     [](ObjectsWindow&) {
         threeTexts();
         freeTextPage(projectHeader) = 3;
         freeTextEffectShown(projectHeader) = 3;
     }},
    {"none selected, effects", [](ObjectsWindow&) {
         threeTexts();
         // Has to follow threeTexts(), which selects text 0.
         projectHeader.currentFreeText = -1;
         freeTextPage(projectHeader) = 3;
     }},
    {"static text, position",
     [](ObjectsWindow&) {
         threeTexts();
         // With placement 1 the two coordinates are percentages of the view rather than degrees,
         // so 25.5 and 80 are valid here.
         freeTextRecords[0].freeTextPlacement = 1;
         freeTextRecords[0].freeTextLongitude = 25.5;
         freeTextRecords[0].freeTextLatitude = 80;
     }},
    {"sub-page 7", [](ObjectsWindow&) { threeTexts(); freeTextPage(projectHeader) = 7; }},
};

}  // namespace

// The dumps of all cases go into one string in table order, so adding, renaming or moving a case
// changes the golden text too.
TEST_F(FreeTexts, DumpsMatchTheReviewedGolden) {
    std::string dump;
    for (const PaintCase& c : kCases) {
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        // Hides what the previous case left showing; otherwise those controls could turn up in
        // this case's dump.
        setAllControlsVisible(list, 0);
        projectHeader.sidePanelTab = 2;
        textsPage(projectHeader) = 1;
        // Runs after the defaults above so that a case can override them, and before layout and
        // drawing so that both see its state.
        c.setUp(*this);
        layoutControlsIn(list);
        drawSidePanel();
        dump += std::string("== ") + c.name + "\n" + dumpShownControls(list);
    }
    expectMatchesGolden("../panel/golden/texts_free_dumps.txt", dump);
}

TEST_F(FreeTexts, ListIsSortedWithNumbersForEmptyTexts) {
    makeTexts({u"Zurich", u"", u"Berlin"});
    struct Case {
        int16_t selected;
        int32_t entry;
    };
    // The first number is a record index, the second the expected list entry. Record 0, Zurich,
    // sorts last and is entry 2; record 2, Berlin, is entry 0. For -1 and 3, which name no record,
    // the list is expected on its last entry.
    for (const Case& c : {Case{1, 1}, Case{0, 2}, Case{2, 0}, Case{-1, 2}, Case{3, 2}}) {
        SCOPED_TRACE(c.selected);
        projectHeader.currentFreeText = c.selected;
        paintTexts();
        // An empty text is listed under its record index plus one, so record 1 reads "Textnumber
        // 2", and it is sorted by that name.
        EXPECT_EQ(std::u16string(listTextBuffer), u"Berlin|Textnumber 2|Zurich");
        EXPECT_EQ(control(952)->groupSize, 3);
        // The table leads from a list entry back to its record: entry 0, Berlin, holds 2.
        EXPECT_EQ(tableOf(control(952)), "2 1 0 ");
        EXPECT_EQ(control(952)->selectedIndex, c.entry);
        EXPECT_EQ(disabled(954), c.selected < 0 || c.selected > 2);   // out of range: none selected
    }
    // The middle entry stands for text 1.
    projectHeader.currentFreeText = 1;
    paintTexts();
    EXPECT_EQ(getChoiceValue(list, 952), 1);
    // The first line that is not empty names a text; the list holds its first 20 units.
    makeTexts({u""});
    putLine(freeTextRecords[0].freeTextLines[2], u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");
    paintTexts();
    EXPECT_EQ(std::u16string(listTextBuffer), u"ABCDEFGHIJKLMNOPQRST");
}

TEST_F(FreeTexts, NoTextLeavesOnlyTheListAndNewButtonsEnabled) {
    projectHeader.freeTextCount = 0;
    projectHeader.currentFreeText = -1;
    for (int16_t sub : {0, 1, 2, 3}) {
        SCOPED_TRACE(sub);
        // An effect is chosen as well, so that its controls would be noticed if they stayed
        // enabled without a text.
        freeTextEffectShown(projectHeader) = 4;
        paintTexts(sub);
        EXPECT_EQ(std::u16string(listTextBuffer), u"---");
        EXPECT_EQ(control(952)->groupSize, 1);
        std::set<uint32_t> enabled;
        for (uint32_t id : allGroupIds())
            if (shown(id) && !disabled(id) && control(id)->type != kControlLabel) enabled.insert(id);
        // The same set is expected on all four sub-pages. Labels are left out of it, as are hidden
        // controls.
        EXPECT_EQ(enabled, (std::set<uint32_t>{952, 953, 946, 950, 980, 981, 982, 3099}));
    }
}

TEST_F(FreeTexts, DanglingLinkIsClearedWhenPainted) {
    makeTestRoute({1, 0, 1});
    makeTexts({u"linked"});
    projectHeader.currentFreeText = 0;
    FreeTextRecord& t = freeTextRecords[0];
    // Links to an existing point by its serial, which the first paint must leave untouched.
    t.freeTextLinkSerial = trackRecord(0, 2)->serial;
    t.freeTextLinkRoute = 0;
    paintTexts();
    EXPECT_EQ(t.freeTextLinkSerial, trackRecord(0, 2)->serial);
    for (uint32_t id : {955u, 956u, 957u}) EXPECT_FALSE(disabled(id)) << id;
    // No point has this serial while route 0 still exists, so the serial alone makes the link
    // dangle. Painting then writes to the record: both link fields go back to -1.
    t.freeTextLinkSerial = 987654;
    paintTexts();
    EXPECT_EQ(t.freeTextLinkSerial, -1);
    EXPECT_EQ(t.freeTextLinkRoute, -1);
    EXPECT_TRUE(disabled(955));
    EXPECT_TRUE(disabled(957));
    EXPECT_FALSE(disabled(956));
}

TEST_F(FreeTexts, PositionOnTheGlobeTheViewAndTheFlatMap) {
    makeTexts({u"globe", u"static"});
    FreeTextRecord& g = freeTextRecords[0];
    g.freeTextLongitude = 10.5;
    g.freeTextLatitude = -33.75;
    g.freeTextAltitude = 250;
    FreeTextRecord& s = freeTextRecords[1];
    s.freeTextPlacement = 1;
    s.freeTextLongitude = 25.5;
    s.freeTextLatitude = 80;

    projectHeader.currentFreeText = 0;
    paintTexts();
    EXPECT_EQ(labelText(1961), "Longitude");
    EXPECT_EQ(labelText(1963), "Latitude");
    // On the globe the knobs count sixtieths of a degree: 10.5 * 60 = 630 and -33.75 * 60 = -2025.
    // The limits below follow the same scale, 90 * 60 = 5400 and 180 * 60 = 10800.
    EXPECT_EQ(control(961)->value, 630);
    EXPECT_EQ(control(964)->value, -2025);
    char16_t text[64];
    formatLongitudeText(text, 10.5);
    EXPECT_EQ(fieldText(3069), utf16ToUtf8(text));
    formatLatitudeText(text, -33.75);
    EXPECT_EQ(fieldText(3070), utf16ToUtf8(text));
    EXPECT_EQ(fieldText(3071), "2.50%");
    // The latitude knob turns between the poles on the globe.
    EXPECT_EQ(control(964)->position, -5400);
    EXPECT_EQ(control(964)->total, 5400);
    EXPECT_EQ(control(961)->total, 10800);

    projectHeader.currentFreeText = 1;
    paintTexts();
    EXPECT_EQ(labelText(1961), "Horizontal");
    EXPECT_EQ(labelText(1963), "Vertical");
    // For a static text the knobs count hundredths of a percent: 25.5 becomes 2550, and the full
    // range of 100% is 10000.
    EXPECT_EQ(control(961)->value, 2550);
    EXPECT_EQ(control(964)->value, 8000);
    EXPECT_EQ(fieldText(3069), "25.50%");
    EXPECT_EQ(fieldText(3070), "80.00%");
    EXPECT_EQ(control(964)->total, 10000);
    // The altitude field and its controls have no use for a text placed on the view, so they are
    // hidden rather than disabled.
    for (uint32_t id : {967u, 968u, 969u, 3071u}) EXPECT_FALSE(shown(id)) << id;
    paintTexts(1);
    EXPECT_TRUE(disabled(947));   // a static text faces the view
    EXPECT_FALSE(disabled(983));
}

TEST_F(FreeTexts, FlatMapPositionsAreClampedIntoTheExtent) {
    makeTexts({u"flat"});
    projectHeader.currentFreeText = 0;
    projectHeader.flatMapMode = 1;
    FreeTextRecord& t = freeTextRecords[0];
    struct Case {
        double extent[4];   // minimum x, minimum y, maximum x, maximum y
        double x, y, expectedX, expectedY;
        const char *fieldX, *fieldY;
    };
    // In the first case x = -0.5 is raised to 0 and y = 3 lowered to 2, the ends of the extent,
    // hence 0% and 100%. In the last one the x range runs backwards from 2 to 1 and gives "---",
    // while y = 0.5 in 0 to 1 still reads 50%: each axis is judged alone.
    const Case kCases[] = {
        {{0, 0, 1, 2}, -0.5, 3, 0.0, 2.0, "0.00%", "100.00%"},
        {{0, 0, 1, 2}, 0.5, 1, 0.5, 1, "50.00%", "50.00%"},
        // No room in the extent: the record stays as it is and the fields read "---".
        {{0, 0, 0, 0}, 1.2, 0.5, 1.2, 0.5, "---", "---"},
        {{2, 0, 1, 1}, 0.5, 0.5, 0.5, 0.5, "---", "50.00%"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.extent[0] << " " << c.extent[2] << " x " << c.x);
        std::memcpy(projectHeader.flatMapExtent, c.extent, sizeof c.extent);
        t.freeTextLongitude = c.x;
        t.freeTextLatitude = c.y;
        const FreeTextRecord before = t;
        // Makes a division by zero, an invalid operation or an overflow raise SIGFPE during the
        // paint. Without it, dividing by an extent of width 0 would only yield an infinity or NaN
        // and could go unnoticed. The traps are switched off again right after the paint.
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        paintTexts();
        fedisableexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(t.freeTextLongitude, c.expectedX);
        EXPECT_EQ(t.freeTextLatitude, c.expectedY);
        // True when no clamping is expected. Painting must then leave the whole record unchanged,
        // not just the two coordinates.
        const bool kept = c.expectedX == c.x && c.expectedY == c.y;
        EXPECT_TRUE(!kept || std::memcmp(&before, &t, sizeof t) == 0);   // byte for byte
        EXPECT_EQ(fieldText(3069), c.fieldX);
        EXPECT_EQ(fieldText(3070), c.fieldY);
        EXPECT_EQ(labelText(1961), "Horizontal");
        // The vertical knob has a wider range here than the 5400 it has on the globe.
        EXPECT_EQ(control(964)->total, 10800);
    }
}

// No fade effect is set, so the fade-in controls are disabled, yet the field must still show the
// stored 50 frames instead of going blank.
TEST_F(FreeTexts, FadeTimesShowAlsoWhenTheirEffectIsOff) {
    makeTexts({u"fade"});
    projectHeader.currentFreeText = 0;
    freeTextRecords[0].fadeIn = 50;
    freeTextRecords[0].stop = 75;
    paintTexts(2);
    EXPECT_TRUE(disabled(971));
    EXPECT_TRUE(disabled(3075));
    EXPECT_EQ(fieldText(3075), frameText(50));
    EXPECT_EQ(fieldText(3077), frameText(75));
    EXPECT_FALSE(disabled(977));
    EXPECT_FALSE(disabled(948));
}

TEST_F(FreeTexts, TextBlockEditsTheSelectedRecord) {
    makeTexts({u"Zurich", u"Berlin"});
    projectHeader.currentFreeText = 1;
    freeTextRecords[1].fontStyle = 12;   // from a file: outside the five styles
    paintTexts();
    // Compares addresses, not contents: the field edits the record's own line in place. Selecting
    // record 1 rather than 0 shows that the binding follows the selection.
    EXPECT_EQ(control(4150)->text, freeTextRecords[1].freeTextLines[0]);
    EXPECT_EQ(control(4150)->textCapacity, kTextRecordLineUnits);
    EXPECT_EQ(control(4156)->checked, 1);
    textEditMode(projectHeader) = 1;
    paintTexts();
    // Style 12 must not be used as an index into the styles: the size reads "---", its control is
    // disabled and the style list falls back to entry 0.
    EXPECT_EQ(fieldText(4168), "---");
    EXPECT_TRUE(disabled(4164));
    EXPECT_EQ(control(958)->selectedIndex, 0);
}

TEST_F(FreeTexts, AllTextsWithLongLinesPaintWithinTheListBuffer) {
    for (int i = 0; i < kMaxFreeTexts; ++i) {
        freeTextRecords[i] = FreeTextRecord{};
        // Writes 40 letters without a terminator; the zero behind them comes from the record reset
        // above. The start letter moves with i, so the lines repeat after 26 records and the list
        // has to cope with many equal names.
        for (int k = 0; k < 40; ++k) freeTextRecords[i].freeTextLines[0][k] = char16_t(u'a' + (i + k) % 26);
    }
    projectHeader.freeTextCount = kMaxFreeTexts;
    projectHeader.currentFreeText = kMaxFreeTexts - 1;
    paintTexts();
    // The list may hold fewer entries than there are texts, but its string and terminator must fit
    // the buffer.
    EXPECT_GT(control(952)->groupSize, 1000);
    EXPECT_LE(control(952)->groupSize, kMaxFreeTexts);
    EXPECT_LT(std::char_traits<char16_t>::length(listTextBuffer), size_t(kListTextBufferUnits));
    // The 20-unit cut applies to names in the list only; the edit field shows the full line.
    EXPECT_EQ(fieldText(4150).size(), 40u);
    // The count is global, so it is put back to keep the full set of texts out of later tests.
    projectHeader.freeTextCount = 0;
}
