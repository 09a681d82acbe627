// Clicks and typing on the Texts tab: the font-size step buttons of the style
// a stopover text uses go through their value setter with an undo step that
// brings the size back, and typing into the first text field edits the
// point's first line in place.
#include "panel_clicks.h"

#include <cstring>

namespace {

KST::Object* const kSomeTextObject = reinterpret_cast<KST::Object*>(uintptr_t(0x1000));

struct TextClicks : PanelClicks {
    WaypointRecord* point = nullptr;
    void SetUp() override {
        PanelClicks::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        installUndoFakes();
        undoDepth = 0;
        makeTestRoute({1, 0, 1});
        selectPoint(2);
        point = trackRecord(0, 2);
        point->hasText = 1;
        point->textFontStyle = 2;
        projectHeader.fontStyles[2].fontSize = 100;
        textNodes[2] = kSomeTextObject;
        projectHeader.sidePanelTab = 2;
        textsPage(projectHeader) = 0;
    }
    void TearDown() override {
        textNodes[2] = nullptr;
        PanelClicks::TearDown();
    }
};

}  // namespace

TEST_F(TextClicks, FontSizeStepButtonsChangeTheStyleInUseWithUndo) {
    textEditMode(projectHeader) = 1;
    drawSidePanel();
    redrawWindowNow(window);
    EXPECT_EQ(fieldText(4368), "100%");
    click(4366);
    EXPECT_EQ(projectHeader.fontStyles[2].fontSize, 101);
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(fieldText(4368), "101%");
    EXPECT_EQ(control(4364)->value, 101);
    click(4365);
    click(4365);
    EXPECT_EQ(projectHeader.fontStyles[2].fontSize, 99);
    EXPECT_EQ(fieldText(4368), "99%");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(projectHeader.fontStyles[k].fontSize, k == 2 ? 99 : 0) << k;
    undoStep();
    drawSidePanel();
    EXPECT_EQ(projectHeader.fontStyles[2].fontSize, 100);
    EXPECT_EQ(fieldText(4368), "100%");
    EXPECT_EQ(control(4364)->value, 100);
}

TEST_F(TextClicks, TypingInTheFirstFieldEditsTheFirstLine) {
    std::memcpy(point->textLines[0], u"Bern", 10);
    drawSidePanel();
    redrawWindowNow(window);
    ASSERT_EQ(control(4350)->text, point->textLines[0]);
    click(4350);
    td.focus(xid());
    const Control* field = control(4350);
    // The caret to the end, then one more letter.
    td.key(XK_End, true);
    td.key(XK_End, false);
    td.key(XK_x, true);
    td.key(XK_x, false);
    ASSERT_TRUE(pumpUntil([&] { waitEvent(window, list, 1); },
                          [&] { return point->textLines[0][4] == u'x'; }, 5000))
        << utf16ToUtf8(field->text);
    EXPECT_EQ(point->textLines[0][5], 0);
    EXPECT_EQ(utf16ToUtf8(point->textLines[0]), "Bernx");
    // A repaint binds the field to the same line again.
    drawSidePanel();
    EXPECT_EQ(fieldText(4350), "Bernx");
}
