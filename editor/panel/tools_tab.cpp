// tools_tab.cpp: the Tools tab: invert a route (page 0), copy or shift a route
// (page 1). The tool settings live in the controls; the shell reads them when
// the page's start button is pressed.
#include "editor/panel/side_panel.h"
#include "editor/panel/panel_titles.h"

#include "editor/control_registry_pages.h"

#include "project/header_fields.h"
#include "project/project.h"

namespace {


// The captions of a group's registered controls (editor/control_registry_pages.h).
void drawPageCaptions(PageGroup group) {
    for (const PageControlDef& d : kPageControls)
        if (d.group == group && d.label) drawCaption(d.label, d.caption);
}


}  // namespace

void drawToolsTab() {
    const int32_t page = toolsPage(projectHeader);
    drawPageStrip(PageStrip::Tools, page);
    if (page == 0) {
        drawSectionBox(61, 52, kTextInvertRouteTitle);
        drawSectionBox(117, 52, kTextStartTransferTitle);
        drawPageCaptions(PageGroup::InvertRoute);
        showInvertRouteGroup(1);
    } else if (page == 1) {
        drawSectionBox(61, 192, kTextCopyRouteTitle);
        drawSectionBox(257, 52, kTextStartTransferTitle);
        drawPageCaptions(PageGroup::CopyRoute);
        showCopyRouteGroup(1);
    }
}
