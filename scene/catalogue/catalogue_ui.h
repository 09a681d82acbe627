// catalogue_ui.h: the catalogue on screen: the object picker dialog, the
// catalogue panel of the main window (controls 3700-3721) and its strip, and
// the drag image of a catalogue item.
//
// Sections
//   1. The shell as the catalogue sees it (hooks filled by the shell)
//   2. Object strips
//   3. Catalogue panel
//   4. Object picker dialog
//
// Everything runs on the UI thread.
#pragma once

#include <cstdint>

#include "catalogue/catalogue.h"

struct Control;
struct ControlList;
struct DragImage;
struct GuiFont;
struct GuiWindow;

// ---- 1. The shell ---------------------------------------------------------------------
// A null entry does nothing (and answers 0 / false).
// The main window is mainWindowRecord.mainWindow, the fonts uiFonts (gui/skins).
struct CatalogueShell {
    ControlList* (*mainControls)();                 // holds controls 3700-3721
    // The catalogue area of the screen layout: origin and width.
    void (*catalogueArea)(int32_t* x, int32_t* y, int32_t* width);
    // On the globe, or on a flat map with georeferenced bounds.
    bool (*mapIsGeoreferenced)();
    // The drag and press callbacks of the object strip 3704 (the object-list mouse handling).
    int32_t (*objectListDrop)(Control* items, int32_t source, int32_t target, int32_t code);
    int32_t (*objectListPress)(Control* items, int32_t index, int32_t code, int32_t x, int32_t y);
    // Around the picker (which moves the globe view into itself with the editor's
    // setPreviewViewport): the route markers, the
    // overlay objects of the 3D view (compass rose, elevation profile, navigation ball by the
    // project's settings), the atmosphere strengths (ground, objects, particles, images,
    // texts, routes), the side-panel tab (returns the old tab).
    void (*setOverlayObjectsShown)(bool shown);
    void (*setAtmosphereStrengths)(float strength);
    int32_t (*setSidePanelTab)(int32_t tab);
};
void setCatalogueShell(const CatalogueShell& shell);
const CatalogueShell& catalogueShell();

// ---- 2. Object strips ------------------------------------------------------------------------
// Where one strip is drawn: the bar, its clip rectangle and the top of the pictures.
struct StripPlace {
    int32_t left, top, width;      // bar (left, top) width x 110, clip width x 115
    uint32_t scrollBarId;          // 202 or 3702
    uint32_t subcategoryId;        // 201 or 3701
    int32_t importAll;             // 1: every frame drawn selected
    const PoolObjectRecord* record;
};
// Left edge of item n: left + n x 116 - scroll position.
inline int32_t stripItemLeft(const StripPlace& s, int32_t n, int32_t scroll) { return s.left + n * kStripPitch - scroll; }
// Draws the strip of the current package and subcategory, or of the current list.
void drawObjectStrip(GuiWindow* window, ControlList* list, const StripPlace& place);
// A B, G, R, A preview as R, G, B, A with the grey-58 background transparent.
void previewToRgba(const uint8_t* bgra, uint8_t* rgba);
// A list thumbnail (R, G, B) as R, G, B, A: alpha 0 on the background, else 255.
void thumbnailToRgba(const uint8_t* rgb, uint8_t* rgba);

// ---- 3. Catalogue panel --------------------------------------------------------------------
constexpr uint32_t kCatalogueMainChoice = 3700, kCatalogueSubChoice = 3701, kCatalogueScrollBar = 3702,
                   kCatalogueStrip = 3704, kCatalogueImportAll = 3706, kCatalogueRealSize = 3707,
                   kCatalogueUsePlace = 3710, kCatalogueMainLabel = 3720, kCatalogueSubLabel = 3721;

extern PoolObjectRecord* catalogueSelection;   // the record the panel shows and edits (set by the caller)
extern int32_t catalogueImportAll, catalogueRealSize;
extern int32_t keepCatalogueScroll;             // set during a redraw right after a drop

// Paints the area, normalises catalogueSelection, refreshes 3701, 3702 and 3704, the switches and the strip.
void drawCataloguePanel();
// The three switches 3706, 3707 and 3710 from the record.
void updateCatalogueButtons();
// The panel's strip (the current package's subcategory, or the current list).
void drawCatalogueItems();
void drawCatalogueListItems();
// The drag image of the dragged strip item: 112 x 84 pixels (the preview as delivered); no
// pixels when memory ran out. freeCataloguePreview frees them.
DragImage copyCataloguePreview(Control* items, int32_t index);
void freeCataloguePreview(DragImage* image);
// Points the toolkit's drag-image source of the strip at the two functions above.
void installCatalogueDragImages();

// ---- 4. Object picker dialog ---------------------------------------------------------------
enum PickerResult : int32_t {
    PickerAccepted = 0x1, PickerStyleChanged = 0x2, PickerObjectChanged = 0x4, PickerImportAll = 0x8,
    PickerRealSize = 0x10,
};
// The remembered choices (for the whole run).
extern uint32_t lastPickerColour;
extern int32_t lastPickerCategory, lastPickerRow, lastPickerStyle;
extern int32_t pickerImportAll, pickerRealSize;

// The modal picker over the main window; edits the record in place and returns the result bits.
// flags bit 0 offers "Import all objects of this type", bit 1 withdraws the offer. The preview
// is built above (longitude, latitude).
int32_t ObjectPickerDialog(PoolObjectRecord* record, int32_t flags, int32_t areaWidth, int32_t areaHeight,
                           double longitude, double latitude);
