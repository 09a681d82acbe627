// tools_tab.cpp: the Tools tab: invert a route (page 0), copy or shift a route
// (page 1). The tool settings live in the controls; the shell reads them when
// the page's start button is pressed.
#include "editor/panel/side_panel.h"

#include "project/header_fields.h"
#include "project/project.h"

namespace {

constexpr uint32_t kToolsPageButtons[] = {440, 441};

struct CaptionText {
    uint32_t label;
    int32_t text;
};
constexpr CaptionText kCopyCaptions[] = {{1780, 954}, {1783, 960}, {1784, 961}, {1785, 962}, {1781, 956}, {1782, 957}};

}  // namespace

void drawToolsTab() {
    const int32_t page = toolsPage(projectHeader);
    drawPageStrip(84, kToolsPageButtons, 2, page);
    if (page == 0) {
        drawSectionBox(61, 52, 949);
        drawSectionBox(117, 52, 958);
        drawCaption(1771, 951);
        showInvertRouteGroup(1);
    } else if (page == 1) {
        drawSectionBox(61, 192, 953);
        drawSectionBox(257, 52, 958);
        for (const CaptionText& c : kCopyCaptions) drawCaption(c.label, c.text);
        showCopyRouteGroup(1);
    }
}
