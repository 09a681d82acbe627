// easy_stage_panel.cpp: the easy-assist stage panel.
#include "editor/panel/side_panel.h"

void drawEasyStagePanel() {
    hideForeignPageControls();
    showControl(398, 0);
    showControl(399, 0);
    showEasyStageGroup(1);
}
