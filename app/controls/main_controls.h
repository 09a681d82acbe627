// main_controls.h: the main window's 1,283 controls: created from const
// tables in one fixed order, shown, given tooltips, dumped for the golden test.
//
// Sections
//   1. Geometry inputs (from the screen layout)
//   2. Services of other subsystems (filled by their owners; null entries do nothing)
//   3. Creation, the catalogue's package choice, freeing the images made here
//   4. Dump
//
// The tables live in app/main_controls_*_tables.cpp, one per area or page,
// rows in creation order; the four sub-pages of the five element kinds are
// one pattern expanded by app/main_controls_elements.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

struct ControlList;
struct ScreenLayout;

// ---- 1. Geometry inputs ---------------------------------------------------------
// Client pixels of the main window as the screen layout leaves them.
struct MainControlOrigins {
    int32_t width = 0, height = 0;   // W, H: client size
    int32_t sideX = 0, sideY = 0;    // SX, SY: side-panel origin (W - 350, 19)
    int32_t viewY = 0;               // VY: top of the view area (12 under the 3D preview)
};
// The origins for a client size and a view-area top (the preview's bottom + 12).
MainControlOrigins mainControlOriginsFor(int32_t width, int32_t height, int32_t viewY);
// The origins as the editor's screen layout leaves them (VY: the timeline row's top).
MainControlOrigins mainControlOriginsOf(const ScreenLayout& layout);

// ---- 2. Services ------------------------------------------------------------------
struct MainControlServices {
    // A control callback by its name ("setStageDuration", "scrubTimeline", ...); null: none.
    void (*(*callbackNamed)(const char* name))();
    // Object packages in table order: their count and display names (wide, terminated);
    // the catalogue's current package (package count = Favourites, count + 1 = Last used).
    // For the controls, the shell and the commands; setMainControlServices fills a null one
    // with the object catalogue's own.
    int32_t (*packageCount)();
    const char16_t* (*packageDisplayName)(int32_t index);
    int32_t (*cataloguePackageIndex)();
    // The editor's own sun-positioning switch (1 = ticked).
    int32_t (*editorSunPositioning)();
    // Renders the caption bitmaps of the list's caption controls.
    void (*setControlCaptions)(ControlList* list);
};
void setMainControlServices(const MainControlServices& services);   // copied
const MainControlServices& mainControlServices();

// ---- 3. Creation ------------------------------------------------------------------
constexpr int32_t kMainControlCount = 1283;
// Appends every control of the main window to `list` (which should be empty,
// capacity 1500): the tables in creation order, then captions, the caption
// colour of font 0, the eleven toolbar buttons shown and the 89 tooltips.
// Lowers currentFrame into 0 .. totalAnimationFrames() first.
void createMainControls(ControlList* list, const MainControlOrigins& origins);
// (Re)builds the main-category choice 3700 from the object packages: their
// names, "• Favorite" and "• Last used", sorted, with the table mapping back.
void buildPackageChoice(ControlList* list);
// Releases the images and tables that createMainControls and
// buildPackageChoice made (not the caption bitmaps); the list stays.
void freeMainControlImages(ControlList* list);
// The five 48-unit text-line buffers shared by 4350-4354 and 4150-4154.
constexpr int32_t kTextLineUnits = 48;
char16_t* mainTextLineBuffer(int32_t line);

// ---- 4. Dump ------------------------------------------------------------------------
// One line per control: index, id, type, rectangle, flags, visibility,
// checked, value and range, entries, tooltip and callback names.
void dumpMainControls(const ControlList* list, FILE* out);
