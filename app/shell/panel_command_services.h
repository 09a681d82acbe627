// panel_command_services.h: the calls the side panel's commands and the
// shell's presses make outside project/, undo/, gui/ (filled by the wiring).
// UI thread only.
#pragma once

#include <cstdint>

#include "project/project.h"

namespace KST {
class Object;
}  // namespace KST

// A null entry does nothing and answers 0, false or null; installPanelCommandDefaults
// fills the entries that have an owner linked into the shell.
struct PanelCommandServices {
    // animation and the camera-key strip
    void (*shiftRouteStartsByFlyIn)(uint8_t direction);
    void (*shiftCurrentFrameByFlyIn)(uint8_t direction);
    int (*keyStripHitTest)(int x, int y);                // camera key under the point, -1 none
    // editor
    void (*applyEasyStageTransport)(int easyStage);
    // view adapter and routes (y from the bottom)
    int (*nearestRoutePoint)(int x, int y, int tolerance);   // sampled line position, -1 none
    bool (*geoToScreen)(double latitude, double longitude, double height, double* x, double* y);
    // scene objects
    // the object catalogue (package n = Favourites and n + 1 = Last used after the n packages;
    // their count and the current one are MainControlServices')
    const char16_t* (*packageName)(int package);         // the name records keep
    void (*setCataloguePackage)(int package);            // the package choice 3700 shows
    bool (*listedRecord)(int list, PoolObjectRecord* out);   // list 0 favourites, 1 last used: first entry
    void (*fillCatalogueSelection)(int package, int category);
    void (*loadObjectLists)();
    void (*rebuildPackageChoice)();                      // choice 3700's entries and value table
    // overlays and water
    // observers (tests): a label's or value field's new text
    void (*labelShown)(uint32_t id, const char16_t* text);
};
extern PanelCommandServices panelCommandServices;
