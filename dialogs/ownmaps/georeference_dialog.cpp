// The georeference dialog: the world preview with the imported raster in its
// placement frame, dragged by its corners, edges or as a whole, panned with
// the right button, zoomed between levels 0 and 8, or placed by typed edges.
// Ok hands the placement back in degrees with the raster's pixel steps.
//
// Sections: the preview's window drawing, the dialog's state and texts, the
// drag-area and knob callbacks, the dialog.
#include "dialogs/ownmaps/own_map_import_ui.h"

#include "dialogs/dialog_frame.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "imaging/imaging.h"
#include "maps/maps.h"
#include "platform/platform.h"
#include "project/project.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

// ---- The preview's window drawing ------------------------------------------------------

namespace {

// Runs a modal editor for one placement, held both as degrees in MapPlacement and as world pixels
// in the view's frame. Drags change the frame and derive the degrees from it; typed edges and
// zooming go from degrees to frame. The state lives on the stack of GeoreferenceDialog, and the
// control callbacks reach it through the pointer active. Painting has a fixed order: the cached
// map pixels, the raster blended over them, then the inverted frame. The cache is rebuilt from
// tiles after a pan ends, a zoom or a check box change, while other changes just blit it again.
GuiWindow* previewWindow() { return mainWindowRecord.mainWindow; }

// A buffer smaller than the preview means nothing has been composed for this size yet, and
// blitting it would read past its end.
void blitPreviewPixels(GeoreferenceView& view) {
    if (view.previewPixels.size() < size_t(view.previewWidth) * size_t(view.previewHeight) * 4) return;
    blitImage(previewWindow(), view.previewPixels.data(), view.previewX, view.previewY, view.previewWidth,
              view.previewHeight, kImageBgrx, nullptr);
}

}  // namespace

// The blit covers the raster and the frame in the window, so drawPlacementFrame has to follow, as
// recompose does.
void composeWorldPreview(GeoreferenceView& view) {
    composePreviewPixels(view);
    blitPreviewPixels(view);
}

// Scales the visible part of the imported raster into a temporary buffer and blends that into the
// window. If there is no raster, nothing visible, no memory or a failed resize, the map simply
// stays without it.
void drawPlacedRaster(GeoreferenceView& view) {
    const ImportRaster& r = importRaster;
    if (!r.pixels || !previewWindow()) return;
    // Clipping comes before the allocation so that the buffer covers no more than the preview. At
    // level 8 the world is 262144 pixels wide, and a full-size copy of a large frame would be
    // enormous.
    const PlacedRasterClip k = placedRasterClip(view, r.width, r.height);
    if (!k.visible) return;
    const bool alpha = r.bitsPerPixel == 32;
    const int32_t bytes = alpha ? 4 : 3;
    std::unique_ptr<uint8_t[]> scaled(new (std::nothrow) uint8_t[size_t(k.width) * size_t(k.height) * size_t(bytes)]);
    if (!scaled) return;
    // This writes the alpha bytes of importRaster itself, so it has to run before the resize reads
    // them.
    if (alpha) applySoftEdge(georeferenceSwitches.edgeFadeOn != 0, georeferenceSwitches.edgeFadeWidth);
    // The source rectangle runs from the first visible raster pixel to the raster's end; the
    // destination size cuts off the rest. The factors come from the full frame size, not the
    // clipped one, so a raster 1000 wide in a frame 500 wide keeps the factor 0.5 however much of
    // it is scrolled away.
    const ImageRect roi{k.srcX, k.srcY, r.width - k.srcX, r.height - k.srcY};
    const double xFactor = double(k.fullWidth) / r.width, yFactor = double(k.fullHeight) / r.height;
    const ImageStatus status =
        alpha ? resize8uC4(r.pixels, {r.width, r.height}, r.rowStep, &roi, scaled.get(), k.width * 4,
                           {k.width, k.height}, xFactor, yFactor, 1)
              : resize8uC3(r.pixels, {r.width, r.height}, r.rowStep, &roi, scaled.get(), k.width * 3,
                           {k.width, k.height}, xFactor, yFactor, 1);
    if (status != ImageStatus::Ok) return;
    GuiCanvas canvas = windowCanvas(previewWindow());
    // Opacity is a percentage here and a byte in the blend: 50 becomes 50 * 255 / 100 = 127.
    blitImageWithOpacity(canvas, scaled.get(), view.previewX + k.dx, view.previewY + k.dy, k.width, k.height,
                         alpha ? kImageBgrx : kImageBgr, view.opacity * 255 / 100);
}

// Must be called over a freshly blitted map. The frame is drawn by inverting pixels and the raster
// by blending, so a second call on the same picture would add the raster again on top of what is
// there.
void drawPlacementFrame(GeoreferenceView& view) {
    drawPlacedRaster(view);
    if (!previewWindow()) return;
    GuiCanvas canvas = windowCanvas(previewWindow());
    for (PreviewPixel p : placementFramePixels(view)) invertPixel(canvas, view.previewX + p.x, view.previewY + p.y);
}

// Shows the cached pixels moved by the pan distance without reading tiles, which keeps dragging
// quick. If the copy cannot be allocated, the window keeps its last picture until the pan ends.
void drawShiftedPreview(GeoreferenceView& view, int32_t shiftX, int32_t shiftY) {
    std::vector<uint8_t> shifted;
    try {
        shiftedPreview(view, shiftX, shiftY, shifted);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (shifted.empty()) return;
    blitImage(previewWindow(), shifted.data(), view.previewX, view.previewY, view.previewWidth, view.previewHeight,
              kImageBgrx, nullptr);
}

// ---- The dialog's state and texts ----------------------------------------------------------

namespace {

enum : uint32_t {
    kOkId = 100, kCancelId = 101, kTitleId = 102, kWestId = 103, kEastId = 104, kNorthId = 105, kSouthId = 106,
    kPreviewId = 107, kZoomInId = 108, kZoomOutId = 109, kOpacityKnobId = 110, kOpacityMinusId = 111,
    kOpacityPlusId = 112, kBoundariesId = 113, kEdgeToggleId = 114, kEdgeKnobId = 115, kEdgeMinusId = 116,
    kEdgePlusId = 117, kCityNamesId = 118,
    kTransparencyLabel = 200, kLevelLabel = 201, kBoundariesLabel = 202, kEdgeLabel = 203, kEdgeValueLabel = 204,
    kCityNamesLabel = 205, kOpacityValueLabel = 206, kAreaLabel = 207, kZoomLabel = 208,
};
// The zoom buttons' icons: normal, hover, pressed from these members of iconButtonIcons28x24.
constexpr int32_t kZoomOutIcon = 15, kZoomInIcon = 18;
constexpr UiTextId kTextAdaptTheMap = 602, kTextMapLevel = 513, kTextMapZoom = 633, kTextBoundaries = 647,
                   kTextCityNames = 648, kTextAlphaEdge = 649, kTextAlphaArea = 650, kTextTransparency = 651;
// Capacity of one edge text in UTF-16 units including the closing zero, so 29 units can be shown
// or typed.
constexpr int32_t kCoordinateUnits = 30;
enum class DragMode { place, pan };

// Outlives the event loop, which matters because the text fields are given the texts arrays as
// their buffers and the callbacks write through the pointers held here.
struct GeoreferenceState {
    DialogFrame* frame = nullptr;
    GeoreferenceView view;
    MapPlacement* placement = nullptr;
    char16_t texts[4][kCoordinateUnits] = {};  // west, east, north, south
    DragMode mode = DragMode::place;
    // The frame part found at the press, as returned by framePartAt; 0 means the press missed the
    // frame.
    int32_t part = 0;
    // Relative to the preview's upper left corner, without the scroll.
    double pressX = 0, pressY = 0;
    // Drags are computed from this frame and the whole distance since the press, not from the last
    // step, so rounding and clamping do not add up along the way.
    PlacementFrame frameAtPress{};
    int32_t scrollAtPressX = 0, scrollAtPressY = 0;
};
// The callbacks carry no user pointer, so they find the dialog here. It is set while the dialog
// runs and null otherwise, in which case they return at once.
GeoreferenceState* active = nullptr;

// West, east, north, south: the same order as texts, the values in formatTexts and the targets in
// answerClick. The first two are longitudes, which is what the k < 2 tests rely on.
const uint32_t kFieldIds[4] = {kWestId, kEastId, kNorthId, kSouthId};

// Copies at most capacity - 1 units and closes the text with zero. A null source gives an empty
// text; capacity must be at least 1.
void copyCut(char16_t* to, int32_t capacity, const char16_t* from) {
    int32_t n = 0;
    for (; from && from[n] && n < capacity - 1; ++n) to[n] = from[n];
    to[n] = 0;
}

// Formats into a roomier buffer first, because the format functions are not told a size, then cuts
// the result to the field's capacity.
void formatTexts(GeoreferenceState& s) {
    char16_t wide[64];
    const MapPlacement& p = *s.placement;
    const double values[4] = {p.west, p.east, p.north, p.south};
    for (int k = 0; k < 4; ++k) {
        if (k < 2) formatLongitudeText(wide, values[k]);
        else formatLatitudeText(wide, values[k]);
        copyCut(s.texts[k], kCoordinateUnits, wide);
    }
}

void drawFields(GeoreferenceState& s) {
    ControlList* list = s.frame->controls();
    for (uint32_t id : kFieldIds) {
        const int32_t i = findControl(list, id);
        if (i >= 0) drawControl(s.frame->window(), list->items, i);
    }
}

// A label on the panel colour: "%d%%" of a value, or a UI text with a number.
void drawNumberLabel(GeoreferenceState& s, uint32_t id, const char* pattern, int32_t value) {
    // The pattern is used as a printf format with one int argument. For the level label it comes
    // from the UI texts, so a translation must keep exactly one matching integer conversion.
    // Longer results are cut to 95 bytes.
    char utf8[96];
    std::snprintf(utf8, sizeof utf8, pattern, value);
    const std::u16string text = utf8ToUtf16(utf8);
    const uint8_t* c = dialogSkin.panelColour;
    drawLabelTextOnColor(s.frame->window(), s.frame->controls(), id, text.c_str(), dialogSkin.fonts[0], c[0], c[1], c[2]);
}

void drawLevelLabel(GeoreferenceState& s) {
    drawNumberLabel(s, kLevelLabel, utf16ToUtf8(uiText(kTextMapLevel)).c_str(), s.view.level);
}

// The plain map again, then the raster and the frame over it.
void redrawPlacement(GeoreferenceState& s) {
    // The blit wipes the previous raster and frame, so the new ones start from the bare map.
    blitPreviewPixels(s.view);
    drawPlacementFrame(s.view);
}

void recompose(GeoreferenceState& s) {
    composeWorldPreview(s.view);
    drawPlacementFrame(s.view);
}

// ---- The drag-area and knob callbacks ---------------------------------------------------------

void onPreviewPress(Control*, int32_t, int32_t, int32_t x, int32_t y, int32_t controlX, int32_t controlY,
                    int32_t button) {
    // Records everything a drag needs to start from. The right button pans the map; another button
    // moves or resizes the frame.
    if (!active) return;
    GeoreferenceState& s = *active;
    s.mode = button == kGuiEventRightDown ? DragMode::pan : DragMode::place;
    s.pressX = x - controlX;
    s.pressY = y - controlY;
    s.frameAtPress = s.view.frame;
    s.scrollAtPressX = s.view.scrollX;
    s.scrollAtPressY = s.view.scrollY;
    // The frame is in world pixels, so the scroll is added: a press at 100 with a scroll of 300 is
    // tested at world x 400.
    s.part = framePartAt(s.view.frame, s.view.scrollX + s.pressX, s.view.scrollY + s.pressY);
}

// Handles one pointer position of a drag, in preview coordinates. Panning changes the scroll and
// leaves the placement alone; placing changes the placement and leaves the scroll alone.
void dragTo(GeoreferenceState& s, double x, double y, bool release) {
    if (s.mode == DragMode::pan) {
        int32_t scrollX = 0, scrollY = 0;
        panScroll(s.view, s.scrollAtPressX, s.scrollAtPressY, s.pressX, s.pressY, x, y, scrollX, scrollY);
        if (release) {
            // The map follows the pointer, so the scroll moves against it: scroll 200, pressed at
            // 50 and released at 20 gives 200 + 30 = 230. Tiles are read once, here at the end.
            s.view.scrollX = clampScroll(int32_t(s.scrollAtPressX + (s.pressX - x)), s.view.previewWidth, s.view.worldWidth);
            s.view.scrollY = clampScroll(int32_t(s.scrollAtPressY + (s.pressY - y)), s.view.previewHeight, s.view.worldHeight);
            recompose(s);
        } else {
            // previewPixels still shows the scroll at the press, so the shift is measured from
            // there and not from the previous step.
            s.view.scrollX = scrollX, s.view.scrollY = scrollY;
            drawShiftedPreview(s.view, scrollX - s.scrollAtPressX, scrollY - s.scrollAtPressY);
            drawPlacementFrame(s.view);
        }
        return;
    }
    if (s.part == 0) return;
    // Read at every step, so Ctrl can be pressed or let go in the middle of a drag.
    const bool ctrl = (s.frame->window()->modifiers & kModCtrl) != 0;
    s.view.frame = dragFrame(s.frameAtPress, s.part, x - s.pressX, y - s.pressY, ctrl, s.view.worldWidth,
                             s.view.worldHeight);
    // The degrees must follow the frame before the texts are formatted, because formatTexts reads
    // the placement.
    placementFromFrame(s.view, s.view.frame, *s.placement);
    formatTexts(s);
    drawFields(s);
    redrawPlacement(s);
}

void onPreviewDrag(Control*, int32_t, int32_t, int32_t x, int32_t y, int32_t controlX, int32_t controlY, int32_t) {
    if (!active) return;
    dragTo(*active, x - controlX, y - controlY, false);
    redrawWindowNow(active->frame->window());
}

void onPreviewRelease(Control*, int32_t, int32_t, int32_t x, int32_t y, int32_t controlX, int32_t controlY, int32_t) {
    if (!active) return;
    dragTo(*active, x - controlX, y - controlY, true);
}

// The opacity is stored before redrawing because drawPlacedRaster reads it from the view.
void onOpacityKnob(Control*, int32_t, int32_t value) {
    if (!active) return;
    active->view.opacity = std::clamp(value, 0, 100);
    redrawPlacement(*active);
    drawNumberLabel(*active, kOpacityValueLabel, "%d%%", active->view.opacity);
}

// The width is kept in the global switches rather than in the dialog's state, so it is still set
// when the dialog is opened again.
void onEdgeWidthKnob(Control*, int32_t, int32_t value) {
    if (!active) return;
    georeferenceSwitches.edgeFadeWidth = std::clamp(value, 0, 100);
    redrawPlacement(*active);
    drawNumberLabel(*active, kEdgeValueLabel, "%d%%", georeferenceSwitches.edgeFadeWidth);
}

// ---- The dialog ---------------------------------------------------------------------------------

std::unique_ptr<MBTilesStore> openPreviewStore(const char16_t* name) {
    // Returns null when the map directory is not found or the store does not open. The preview
    // then works without that layer, since readPreviewTile reports a null store as an unreadable
    // tile.
    if (lookupMapDir(name) != 0) return nullptr;
    // No separator is put after mapDirBuffer, so it has to end with one. For BlueMarble the path
    // ends in BlueMarble\BlueMarble.mbtiles.
    std::u16string path = std::u16string(mapDirBuffer) + name + u"\\" + name + u".mbtiles";
    std::unique_ptr<MBTilesStore> store(new (std::nothrow) MBTilesStore(path.c_str(), name, 0, 0, 0, 0, 0, 0));
    if (store && store->status() != StoreStatus::Ok) store.reset();
    return store;
}

// The frame's own add methods take positions relative to the dialog, while addDragArea, addKnob
// and addTextField are given window positions with f.x() and f.y() added. The rows below the
// preview hang on its height PH.
void addControls(GeoreferenceState& s) {
    DialogFrame& f = *s.frame;
    ControlList* list = f.controls();
    const int32_t W = f.width(), H = f.height(), PH = s.view.previewHeight;
    const uint8_t* fill = dialogSkin.insetFill;
    // Packs the three fill bytes with the first one highest: hex 10, 20, 30 becomes 0x102030.
    const uint32_t fillColour = uint32_t(fill[0]) << 16 | uint32_t(fill[1]) << 8 | fill[2];
    const uint8_t* const* step = dialogSkin.stepImages;
    // The id decides the row as well: the opacity knob stands at PH + 63, the edge width knob at
    // PH + 119.
    auto knob = [&](int32_t x, uint32_t id, int32_t value, ControlValueCallback callback) {
        addKnob(list, f.x() + x, f.y() + PH + (id == kOpacityKnobId ? 63 : 119), 80, 24, 0, id, 0, 100, value, 8, 0,
                dialogSkin.knobStrip, dialogSkin.knobStrip, dialogSkin.knobPressedStrip, dialogSkin.knobMaskStrip,
                callback);
    };
    // The first three step images belong to minus and the next three to plus. A skin without them
    // gets the sign drawn as button text.
    auto stepButton = [&](int32_t x, int32_t y, uint32_t id, bool plus) {
        f.addButton(x, y, 18, 24, id, step[plus ? 3 : 0], step[plus ? 4 : 1], step[plus ? 5 : 2]);
        if (!step[0]) f.renderButton(id, plus ? u"+" : u"-");
    };
    f.addLabel(20, 5, 262, 24, kControlAlignLeft, kTitleId);
    addDragArea(list, f.x() + 16, f.y() + 47, s.view.previewWidth, PH, 0, kPreviewId, onPreviewDrag, onPreviewPress,
                onPreviewRelease);
    f.addLabel(20, PH + 63, 110, 24, kControlAlignRight, kTransparencyLabel);
    stepButton(140, PH + 63, kOpacityMinusId, false);
    knob(158, kOpacityKnobId, s.view.opacity, onOpacityKnob);
    stepButton(238, PH + 63, kOpacityPlusId, true);
    f.addLabel(260, PH + 63, 50, 20, kControlAlignRight, kOpacityValueLabel);
    f.addLabel(20, PH + 91, 110, 24, kControlAlignRight, kCityNamesLabel);
    f.addCheckBox(140, PH + 91, kCityNamesId, georeferenceSwitches.showCityNames);
    f.addLabel(20, PH + 119, 110, 24, kControlAlignRight, kBoundariesLabel);
    f.addCheckBox(140, PH + 119, kBoundariesId, georeferenceSwitches.showBoundaries);
    // Laid out like a compass: west and east share the middle row, north stands 28 pixels above it
    // and south 28 below.
    const int32_t fieldX[4] = {W / 2 - 138, W / 2 + 32, W / 2 - 53, W / 2 - 53};
    const int32_t fieldY[4] = {PH + 99, PH + 99, PH + 71, PH + 127};
    for (int k = 0; k < 4; ++k)
        addTextField(list, f.x() + fieldX[k], f.y() + fieldY[k], 110, 16, kControlAlignLeft, kFieldIds[k], s.texts[k],
                     kCoordinateUnits, dialogSkin.fonts[0], 0x202020, fillColour, dialogSkin.insetFramePieces, 8);
    f.addLabel(W - 320, PH + 63, 110, 24, kControlAlignRight, kZoomLabel);
    f.addButton(W - 200, PH + 63, 28, 24, kZoomOutId);
    f.addButton(W - 172, PH + 63, 28, 24, kZoomInId);
    const auto iconButton = [&](uint32_t id, int32_t icon, int32_t position) {
        renderIconButtonSkin(list, id, iconButtonIcons28x24[icon], iconButtonIcons28x24[icon + 1],
                             iconButtonIcons28x24[icon + 2], position);
    };
    iconButton(kZoomOutId, kZoomOutIcon, kIconGroupFirst);
    iconButton(kZoomInId, kZoomInIcon, kIconGroupLast);
    f.addLabel(W - 130, PH + 63, 100, 24, kControlAlignRight, kLevelLabel);
    f.addLabel(W - 320, PH + 91, 110, 24, kControlAlignRight, kEdgeLabel);
    f.addCheckBox(W - 200, PH + 91, kEdgeToggleId, georeferenceSwitches.edgeFadeOn);
    f.addLabel(W - 320, PH + 119, 110, 24, kControlAlignRight, kAreaLabel);
    stepButton(W - 200, PH + 119, kEdgeMinusId, false);
    knob(W - 182, kEdgeKnobId, georeferenceSwitches.edgeFadeWidth, onEdgeWidthKnob);
    stepButton(W - 102, PH + 119, kEdgePlusId, true);
    f.addLabel(W - 80, PH + 119, 50, 24, kControlAlignRight, kEdgeValueLabel);
    f.addButton(W - 208, H - 48, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    f.addButton(W - 114, H - 48, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    f.showControls({kPreviewId, kOpacityMinusId, kOpacityKnobId, kOpacityPlusId, kCityNamesId, kBoundariesId, kWestId,
                    kEastId, kNorthId, kSouthId, kZoomOutId, kZoomInId, kEdgeToggleId, kEdgeMinusId, kEdgeKnobId,
                    kEdgePlusId, kOkId, kCancelId});
    f.renderButton(kOkId, uiText(kUiTextOk));
    f.renderButton(kCancelId, uiText(kUiTextCancel));
}

// Needs addControls to have run, because the label texts are placed by looking up their ids.
// Panels are drawn before texts, which would otherwise be covered.
void paintDialog(GeoreferenceState& s) {
    DialogFrame& f = *s.frame;
    const int32_t W = f.width(), H = f.height(), PH = s.view.previewHeight;
    f.drawDialogBox();
    // Leaves a border of 8 pixels around the preview, which starts at 16, 47.
    f.drawPanel(8, 39, s.view.previewWidth + 16, PH + 16);
    f.drawPanel(8, PH + 59, 320, 92);
    f.drawPanel(W / 2 - 162, PH + 59, 320, 92);
    f.drawPanel(W - 332, PH + 59, 320, 92);
    f.drawPanel(W - 216, H - 54, 204, 36);
    f.drawTitle(kTitleId, uiText(kTextAdaptTheMap));
    const struct {
        uint32_t id;
        UiTextId text;
    } labels[] = {{kTransparencyLabel, kTextTransparency}, {kCityNamesLabel, kTextCityNames},
                  {kBoundariesLabel, kTextBoundaries}, {kZoomLabel, kTextMapZoom},
                  {kEdgeLabel, kTextAlphaEdge}, {kAreaLabel, kTextAlphaArea}};
    for (const auto& l : labels) drawLabelText(f.window(), f.controls(), l.id, uiText(l.text), dialogSkin.fonts[0]);
    drawNumberLabel(s, kOpacityValueLabel, "%d%%", s.view.opacity);
    drawNumberLabel(s, kEdgeValueLabel, "%d%%", georeferenceSwitches.edgeFadeWidth);
    drawLevelLabel(s);
}

// A step that would leave 0 to 100 is ignored. The callback is called directly so that a step has
// the same effect as turning the knob; both callbacks use just the value, so the start of the
// control list serves as their control argument.
void stepKnob(GeoreferenceState& s, uint32_t knobId, int32_t current, int32_t step, ControlValueCallback callback) {
    const int32_t value = current + step;
    if (value < 0 || value > 100) return;
    setKnobValue(s.frame->window(), s.frame->controls(), knobId, value);
    callback(s.frame->controls()->items, int32_t(knobId), value);
}

void answerClick(GeoreferenceState& s, const Control& c) {
    MapPlacement& p = *s.placement;
    switch (c.type) {
        case kControlPushButton:
            switch (c.id) {
                case kOkId:
                    // Orders the edges and fills in the pixel steps, so it has to run before the
                    // loop is told to end.
                    finishPlacement(p, importRaster.width, importRaster.height);
                    s.frame->finish(0);
                    return;
                case kCancelId: s.frame->finish(1); return;
                case kZoomInId:
                case kZoomOutId:
                    // At the first or last level zoomView returns false and nothing is redrawn.
                    if (zoomView(s.view, c.id == kZoomInId ? 1 : -1, p)) {
                        drawLevelLabel(s);
                        recompose(s);
                    }
                    return;
                case kOpacityMinusId:
                case kOpacityPlusId:
                    stepKnob(s, kOpacityKnobId, s.view.opacity, c.id == kOpacityPlusId ? 1 : -1, onOpacityKnob);
                    return;
                case kEdgeMinusId:
                case kEdgePlusId:
                    stepKnob(s, kEdgeKnobId, georeferenceSwitches.edgeFadeWidth, c.id == kEdgePlusId ? 1 : -1,
                             onEdgeWidthKnob);
                    return;
                default: return;
            }
        case kControlToggle: {
            const int32_t state = getToggleState(s.frame->controls(), c.id);
            if (c.id == kBoundariesId) georeferenceSwitches.showBoundaries = state;
            else if (c.id == kEdgeToggleId) georeferenceSwitches.edgeFadeOn = state;
            else if (c.id == kCityNamesId) georeferenceSwitches.showCityNames = state;
            else return;
            // Boundaries and city names are darkened into the cached map pixels, so switching them
            // means composing the map again from its tiles.
            recompose(s);
            return;
        }
        case kControlTextField: {
            // An id that is not an edge field gives the end position, 4.
            const int k = int(std::find(kFieldIds, kFieldIds + 4, c.id) - kFieldIds);
            if (k >= 4) return;
            double* fields[4] = {&p.west, &p.east, &p.north, &p.south};
            *fields[k] = k < 2 ? parseLongitudeText(s.texts[k]) : parseLatitudeText(s.texts[k]);
            // The typed text becomes degrees, then the frame, and is formatted back, so the field
            // shows the value as it was understood. Edges may be crossed at this point;
            // finishPlacement sorts them on Ok.
            s.view.frame = frameFromPlacement(s.view, p);
            formatTexts(s);
            drawFields(s);
            redrawPlacement(s);
            return;
        }
        default: return;
    }
}

}  // namespace

// Returns 0 for Ok and 1 for cancelling or a failed start. The placement is edited in place
// throughout, so the caller must go by the result. Mode 0 starts from a default placement, other
// modes from the one passed in.
int32_t GeoreferenceDialog(MapPlacement& placement, int32_t areaWidth, int32_t areaHeight, int32_t mode) {
    GeoreferenceState s;
    DialogFrame frame("georeference", {true});
    s.frame = &frame;
    s.placement = &placement;
    frame.open();
    std::unique_ptr<MBTilesStore> base = openPreviewStore(u"BlueMarble");
    std::unique_ptr<MBTilesStore> overlay = openPreviewStore(u"VADI");
    // The view borrows the stores; the two unique pointers own them until this function returns,
    // which is after the last drawing.
    s.view.baseStore = base.get();
    s.view.overlayStore = overlay.get();
    // Sets the world size that frameFromPlacement multiplies by, so it comes first.
    setPreviewLevel(s.view, 0);
    // Leaves 36 pixels for the side margins and 220 for the title and control rows: an area of
    // 1000 x 800 gives a preview of 964 x 580.
    s.view.previewWidth = std::max(areaWidth - 36, 1);
    s.view.previewHeight = std::max(areaHeight - 220, 1);
    if (mode == 0) placement = defaultPlacement(importRaster.width, importRaster.height);
    s.view.frame = frameFromPlacement(s.view, placement);
    formatTexts(s);
    frame.place(std::min(s.view.previewWidth + 36, areaWidth), s.view.previewHeight + 220, areaWidth, areaHeight);
    // Known only after place has positioned the dialog, since the preview is drawn in window
    // coordinates.
    s.view.previewX = frame.x() + 16;
    s.view.previewY = frame.y() + 47;
    try {
        s.view.previewPixels.assign(size_t(s.view.previewWidth) * size_t(s.view.previewHeight) * 4, 0);
    } catch (const std::bad_alloc&) {
        frame.close(0);
        return 1;
    }
    if (!frame.build(50)) {
        frame.close(0);
        return 1;
    }
    // Set before the controls with callbacks are added and cleared as soon as the loop ends,
    // because s is gone after the return.
    active = &s;
    addControls(s);
    paintDialog(s);
    frame.show({kOkId, kCancelId});
    recompose(s);
    redrawWindowNow(frame.window());
    const int32_t result = frame.run([&](const GuiEvent& e) {
        if (e.control >= 0 && e.control < frame.controls()->count) answerClick(s, frame.controls()->items[e.control]);
    });
    active = nullptr;
    frame.close(0);
    return result == 0 ? 0 : 1;
}
