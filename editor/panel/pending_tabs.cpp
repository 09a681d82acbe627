// pending_tabs.cpp: the Objects and Texts tabs as far as
// the frame needs them: each paints its page strip (the pages' own controls
// are painted by the tab's painter in its own file once it exists).
#include "editor/panel/side_panel.h"

#include "project/header_fields.h"
#include "project/project.h"

namespace {

constexpr uint32_t kObjectsPageButtons[] = {422, 423, 424, 425};
constexpr uint32_t kTextsPageButtons[] = {426, 427, 428};

}  // namespace

void drawObjectsTab() {
    drawPageStrip(120, kObjectsPageButtons, 4, objectsPage(projectHeader));
    drawPanelBox(panelX() + 146, panelY() + 15, 48, 42);
}

void drawTextsTab() { drawPageStrip(138, kTextsPageButtons, 3, textsPage(projectHeader)); }
