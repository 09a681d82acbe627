// picker_preview.cpp: the object picker's preview scene: the turning model
// high above the preview place on a lit backdrop plate, the camera and sun
// that pose it each frame, and the thumbnails of the favourites and
// last-used lists.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "animation/animation.h"
#include "files/message_boxes.h"
#include "files/ui_text.h"
#include "imaging/imaging.h"
#include "project/globe_view.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/catalogue/catalogue_scene_internal.h"
#include "scene/image.h"
#include "scene/object3d.h"

#include <osg/GL>

// Keeps one preview model and one backdrop plate on the globe and poses them together with the
// camera and the sun. A load function replaces the model from pickerRecord, and each
// renderPickerPreview call then turns it by one degree over the place that setPickerPreviewPlace
// stored. The plate's pixels switch from the lit texture to a flat grey while captureListThumbnail
// renders a still, and back afterwards. Model, plate and pixel buffer are owned here and end in
// their destroy functions, which take the objects off the globe before deleting them.
PoolObjectRecord* pickerRecord = nullptr;
// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so the start value is pure red.
// buildCatalogueModel does not read the top byte.
uint32_t pickerColour = 0xFFFF0000u;
KST::Object3D* pickerPreviewModel = nullptr;
KST::Image* pickerPlate = nullptr;
int32_t pickerTurn = 0;

namespace {
double previewLongitude = 0, previewLatitude = 0;
uint8_t* platePixels = nullptr;   // 64 x 64 R, G, B, A

constexpr int kMessageWarningOkCancel = 10;

// A dark grey ground (36 to 61) with a bright glow centred at the top edge.
struct PlateTexture {
    uint8_t rgb[kPlateSize * kPlateSize * 3];
    PlateTexture() {
        for (int y = 0; y < kPlateSize; ++y)
            for (int x = 0; x < kPlateSize; ++x) {
                // The glow is 1 at the middle of the top edge and falls to 0 at an elliptical
                // distance of 1, which is row 40 straight down. At x = 31, y = 0 it is 0.984 over
                // a ground of 61, giving 248 for red and green and 253 for blue.
                const double dx = (x - 31.5) / 32.0, dy = y / 40.0;
                const double glow = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
                const double ground = 36 + 25 * (1.0 - y / 63.0);
                const uint8_t v = uint8_t(std::min(255.0, ground + (255 - ground) * glow * glow));
                uint8_t* p = rgb + (y * kPlateSize + x) * 3;
                p[0] = p[1] = v;
                p[2] = uint8_t(std::min(255, v + int(6 * glow)));
            }
    }
};
const PlateTexture kPlateTexture;

void showMessage(int textId) {
    if (auto message = messageBoxServices().messageRequester) message(uiText(textId), kMessageWarningOkCancel);
}

// False for the favourites and last-used lists, whose currentPackage values are packageCount and
// packageCount + 1, so packageTable is not indexed past its packages.
bool inPackage() { return currentPackage >= 0 && currentPackage < packageCount; }

// Places the new preview model and hands it to the globe.
int placePreviewModel(KST::Object3D* model, double longitude, double latitude) {
    if (!model) {
        showMessage(30);
        return -1;
    }
    // Takes ownership by overwriting the pointer, so the previous model must already be gone; both
    // load functions destroy it first.
    pickerPreviewModel = model;
    model->setLongitude(longitude);
    model->setLatitude(latitude);
    // Only a starting height: renderPickerPreview lifts the model to 100020 each time it poses it.
    model->setAltitude(1.0);
    model->setRotationX(0);
    model->setRotationY(0);
    model->setRotationZ(0);
    const double r = model->getRadius();
    // Brings models of different sizes to the same apparent size: a radius of 300 gives a scale of
    // 2000. A zero radius keeps scale 1 instead of dividing by zero.
    model->setScale(r > 0 ? 600000.0 / r : 1.0);
    model->setAnimationSpeed(0.75f);
    if (catalogueGlobe().addObjectToGlobe) catalogueGlobe().addObjectToGlobe(catalogueGlobe().earth, model);
    return 0;
}

void handPlatePixels() {
    if (pickerPlate && platePixels)
        pickerPlate->setPixels(platePixels, kPlateSize, kPlateSize, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
}

// The thumbnail of a rendered frame: B, G, R to R, G, B, the first pixel's colour keyed to grey 58.
void keyFrameToRgb(uint8_t* frame, size_t pixels) {
    // The key colour is copied out first because the loop overwrites pixel 0 on its first pass.
    // Matching is exact, so a model pixel of the very same colour turns grey too.
    const uint8_t b0 = frame[0], g0 = frame[1], r0 = frame[2];
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = frame + 3 * i;
        if (p[0] == b0 && p[1] == g0 && p[2] == r0)
            p[0] = p[1] = p[2] = 58;
        else
            std::swap(p[0], p[2]);
    }
}
}  // namespace

const uint8_t* pickerPlateTexture() { return kPlateTexture.rgb; }

// Height of the model relative to its radius, less a small margin and never negative. Bounds 0 to
// 10 with radius 10 give 0.95; a flat model gives 0, which leaves the camera and plate offsets at
// zero.
double previewHeightFactor(double zMin, double zMax, double radius) {
    if (radius <= 0) return 0;
    return std::max(0.0, std::fabs(zMax - zMin) / radius - 0.05);
}

double pickerPreviewRange() { return mapRange(3000000.0); }

void destroyPickerPreviewModel() {
    if (!pickerPreviewModel) return;
    // The globe must let go of the model before it is deleted, or it would keep a pointer to freed
    // memory.
    if (catalogueGlobe().removeObjectFromGlobe) catalogueGlobe().removeObjectFromGlobe(catalogueGlobe().earth, pickerPreviewModel);
    delete pickerPreviewModel;
    pickerPreviewModel = nullptr;
}

int loadPickerPreviewModel(int keepColour, double longitude, double latitude) {
    // Runs before any check, so a failed load leaves no model rather than the one of the previous
    // choice.
    destroyPickerPreviewModel();
    if (!pickerRecord) return -1;
    PoolObjectRecord& rec = *pickerRecord;
    if (countCategoryItems(rec) < 1) {
        showMessage(32);
        return -1;
    }
    uint32_t flags = poolFlags(rec);
    // Particles and place are switched on whenever the object has them, and the result is written
    // back to the record, so a later poolFlags call sees it too.
    if (flags & HasParticles) flags |= ParticlesOn;
    if (flags & HasPlace) flags |= UsePlace;
    setPoolFlags(rec, flags);
    const bool coloured = (flags & (UserColour | PresetColour)) != 0;
    // With keepColour set, the current pickerColour is used for the build and the record's colour
    // stays as it was.
    if (coloured && keepColour == 0) {
        pickerColour = readColourPref(rec, 0xFFFF0000u);
        rec.colour = pickerColour;
    }
    const PoolTypeRow* row = packageRow(currentPackage, poolRowIndex(rec));
    if (!inPackage() || !row) {
        showMessage(30);
        return -1;
    }
    KST::Object3D* model = buildCatalogueModel(catalogueGlobe().earth, packageTable[currentPackage].path,
                                               row->folderName, poolStyleIndex(rec) + 1, flags, coloured,
                                               pickerColour, true);
    return placePreviewModel(model, longitude, latitude);
}

int loadPickerPreviewModelFromList(int, double longitude, double latitude) {
    destroyPickerPreviewModel();
    if (!pickerRecord) return -1;
    PoolObjectRecord& rec = *pickerRecord;
    // The package comes from the record, not from currentPackage, because an entry of a list can
    // belong to any package. Flags and colour are likewise used as the record stores them, without
    // the changes loadPickerPreviewModel makes.
    const int p = packageIndex(rec);
    pickerColour = rec.colour;
    const PoolTypeRow* row = packageRow(p, poolRowIndex(rec));
    if (!row) {
        showMessage(30);
        return -1;
    }
    const uint32_t flags = poolFlags(rec);
    KST::Object3D* model =
        buildCatalogueModel(catalogueGlobe().earth, packageTable[p].path, row->folderName, poolStyleIndex(rec) + 1,
                            flags, (flags & (UserColour | PresetColour)) != 0, pickerColour, true);
    return placePreviewModel(model, longitude, latitude);
}

void renderPickerPreview(int captureMode) {
    const uint32_t flags = pickerRecord ? poolFlags(*pickerRecord) : 0;
    // The angle advances even when no model is loaded and during a capture; 359 is followed by 0.
    pickerTurn = (flags & FixedPreview) ? 0 : pickerTurn + 1;
    if (pickerTurn >= 360) pickerTurn = 0;
    KST::Object3D* model = pickerPreviewModel;
    if (!model) return;
    // A still has a fixed angle, so thumbnails do not depend on where the turn happens to be.
    model->setRotationZ(captureMode ? 135.0 : double(pickerTurn));
    model->setAltitude(100020.0);
    const bool inFavourites = currentPackage == packageCount, inLastUsed = currentPackage == packageCount + 1;
    // An emptied list hides the model that may still be loaded from its last entry.
    model->setVisible(inFavourites ? favouritesCount > 0 : inLastUsed ? lastUsedCount > 0 : true);
    model->showParticles((flags & ParticlesOn) && !captureMode);
    model->setCastsShadow(!captureMode);
    model->setReceivesShadow(!captureMode);
    double xMin, xMax, yMin, yMax, zMin, zMax;
    model->getModelBounds(xMin, xMax, yMin, yMax, zMin, zMax);
    const double c = previewHeightFactor(zMin, zMax, model->getRadius());
    const double lat = previewLatitude, lon = previewLongitude;
    // Taller models pull the viewpoint further south and raise the fifth value. A factor of 0.95
    // gives a latitude 3.325 degrees lower and 49.275 instead of 45; the plate below moves by 3.8
    // degrees to stay behind the model.
    const double view[6] = {lat - 3.5 * c, lon, pickerPreviewRange(), 180.0, 45.0 + 4.5 * c, 0.0};
    if (auto f = globeViewServices().setViewpointClamped) f(view, 1);
    if (pickerPlate) {
        pickerPlate->setLatitude(lat - 4.0 * c);
        pickerPlate->setAltitude(80000.0);
    }
    if (catalogueGlobe().setGlobeSunPosition)
        catalogueGlobe().setGlobeSunPosition(catalogueGlobe().earth, lat + (captureMode ? 73.5 : 40.0), lon);
    // A capture only sets the pose; capturePickerThumbnail renders the frame into its own buffer
    // afterwards.
    if (!captureMode && catalogueGlobe().renderViewFrame) catalogueGlobe().renderViewFrame();
}

// Only stores the place for the next pose. Set it before createPickerPlate, which reads the
// longitude once for the plate, whereas the latitude is renewed with each pose.
void setPickerPreviewPlace(double longitude, double latitude) {
    previewLongitude = longitude;
    previewLatitude = latitude;
}

// The destination must hold kPreviewWidth * kPreviewHeight * 3 bytes in tightly packed rows. It
// stays untouched when the frame cannot be rendered.
void capturePickerThumbnail(uint8_t* destination) {
    constexpr int w = kThumbnailCaptureWidth, h = kThumbnailCaptureHeight;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size_t(w) * h * 3);
    } catch (const std::bad_alloc&) {
        return;   // no memory: nothing is written
    }
    uint8_t* frame = buffer.data();
    const bool rendered = catalogueGlobe().renderGlobeFrame &&
                          catalogueGlobe().renderGlobeFrame(catalogueGlobe().earth, frame, w, h) != 0;
    if (rendered) {
        // Keying comes before the resize, since interpolation would blend the background into the
        // edges and the exact comparison would miss those pixels.
        keyFrameToRgb(frame, size_t(w) * h);
        const ImageRect roi{0, 0, w, h};
        resize8uC3(frame, ImageSize{w, h}, w * 3, &roi, destination, kPreviewWidth * 3,
                   ImageSize{kPreviewWidth, kPreviewHeight}, double(kPreviewWidth) / w, double(kPreviewHeight) / h, 8);
    }
}

void captureListThumbnail(uint8_t* destination) {
    // The order matters: a plain plate gives an even background to key out, the pose must be set
    // before the frame is taken, and the lit texture returns for the live preview.
    greyPickerPlate();
    renderPickerPreview(1);
    capturePickerThumbnail(destination);
    restorePickerPlate();
}

void createPickerPlate() {
    KST::Object* image = KST::createImageWithFlag(catalogueGlobe().earth, u"", 0);
    pickerPlate = static_cast<KST::Image*>(image);
    platePixels = static_cast<uint8_t*>(std::malloc(kPlateSize * kPlateSize * 4));
    // Either half may have failed; destroyPickerPlate copes with a null plate and a null buffer,
    // so both end up null together.
    if (!pickerPlate || !platePixels) {
        destroyPickerPlate();
        return;
    }
    restorePickerPlate();
    pickerPlate->setCastsShadow(false);
    pickerPlate->setReceivesShadow(true);
    pickerPlate->setLongitude(previewLongitude);
    pickerPlate->setLatitude(previewLatitude);
    pickerPlate->setAltitude(100000.0);
    pickerPlate->setSpecular(1.0f, 1.0f, 0.8f);
    pickerPlate->setScale(60000.0);
    pickerPlate->setPickable(true);
    if (catalogueGlobe().addObjectToGlobe) catalogueGlobe().addObjectToGlobe(catalogueGlobe().earth, pickerPlate);
}

void restorePickerPlate() {
    if (!platePixels) return;
    for (int i = 0; i < kPlateSize * kPlateSize; ++i) {
        // Expands three bytes per pixel to four: pixel 2 is read from offset 6 and written to
        // offset 8, with an opaque alpha at 11.
        std::memcpy(platePixels + 4 * i, kPlateTexture.rgb + 3 * i, 3);
        platePixels[4 * i + 3] = 255;
    }
    handPlatePixels();
}

void greyPickerPlate() {
    if (!platePixels) return;
    for (int i = 0; i < kPlateSize * kPlateSize; ++i) {
        platePixels[4 * i] = platePixels[4 * i + 1] = platePixels[4 * i + 2] = 83;
        platePixels[4 * i + 3] = 255;
    }
    handPlatePixels();
}

void destroyPickerPlate() {
    // The plate goes before its pixel buffer, so it never outlives the memory it was handed.
    if (pickerPlate) {
        if (catalogueGlobe().removeObjectFromGlobe) catalogueGlobe().removeObjectFromGlobe(catalogueGlobe().earth, pickerPlate);
        delete pickerPlate;
        pickerPlate = nullptr;
    }
    std::free(platePixels);
    platePixels = nullptr;
}
