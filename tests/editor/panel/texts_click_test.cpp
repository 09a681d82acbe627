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
    int16_t sizesBefore[10];
    for (int k = 0; k < 10; ++k) sizesBefore[k] = projectHeader.fontStyles[k].fontSize;
    click(4366);
    EXPECT_EQ(projectHeader.fontStyles[2].fontSize, 101);
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(fieldText(4368), "101%");
    EXPECT_EQ(control(4364)->value, 101);
    click(4365);
    click(4365);
    EXPECT_EQ(projectHeader.fontStyles[2].fontSize, 99);
    EXPECT_EQ(fieldText(4368), "99%");
    // Only the style in use changed.
    for (int k = 0; k < 10; ++k)
        if (k != 2) {
            EXPECT_EQ(projectHeader.fontStyles[k].fontSize, sizesBefore[k]) << k;
        }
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
    // The click starts the field's edit, which runs until Return: the caret to
    // the end, one more letter and Return are queued behind the click.
    const Control* field = control(4350);
    ASSERT_TRUE(field && field->visible);
    td.focus(xid());
    td.moveTo(xid(), field->x + field->width / 2, field->y + field->height / 2);
    td.button(1, true);
    td.button(1, false);
    for (KeySym k : {KeySym(XK_End), KeySym(XK_x), KeySym(XK_Return)}) td.tap(k);
    bool edited = false;
    ASSERT_TRUE(pumpUntil(
        [&] {
            const GuiEvent e = waitEvent(window, list, 1);
            if (e.code == kGuiEventLeftUp && e.control >= 0 && list->items[e.control].id == 4350) edited = true;
        },
        [&] { return edited; }, 5000))
        << utf16ToUtf8(field->text);
    EXPECT_EQ(point->textLines[0][5], 0);
    EXPECT_EQ(utf16ToUtf8(point->textLines[0]), "Bernx");
    // A repaint binds the field to the same line again.
    drawSidePanel();
    EXPECT_EQ(fieldText(4350), "Bernx");
}
