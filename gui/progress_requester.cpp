// The progress box: one modal box over the main window with a title, a bar,
// the percentage and an optional Cancel button. Updates draw at most every
// 0.1 s and then drain the window's messages, so the window stays responsive
// and a click on Cancel is seen.
#include "gui/gui.h"

#include "files/ui_text.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "platform/clock.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

// Keeps one progress box in file-level state, so opening, updating and closing all work on the
// same record. Opening saves the dialog flag, pushes the overlay, lays out the controls and draws;
// updating repaints the bar and percentage and then pumps events; closing frees the control list
// and puts the flag and overlay back. The list pointer doubles as the "box is open" mark, and
// updates do nothing while it is null. Colours, frame pieces and fonts come from progressLook,
// which must be filled in before opening.
ProgressRequesterLook progressLook;
// When set, this replaces the performance counter as time source. It must return seconds on one
// steady scale, because only the difference between two readings is used.
double (*progressClockSeconds)() = nullptr;

namespace {

// The 35 extra rows make room for the Cancel panel: it starts at y + 113 and is 32 high, so it
// ends at y + 145, inside the 155.
constexpr int32_t kBoxWidth = 480, kBoxHeight = 120, kBoxHeightWithCancel = 155;
constexpr int32_t kButtonWidth = kDialogButtonWidth, kButtonHeight = kDialogButtonHeight;
constexpr uint32_t kCancelId = 100, kTitleId = 101, kPercentId = 102;
constexpr double kRedrawInterval = 0.1;  // seconds between two drawn updates

struct ProgressRequester {
    ControlList* list = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t flags = 0;
    int32_t hasCancel = 0;
    // dialogOpen as it was before opening; closing puts it back, so a dialog below this box is
    // still marked open afterwards.
    int32_t savedDialogOpen = 0;
    ProgressBarStyle barStyle{};
    double lastRedraw = 0.0;
    GuiEvent lastEvent{};
    char16_t title[kProgressTitleUnits];
    char16_t percentText[32];
    // The Cancel button's state images, 24-bit R, G, B.
    uint8_t buttonImages[3][kButtonWidth * kButtonHeight * 3];
};
ProgressRequester progress;

double nowSeconds() {
    if (progressClockSeconds) return progressClockSeconds();
    return double(perfCounterNow()) / double(perfFrequency());
}

void renderCancelButton() {
    uint8_t* images[3] = {progress.buttonImages[0], progress.buttonImages[1], progress.buttonImages[2]};
    renderCaptionButton(images, kButtonWidth, kButtonHeight, uiText(kUiTextCancel), progressLook.smallFont);
}

void drawProgressBox(GuiWindow* window) {
    const ProgressRequesterLook& look = progressLook;
    const int32_t x = progress.x, y = progress.y;
    drawTranslucentBox(window, x, y, kBoxWidth, progress.height, 36, look.dialogColour[0], look.dialogColour[1],
                       look.dialogColour[2], 255, 3, look.dialogPieces);
    drawTranslucentBox(window, x + 10, y + 41, 458, 68, 24, look.panelColour[0], look.panelColour[1],
                       look.panelColour[2], 255, 3, look.panelPieces);
    drawSkinBox(window, x + 16, y + 65, 370, 19, 8, uint8_t(progress.barStyle.red), uint8_t(progress.barStyle.green),
                uint8_t(progress.barStyle.blue), progress.barStyle.boxFlags, progress.barStyle.boxPieces);
    // The text and button calls look controls up by id in the list, so the labels and the button
    // must be added before this runs. Without a large font the title is left out.
    if (look.largeFont) drawLabelText(window, progress.list, kTitleId, progress.title, look.largeFont);
    if (progress.hasCancel) {
        drawTranslucentBox(window, x + 362, y + 113, 106, 32, 24, look.panelColour[0], look.panelColour[1],
                           look.panelColour[2], 255, 3, look.panelPieces);
        blitControlImage(window, progress.list, kCancelId);
    }
}

}  // namespace

int32_t openProgressRequester(const char16_t* title, uint32_t flags, int32_t areaWidth, int32_t areaHeight) {
    GuiWindow* window = mainWindowRecord.mainWindow;
    pushModalOverlay();
    hidePreviewWindow();
    // Counts opening as a drawn update, so an update within the first 0.1 s is skipped.
    progress.lastRedraw = nowSeconds();
    progress.savedDialogOpen = dialogOpen;
    progress.flags = flags;
    const ProgressRequesterLook& look = progressLook;
    progress.barStyle = ProgressBarStyle{1, look.progressGradient, 8, look.panelColour[0], look.panelColour[1],
                                         look.panelColour[2], 1, {}};
    std::memcpy(progress.barStyle.boxPieces, look.progressFramePieces, sizeof(progress.barStyle.boxPieces));
    progress.width = kBoxWidth;
    progress.height = (flags & kProgressCancelButton) ? kBoxHeightWithCancel : kBoxHeight;
    // Centres the box: an area of 1280 x 720 with Cancel gives 400 plus the layout origin for x,
    // and (720 - 155) / 2 = 282 for y. Only x is offset by the origin.
    progress.x = (areaWidth - kBoxWidth) / 2 + look.layoutOriginX;
    progress.y = (areaHeight - progress.height) / 2;
    progress.list = createControlList(10);
    // Undoes the preview and overlay steps in reverse order. dialogOpen has not been changed yet,
    // so it needs no restoring here.
    if (!progress.list) {
        showPreviewWindow();
        popModalOverlay(0);
        return -1;
    }
    copyText16(progress.title, kProgressTitleUnits, title ? title : u"");
    const int32_t x = progress.x, y = progress.y;
    addLabel(progress.list, x + 20, y + 9, 262, 26, kControlAlignLeft, kTitleId);
    progress.hasCancel = (flags & kProgressCancelButton) ? 1 : 0;
    addLabel(progress.list, x + 396, y + (progress.hasCancel ? 71 : 67), 50, 18, kControlAlignRight, kPercentId);
    setControlVisible(progress.list, kPercentId, 1);
    if (progress.hasCancel) {
        // The images must be rendered before the box is drawn below, since drawProgressBox blits
        // the button.
        renderCancelButton();
        addButton(progress.list, x + 369, y + 117, kButtonWidth, kButtonHeight, kControlSmoothFade, kCancelId,
                  progress.buttonImages[0], progress.buttonImages[1], progress.buttonImages[2], nullptr);
        setControlVisible(progress.list, kCancelId, 1);
    }
    if (window) drawProgressBox(window);
    dialogOpen = 1;
    drawControlList(window, progress.list);
    redrawWindowNow(window);
    return 0;
}

int32_t updateProgressRequester(float percent) {
    GuiWindow* window = mainWindowRecord.mainWindow;
    // Without an open box the answer is 0, the same as "not cancelled", so callers need not check
    // first.
    if (!progress.list) return 0;
    const double now = nowSeconds();
    // An early update is dropped, not queued, and returns before the event loop. With calls every
    // 0.03 s after a draw, those at 0.03, 0.06 and 0.09 do nothing and the one at 0.12 draws and
    // picks up waiting clicks.
    if (now - progress.lastRedraw < kRedrawInterval) return 0;
    progress.lastRedraw = now;
    GuiCanvas canvas = windowCanvas(window);
    drawProgressBar(canvas, progress.x + 20, progress.y + 70, 362, 10, 0, progress.barStyle, percent);
    char text[32];
    // The value is printed as given, on a scale of 0 to 100: 42.37 becomes 42.4%.
    std::snprintf(text, sizeof(text), "%3.1f%%", double(percent));
    char16_t text16[32];
    utf8ToUtf16(text, text16, 32);
    copyText16(progress.percentText, 32, text16);
    if (progressLook.smallFont) drawLabelText(window, progress.list, kPercentId, text16, progressLook.smallFont);
    redrawWindowNow(window);
    // Ends when no event is waiting, when quitting is requested or on a Cancel click. Only the
    // click returns 1, so a caller that must react to quitting has to check quitRequested itself.
    while (window && quitRequested != 1) {
        progress.lastEvent = waitEvent(window, progress.list, 1);
        const GuiEvent& e = progress.lastEvent;
        if (e.code == kGuiEventNone) break;
        // control is an index into the list and can be negative, so it is tested before items is
        // read.
        if (e.code == kGuiEventLeftUp && e.control >= 0 && progress.list->items[e.control].id == kCancelId) return 1;
    }
    return 0;
}

// Call once per successful open. A failed open has already popped its overlay, and this function
// pops without checking that a box is open.
void closeProgressRequester(int32_t restoreMode) {
    GuiWindow* window = mainWindowRecord.mainWindow;
    freeControlList(progress.list);  // the button's images are the requester's own
    progress.list = nullptr;
    dialogOpen = progress.savedDialogOpen;
    // Repaints the whole window, because the box was drawn straight over its content.
    if (window) invalidateRect(window, 0, 0, window->width, window->height);
    showPreviewWindow();
    popModalOverlay(restoreMode);
}

// Holds the text of the last drawn update, not of a skipped one. Neither opening nor closing
// clears it; it is empty until the first draw.
const char16_t* progressPercentText() { return progress.percentText; }
