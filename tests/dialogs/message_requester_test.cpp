// The message requester on a 1280 x 800 main window with scripted input:
// layouts by flag word, results, box growth, the tick, what does not close it.
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/requesters.h"

#include <string>

namespace {

using MessageTest = DialogWindowFixture;
constexpr uint32_t B = kControlPushButton, L = kControlLabel, T = kControlToggle;

// Joins n copies with line breaks between them and none at the end: lines(2) is "line", a break,
// "line". The text therefore has exactly n lines, which the box heights below depend on.
std::u16string lines(int n) {
    std::u16string s;
    for (int k = 0; k < n; ++k) s += k ? u"\nline" : u"line";
    return s;
}

// The rows stand in publishing order; they are compared unsorted, so the order of the controls is
// part of the expectation.
struct LayoutCase {
    int32_t flags;
    std::vector<ControlRow> rows;
};

}  // namespace

TEST_F(MessageTest, PublishedControlsFollowTheFlagWord) {
    const ControlRow title{103, L, 20, 8, 262, 26, 0x400, 0};
    // The buttons are aligned to the right, 94 pixels apart, with the last at 348: one button
    // stands there, two at 254 and 348, three at 160, 254 and 348. Flag 0x80 adds the tick, 104,
    // at the left.
    const LayoutCase cases[] = {
        {0x0, {title, {100, B, 348, 184, 93, 24, 1, 1}}},
        {0x9, {title, {100, B, 348, 184, 93, 24, 1, 1}}},
        {0x1A, {title, {100, B, 254, 184, 93, 24, 1, 1}, {101, B, 348, 184, 93, 24, 1, 1}}},
        {0x110, {title, {100, B, 160, 184, 93, 24, 1, 1}, {101, B, 254, 184, 93, 24, 1, 1},
                 {102, B, 348, 184, 93, 24, 1, 1}}},
        {0x150, {title, {100, B, 160, 184, 93, 24, 1, 1}, {101, B, 254, 184, 93, 24, 1, 1},
                 {102, B, 348, 184, 93, 24, 1, 1}}},
        {0xDA, {title, {100, B, 254, 184, 93, 24, 1, 1}, {101, B, 348, 184, 93, 24, 1, 1},
                {104, T, 17, 184, 28, 24, 1, 1}}},
    };
    for (const LayoutCase& c : cases) {
        std::vector<ControlRow> seen;
        int32_t x = 0, y = 0, w = 0, h = 0;
        then([&] {
            const DialogFrame* d = openDialogOfKind("message");
            // A failed assertion inside the lambda leaves this scripted step, not the test around
            // it.
            ASSERT_NE(d, nullptr);
            seen = publishedRows(d);
            x = d->x(), y = d->y(), w = d->width(), h = d->height();
            clickControl(100);
        });
        EXPECT_EQ(MessageRequester(u"Question?", c.flags, kWidth, kHeight), 1) << c.flags;
        EXPECT_EQ(seen, c.rows) << "flags 0x" << std::hex << c.flags;
        EXPECT_EQ(x, (kWidth - 460) / 2);
        EXPECT_EQ(y, (kHeight - 223) / 2);
        EXPECT_EQ(w, 460);
        EXPECT_EQ(h, 223);
        // After the answer nothing may linger: no open dialog, and the modal level and the
        // preview's hide count back at zero.
        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_EQ(modalLevel, 0);
        EXPECT_EQ(previewHideCount, 0);
    }
}

TEST_F(MessageTest, ButtonsAndTickGiveTheirResults) {
    struct Case {
        int32_t flags;
        std::vector<uint32_t> clicks;
        int32_t result;
    };
    // Buttons 100, 101 and 102 answer 1, 2 and 4. A set tick adds 8 to the first answer (1 + 8 =
    // 9) but leaves the second at 2, and ticking twice clears it again.
    const Case cases[] = {
        {0x0, {100}, 1},           {0x110, {100}, 1},        {0x110, {101}, 2},
        {0x110, {102}, 4},         {0x150, {102}, 4},        {0x1A, {101}, 2},
        {0xDA, {104, 100}, 9},     {0xDA, {104, 101}, 2},    {0xDA, {100}, 1},
        {0xDA, {104, 104, 100}, 1}, {0x10, {104, 100}, 1},  // no tick without 0x80
    };
    for (const Case& c : cases) {
        then([&] {
            for (uint32_t id : c.clicks)
                if (control(id)) clickControl(id);
                else ScriptedInput::click(1, 1);  // a control the layout lacks: a click on nothing
        });
        EXPECT_EQ(MessageRequester(u"Sure?", c.flags, kWidth, kHeight), c.result) << c.flags << " " << c.clicks.size();
    }
}

TEST_F(MessageTest, TheBoxGrowsWithTheTextButStaysInTheArea) {
    struct Case {
        int lines;
        int32_t areaHeight;
        int32_t boxHeight;
    };
    // Up to seven lines fit the smallest box of 223. The eighth line brings 227 and the ninth 240,
    // 13 more, until the area's height stops the growth.
    const Case cases[] = {
        {1, kHeight, 223}, {7, kHeight, 223}, {8, kHeight, 227}, {9, kHeight, 240},
        {200, kHeight, kHeight},   // capped: the buttons stay inside the window
        {200, 600, 600},
    };
    for (const Case& c : cases) {
        const std::u16string text = lines(c.lines);
        int32_t h = 0, buttonBottom = 0, y = 0;
        then([&] {
            const DialogFrame* d = openDialog();
            ASSERT_NE(d, nullptr);
            h = d->height(), y = d->y();
            // The control's y counts from the top of the window, not of the box, so it can be
            // compared with the area's height directly; the box's y is taken off for the last
            // check.
            buttonBottom = control(100)->y + 24;
            clickControl(100);
        });
        EXPECT_EQ(MessageRequester(text.c_str(), 0x9, kWidth, c.areaHeight), 1) << c.lines;
        EXPECT_EQ(h, c.boxHeight) << c.lines;
        EXPECT_EQ(y, (c.areaHeight - c.boxHeight) / 2);
        EXPECT_LE(buttonBottom, c.areaHeight);
        // In the smallest box the buttons end at 184 + 24 = 208. They move down by as much as the
        // box grows, so a box of 227 has them ending at 212.
        EXPECT_EQ(buttonBottom - y, 184 + 24 + (c.boxHeight - 223));
    }
}

TEST_F(MessageTest, ReturnEscapeAndCloseDoNotAnswer) {
    bool stillOpen = false;
    // These four events are queued ahead of the step below, so the requester has to take all of
    // them and still be open when that step looks for it.
    ScriptedInput::key(kVkReturn);
    ScriptedInput::key(kVkEscape);
    ScriptedInput::push(NativeEventKind::Close);
    ScriptedInput::timer();
    then([&] {
        stillOpen = openDialogOfKind("message") != nullptr;
        clickControl(101);
    });
    EXPECT_EQ(MessageRequester(u"Quit?", 0x5A, kWidth, kHeight), 2);
    EXPECT_TRUE(stillOpen);
}

TEST_F(MessageTest, QuitFlagOrEndedInputGiveMinusOne) {
    then([&] {
        // The flag alone does not wake the requester; it is noticed with the next event, which the
        // timer supplies.
        quitRequested = 1;
        ScriptedInput::timer();   // the next event ends the wait
        clickControl(100);        // never reached
    });
    EXPECT_EQ(MessageRequester(u"Quit?", 0x9, kWidth, kHeight), -1);
    // The click is still in the queue, which proves that the wait ended before reaching it.
    EXPECT_FALSE(ScriptedInput::queue().empty());
    // Both must be cleared before the second call: a set flag or the leftover click would end that
    // requester for another reason than the exhausted input.
    quitRequested = 0;
    ScriptedInput::queue().clear();
    // The input ends (display gone): no spinning, no answer.
    EXPECT_EQ(MessageRequester(u"Gone?", 0x9, kWidth, kHeight), -1);
    EXPECT_EQ(modalLevel, 0);
}

namespace {
int restoredEditor = 0;
void recordRestore(GuiWindow*) { ++restoredEditor; }
}  // namespace

TEST_F(MessageTest, KeepScreenFlagLeavesTheRequestersPicture) {
    modalOverlayHooks.restoreEditor = recordRestore;
    // The two flag words differ in 0x1000 alone, so the difference in the result comes from that
    // bit.
    for (int32_t flags : {0x59, 0x1059}) {
        restoredEditor = 0;
        // A known plain colour lies under the requester, painted afresh for each pass so that the
        // picture kept by one does not carry over.
        fillWindowRect(window, 0, 0, kWidth, kHeight, 10, 20, 30);
        std::vector<uint32_t> during;
        then([&] {
            during = backBuffer();
            clickControl(100);
        });
        EXPECT_EQ(MessageRequester(u"GPS data found, use them?", flags, kWidth, kHeight), 1);
        // Without 0x1000 the editor is redrawn once on closing; with it the hook must not be
        // called at all.
        EXPECT_EQ(restoredEditor, flags & 0x1000 ? 0 : 1) << flags;
        if (flags & 0x1000) {
            // The box's inside still shows the requester (the buttons' faces were drawn over it).
            const int32_t x = (kWidth - 460) / 2, y = (kHeight - 223) / 2;
            // The sample points lie inside the box and above the button row at 184, where no
            // button face is painted.
            for (int32_t py : {y + 50, y + 150})
                for (int32_t px : {x + 20, x + 200, x + 440})
                    EXPECT_EQ(pixel(px, py), during[size_t(py) * kWidth + px] & 0xFFFFFF);
        }
    }
    // The hook is global, so it is taken out again before other tests open a requester.
    modalOverlayHooks.restoreEditor = nullptr;
}

namespace {
int builtSkins = 0, freedSkins = 0;
// A skin builder that runs out of memory after allocating one of its bitmaps.
int32_t failingButtonSkin(ControlList* list, uint32_t id, const char16_t*) {
    ++builtSkins;
    Control& c = list->items[findControl(list, id)];
    // The bitmap hangs on the control when the builder reports failure, so the caller has to
    // release it through freeButtonBitmaps.
    c.normalImage = static_cast<uint8_t*>(memAlloc(16));
    return -1;
}
void recordFreedSkin(ControlList* list, uint32_t id) {
    ++freedSkins;
    Control& c = list->items[findControl(list, id)];
    memFree(const_cast<uint8_t*>(c.normalImage));
    // Clearing the pointer keeps the released bitmap from being drawn or freed a second time, and
    // leaves the place empty for the plain face.
    c.normalImage = nullptr;
}
}  // namespace

TEST_F(MessageTest, AButtonWhoseSkinFailedGetsThePlainCaptionFace) {
    // The skin is a global table of functions; the whole of it is copied here and put back at the
    // end of the test.
    const DialogSkin skin = dialogSkin;
    dialogSkin.renderButtonSkin = failingButtonSkin;
    dialogSkin.freeButtonBitmaps = recordFreedSkin;
    bool faces = false;
    then([&] {
        const Control* c = control(100);
        // All three faces are required, although the failed builder had supplied just the normal
        // one.
        faces = c && c->normalImage && c->hoverImage && c->pressedImage;
        clickControl(100);
    });
    EXPECT_EQ(MessageRequester(u"Skin?", 0x9, kWidth, kHeight), 1);
    EXPECT_TRUE(faces);
    // Flag word 0x9 gives a single button, so one build attempt is expected and no retry after the
    // failure.
    EXPECT_EQ(builtSkins, 1);
    EXPECT_EQ(freedSkins, 1);   // what the failed builder kept, given back; the plain face is the frame's own
    dialogSkin = skin;
}
