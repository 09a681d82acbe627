// catalogue_panel.cpp: the catalogue area of the main window's Objects page
// (controls 3700-3721): the panel box, the subcategory choice, the strip with
// its scroll bar and drag source, the three switches, and the drag image of
// a strip item. Also the record normalisation the picker shares.

#include <algorithm>
#include <cstring>

#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/catalogue/catalogue_ui.h"
#include "scene/catalogue/catalogue_ui_internal.h"

// Draws the catalogue area and keeps its controls in step with the selected pool record.
// drawCataloguePanel repairs the record first, then sets up the subcategory choice, scroll bar and
// drag source, and finally updates the switches and draws the strip. The functions share
// catalogueSelection and currentPackage, where the two values after the last package stand for
// Favourites and Last used. The drawing functions return early without a selection or a control
// list. The drag image functions at the end hand out a copy of the selected item's preview.
PoolObjectRecord* catalogueSelection = nullptr;
int32_t catalogueImportAll = 0, catalogueRealSize = 0;
int32_t keepCatalogueScroll = 0;
// These values are what normaliseCatalogueRecord gives to a record that has no object yet.
uint32_t lastPickerColour = 0xFFFF0000u;
int32_t lastPickerCategory = 0, lastPickerRow = 0, lastPickerStyle = 0;

namespace {

constexpr int32_t kPanelBoxFlags = 3;
constexpr int32_t kDragOpacity = 75;

struct Area {
    int32_t x = 0, y = 0, w = 0;
};
Area catalogueArea() {
    // Without the shell callback the area stays all zero.
    Area a;
    if (catalogueShell().catalogueArea) catalogueShell().catalogueArea(&a.x, &a.y, &a.w);
    return a;
}

ControlList* mainControls() { return catalogueShell().mainControls ? catalogueShell().mainControls() : nullptr; }

// Lets a control be reset with the flags it already has; an id that is not in the list gives 0.
uint32_t flagsOf(ControlList* list, uint32_t id) {
    const int32_t k = findControl(list, id);
    return k < 0 ? 0 : list->items[k].flags;
}


}  // namespace

const uint8_t* cataloguePanelColour() {
    // Static, so the returned pointer stays valid after the call.
    static const uint8_t fallback[4] = {40, 40, 40, 255};
    return panelColourPiece ? panelColourPiece : fallback;
}

// With 5 packages, numbered 0 to 4, Favourites is 5 and Last used is 6.
bool inCatalogueList() { return currentPackage == packageCount || currentPackage == packageCount + 1; }

const PoolListEntry* currentListEntry(int32_t n) {
    const bool favourites = currentPackage == packageCount;
    const uint32_t count = favourites ? favouritesCount : lastUsedCount;
    // Returns null outside the two lists and for a position past the end, so callers must test the
    // result.
    if (!inCatalogueList() || n < 0 || uint32_t(n) >= count) return nullptr;
    return favourites ? &favouritesList[n] : &lastUsedList[n];
}

// Brings the record back within what the current package offers. The checks run from subcategory
// to row to style, because each depends on the choice before it. It also sets pickerColour, from
// the record or from the last pick.
void normaliseCatalogueRecord(PoolObjectRecord& r) {
    if (poolHasObject(r)) {
        pickerColour = r.colour;
    } else {
        pickerColour = lastPickerColour;
        setPoolCategory(r, lastPickerCategory);
        setPoolRowIndex(r, lastPickerRow);
        setPoolStyleIndex(r, lastPickerStyle);
    }
    // The two lists have no package index of their own, so p is -1 and the subcategory check is
    // skipped.
    const int p = currentPackage < packageCount ? currentPackage : -1;
    if (p >= 0 && poolCategory(r) >= packageTable[p].subcategoryCount) setPoolCategory(r, 0);
    // A position past the end of the category falls back to the category's first item.
    if (itemPosition(r) >= countCategoryItems(r)) setPoolRowIndex(r, nthItemRow(r, 0));
    const PoolTypeRow* row = packageRow(p, poolRowIndex(r));
    if (row && poolStyleIndex(r) >= row->styleCount) setPoolStyleIndex(r, 0);
}

void fillSubcategoryChoice(GuiWindow* window, ControlList* list, uint32_t id, const PoolObjectRecord& record) {
    if (findControl(list, id) < 0) return;
    freeControlBitmaps(list, id);
    const bool inPackage = currentPackage >= 0 && currentPackage < packageCount;
    int32_t n = 1;
    int32_t* values = nullptr;
    int32_t value = 0;
    if (inPackage) {
        std::u16string items;
        // Limits the entry count to 0 to 1000 whatever the package table says.
        n = std::max(0, std::min(packageTable[currentPackage].subcategoryCount, 1000));
        // The subcategory names are the package texts 1 to n, joined with '|' into one list text.
        for (int32_t k = 1; k <= n; ++k) items += std::u16string(packageText(currentPackage, uint32_t(k))) + u"|";
        copyText16(listTextBuffer, kListTextBufferUnits, items.c_str());
        values = sortListText(n, 0);
        value = poolCategory(record);
    } else {
        // Outside a package the control keeps a single placeholder entry and is disabled below.
        copyText16(listTextBuffer, kListTextBufferUnits, u"---");
    }
    resetChoiceButton(list, -1, -1, -1, -1, ~0u, id, value, n, -1, keepImage(), keepImage(), keepImage(),
                      keepImage(), keepPointer<const uint8_t* const*>(), -1, values);
    renderChoiceButtonSkinOnFirstDraw(list, id, listTextBuffer, n);
    setControlDisabled(window, list, id, inPackage ? 0 : 1);
}

// The total is never less than the visible width, so the upper limit of the position cannot be
// negative. With ten items and room for four, item 8 would start at 8 pitches but is held at 10 -
// 4 = 6, which keeps the strip filled.
void stripScrollRange(const PoolObjectRecord& record, int32_t visible, int32_t* total, int32_t* position) {
    *total = std::max(countCategoryItems(record) * kStripPitch, visible);
    *position = std::max(0, std::min(itemPosition(record) * kStripPitch, *total - visible));
}

void drawCataloguePanel() {
    GuiWindow* window = mainWindowRecord.mainWindow;
    ControlList* list = mainControls();
    if (!list || !catalogueSelection) return;
    PoolObjectRecord& rec = *catalogueSelection;
    const Area a = catalogueArea();
    const uint8_t* colour = cataloguePanelColour();
    drawTranslucentBox(window, a.x + 4, a.y + 84, a.w, 135, 24, colour[0], colour[1], colour[2], 255, kPanelBoxFlags,
                       panelFramePieces);
    drawLabelText(window, list, kCatalogueMainLabel, uiText(kTextMainCategory), uiFonts[1]);
    drawLabelText(window, list, kCatalogueSubLabel, uiText(kTextSubcategory), uiFonts[1]);
    // Must come before the record is normalised, since every check there depends on the package.
    if (currentPackage >= packageCount + 2) currentPackage = 0;
    normaliseCatalogueRecord(rec);
    // A record still without an object is filled from its row in the package, or from the first
    // entry of the list. If that list is empty, the record stays as it is.
    if (!poolHasObject(rec)) {
        if (!inCatalogueList())
            takePoolRow(rec, currentPackage, poolRowIndex(rec));
        else if (const PoolListEntry* e = currentListEntry(0))
            rec = e->record;
    }
    fillSubcategoryChoice(window, list, kCatalogueSubChoice, rec);
    const int32_t visible = a.w - 8;
    int32_t total, position;
    stripScrollRange(rec, visible, &total, &position);
    // A nonzero keepCatalogueScroll leaves the scroll bar and its position as they are across a
    // redraw.
    if (!keepCatalogueScroll) {
        resetScrollBar(list, a.x + 8, a.y + 204, visible, 10, flagsOf(list, kCatalogueScrollBar), kCatalogueScrollBar,
                       0, 100, 200, 12, 0, panelScrollBarPieces[0], panelScrollBarPieces[1],
                       panelScrollBarPieces[2], panelScrollBarPieces[3], panelScrollBarPieces[4],
                       panelScrollBarPieces[5], drawCatalogueItems);
        // Gives the freshly reset bar the range and position worked out by stripScrollRange.
        setScrollRange(window, list, kCatalogueScrollBar, visible, position, total);
    }
    resetDragSource(list, a.x + 8, a.y + 88, visible, 115, flagsOf(list, kCatalogueStrip), kCatalogueStrip,
                    kDragOpacity, catalogueShell().objectListDrop, catalogueShell().objectListPress);
    // The switches come before the strip because this call may change catalogueImportAll, which
    // drawCatalogueItems passes on.
    updateCatalogueButtons();
    drawCatalogueItems();
}

void updateCatalogueButtons() {
    GuiWindow* window = mainWindowRecord.mainWindow;
    ControlList* list = mainControls();
    if (!list || !catalogueSelection) return;
    PoolObjectRecord& rec = *catalogueSelection;
    for (uint32_t id : {kCatalogueImportAll, kCatalogueRealSize, kCatalogueUsePlace}) setControlVisible(list, id, 1);
    // With no items in the category the switches go off, and so do the variables and the record
    // flag behind them.
    if (countCategoryItems(rec) < 1) {
        setControlDisabled(window, list, kCatalogueImportAll, 1);
        setControlDisabled(window, list, kCatalogueRealSize, 1);
        setToggleState(window, list, kCatalogueImportAll, 0);
        setToggleState(window, list, kCatalogueRealSize, 0);
        setToggleState(window, list, kCatalogueUsePlace, 0);
        catalogueRealSize = 0;
        setPoolFlag(rec, RealSizeOn, false);
        catalogueImportAll = 0;
        return;
    }
    const uint32_t flags = poolFlags(rec);
    // A missing callback counts as a map that is not georeferenced.
    const bool onMap = catalogueShell().mapIsGeoreferenced && catalogueShell().mapIsGeoreferenced();
    setControlDisabled(window, list, kCatalogueImportAll, (flags & ImportAllOffered) && onMap ? 0 : 1);
    setToggleState(window, list, kCatalogueImportAll, 0);
    // Import all does not survive an update; it has to be switched on again each time.
    catalogueImportAll = 0;
    // Real size is available if the object offers it itself, or if import all is available on this
    // map.
    if ((flags & RealSize) || ((flags & ImportAllOffered) && onMap)) {
        setControlDisabled(window, list, kCatalogueRealSize, 0);
        catalogueRealSize = (flags & RealSizeOn) ? 1 : 0;
    } else {
        catalogueRealSize = 0;
        // The flag is cleared in the record too, so an unavailable real size does not stay on
        // unseen.
        setPoolFlag(rec, RealSizeOn, false);
        setControlDisabled(window, list, kCatalogueRealSize, 1);
    }
    setToggleState(window, list, kCatalogueRealSize, catalogueRealSize);
    const bool place = (flags & HasPlace) != 0;
    setControlDisabled(window, list, kCatalogueUsePlace, place ? 0 : 1);
    // The toggle shows on only if the object has a place; the record's UsePlace flag itself is not
    // changed.
    setToggleState(window, list, kCatalogueUsePlace, place && (flags & UsePlace) ? 1 : 0);
}

void drawCatalogueItems() {
    ControlList* list = mainControls();
    if (!list || !catalogueSelection) return;
    const Area a = catalogueArea();
    const StripPlace place{a.x + 8, a.y + 88, a.w - 8, kCatalogueScrollBar, kCatalogueSubChoice, catalogueImportAll,
                           catalogueSelection};
    drawObjectStrip(mainWindowRecord.mainWindow, list, place);
}

void drawCatalogueListItems() { drawCatalogueItems(); }

// Returns a picture in newly allocated memory, which freeCataloguePreview releases. If the
// allocation fails, pixels is null and the size is still filled in.
DragImage copyCataloguePreview(Control*, int32_t) {
    DragImage image{kPreviewWidth, kPreviewHeight, nullptr};
    image.pixels = static_cast<uint32_t*>(memAlloc(kPreviewBytes));
    if (!image.pixels) return image;
    // The entry's own package: in Favourites and Last used that of the selected record.
    const uint8_t* preview = nullptr;
    if (catalogueSelection) {
        const int p = inCatalogueList() ? packageIndexOf(catalogueSelection->packageName) : currentPackage;
        preview = rowPreview(p, poolRowIndex(*catalogueSelection));
    }
    if (preview)
        std::memcpy(image.pixels, preview, kPreviewBytes);
    else
        std::memset(image.pixels, 0, kPreviewBytes);   // no picture: a cleared one
    return image;
}

// Frees the pixels only; the DragImage itself belongs to the caller.
void freeCataloguePreview(DragImage* image) {
    if (!image) return;
    memFree(image->pixels);
    image->pixels = nullptr;
}

void installCatalogueDragImages() {
    // The two callbacks belong together: the pixels come from memAlloc in one and go to memFree in
    // the other.
    dragImageSource.copy = copyCataloguePreview;
    dragImageSource.release = freeCataloguePreview;
}
