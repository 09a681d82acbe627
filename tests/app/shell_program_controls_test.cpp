// The main window's controls in the running program, driven with XTest: a
// knob dragged stores its value and shows it in its value field, the Optical
// FX step buttons step, record and show theirs, the timeline
// dragged moves the current frame and the time label, a click on the mini-map
// flies the view there, a page's choices are made when the page is first shown
// and their pop-up sheets when they first pop up.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "app/shell/shell.h"
#include "files/settings.h"
#include "editor/captions.h"
#include "editor/control_registry.h"
#include "editor/layout.h"
#include "editor/minimap.h"
#include "editor/preview.h"
#include "editor/timeline.h"
#include "editor/value_setters.h"
#include "gui/control.h"
#include "gui/font.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/pending_images.h"
#include "gui/skins/skins.h"
#include "files/ui_text.h"
#include "project/project.h"

// After the editor's names: the fixture brings in X11's macros.
#include "tests/app/shell_program_controls.h"

#include <X11/keysym.h>

namespace {

using kst_program_test::ShellProgramControls;

const CaptionRow* captionRowOf(uint32_t id) {
    for (size_t i = 0; i < kCaptionRowCount; ++i)
        if (kCaptionRows[i].id == id) return &kCaptionRows[i];
    return nullptr;
}

// Dragging a knob to the right by 40 pixels: the stored value grows by 40 and
// the value field shows the stored value in the row's format.
TEST_F(ShellProgramControls, DraggedKnobsStoreTheirValueAndShowItInTheirField) {
    const struct {
        const char* name;
        uint32_t tab, page, knob;   // tab 414: Optical FX, its page radio
    } cases[] = {
        {"global 3D object size", 414, 432, 250},
        {"global image object size", 414, 432, 253},
        {"global text object size", 414, 432, 256},
    };
    toExpertMode();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickControl(c.tab, [&] {
            const Control* page = control(c.page);
            return page && page->visible == 1;
        });
        clickControl(c.page, [&] {
            const Control* knob = control(c.knob);
            return knob && knob->visible == 1;
        });
        const SetterRow* row = findSetterRow(int32_t(c.knob));
        ASSERT_NE(row, nullptr);
        const Control* knob = control(c.knob);
        ASSERT_NE(knob, nullptr);
        ASSERT_EQ(knob->visible, 1);
        ASSERT_NE(knob->callback, nullptr) << "the knob has its value setter";
        const int32_t before = storedSetterValue(*row);
        const int32_t expected = std::min(before + 40, row->maximum);
        td_.moveTo(xid_, knob->x + knob->width / 2, knob->y + knob->height / 2);
        td_.button(1, true);
        // The turn reads each move from the window's centre, where it parks the pointer.
        td_.moveTo(xid_, mainWindow->width / 2 + 40, mainWindow->height / 2);
        td_.button(1, false);
        ASSERT_TRUE(turnUntil([&] { return storedSetterValue(*row) != before; })) << "the drag stored nothing";
        EXPECT_EQ(storedSetterValue(*row), expected);
        char16_t shown[kSetterTextUnits];
        formatSetterValue(*row, expected, shown);
        const Control* field = control(uint32_t(row->fieldId));
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->text, nullptr);
        EXPECT_EQ(std::u16string(field->text), std::u16string(shown));
    }
}

// Every knob of the main window holds a value inside its range once the program
// has started with its new project, in Easy Assist and after the switch to
// Expert mode; Easy Assist's font size shows font style 0's size (its page
// leaves the knob as created while the route has no points).
TEST_F(ShellProgramControls, EveryKnobHoldsAValueInsideItsRange) {
    auto expectKnobsInRange = [&](const char* when) {
        SCOPED_TRACE(when);
        int knobs = 0;
        for (int32_t i = 0; i < mainControls->count; ++i) {
            const Control& c = mainControls->items[i];
            if (c.type != kControlKnob) continue;
            ++knobs;
            EXPECT_TRUE(c.value >= c.position && c.value <= c.total)
                << "knob " << c.id << " holds " << c.value << " outside " << c.position << ".." << c.total;
        }
        EXPECT_GT(knobs, 140);
    };
    ASSERT_NE(projectHeader.easyAssist, 0);
    ASSERT_NE(control(5613), nullptr);
    EXPECT_EQ(control(5613)->value, projectHeader.fontStyles[0].fontSize);
    EXPECT_EQ(projectHeader.fontStyles[0].fontSize, 100);
    expectKnobsInRange("Easy Assist");
    toExpertMode();
    expectKnobsInRange("Expert mode");
}

// The Optical FX knob rows' plus and minus buttons, one row of each page (its
// box switched on in the project first): a click on plus stores the value one
// higher after recording the row's undo code, moves the knob and shows the value
// in the row's format; the Undo button (464) takes the step back; minus then
// steps one lower the same way.
TEST_F(ShellProgramControls, OpticalFxStepButtonsStoreRecordUndoAndShowTheirValue) {
    const struct {
        const char* name;
        uint32_t page, knob;
        void (*enable)(ProjectHeader&);
    } cases[] = {
        {"text object size", 432, 256, [](ProjectHeader&) {}},
        {"static shadow angle", 433, 676, [](ProjectHeader& h) { h.option2432 = 1; }},
        {"compass rose size", 434, 689, [](ProjectHeader& h) { h.compassRoseKind = 2; }},
        {"elevation profile size", 435, 8010, [](ProjectHeader& h) { h.profileOption2450 = 2; }},
        {"depth of field focal length", 436, 2704, [](ProjectHeader& h) { h.option3050 = 1; }},
        {"wave direction", 437, 4519, [](ProjectHeader& h) { h.option2411 = 1; }},
        {"wind speed", 438, 4509, [](ProjectHeader& h) { h.cloudOptions3860[2] = 1; }},
    };
    toExpertMode();
    clickControl(414, [&] { const Control* page = control(432); return page && page->visible == 1; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.enable(projectHeader);
        const SetterRow* row = findSetterRow(int32_t(c.knob));
        ASSERT_NE(row, nullptr);
        clickControl(c.page, [&] {
            const Control* plus = control(uint32_t(row->plusId));
            return plus && plus->visible == 1 && (plus->flags & kControlDisabled) == 0;
        });
        auto shows = [&](int32_t value) {
            char16_t text[kSetterTextUnits];
            formatSetterValue(*row, value, text);
            const Control* field = control(uint32_t(row->fieldId));
            const Control* knob = control(uint32_t(c.knob));
            return field && field->text && std::u16string(field->text) == std::u16string(text) && knob &&
                   knob->value == value;
        };
        const int32_t before = storedSetterValue(*row);
        ASSERT_TRUE(before > row->minimum && before < row->maximum) << before;
        const int32_t depth = undoDepth;
        clickControl(uint32_t(row->plusId), [&] { return storedSetterValue(*row) == before + 1 && shows(before + 1); });
        ASSERT_EQ(undoDepth, depth + 1);
        EXPECT_EQ(undoRecords[undoDepth - 1].code, row->undoCode);
        clickControl(464, [&] { return storedSetterValue(*row) == before && undoDepth == depth; });
        clickControl(uint32_t(row->minusId), [&] { return storedSetterValue(*row) == before - 1 && shows(before - 1); });
        ASSERT_EQ(undoDepth, depth + 1);
        EXPECT_EQ(undoRecords[undoDepth - 1].code, row->undoCode);
    }
}

// Pressing the timeline's bar at a tenth and dragging to six tenths: the
// current frame follows the pointer and the time label shows its time (the
// label drawn again from the current frame leaves the same pixels).
TEST_F(ShellProgramControls, DraggedTimelineMovesTheFrameAndTheTimeLabel) {
    toExpertMode();
    makeRoute();
    const int32_t total = totalAnimationFrames();
    currentFrame = 0;
    drawTimeLabel();
    presentMainWindowNow();
    const Control* bar = control(kTimelineBarId);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->callback, nullptr) << "the bar has its scrub callbacks";
    // The time box at the timeline's right end.
    const Control* label = control(kTimeLabelId);
    ASSERT_NE(label, nullptr);
    const std::vector<uint32_t> atStart = pixels(label->x, label->y, label->width, label->height);

    const int y = bar->y + bar->height / 2;
    td_.moveTo(xid_, bar->x + bar->width / 10, y);
    td_.button(1, true);
    td_.moveTo(xid_, bar->x + bar->width * 6 / 10, y);
    td_.button(1, false);
    const int32_t target = int32_t(0.6 * total);
    // The bar's drag runs within one turn of the loop, up to the release.
    ASSERT_TRUE(turnUntil([&] { return std::abs(currentFrame - target) <= total / 50; }))
        << "frame " << currentFrame << ", expected about " << target;
    const std::vector<uint32_t> shown = pixels(label->x, label->y, label->width, label->height);
    EXPECT_NE(shown, atStart) << "the time label moved on";
    drawTimeLabel();
    EXPECT_EQ(pixels(label->x, label->y, label->width, label->height), shown)
        << "the label shows the current frame's time";
}

// A click on the mini-map at 10 E, 50 N flies the 3D view there.
TEST_F(ShellProgramControls, AClickOnTheMiniMapMovesTheView) {
    toExpertMode();
    const Control* area = control(kMiniMapAreaId);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->visible, 1);
    ASSERT_NE(area->releaseCallback, nullptr) << "the mini-map has its click callback";
    const double lon = 10.0, lat = 50.0;
    const MiniMapPoint o = miniMapOrigin();
    const int x = o.x + int(std::lround((lon + 180.0) / 360.0 * kMiniMapWidth));
    const int y = o.y + int(std::lround((90.0 - lat) / 180.0 * kMiniMapHeight));
    ASSERT_TRUE(x >= area->x && x < area->x + area->width && y >= area->y && y < area->y + area->height);
    double before[6] = {};
    ASSERT_TRUE(globeViewServices().getCameraViewpoint(before));
    td_.moveTo(xid_, x, y);
    td_.button(1, true);
    td_.button(1, false);
    double v[6] = {};
    ASSERT_TRUE(turnUntil([&] {
        globeViewServices().getCameraViewpoint(v);
        return std::fabs(v[0] - lat) < 1.0 && std::fabs(v[1] - lon) < 1.0;
    })) << "the view is at " << v[0] << ", " << v[1] << " (before " << before[0] << ", " << before[1] << ")";
}

// Right after start-up in Easy Assist, every registered Easy Assist control the
// placement pass moves stands where its registry row places it (the stage
// panel's from the side panel's corner, those under the preview from the
// timeline's ends), and each caption label of the stage panel holds its drawn
// caption (more than the label's ground colour).
TEST_F(ShellProgramControls, EasyAssistControlsStandWhereTheirRowsPlaceThem) {
    ASSERT_NE(projectHeader.easyAssist, 0);
    presentMainWindowNow();
    const ScreenLayout& l = screenLayout;
    const int32_t timelineRight = l.timelineArea.x + l.timelineArea.width;
    int captions = 0;
    for (const EasyControlDef& d : kEasyControls) {
        if (d.panelPlaces) continue;
        SCOPED_TRACE(d.id);
        const Control* c = control(d.id);
        ASSERT_NE(c, nullptr);
        const bool stage = d.panel == EasyPanel::Stage;
        const int32_t x = stage ? l.sidePanel.x + d.x
                                : d.panel == EasyPanel::ViewLeft ? l.timelineArea.x + d.x : timelineRight - d.x;
        const int32_t y = (stage ? l.sidePanel.y : l.timelineArea.y) + easyControlY(d);
        EXPECT_EQ(std::vector<int32_t>({c->x, c->y}), std::vector<int32_t>({x, y}));
        if (!d.label) continue;
        const Control* label = control(d.label);
        ASSERT_NE(label, nullptr);
        const int32_t labelX = !stage ? timelineRight - kEasyViewLabelX
                               : d.kind == EasyControlKind::IconToggle ? l.sidePanel.x + easyIconToggleLabelX(d)
                                                                        : l.sidePanel.x;
        EXPECT_EQ(std::vector<int32_t>({label->x, label->y}), std::vector<int32_t>({labelX, y + (stage ? 2 : 0)}));
        if (!stage) continue;   // the captions under the preview show with their page
        const std::vector<uint32_t> shown = pixels(label->x, label->y, label->width, label->height);
        EXPECT_NE(std::count(shown.begin(), shown.end(), shown.front()), std::ptrdiff_t(shown.size()))
            << "label " << d.label << " shows no caption";
        ++captions;
    }
    EXPECT_EQ(captions, 5);
}

}  // namespace

namespace {

// The main window's picture over the columns a choice's pop-up covers, top
// to bottom (0xRRGGBB): the choice's columns and its frame.
struct PopUpColumns {
    int32_t left = 0, right = 0;
    explicit PopUpColumns(const Control& c)
        : left(std::max(c.x - 2 * int32_t(c.extent), 0)),
          right(std::min(c.x + c.width * std::max(c.groupIndex, 1) + 2 * int32_t(c.extent), mainWindow->width)) {}
    std::vector<uint32_t> picture() const {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < mainWindow->height; ++y)
            for (int32_t x = left; x < right; ++x)
                out.push_back(mainWindow->backBuffer[size_t(y) * mainWindow->stride + size_t(x)] & 0xFFFFFF);
        return out;
    }
};

}  // namespace

// The choices of the pages not shown yet hold no cells, only what makes them
// (those of the Easy Assist pages shown at start-up hold their look at rest).
// The Optical FX tab and its water page clicked with XTest show the page: the
// first draw of its choices makes their look at rest, byte for byte the cells
// built at once from their captions, and the page shows them; their hover
// look and pop-up sheets wait. A choice opened with XTest makes them, byte for
// byte those built at once, and its pop-up shows the same pixels as it does
// with every sheet built at once before it opens.
TEST_F(ShellProgramControls, ChoicesOfAPageAreMadeWhenThePageIsFirstShown) {
    toExpertMode();
    std::vector<uint32_t> unmade;
    for (size_t i = 0; i < kCaptionRowCount; ++i) {
        const CaptionRow& r = kCaptionRows[i];
        const Control* c = control(r.id);
        if (r.skin != CaptionSkin::Choice || !c) continue;
        EXPECT_TRUE(hasPendingImages(*c) || heldStates(*c) == kAllStates) << r.id << ": cells or their maker";
        if (c->normalImage) continue;
        EXPECT_NE(c->visible, 1) << r.id << " is shown without its cells";
        EXPECT_EQ(heldStates(*c), 0u) << r.id;
        unmade.push_back(r.id);
    }
    ASSERT_GT(unmade.size(), 90u) << "most of the choices are on pages not shown";
    std::vector<uint32_t> compared;
    // The Optical FX tab, then its water page (two choices: the waves and the water's gloss).
    clickControl(414, [&] { return control(432)->visible == 1; });
    clickControl(437, [&] { return control(697)->visible == 1; });
    // The control of a choice of one list built at once from its captions, as before.
    const auto builtAtOnce = [](const Control& c) {
        const CaptionRow* row = captionRowOf(c.id);
        ControlList* once = createControlList(1);
        addChoiceButton(once, 0, 0, c.width, c.height, 0, c.id, 0, row->entries, 1, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(renderChoiceButtonSkin(once, c.id, uiText(UiTextId(row->text)), row->entries), 0);
        return once;
    };
    const auto sameSheets = [](const Control& a, const Control& b) {
        const size_t bytes = size_t(a.width) * a.height * 3 * size_t(std::max(a.groupSize, 1));
        for (auto image : {&Control::normalImage, &Control::hoverImage, &Control::pressedImage,
                           &Control::onNormalImage, &Control::onHoverImage, &Control::onPressedImage})
            if (!(a.*image) || std::memcmp(a.*image, b.*image, bytes) != 0) return false;
        return a.alphaMask && std::memcmp(a.alphaMask, b.alphaMask, bytes / 3) == 0;
    };
    for (uint32_t id : unmade) {
        const int32_t index = findControl(mainControls, id);
        Control& c = mainControls->items[index];
        if (c.visible != 1) continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(heldStates(c), uint32_t(kStateNormal | kStateMask)) << "the look at rest, made by the first draw";
        EXPECT_TRUE(hasPendingImages(c)) << "the pop-up sheets wait for the pop-up";
        if (id == kRouteStageChoice || id == kEasyStageChoice) continue;   // the side panel sets their entries
        ControlList* once = builtAtOnce(c);
        const Control& built = once->items[0];
        const size_t bytes = size_t(c.width) * c.height * 3 * size_t(captionRowOf(id)->entries);
        ASSERT_NE(c.normalImage, nullptr);
        EXPECT_EQ(std::memcmp(c.normalImage, built.normalImage, bytes), 0);
        EXPECT_EQ(std::memcmp(c.alphaMask, built.alphaMask, bytes / 3), 0);
        // The page shows the made cells: the control erased and drawn again leaves its pixels.
        const std::vector<uint32_t> onScreen = pixels(c.x, c.y, c.width, c.height);
        eraseControl(mainWindow, mainControls->items, index);
        drawControl(mainWindow, mainControls->items, index);
        EXPECT_EQ(pixels(c.x, c.y, c.width, c.height), onScreen);
        freeControlBitmaps(once, id);
        freeControlList(once);
        compared.push_back(id);
    }
    ASSERT_GE(compared.size(), 2u);

    // The picture of choice c's pop-up: XTest opens it with a click on its
    // middle; another thread waits for the pop-up's columns to change and
    // hold still, reads them and closes the pop-up with Escape. The loop
    // turns meanwhile (the pop-up's own loop runs inside it).
    const auto popUp = [&](const Control& c) {
        td_.focus(xid_);
        td_.moveTo(xid_, c.x + c.width / 2, c.y + c.height / 2);
        EXPECT_TRUE(turnUntil([&] { return eventLoopIdle(); }));
        const PopUpColumns columns(c);
        const std::vector<uint32_t> before = columns.picture();
        std::vector<uint32_t> shown;
        bool shownInTime = false;
        size_t changedPixels = 0;
        std::atomic<bool> closed{false};
        std::thread user([&] {
            TestDisplay other;
            other.button(1, true);
            other.button(1, false);
            const auto changed = [&](const std::vector<uint32_t>& now) {
                size_t n = 0;
                for (size_t i = 0; i < now.size(); ++i) n += now[i] != before[i];
                return n;
            };
            std::vector<uint32_t> last;
            shownInTime = pumpUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); },
                                    [&] {
                                        std::vector<uint32_t> now = columns.picture();
                                        const bool still = changed(now) > 0 && now == last;
                                        last.swap(now);
                                        return still;
                                    },
                                    120000);
            shown = last;
            changedPixels = changed(last);
            other.tap(XK_Escape);
            closed = true;
        });
        const bool done = turnUntil([&] { return closed.load(); });
        user.join();
        EXPECT_TRUE(shownInTime) << "the pop-up did not show";
        EXPECT_GT(changedPixels, size_t(c.width)) << "the pop-up shows its entries' captions";
        EXPECT_TRUE(done) << "the pop-up did not close";
        EXPECT_TRUE(turnUntil([&] { return eventLoopIdle(); }));
        EXPECT_TRUE(columns.picture() == before) << "the pop-up left its place as it was";
        return shown;
    };
    // The first choice popped up: its sheets made by the pop-up, then built at once before it opens again.
    const uint32_t id = compared.front();
    Control& c = mainControls->items[findControl(mainControls, id)];
    const std::vector<uint32_t> madeByThePopUp = popUp(c);
    EXPECT_EQ(heldStates(c), uint32_t(kAllStates));
    EXPECT_FALSE(hasPendingImages(c));
    ControlList* once = builtAtOnce(c);
    EXPECT_TRUE(sameSheets(c, once->items[0])) << "the sheets the pop-up made are those built at once";
    freeControlBitmaps(once, id);
    freeControlList(once);
    const CaptionRow* row = captionRowOf(id);
    ASSERT_EQ(renderChoiceButtonSkin(mainControls, id, uiText(UiTextId(row->text)), row->entries), 0);
    const std::vector<uint32_t> builtBefore = popUp(c);
    ASSERT_FALSE(madeByThePopUp.empty());
    EXPECT_TRUE(madeByThePopUp == builtBefore) << "the pop-up shows other pixels than with its sheets built at once";
}

// A page's buttons hold only the looks they have shown: none before their page is first
// shown, then the look at rest, the hover look once the pointer is over a button, its
// on looks once it is chosen (the Optical FX tab's page radio 433, clicked with XTest). Every state made at once afterwards leaves the button's pixels as they are.
TEST_F(ShellProgramControls, ButtonsHoldOnlyTheLooksTheyHaveShown) {
    toExpertMode();
    const uint32_t kPageRadio = 433;
    const Control* radio = control(kPageRadio);
    ASSERT_NE(radio, nullptr);
    ASSERT_NE(radio->visible, 1);
    EXPECT_EQ(heldStates(*radio), 0u) << "a button of a page not shown holds no look";
    EXPECT_TRUE(hasPendingImages(*radio));
    clickControl(414, [&] { return control(kPageRadio)->visible == 1 && control(kPageRadio)->normalImage; });
    ASSERT_EQ(radio->checked, 0);
    EXPECT_EQ(heldStates(*radio) & ~(kStateNormal | kStateMask), 0u) << "shown at rest: its normal look alone";
    td_.moveTo(xid_, radio->x + radio->width / 2, radio->y + radio->height / 2);
    ASSERT_TRUE(turnUntil([&] { return radio->fadeLevel == 100; })) << "the pointer did not light the button";
    EXPECT_NE(radio->hoverImage, nullptr);
    EXPECT_EQ(heldStates(*radio) & (kStatePressed | kStateOnNormal | kStateOnHover | kStateOnPressed), 0u);
    clickControl(kPageRadio, [&] { return control(kPageRadio)->checked == 1; });
    ASSERT_TRUE(turnUntil([&] { return radio->fadeLevel == 100; }));
    EXPECT_NE(radio->onHoverImage, nullptr) << "on and under the pointer, it shows its on-hover look";
    const int32_t index = findControl(mainControls, kPageRadio);
    drawControl(mainWindow, mainControls->items, index);
    const std::vector<uint32_t> onScreen = pixels(radio->x, radio->y, radio->width, radio->height);
    EXPECT_TRUE(makePendingImages(mainControls->items[index]));
    EXPECT_EQ(heldStates(*radio) & 63u, 63u);
    eraseControl(mainWindow, mainControls->items, index);
    drawControl(mainWindow, mainControls->items, index);
    EXPECT_EQ(pixels(radio->x, radio->y, radio->width, radio->height), onScreen);
}

// The row captions of the Optical FX pages stand inside their section boxes
// (the boxes start 8 px right of the side panel's left edge, their border 2 px
// wide): on each page the captions' ink, found by painting the page again with
// the captions' font in another colour, starts right of the border, and "Mirroring of water" on the water page,
// the widest of the English captions, is drawn whole (its ink as wide as its
// measure, right-aligned in its label).
TEST_F(ShellProgramControls, RowCaptionsStandInsideTheirBoxes) {
    toExpertMode();
    clickControl(414, [&] { return control(432)->visible == 1; });
    const int32_t left = screenLayout.sidePanel.x;
    const Control* mirroring = control(7516);
    ASSERT_NE(mirroring, nullptr);
    for (uint32_t page : {432u, 433u, 434u, 435u, 436u, 437u, 438u}) {
        SCOPED_TRACE(page);
        clickControl(page, [&] { return control(page)->checked == 1; });
        const int32_t top = screenLayout.sidePanel.y, height = screenLayout.sidePanel.height, width = 130;
        const std::vector<uint32_t> drawn = pixels(left, top, width, height);
        // The page painted again with the row captions' font in another colour: what changes is their ink.
        const uint32_t grey = uiFonts[1]->color;
        setFontColor(uiFonts[1], 0xFF00FF);
        drawSidePanelHook();
        const std::vector<uint32_t> bare = pixels(left, top, width, height);
        setFontColor(uiFonts[1], grey);
        drawSidePanelHook();
        ASSERT_EQ(pixels(left, top, width, height), drawn);
        // The first and last columns of caption ink between two rows of the strip (-1: none).
        const auto ink = [&](int32_t y0, int32_t y1) {
            int32_t first = -1, last = -1;
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if (drawn[size_t(y) * width + x] != bare[size_t(y) * width + x]) {
                        first = first < 0 ? x : std::min(first, x);
                        last = std::max(last, x);
                    }
            return std::make_pair(first, last);
        };
        const auto [inkLeft, inkRight] = ink(0, height);
        EXPECT_GT(inkRight, 0) << "the page draws its captions";
        EXPECT_GE(inkLeft, 10) << "a caption starts over or left of its box's border";
        if (page != 437) continue;
        const auto [first, last] = ink(mirroring->y - top, mirroring->y - top + mirroring->height);
        const int32_t measured = measureTextWidth(uiText(UiTextId(357)), uiFonts[1]);
        EXPECT_LE(measured, 105);
        EXPECT_GE(last - first + 1, measured - 3) << "the caption is drawn whole";
        EXPECT_LE(last, 115);
        EXPECT_GE(first, 115 - measured);
    }
}
