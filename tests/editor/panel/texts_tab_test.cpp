// The Texts tab's stopover text (page 0) and font styles (page 2) on a
// 1280 x 800 main window with the main window's own controls: golden dumps of
// each case and sub-page, the edge cases, and the repairs: a text whose scene
// object is missing keeps its record, a 40-unit line survives its binding, a
// font style index from a file outside 0-4 reads nothing.
#include "panel_fixture.h"

#include "editor/golden.h"
#include "editor/panel/object_effects.h"
#include "editor/panel/texts_tab.h"
#include "files/ui_text.h"

#include <cfenv>
#include <cstring>
#include <functional>

namespace {

// A made-up non-null address with no object behind it. It only stands for "the text has a scene
// object", so nothing in these tests may dereference it.
KST::Object* const kSomeTextObject = reinterpret_cast<KST::Object*>(uintptr_t(0x1000));

// Both values are needed: side panel tab 2 selects the tab under test and the page number its
// page. Nothing is drawn here, so a caller that has already painted must draw again.
void showTextsPage(int16_t page) {
    projectHeader.sidePanelTab = 2;
    textsPage(projectHeader) = page;
}

// Widens char by char, so the text must be plain ASCII. The destination needs room for the
// characters plus the closing zero, since no length is checked.
void putLine(char16_t* line, const char* text) {
    int k = 0;
    for (; text[k]; ++k) line[k] = char16_t(text[k]);
    line[k] = 0;
}

// Tests go through paint(), which resets the project, runs the case's own set-up and draws once.
// Checks afterwards read the controls and the stored record.
struct TextsTab : PanelWindow {
    // Route 0 with a start, a supporting and a stopover point; the stopover's text on.
    WaypointRecord* stopoverWithText(bool withObject = true) {
        makeTestRoute({1, 0, 1});
        // The index 2 has to agree in three places: the selected point, the record fetched from
        // route 0 and the entry in textNodes. Otherwise the panel would show a different point
        // than the one filled here.
        selectPoint(2);
        WaypointRecord* w = trackRecord(0, 2);
        w->hasText = 1;
        putLine(w->textLines[0], "Zurich");
        putLine(w->textLines[1], "Hauptbahnhof");
        w->textPlacement[0] = 45.7;
        w->textPlacement[1] = 1250;
        w->textPlacement[2] = 300;
        w->textPlacement[3] = -12.9;
        w->textFadeIn = 50;
        w->textStop = 100;
        w->textFadeOut = 25;
        w->textFadeOutKind = 2;
        // Style index 1 is the entry of fontStyles filled just below, so the font rows have known
        // values to show: size 120 and two distinct colours.
        w->textFontStyle = 1;
        projectHeader.fontStyles[1].fontSize = 120;
        projectHeader.fontStyles[1].textColour = 0xFF204080;
        projectHeader.fontStyles[1].outlineColour = 0x80FFFFFF;
        // A null entry with hasText still 1 gives the case of a stored text whose scene object is
        // absent.
        textNodes[2] = withObject ? kSomeTextObject : nullptr;
        return w;
    }
    void TearDown() override {
        // textNodes outlives the fixture, so the made-up pointer must be gone before the base
        // class tears down and before the next test starts.
        std::memset(textNodes, 0, sizeof(KST::Object*) * 8);
        PanelWindow::TearDown();
    }
    // The order matters. The reset comes first so nothing carries over from an earlier paint, and
    // setUp runs before layout and drawing so that both see its values. A setUp must therefore not
    // rely on state from a previous call.
    void paint(const std::function<void(TextsTab&)>& setUp) {
        resetProjectForTest();
        std::memset(textNodes, 0, sizeof(KST::Object*) * 8);
        projectHeader.currentSlot = 0;
        // Hiding every control first means that whatever is visible afterwards was shown by this
        // paint, which is what the dump lists.
        setAllControlsVisible(list, 0);
        // Page 0 is only the default. It is set before setUp so that a case can choose page 2 or 5
        // instead.
        showTextsPage(0);
        setUp(*this);
        layoutControlsIn(list);
        drawSidePanel();
    }
};

struct PaintCase {
    const char* name;
    std::function<void(TextsTab&)> setUp;
};

const PaintCase kCases[] = {
    {"page 0, no point", [](TextsTab&) {}},
    {"page 0, supporting point", [](TextsTab& f) { f.makeTestRoute({1, 0, 1}); f.selectPoint(1); }},
    {"page 0, text on, position", [](TextsTab& f) { f.stopoverWithText(); }},
    {"page 0, text on, view", [](TextsTab& f) { f.stopoverWithText(); stopoverTextPage(projectHeader) = 1; }},
    {"page 0, text on, fade", [](TextsTab& f) { f.stopoverWithText(); stopoverTextPage(projectHeader) = 2; }},
    {"page 0, text on, font settings, border off",
     [](TextsTab& f) { f.stopoverWithText(); textEditMode(projectHeader) = 1; }},
    {"page 0, text on, font settings, border on",
     [](TextsTab& f) {
         f.stopoverWithText();
         textEditMode(projectHeader) = 1;
         projectHeader.fontStyles[1].outlineOn = 1;
     }},
    {"page 0, text off, fade",
     [](TextsTab& f) {
         // The text is switched off after the full set-up, so the record still holds its lines and
         // fade times while hasText is 0.
         f.stopoverWithText()->hasText = 0;
         stopoverTextPage(projectHeader) = 2;
     }},
    {"page 0, text on, no text object", [](TextsTab& f) { f.stopoverWithText(false); }},
    {"page 0, font style 12",
     [](TextsTab& f) {
         // Index 12 lies beyond the five styles 0 to 4, and the font settings are open, so the
         // rows that would show that style are painted.
         f.stopoverWithText()->textFontStyle = 12;
         textEditMode(projectHeader) = 1;
     }},
    {"page 0, text on, effects scale",
     [](TextsTab& f) {
         WaypointRecord* w = f.stopoverWithText();
         stopoverTextPage(projectHeader) = 3;
         stopoverTextEffectShown(projectHeader) = 4;
         // The entries of at are written through as pointers into the record w, so these lines
         // change the stored effect values and not a copy.
         stopoverTextEffectValues(w).at[9][0] = 1;
         *stopoverTextEffectValues(w).at[10] = 25;
         *stopoverTextEffectValues(w).at[11] = 150;
     }},
    {"page 0, text on, effects bounce", [](TextsTab& f) {
         WaypointRecord* w = f.stopoverWithText();
         stopoverTextPage(projectHeader) = 3;
         stopoverTextEffectShown(projectHeader) = 3;
         *stopoverTextEffectValues(w).at[8] = 250;
     }},
    {"page 0, sub-page 7", [](TextsTab& f) { f.stopoverWithText(); stopoverTextPage(projectHeader) = 7; }},
    {"page 2, style 4", [](TextsTab&) { showTextsPage(2); projectHeader.currentFontStyle = 3; }},
    {"page 5", [](TextsTab&) { showTextsPage(5); }},
};

}  // namespace

TEST_F(TextsTab, DumpsMatchTheReviewedGolden) {
    std::string dump;
    // Each case is painted from a fresh reset, so the order of kCases affects only the order of
    // the sections in the dump. Adding or renaming a case changes the golden text.
    for (const PaintCase& c : kCases) {
        paint(c.setUp);
        dump += std::string("== ") + c.name + "\n" + dumpShownControls(list);
    }
    expectMatchesGolden("../panel/golden/texts_tab_dumps.txt", dump);
}

TEST(TextBlocks, BothPagesHaveTheSameShape) {
    const TextBlockRow& a = textBlockRow(TextOwner::StopoverText);
    const TextBlockRow& b = textBlockRow(TextOwner::FreeText);
    // The free text's controls are the stopover text's less 200, except the choice and the sub-pages.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(a.lines[k], b.lines[k] + 200);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.alignment[k], b.alignment[k] + 200);
    EXPECT_EQ(a.sizeKnob, b.sizeKnob + 200);
    EXPECT_EQ(a.borderColourButton, b.borderColourButton + 200);
    // The choice breaks the 200 rule: 551 less 200 would be 351, yet the free text uses 958. The
    // last sub-page does too, with 3099 instead of 387, so these ids are checked one by one.
    EXPECT_EQ(a.fontChoice, 551u);
    EXPECT_EQ(b.fontChoice, 958u);
    EXPECT_EQ(a.subPages[3], 587u);
    EXPECT_EQ(b.subPages[3], 3099u);
}

TEST_F(TextsTab, TextWithoutItsSceneObjectIsShownOffAndKeptAsStored) {
    // Filled inside setUp, after the record is complete but before anything is laid out or drawn,
    // so a later difference can only come from the painting.
    WaypointRecord before;
    paint([&](TextsTab& f) {
        WaypointRecord* w = f.stopoverWithText(false);
        std::memcpy(&before, w, sizeof before);
    });
    EXPECT_EQ(std::memcmp(&before, trackRecord(0, 2), sizeof before), 0);
    EXPECT_EQ(trackRecord(0, 2)->hasText, 1);
    // The checkbox shows off while the record's hasText stays 1: the display differs from the
    // stored value and must not be written back to it.
    EXPECT_EQ(control(550)->checked, 0);
    EXPECT_FALSE(disabled(550));
    for (uint32_t id : {551u, 4350u, 4354u, 4355u, 4358u, 4359u, 4360u}) EXPECT_TRUE(disabled(id)) << id;
    for (uint32_t id : {583u, 584u, 585u, 587u}) EXPECT_FALSE(disabled(id)) << id;
    EXPECT_EQ(fieldText(4350), "Zurich");   // the lines stay, shown disabled
    // Every sub-page paints it the same way and keeps the record.
    for (int16_t sub : {1, 2, 3}) {
        // Draws directly instead of calling paint(), whose reset would replace the record that is
        // being compared.
        stopoverTextPage(projectHeader) = sub;
        drawSidePanel();
        EXPECT_EQ(std::memcmp(&before, trackRecord(0, 2), sizeof before), 0) << sub;
    }
}

TEST_F(TextsTab, FortyUnitLinesSurviveTheirBinding) {
    paint([](TextsTab& f) {
        WaypointRecord* w = f.stopoverWithText();
        for (int line = 0; line < 5; ++line)
            for (int k = 0; k < 40; ++k) w->textLines[line][k] = char16_t(u'a' + (line + k) % 26);
    });
    for (int line = 0; line < 5; ++line) {
        EXPECT_EQ(fieldText(4350 + line).size(), 40u) << line;
        EXPECT_EQ(control(4350 + line)->textCapacity, kTextRecordLineUnits);
        EXPECT_EQ(control(4350 + line)->text, trackRecord(0, 2)->textLines[line]);
        EXPECT_EQ(trackRecord(0, 2)->textLines[line][39], char16_t(u'a' + (line + 39) % 26));
    }
}

TEST_F(TextsTab, FontStyleOutsideTheFiveReadsNothing) {
    // 5 is the first index past the end, 12 lies further out, and -3 is stored as the byte 253,
    // which covers a negative index.
    for (int8_t style : {int8_t(12), int8_t(-3), int8_t(5)}) {
        // This GNU extension turns invalid, dividing and overflowing floating-point operations
        // into a signal, so a style read from stray memory can stop the test instead of passing
        // unnoticed.
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        paint([style](TextsTab& f) {
            f.stopoverWithText()->textFontStyle = uint8_t(style);
            textEditMode(projectHeader) = 1;
        });
        // Trapping is switched off right after the paint so that it does not reach the checks or
        // later tests.
        fedisableexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(fieldText(4368), "---") << int(style);
        for (uint32_t id : {4364u, 4365u, 4366u, 4367u, 4361u, 4362u, 4363u}) EXPECT_TRUE(disabled(id)) << id;
        EXPECT_EQ(control(551)->selectedIndex, 0) << int(style);
    }
}

TEST_F(TextsTab, FontRowsShowTheStyleInUse) {
    struct Case {
        uint8_t border;
        bool borderColourEnabled;
    };
    // The two cases differ only in outlineOn: the border colour button 4363 follows it, while the
    // other font rows stay enabled in both.
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        paint([&c](TextsTab& f) {
            f.stopoverWithText();
            projectHeader.fontStyles[1].outlineOn = c.border;
            textEditMode(projectHeader) = 1;
        });
        EXPECT_EQ(control(4364)->value, 120);
        EXPECT_EQ(fieldText(4368), "120%");
        EXPECT_EQ(control(4362)->checked, c.border);
        EXPECT_EQ(!disabled(4363), c.borderColourEnabled);
        for (uint32_t id : {4364u, 4365u, 4366u, 4367u, 4361u, 4362u}) EXPECT_FALSE(disabled(id)) << id;
        // With the font settings open, the five text line fields give way to the font rows.
        for (uint32_t id = 4350; id <= 4354; ++id) EXPECT_FALSE(shown(id)) << id;
        EXPECT_EQ(control(4360)->checked, 1);
        // A new point's text is centred.
        EXPECT_EQ(textAlignment(*trackRecord(0, 2)), 1);
        EXPECT_EQ(control(4356)->checked, 1);
    }
}

TEST_F(TextsTab, FontStylesPageShowsTheStyleChoice) {
    paint([](TextsTab&) {
        showTextsPage(2);
        // The style index counts from 0, so 3 is the fourth style, and the choice control is
        // expected to hold the same index.
        projectHeader.currentFontStyle = 3;
    });
    EXPECT_EQ(control(715)->selectedIndex, 3);
    for (uint32_t id : {715u, 716u, 717u}) EXPECT_TRUE(shown(id)) << id;
    EXPECT_EQ(control(428)->checked, 1);
    EXPECT_FALSE(shown(4350));
}
