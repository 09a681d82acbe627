// The object strip's mouse: choosing an item, its drag image, and the free
// object dropped into the 3D view.
//
// Sections: the drag's state, choosing the item, dropping, the callback.
#include "editor/object_strip.h"

#include "editor/control_registry_pages.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/scene_edit.h"
#include "editor/scene_edit_internal.h"
#include "editor/settings_memory.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/globe_objects.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "catalogue/catalogue.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

#include <cstdlib>

using namespace scene_edit;

namespace {

// Carries one mouse drag from the catalogue strip into the 3D view, with its state in the single
// `drag` record. The probe event resets that record, so it has to come before the press. The press
// turns the pointer position into an item, fills the shared catalogue selection and prepares the
// drag image. Each move then either shifts that image, tries to create the object once the pointer
// is well inside the view, or moves the object already created. The release only removes the
// image; the new object is already in the project by then.
constexpr uint32_t kStripScrollBar = 3702, kOriginalSizeToggle = kCatalogueRealSizeToggle;
constexpr int kNoPosition = -1000;
constexpr uint32_t kHasPosition = 0x20000, kUsePlace = 0x200000, kRealSize = 0x100000, kRealSizeOn = 0x400000;
// Either of the two bits is enough to make an item take a colour preference.
constexpr uint32_t kColourable = 0x3;
constexpr uint32_t kNoColourPref = 0xFFFF0000;
constexpr double kRealSizeScale = 500000.0;
enum StripEvent : int32_t { kProbe = 64, kPress = 8, kMove = 16, kRelease = 32 };

// ---- The drag's state -----------------------------------------------------------------

struct StripDrag {
    int lastX = kNoPosition, lastY = kNoPosition;
    bool imageShown = false;
    bool objectPlaced = false;
    bool loadFailed = false;   // one attempt (and at most one message) per drag
    int32_t opacity = 0;       // the strip's drag-image opacity, percent
    DragImage image{};
    DragImage saved{};
};
StripDrag drag;

GuiWindow* window() { return mainWindowRecord.mainWindow; }

void eraseShownImage() {
    // Erases at lastX and lastY, where the image was drawn, so callers must call this before they
    // store a new pointer position.
    if (drag.imageShown && drag.saved.pixels && window()) eraseDragImage(window(), &drag.saved, drag.lastX, drag.lastY);
    drag.imageShown = false;
}

void releaseImages() {
    // The two buffers have different owners: `saved` comes from calloc here, `image` from
    // dragImageSource and goes back through its release. Both are reset afterwards, so a second
    // call frees nothing twice.
    std::free(drag.saved.pixels);
    drag.saved = DragImage{};
    if (drag.image.pixels && dragImageSource.release) dragImageSource.release(&drag.image);
    drag.image = DragImage{};
}

bool originalSizeOn() { return editorControlList && getToggleState(editorControlList, kOriginalSizeToggle) != 0; }

// On the globe, or on a flat map with a geographic reference.
bool mapIsGeoreferenced() {
    const ProjectHeader& h = projectHeader;
    // Four zero bounds mean a flat map without a reference; a single nonzero bound is enough to
    // count as one.
    return h.flatMapMode != 1 || h.flatMapWest != 0 || h.flatMapSouth != 0 || h.flatMapEast != 0 ||
           h.flatMapNorth != 0;
}

// ---- Choosing the item ------------------------------------------------------------------

// The record of item n of the current package's category, or of the list shown;
// false when n lies beyond the list's capacity (nothing chosen).
bool chooseItem(PoolObjectRecord& record, int n) {
    // currentPackage also selects the special lists: a valid index is a package, a value equal to
    // packageCount the favourites, and anything else, negative values included, the last used
    // list.
    if (currentPackage >= 0 && currentPackage < packageCount) {
        const int row = nthItemRow(record, n);
        takePoolRow(record, currentPackage, row);
        setPoolRowIndex(record, row);
        setPoolStyleIndex(record, 0);
        uint32_t flags = poolFlags(record);
        if ((flags & kRealSize) && originalSizeOn()) {
            setPoolFlags(record, flags | kRealSizeOn);
        } else {
            // realSizeScale divides by this float, so 1 makes the item use the plain base scale.
            record.floats[6] = 1.0f;
        }
        flags = poolFlags(record);
        if (flags & kColourable) record.colour = readColourPref(record, kNoColourPref);
    } else if (currentPackage == packageCount) {
        if (n >= kFavouritesCapacity) return false;
        // The whole record is copied, so style, flags, colour and size stay as stored instead of
        // being reset as for a package row.
        record = favouritesList[n].record;
    } else {
        if (n >= kLastUsedCapacity) return false;
        record = lastUsedList[n].record;
    }
    return true;
}

void pressItem(Control* controls, int32_t index, int x, int y) {
    // Stored before any early return, so the first move measures its distance from the press.
    drag.lastX = x, drag.lastY = y;
    if (controls && index >= 0) drag.opacity = controls[index].dragOpacity;
    PoolObjectRecord* record =
        sceneEditServices().catalogueSelection ? sceneEditServices().catalogueSelection() : nullptr;
    if (!record) return;
    const int scroll = editorControlList ? getScrollPosition(editorControlList, kStripScrollBar) : 0;
    // Position along the whole strip, scrolled part included. With the area at x = 100, a press at
    // 400 and a scroll of 50, the offset is 400 - 108 + 50 = 342, and 342 / 116 selects item 2,
    // the third.
    const int offset = x - (screenLayout.timelineArea.x + kObjectStripInset) + scroll;
    // Integer division truncates toward zero, so without this test an offset of -5 would select
    // item 0.
    if (offset < 0) return;
    const int n = offset / kObjectStripPitch;
    if (n >= countCategoryItems(*record)) return;
    if (!chooseItem(*record, n)) return;
    if (sceneEditServices().showCatalogueChoice) sceneEditServices().showCatalogueChoice();
    releaseImages();
    if (dragImageSource.copy) drag.image = dragImageSource.copy(controls, index);
    if (drag.image.pixels && drag.image.width > 0 && drag.image.height > 0) {
        drag.saved.width = drag.image.width, drag.saved.height = drag.image.height;
        // Four bytes per pixel, the same size as the image. If the allocation fails, moveImage
        // draws nothing, but the drop still works.
        drag.saved.pixels =
            static_cast<uint32_t*>(std::calloc(size_t(drag.image.width) * size_t(drag.image.height), 4));
    }
}

// ---- Dropping ------------------------------------------------------------------------------------

// The base scale of a dropped object at its real size.
double realSizeScale(const PoolObjectRecord& record) {
    double scale = kRealSizeScale;
    if (!isRegionalObjectPackage(record.packageName)) {
        const double own = record.floats[6];
        // An own size of 2 gives 500000 / 2 = 250000. Regional packages skip this division.
        scale /= own > 0 ? own : 1.0;   // a row size of 0 or less counts as 1
    }
    const ProjectHeader& h = projectHeader;
    // Converts from degrees to map units by latitude span over map height: north 50, south 40 and
    // an extent of 5 double the scale. The last test prevents a division by zero.
    if (h.flatMapMode == 1 && mapIsGeoreferenced() && h.flatMapExtent[3] != 0)
        scale *= (h.flatMapNorth - h.flatMapSouth) / h.flatMapExtent[3];
    return scale;
}

void placeDroppedObject(int k, KST::Object* object, const PoolObjectRecord& record, int viewX, int viewY) {
    ProjectHeader& h = projectHeader;
    FreeObjectRecord& r = freeObjectRecords[k];
    h.currentFreeObject = int16_t(k);
    // k is the old count, so the object takes the first slot after the existing ones and the count
    // grows by one.
    h.freeObjectCount = int16_t(k + 1);
    FreeObjectSceneNodes[k] = object;
    double v[6] = {};
    if (sceneEditServices().getViewpoint) sceneEditServices().getViewpoint(v);
    // The view's own position is the fallback; screenToGeo replaces it with the point under the
    // pointer when that service is set.
    double lat = v[0], lon = v[1];
    if (sceneEditServices().screenToGeo) sceneEditServices().screenToGeo(viewX, viewY, &lat, &lon);
    const uint32_t flags = poolFlags(record);
    // An item with its own place ignores the drop point, but only if both flags are set and the
    // map can locate it. The view then flies there.
    if ((flags & kHasPosition) && (flags & kUsePlace) && mapIsGeoreferenced()) {
        lon = record.floats[0], lat = record.floats[1];
        // Converted in place, so the flight and the stored fields both get map coordinates.
        if (h.flatMapMode == 1) geoToFlatMap(&lon, &lat);
        if (sceneEditServices().startCameraFlight) sceneEditServices().startCameraFlight(1, lon, lat);
    }
    setFieldAt<double>(r, 800, lon);
    setFieldAt<double>(r, 808, lat);
    setFieldAt<double>(r, 816, 0.0);
    r.objectKind = 0;
    // Comes before the size and link fields are written, so those values stand whatever the recall
    // puts into the record.
    if (sceneEditServices().recallSettings) sceneEditServices().recallSettings(kMemoryFreeObject);
    else recallFreeObjectSettings();
    if (originalSizeOn()) {
        setFieldAt<int16_t>(r, 544, 100);
        setFieldAt<double>(r, 864, realSizeScale(record));
    } else {
        setFieldAt<double>(r, 864, globeObjectServices().modelRadius ? globeObjectServices().modelRadius(object) : 1.0);
    }
    setFieldAt<int32_t>(r, 552, -1);
    setFieldAt<int16_t>(r, 848, -1);   // the link's route (int16): +850 is "Size static"
    if (globeObjectServices().addObject) globeObjectServices().addObject(object);
    if (globeViewServices().setCurrentObject) globeViewServices().setCurrentObject(object);
    // From here on moves go to moveDropped, so one drag creates at most one object.
    drag.objectPlaced = true;
    recordUndo(kUndoFreeObjectDrop);
}

void dropIntoView(int x, int y) {
    // Must run before lastX and lastY change, because the erase uses the old position.
    if (drag.image.pixels && (x != drag.lastX || y != drag.lastY)) eraseShownImage();
    drag.lastX = x, drag.lastY = y;
    ProjectHeader& h = projectHeader;
    const int k = h.freeObjectCount;
    if (k < 0 || k >= kMaxFreeObjects || drag.loadFailed) return;
    PoolObjectRecord* selection =
        sceneEditServices().catalogueSelection ? sceneEditServices().catalogueSelection() : nullptr;
    if (!selection) return;
    FreeObjectRecord& r = freeObjectRecords[k];
    // Slot k is not counted yet. If the load fails, freeObjectCount stays unchanged and the slot
    // remains unused.
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + 556, selection, sizeof *selection);
    // Zero marks the object as lying on the globe; the mini-map draws dots only for such objects.
    setFieldAt<int16_t>(r, 546, 0);
    if (globeObjectServices().clearLoadErrorSuppression) globeObjectServices().clearLoadErrorSuppression();
    KST::Object* object = globeObjectServices().loadPoolObjectInPlace ? globeObjectServices().loadPoolObjectInPlace(selection) : nullptr;
    if (globeObjectServices().clearLoadErrorSuppression) globeObjectServices().clearLoadErrorSuppression();
    if (object) {
        const LayoutRect& vp = screenLayout.previewViewport;
        // Window y grows downward, view y upward. With a viewport at y = 100 and height 400,
        // window row 100 becomes 399 and row 499 becomes 0.
        placeDroppedObject(k, object, *selection, x - vp.x, vp.y + vp.height - 1 - y);
    } else {
        drag.loadFailed = true;
    }
    if (sceneEditServices().drawSidePanelKeepingStrip)
        sceneEditServices().drawSidePanelKeepingStrip();
    else
        drawSidePanelNow();
    invalidatePreview();
}

void moveDropped(int x, int y) {
    // Taken before lastX and lastY are overwritten. dy keeps the window's downward direction,
    // although the position passed below is flipped.
    const int dx = x - drag.lastX, dy = y - drag.lastY;
    drag.lastX = x, drag.lastY = y;
    const int k = projectHeader.currentFreeObject;
    // currentFreeObject is shared project state, so it is checked against the array; an index
    // outside it grabs nothing.
    editorDragState.grabbedObject = k >= 0 && k < kMaxFreeObjects ? FreeObjectSceneNodes[k] : nullptr;
    editorDragState.grabbedKind = kPickFreeObject;
    editorDragState.grabOffsetX = editorDragState.grabOffsetY = 0;
    const LayoutRect& vp = screenLayout.previewViewport;
    dragSelectedElement(x - vp.x, vp.y + vp.height - 1 - y, dx, dy);
    refreshPreviewNow();
}

void moveImage(int x, int y) {
    if (drag.image.pixels && drag.saved.pixels && (x != drag.lastX || y != drag.lastY) && window()) {
        // The old image goes first, while lastX and lastY still hold its position; drawing then
        // reuses the same `saved` buffer.
        eraseShownImage();
        drawDragImage(window(), &drag.image, &drag.saved, x, y, drag.opacity);
        drag.imageShown = true;
    }
    drag.lastX = x, drag.lastY = y;
}

}  // namespace

// ---- The callback ----------------------------------------------------------------------------------

int32_t objectListNoopCallback(Control*, int32_t, int32_t, int32_t) { return 0; }

int32_t onObjectListMouse(Control* controls, int32_t index, int32_t event, int32_t x, int32_t y) {
    switch (event) {
    case kProbe:
        // Must precede the reset below, which would otherwise overwrite the buffer pointers and
        // leak both images.
        releaseImages();
        drag = StripDrag{};
        if (window()) drawStillPreview(window());
        break;
    case kPress: pressItem(controls, index, x, y); break;
    case kMove: {
        const LayoutRect& vp = screenLayout.previewViewport;
        const bool inner = x >= vp.x + kObjectDropMargin && x < vp.x + vp.width - kObjectDropMargin &&
                           y >= vp.y + kObjectDropMargin && y < vp.y + vp.height - kObjectDropMargin;
        // Tested first, so a placed object keeps following the pointer even outside the drop
        // margin.
        if (drag.objectPlaced)
            moveDropped(x, y);
        else if (inner)
            dropIntoView(x, y);
        else
            moveImage(x, y);
        break;
    }
    case kRelease:
        // Erasing needs the saved pixels, so it comes before they are freed; the other order would
        // leave the image on screen.
        eraseShownImage();
        releaseImages();
        break;
    default: break;
    }
    return 0;
}
