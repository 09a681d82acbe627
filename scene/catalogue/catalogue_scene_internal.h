// catalogue_scene_internal.h: what the catalogue's scene files share.
#pragma once

#include <cstdint>

namespace KST {
class Earth;
class Object3D;
}  // namespace KST

// The model of one catalogue object with the textures of style styleNumber, recoloured from
// its colour preset to `colour` (0xAARRGGBB) when asked; back-face culling unless NoCulling.
KST::Object3D* buildCatalogueModel(KST::Earth* earth, const char16_t* package, const char16_t* folder,
                                   int styleNumber, uint32_t flags, bool recolour, uint32_t colour,
                                   bool centrePivot);
