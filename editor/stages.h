// stages.h: the four stage operations. Routes are divided into stages; in
// expert mode each route has up to 200 named stages (choice 7000), split at
// the current waypoint and joined with a neighbour; with easy assist the
// current route has one list of up to 50 stages (list 5000), appended at the
// end and removed from the end.
//
// The shell calls them from the stage buttons after checking its
// preconditions; the undo history calls them again without those checks. So
// each operation checks the counts (1-200, 1-50), the current stage and the
// stage starts itself and changes nothing when they do not fit.
#pragma once

struct UndoServices;

// Splits the current stage of the current route at the current waypoint.
void insertStageBoundary();
// Joins the current stage of the current route with its neighbour.
void removeStageBoundary();
// Adds an easy-assist stage after the last one, with the last one's settings.
void appendEasyStage();
// Removes the last easy-assist stage; the only one empties the project's tracks.
void removeLastEasyStage();

// The stage choice (7000) rebuilt from the current route's stage names and
// set to its current stage; nothing without a current route.
void rebuildCurrentStageChoice();
// The easy-assist stage list (5000) rebuilt with the easy stage count and set
// to the current easy stage.
void rebuildEasyStageList();

// The stage entries of the undo history's services.
void fillStageUndoServices(UndoServices& services);
