// catalogue_scene.h: catalogue objects in the 3D scene: loading a chosen
// object's model onto the globe, dropping scene objects, and the picker's
// preview scene (turning model, backdrop plate, camera, sun, thumbnails).
//
// Sections
//   1. The globe as the catalogue sees it (hooks filled by the program entry)
//   2. Pool object loading
//   3. Picker preview scene
//
// scene/ does not link the globe: the program entry fills the hooks with
// theEarth's operations; tests fill them with an off-screen view.
#pragma once

#include <cstdint>

#include "catalogue/catalogue.h"

namespace KST {
class Earth;
class Object;
class Object3D;
class Image;
}  // namespace KST

// ---- 1. The globe ---------------------------------------------------------------------
// A null entry does nothing (and answers 0).
struct CatalogueGlobe {
    KST::Earth* earth;   // theEarth; null builds the objects without a globe
    void (*addObjectToGlobe)(KST::Earth* earth, KST::Object* object);
    bool (*removeObjectFromGlobe)(KST::Earth* earth, KST::Object* object);
    void (*setGlobeSunPosition)(KST::Earth* earth, double latDeg, double lonDeg);
    // One frame into the globe view (renderFrameWithCamera with all arguments 0).
    void (*renderViewFrame)();
    // One frame copied into bgr (width x height, B, G, R rows top first); 0 when nothing rendered.
    int (*renderGlobeFrame)(KST::Earth* earth, uint8_t* bgr, int width, int height);
};
void setCatalogueGlobe(const CatalogueGlobe& globe);
const CatalogueGlobe& catalogueGlobe();

// ---- 2. Pool object loading --------------------------------------------------------------
// Set when the user ticked "Do not show again" on the load error; callers reset it per batch.
extern uint8_t suppressObjectLoadErrors;
// The record's model as a 3D object, not yet in the scene (withoutGlobe 1: no globe); null when
// it cannot be built (the error message once per batch). A regional package may be renamed to
// its "tqv_" form in the record. Textures resolve in the style folder.
KST::Object3D* loadPoolObject(PoolObjectRecord* record, int withoutGlobe);
// The same for the project loader, on a copy of the record.
KST::Object* loadProjectPoolObject(const PoolObjectRecord* record, int screenFixed);
// Takes the object out of the globe and deletes it; null is ignored.
void destroySceneObject(KST::Object* object);

// ---- 3. Picker preview scene -----------------------------------------------------------------
constexpr int kPlateSize = 64;
constexpr int kThumbnailCaptureWidth = 469, kThumbnailCaptureHeight = 352;

extern PoolObjectRecord* pickerRecord;       // the record the picker edits (set by the picker)
extern uint32_t pickerColour;                // the picker's working colour
extern KST::Object3D* pickerPreviewModel;    // stays in the scene hidden after the picker closes
extern KST::Image* pickerPlate;
extern int32_t pickerTurn;                   // degrees 0..359
// The backdrop's 64 x 64 R, G, B picture: dark grey ground, a bright glow at the top edge.
const uint8_t* pickerPlateTexture();

// The place on the globe above which the preview is built (degrees).
void setPickerPreviewPlace(double longitude, double latitude);
// Preview of the record's row of the current package: 0, or -1 after the error message.
int loadPickerPreviewModel(int keepColour, double longitude, double latitude);
// Preview of a record from the favourites or last-used list (its own package and colour).
int loadPickerPreviewModelFromList(int flag, double longitude, double latitude);
void destroyPickerPreviewModel();
// Poses model, plate, camera and sun; captureMode 0 also renders a frame into the globe view.
void renderPickerPreview(int captureMode);
// A 112 x 84 R, G, B thumbnail of the preview, background keyed to grey 58.
void capturePickerThumbnail(uint8_t* destination);
// The list thumbnail as the favourites and last-used lists take it (grey plate, capture pose).
void captureListThumbnail(uint8_t* destination);
void createPickerPlate();
void destroyPickerPlate();
void greyPickerPlate();
void restorePickerPlate();
// The height factor c of a model: max(0, |zMax - zMin| / r - 0.05).
double previewHeightFactor(double zMin, double zMax, double radius);
// The camera range of the preview: SliderToAltitudeSqrt(AltitudeToSliderLog(3,000,000)).
double pickerPreviewRange();
