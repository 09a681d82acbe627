// key_strip.h: the camera-key strip under the timeline (a film strip of one
// 166-pixel cell per camera key with its 160 x 90 picture, time and marks),
// the camera point buttons beside it and the point navigation band above it.
//
// Sections
//   1. Geometry and flags
//   2. The strip: refresh, scrolling, hit test
//   3. Selection and pictures
//   4. Button updaters
//
// Missing pictures are rendered off screen through EditorScene
// (beginOffscreenRender, renderKeyThumbnail, endOffscreenRender) at each
// key's frame; whatever the strip moves for that (the current key,
// currentFrame, cameraEditValues, the camera pose) is put back before it
// returns. A current key index beyond the track counts as no current key.
// UI thread only. setAllCameraKeysSelected is the project model's.
#pragma once

#include <cstdint>

struct CameraKeyViewServices;

// ---- 1. Geometry and flags ---------------------------------------------------------------
constexpr int32_t kKeyCellWidth = 166;                // pixels per key
constexpr uint32_t kKeyStripScrollBarId = 218, kKeyStripAreaId = 219;
// The strip's rectangle: (tx + 10, ty + 61, bottomBar.width - 20, 114).
constexpr int32_t kKeyStripInsetX = 10, kKeyStripInsetY = 61, kKeyStripHeight = 114;
enum KeyStripFlags : int {
    kKeyStripNoCurrent = 0x20,     // no frame marked, key editing buttons blocked
    kKeyStripNoProgress = 0x08,    // no progress box
    kKeyStripFast = 0x04,          // render without waiting for map tiles
};
// The key marks of a camera key's presetKeyMark.
constexpr uint8_t kIntroKeyMark = 4, kOutroKeyMark = 8;

// The strip's width: bottomBar.width - 20 of the screen layout.
int32_t keyStripWidth();

// ---- 2. The strip ----------------------------------------------------------------------------
// Renders the missing pictures as the settings allow, then draws every cell
// (KeyStripFlags; bit 0x01 has no effect, callers pass 1 for a plain redraw).
void refreshCameraKeyStrip(int flags);
// Scrolls control 218 so that the current key's cell is visible.
void scrollKeyStripToCurrent();
// Change callback of the scroll bar 218: the strip drawn at its new position and shown.
void onKeyStripScrolled();
// The key whose cell covers the window x coordinate, -1 when none (y is not used).
int keyStripHitTest(int x, int y);

// ---- 3. Selection and pictures ----------------------------------------------------------------
// The number of keys whose cameraKeySelected flag is not 0.
int countSelectedCameraKeys();
// Frees key i's picture (if any) so that the next refresh renders it again.
void freeKeyThumbnail(int key);

// ---- 4. Button updaters ------------------------------------------------------------------------
// Enabled state of the camera point buttons 390, 392-396 by camera mode;
// blocked 1 disables those that edit the current key.
void updateCameraPointButtons(int blocked);
// Undo button 464 by the undo depth; tooltips and enabled state of the
// navigation band (200-209 and the view rows) by the tab.
void updatePointNavigationButtons();

// Fills the key strip's entries of the camera-key view table (scrollKeyStripToCurrent,
// refreshCameraKeyStrip, updatePointNavigationButtons).
void fillKeyStripView(CameraKeyViewServices& services);
