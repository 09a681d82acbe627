// What the side panel asks of the rest of the program (PanelServices): the 3D
// view's current object for the element a page edits, the mini-map, the time
// label, the camera-key strip, the point navigation buttons and the camera
// track, the catalogue preview of an object record and the picture of an
// image object.
#include <cstddef>
#include <cstdint>

#include <osg/GL>

#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/key_strip.h"
#include "editor/panel/side_panel.h"
#include "editor/scene_edit.h"
#include "catalogue/catalogue.h"
#include "scene/image.h"

namespace {

// The strip scrolled to the current key, then drawn.
void redrawKeyStrip(int flags) {
    scrollKeyStripToCurrent();
    refreshCameraKeyStrip(flags);
}

// The catalogue keeps its previews as B, G, R, A; the panel draws R, G, B, A.
const uint8_t* poolPreview(const PoolObjectRecord& record) {
    static uint8_t rgba[kPreviewBytes];
    const uint8_t* bgra = getPoolPreview(record);
    if (!bgra) return nullptr;
    for (size_t i = 0; i < kPreviewBytes; i += 4) {
        rgba[i] = bgra[i + 2], rgba[i + 1] = bgra[i + 1], rgba[i + 2] = bgra[i], rgba[i + 3] = bgra[i + 3];
    }
    return rgba;
}

// The pixels an image object shows, bottom row first; false for other objects.
bool scenePicture(KST::Object* object, ScenePicture* out) {
    const auto* image = dynamic_cast<const KST::Image*>(object);
    if (!image || !image->getPixels() || image->getWidth() <= 0 || image->getHeight() <= 0) return false;
    int32_t format = 0;
    switch (image->getPixelFormat()) {
    case GL_RGB: format = 1; break;
    case GL_RGBA: format = 2; break;
    case GL_LUMINANCE: format = 64; break;
    default: return false;
    }
    *out = ScenePicture{image->getPixels(), image->getWidth(), image->getHeight(), format};
    return true;
}

}  // namespace

void fillSidePanelWiring() {
    PanelServices panel = panelServices();
    panel.identifyPick = [](KST::Object* object) { return pickSceneElement(object, 0); };
    panel.redrawKeyStrip = redrawKeyStrip;
    panel.poolPreview = poolPreview;
    panel.scenePicture = scenePicture;
    setPanelServices(panel);
}

void releaseSidePanelWiring() { setPanelServices(PanelServices{}); }
