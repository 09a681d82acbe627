// side_panel.cpp: drawSidePanel, the frame around the preview and the panel,
// the marking of the tab and the dispatch to the tab painters.
#include "editor/panel/side_panel.h"
#include "editor/panel/panel_titles.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"

#include "editor/layout.h"
#include "editor/minimap.h"
#include "editor/preview.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/globe_view.h"
#include "project/header_fields.h"
#include "project/project.h"

namespace {

constexpr int kPickFreeObject = 4, kPickFreeText = 8;

GuiWindow* window() { return mainWindowRecord.mainWindow; }

// Steps 1 to 6: grounds, preview frame, timeline track box and the mini-map box.
void drawFrame() {
    const PanelLook& look = panelLook();
    const ScreenLayout& s = screenLayout;
    const TimelineArea& t = s.timelineArea;
    GuiWindow* w = window();
    const int32_t areaX = s.mainArea.x, areaW = s.mainArea.width;
    const int32_t timelineH = s.bottomBar.y - t.y;   // down to the bottom bar
    fillWindowRect(w, t.x, t.y, t.width, timelineH, look.groundColour[0], look.groundColour[1], look.groundColour[2]);
    copyRectToBackground(w, t.x, t.y, t.width, timelineH);
    // The box blends over the window background; drawn there too, every repaint
    // without the window's gradient under it would darken its edges once more.
    drawPanelBox(areaX + 4, s.previewArea.y - 8, areaW - 8, s.previewArea.height + 34, 1);
    if (!cameraTabOpen()) {
        fillWindowRect(w, areaX + 10, s.previewViewport.y, areaW - 20, s.previewViewport.height, 0, 0, 0);
        copyRectToBackground(w, s.previewArea.x + 10, s.previewArea.y, s.previewArea.width, s.previewArea.height);
    }
    GuiCanvas canvas = windowCanvas(w);
    drawSkinBox(canvas, t.x + 8, t.y - 6, t.width - 87, 16, 8, 37, 37, 37, 1, look.timelineBoxPieces);
    const LayoutRect& p = s.sidePanel;
    fillWindowRect(w, p.x, p.y + 11, 350, p.height - 11, look.groundColour[0], look.groundColour[1],
                   look.groundColour[2]);
    copyRectToBackground(w, p.x, p.y + 11, 350, p.height - 11);
    const bool dragPage = projectHeader.sidePanelTab == kTabObjects && objectsPage(projectHeader) == 3;
    if (projectHeader.easyAssist == 0 && !cameraTabOpen() && !dragPage) {
        drawTitledBoxTall(canvas, t.x + t.width - 338, t.y + 20, 334, 190, 24, look.boxColour[0], look.boxColour[1],
                          look.boxColour[2], 255, 3, look.boxPieces);
        drawPanelUiText(kTextNavigationAidTitle, 0, t.x + t.width - 326, t.y + 30);
        drawMiniMap();
        showControl(kMiniMapAreaId, 1);
    } else {
        showControl(kMiniMapAreaId, 0);
    }
}

// The 3D view's current object for the free object or free text the page edits.
void markViewSelection() {
    const GlobeViewServices& view = globeViewServices();
    auto setBoth = [&](KST::Object* current) {
        if (view.setCurrentObject) view.setCurrentObject(current);
        if (view.setHighlightedObject) view.setHighlightedObject(nullptr);
    };
    const ProjectHeader& h = projectHeader;
    auto pickAs = [&](KST::Object* node, int kind) {
        if (!node) return;   // no scene object: the view keeps what it has
        const int code = panelServices().identifyPick ? panelServices().identifyPick(node) : 0;
        setBoth(code == kind ? node : nullptr);
    };
    const int16_t page = h.sidePanelTab == kTabObjects ? objectsPage(h) : textsPage(h);
    if (h.sidePanelTab == kTabObjects && (page == 2 || page == 3) && h.freeObjectCount > 0) {
        const int32_t i = h.currentFreeObject;
        if (i < 0 || i >= h.freeObjectCount || i >= kMaxFreeObjects)
            setBoth(nullptr);
        else
            pickAs(FreeObjectSceneNodes[i], kPickFreeObject);
    } else if (h.sidePanelTab == kTabTexts && page == 1 && h.freeTextCount > 0 && h.currentFreeText >= 0) {
        const int32_t i = h.currentFreeText;
        if (i >= h.freeTextCount || i >= kMaxFreeTexts)
            setBoth(nullptr);
        else
            pickAs(FreeTextSceneNodes[i], kPickFreeText);
    } else {
        setBoth(nullptr);
    }
}

using TabPainter = void (*)();
// Indexed by SidePanelTab 0-5; any other value paints the Tools tab.
constexpr TabPainter kTabPainters[] = {drawRouteTab,     drawObjectsTab,   drawTextsTab,
                                       drawCameraTab,    drawOpticalFxTab, drawToolsTab};

}  // namespace

void drawSidePanel() {
    ControlList* list = editorControlList;
    if (!list) return;
    drawFrame();
    const bool easy = projectHeader.easyAssist != 0;
    hideAllPanelGroups(list, easy);
    showControl(kSunPositionCheck, 0);
    for (ViewToggleId id : {kSupportingPointToggle, kAngularAlignmentToggle, kAngularLayoutToggle, kNextAsBasePointToggle})
        showControl(id, 0);
    if (easy) {
        drawEasyStagePanel();
    } else {
        const int16_t tab = projectHeader.sidePanelTab;
        if (tab >= 0 && tab <= 5) {
            for (const TopBarTabDef& d : kTopBarTabs)
                if (!d.easy && d.index == tab) selectRadio(d.id);
            markViewSelection();
        }
        showControl(kCreateStartingPointButton, 0);
        showControl(kMakeStopoverPointButton, 0);
        kTabPainters[tab >= 0 && tab <= 5 ? tab : 5]();
    }
    drawNavigationViewPanel();
    if (window()) {
        drawControlList(window(), list);
        validatePreviewRect(window());
    }
}

void installSidePanel() { drawSidePanelHook = drawSidePanel; }
