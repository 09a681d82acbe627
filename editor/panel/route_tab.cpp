// route_tab.cpp: the Route tab.
#include "editor/panel/side_panel.h"

#include "project/header_fields.h"
#include "project/project.h"

namespace {
constexpr uint32_t kRoutePageButtons[] = {420, 419, 421};
}  // namespace

void drawRouteTab() {
    drawPageStrip(138, kRoutePageButtons, 3, routePage(projectHeader));
    paintGroundRun(419, 421);
}
