// repaint.cpp: the program-drawn parts of the main window around the 3D view.
#include "editor/layout.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/project.h"

namespace {

constexpr int32_t kTopBarHeight = 29;
constexpr int32_t kBottomBarPieceWidth = 269, kBottomBarPieceHeight = 38;

// The top-bar buttons and the mode that shows them (-1: both modes).
struct TopBarButton {
    uint32_t id;
    int8_t easyAssist;
};
constexpr TopBarButton kTopBarModes[] = {
    {kProjectSettingsButton, -1}, {kMapManagerButton, -1}, {kExportButton, -1}, {kRouteTab, 0},
    {kObjectsTab, 0},             {kTextsTab, 0},          {kCameraTab, 0},     {kOpticalFxTab, 0},
    {kToolsTab, 0},               {kEasyAssistTab, 1},     {kExpertModeButton, 1},
};

// Steps 1 to 4 of the repaint over x .. x + w of a w x h main window.
void repaintMainWindow(GuiWindow* window, int32_t x, int32_t w, int32_t h) {
    if (!window) return;
    GuiCanvas canvas = windowCanvas(window);
    fillWindowGradientBand(canvas, x, w, windowGradientCorners[0], windowGradientCorners[1], windowGradientCorners[2],
                           windowGradientCorners[3]);
    copyRectToBackground(window, x, 0, w, h);
    drawShadedBar(window, x, 0, w, kTopBarHeight);
    const LayoutRect& bar = screenLayout.bottomBar;
    drawShadedBar(window, x, bar.y - 4, w, 42);
    if (bottomBarImage)
        blitImage(window, bottomBarImage, bar.x + (bar.width - 834) / 2 + 349, bar.y - 1, kBottomBarPieceWidth,
                  kBottomBarPieceHeight, kImageRgb, nullptr);
    // The bars are the ground of their buttons, which are blended over the window background
    // (kControlOverBackground): each hover or press draws a button again over the bar, not over
    // its own earlier picture, whose rounded corners would darken or lighten each time.
    copyRectToBackground(window, x, 0, w, kTopBarHeight);
    copyRectToBackground(window, x, bar.y - 4, w, 42);
    updateTopBarButtons();
    if (drawSidePanelHook) drawSidePanelHook();
    if (editorControlList) drawControlList(window, editorControlList);
    invalidateRect(window, 0, 0, window->width, window->height);   // the next present copies it all
}

}  // namespace

void updateTopBarButtons() {
    if (!editorControlList) return;
    const int8_t mode = projectHeader.easyAssist == 0 ? 0 : 1;
    for (const TopBarButton& b : kTopBarModes)
        setControlVisible(editorControlList, b.id, b.easyAssist < 0 || b.easyAssist == mode);
}

void repaintEditor() {
    GuiWindow* window = mainWindowRecord.mainWindow;
    if (window) repaintMainWindow(window, 0, window->width, window->height);
}

void repaintEditorAtStoredSize() {
    repaintMainWindow(mainWindowRecord.mainWindow, screenLayout.layoutOriginX, screenLayout.windowWidth,
                      screenLayout.windowHeight);
}
