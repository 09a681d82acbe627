// Clicks on the Optical FX tab: the dynamic shadow intensity's plus button
// goes through its value setter with one undo step (steps of the same setting
// in a row merge), and undo brings the value, the knob and the field back.
#include "panel_clicks.h"

TEST_F(PanelClicks, ShadowIntensityPlusButtonEditsTheProjectWithOneUndoStep) {
    installUndoFakes();
    undoDepth = 0;
    projectHeader.sidePanelTab = 4;
    opticalFxPage(projectHeader) = 1;
    dynamicShadows(projectHeader) = 1;
    projectHeader.dynamicShadowIntensity = 40;
    drawSidePanel();
    redrawWindowNow(window);
    EXPECT_EQ(fieldText(262), "40%");
    click(671);
    EXPECT_EQ(projectHeader.dynamicShadowIntensity, 41);
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(fieldText(262), "41%");
    EXPECT_EQ(control(669)->value, 41);
    click(670);
    click(670);
    EXPECT_EQ(projectHeader.dynamicShadowIntensity, 39);
    // Steps of one setting in a row are one step of the history.
    EXPECT_EQ(undoDepth, 1);
    undoStep();
    drawSidePanel();
    EXPECT_EQ(projectHeader.dynamicShadowIntensity, 40);
    EXPECT_EQ(fieldText(262), "40%");
    EXPECT_EQ(control(669)->value, 40);
}
