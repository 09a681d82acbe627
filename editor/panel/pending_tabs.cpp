// pending_tabs.cpp: the Texts tab as far as
// the frame needs them: each paints its page strip (the pages' own controls
// are painted by the tab's painter in its own file once it exists).
#include "editor/panel/side_panel.h"

#include "project/header_fields.h"
#include "project/project.h"

namespace {

constexpr uint32_t kTextsPageButtons[] = {426, 427, 428};

}  // namespace

void drawTextsTab() { drawPageStrip(138, kTextsPageButtons, 3, textsPage(projectHeader)); }
