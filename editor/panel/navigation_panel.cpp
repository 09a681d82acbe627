// navigation_panel.cpp: the navigation and view panel under the preview.
#include "editor/panel/side_panel.h"

void drawNavigationViewPanel() { showControl(400, 1); }
