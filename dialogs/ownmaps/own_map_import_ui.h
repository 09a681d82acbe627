// own_map_import_ui.h: the own-map import form, placing an imported raster by hand.
//
// Sections
//   1. The preview state (GeoreferenceView) and its world pixels
//   2. Frame arithmetic: hit parts, drags, zoom, scrolling, Ok
//   3. Raster drawing arithmetic: soft edge, clipping, the frame's pixels
//   4. Buffers of the preview: tile parts, overlay darkening, the shifted copy
//   5. The georeference dialog and its drawing (main window)
//   6. The import form and the importer's real dialogs
//
// Sections 1 to 4 are plain arithmetic over buffers, usable without a display.
#pragma once

#include "maps/ownmaps/ownmaps.h"

#include <cstdint>
#include <vector>

class MBTilesStore;
struct GuiWindow;

// ---- 1. The preview state ------------------------------------------------------------
inline constexpr int32_t kPreviewTileEdge = 512;
inline constexpr int32_t kPreviewMaxLevel = 8;

// The placement frame in world pixels of the current level.
struct PlacementFrame {
    double westX, northY, eastX, southY;
};

struct GeoreferenceView {
    int32_t level = 0;                        // 0 to 8
    double worldWidth = 1024, worldHeight = 512;  // 2^level x 1024 by 2^level x 512
    int32_t scrollX = 0, scrollY = 0;         // world pixel at the preview's top-left corner
    int32_t previewX = 0, previewY = 0;       // the preview rectangle in the main window
    int32_t previewWidth = 0, previewHeight = 0;
    std::vector<uint8_t> previewPixels;       // B, G, R, A: the map without raster and frame
    PlacementFrame frame{};
    int32_t opacity = 50;                     // percent
    MBTilesStore* baseStore = nullptr;        // "BlueMarble", may be null
    MBTilesStore* overlayStore = nullptr;     // "VADI", may be null
};
// Kept for the whole run: soft edge on/off and width (percent of half the
// raster's smaller side), the boundaries and city-name darkening.
struct GeoreferenceSwitches {
    int32_t edgeFadeOn = 0;
    int32_t edgeFadeWidth = 20;
    int32_t showBoundaries = 0;
    int32_t showCityNames = 0;
};
extern GeoreferenceSwitches georeferenceSwitches;

// Sets the level and the world size that goes with it.
void setPreviewLevel(GeoreferenceView& view, int32_t level);
// Degrees to world pixels of the view's level and back.
PlacementFrame frameFromPlacement(const GeoreferenceView& view, const MapPlacement& placement);
void placementFromFrame(const GeoreferenceView& view, const PlacementFrame& frame, MapPlacement& placement);
// The placement a raster of W x H without georeference starts from: its
// proportions in degrees, centred on 0, 0.
MapPlacement defaultPlacement(int32_t rasterWidth, int32_t rasterHeight);

// ---- 2. Frame arithmetic -----------------------------------------------------------------
// The part of the frame under world pixel (x, y): 1 top-left, 2 bottom-left,
// 3 left edge, 4 top-right, 5 bottom-right, 6 right edge, 7 top edge, 8
// bottom edge, 9 inside, 0 none. "Near" is [value - 3, value + 3).
int32_t framePartAt(const PlacementFrame& frame, double x, double y);
// The frame after dragging `part` of the frame at the press by (dx, dy) world
// pixels (Ctrl keeps the proportions of the corners), kept at least a pixel
// wide and high and inside the world.
PlacementFrame dragFrame(const PlacementFrame& atPress, int32_t part, double dx, double dy, bool ctrl,
                         double worldWidth, double worldHeight);
// A scroll position inside the world: 0 when negative, else world - preview
// when the preview would reach past the world.
int32_t clampScroll(int32_t scroll, int32_t previewSize, double worldSize);
// One level in (+1, below 8) or out (-1, above 0), the centre kept and the
// frame reconverted; false when the level stays.
bool zoomView(GeoreferenceView& view, int32_t step, const MapPlacement& placement);
// The scroll of a right-button pan, from the scroll at the press and the
// pointer's movement; an axis moves only when the world is larger than the preview.
void panScroll(const GeoreferenceView& view, int32_t scrollAtPressX, int32_t scrollAtPressY, double pressX,
               double pressY, double x, double y, int32_t& scrollX, int32_t& scrollY);
// What Ok hands back: the edges ordered (west < east, north > south) and the
// pixel steps of the raster.
void finishPlacement(MapPlacement& placement, int32_t rasterWidth, int32_t rasterHeight);

// ---- 3. Raster drawing arithmetic --------------------------------------------------------
// The soft edge's alpha of raster pixel (x, y) of W x H with band c pixels and mask value m.
uint8_t softEdgeAlpha(int32_t x, int32_t y, int32_t width, int32_t height, int32_t c, uint8_t m);
// Band width c of the soft edge: min(W, H) x widthPercent / 200.
int32_t softEdgeBand(int32_t width, int32_t height, int32_t widthPercent);
// Rewrites the alpha bytes of importRaster from its mask, with the soft edge when on.
void applySoftEdge(bool on, int32_t widthPercent);

// The visible part of the placed raster: where it lands in the preview
// (dx, dy), its size there, the source pixel it starts at and the full scaled size.
struct PlacedRasterClip {
    bool visible;
    int32_t dx, dy, width, height, srcX, srcY, fullWidth, fullHeight;
};
PlacedRasterClip placedRasterClip(const GeoreferenceView& view, int32_t rasterWidth, int32_t rasterHeight);
// The preview pixels the frame and its eight handles invert, each once,
// inside the preview only.
struct PreviewPixel {
    int32_t x, y;
};
std::vector<PreviewPixel> placementFramePixels(const GeoreferenceView& view);

// ---- 4. Buffers of the preview -------------------------------------------------------------
// Copies w x h 4-byte pixels from a tile (srcStride pixels a row, 512 rows) to
// previewPixels, skipping pixels outside either buffer.
void copyTilePart(GeoreferenceView& view, const uint8_t* tile, int32_t srcX, int32_t srcY, int32_t srcStride,
                  int32_t dstX, int32_t dstY, int32_t width, int32_t height);
// Darkens the same kind of rectangle by the overlay tile's channels: bit 1
// boundaries (byte 1), bit 2 city names (byte 3).
void darkenByOverlay(GeoreferenceView& view, const uint8_t* tile, int32_t srcX, int32_t srcY, int32_t srcStride,
                     int32_t dstX, int32_t dstY, int32_t width, int32_t height, int32_t channels);
// previewPixels moved by (-shiftX, -shiftY) over blue, into `out`.
void shiftedPreview(const GeoreferenceView& view, int32_t shiftX, int32_t shiftY, std::vector<uint8_t>& out);
// Reads tile (column, row from the top) of level from a store into a 512 x
// 512 B, G, R, A buffer: 0, or -1 when missing or unusable.
int32_t readPreviewTile(MBTilesStore* store, uint8_t* tile, int32_t level, int32_t column, int32_t row);
// Rebuilds previewPixels from the stores for the view's level and scroll.
void composePreviewPixels(GeoreferenceView& view);

// ---- 5. The georeference dialog --------------------------------------------------------------
// Window drawing of the preview, the placed raster and the frame.
void composeWorldPreview(GeoreferenceView& view);
void drawPlacedRaster(GeoreferenceView& view);
void drawPlacementFrame(GeoreferenceView& view);
void drawShiftedPreview(GeoreferenceView& view, int32_t shiftX, int32_t shiftY);
// Places importRaster by hand: mode 1 starts from the record's edges, 0 from
// the default placement. 0 Ok (all six fields written), 1 Cancel or not built.
int32_t GeoreferenceDialog(MapPlacement& placement, int32_t areaWidth, int32_t areaHeight, int32_t mode);

// ---- 6. The import form -----------------------------------------------------------------------
// The name field's capacity: 29 characters and the terminator (the form
// edits importedMapName of map_manager.h, the name the selection reads back).
inline constexpr int32_t kImportedMapNameCapacity = 30;
// The characters of path after its last '\' or '/' up to the first '.', at most 29.
void mapNameFromPath(char16_t* name, const char16_t* path);
// The form "Select your own map": 0 when a map was created, 1 otherwise.
int32_t OwnMapImportForm(uint8_t landMask, int32_t areaWidth, int32_t areaHeight);
// Runs the importer with the program's message requesters, progress and
// georeference dialog: 0 created, -1 not.
int32_t OwnMapImporter(const char16_t* sourcePath, const char16_t* cacheFolder, const char16_t* mapName,
                       int32_t areaWidth, int32_t areaHeight, uint8_t landMask);
// What the form calls for its file and folder choices and for the import
// (pickFile and OwnMapImporter; tests put scripted ones in).
struct OwnMapFormServices {
    int32_t (*pickFileOverForm)(GuiWindow* window, char16_t* path, const char16_t* filter, int32_t type, int32_t* filterIndex);
    int32_t (*importMap)(const char16_t* sourcePath, const char16_t* cacheFolder, const char16_t* mapName,
                         int32_t areaWidth, int32_t areaHeight, uint8_t landMask);
};
extern OwnMapFormServices ownMapFormServices;
