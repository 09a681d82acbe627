// pool_object_loading.cpp: a chosen catalogue object's model as a 3D object
// on the globe (colour preset, style folder, regional fallback), and the
// dropping of scene objects.

#include <fstream>

#include "files/message_boxes.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "platform/platform.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/catalogue/catalogue_scene_internal.h"
#include "scene/object3d.h"

// Turns a catalogue record into a 3D object and keeps the globe that the catalogue code works
// with. loadPoolObject cleans the record, swaps in a fallback package when the model file cannot
// be opened, and passes the result to buildCatalogueModel, which the picker preview also calls
// directly. setCatalogueGlobe has to run before objects are loaded or destroyed, since both use
// the stored globe. Load failures go through one message box that the user can silence with this
// flag.
uint8_t suppressObjectLoadErrors = 0;

namespace {
CatalogueGlobe globe{};

// Tests by opening, so a file that exists but cannot be read counts as missing too.
bool canOpen(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return bool(in);
}

constexpr int kLoadErrorFlags = 0x8a;   // "Warning", "Ok" and "Cancel", "Do not show again"

void reportLoadError() {
    const auto message = messageBoxServices().messageRequester;
    if (suppressObjectLoadErrors || !message) return;
    const int answer = message(uiText(kTextObjectLoadError), kLoadErrorFlags);
    // Both bits are needed: an answer of 9 silences later errors, while 8 or 1 alone does not.
    if ((answer & 0x1) && (answer & 0x8)) suppressObjectLoadErrors = 1;
}
}  // namespace

void setCatalogueGlobe(const CatalogueGlobe& g) { globe = g; }
// Returns a reference to the stored copy, so a later setCatalogueGlobe shows through it.
const CatalogueGlobe& catalogueGlobe() { return globe; }

// Reports nothing itself and returns null on failure, leaving the message to the caller. The style
// number counts from 1, so callers add 1 to poolStyleIndex.
KST::Object3D* buildCatalogueModel(KST::Earth* earth, const char16_t* package, const char16_t* folder,
                                   int styleNumber, uint32_t flags, bool recolour, uint32_t colour,
                                   bool centrePivot) {
    PoolObjectRecord model{};
    copyText16(model.packageName, kPackageFieldUnits, package);
    copyText16(model.objectFolder, kPackageFieldUnits, folder);
    std::filesystem::path modelPath, styleFolder;
    if (!poolModelPath(model, modelPath)) return nullptr;
    uint8_t preset[3];
    // Recolouring needs a preset to say which colour to replace; without one the object is built
    // with recolouring off. A preset red of 200 is searched for as 55, and a wanted red of 255 is
    // passed as 0.
    const bool recoloured = recolour && readColourPreset(package, folder, preset);
    std::u16string textures;
    // Without a style folder the texture path stays empty and the model is still built.
    if (poolStyleFolder(package, folder, styleNumber, (flags & SiblingStyles) != 0, styleFolder))
        textures = programPath(styleFolder);
    // Recolouring compares stored (inverted) channels: source 255 - preset, target 255 - colour.
    KST::Object* o = KST::createObject3DWithTextures(
        earth, programPath(modelPath).c_str(), textures.c_str(), centrePivot, false, recoloured, 255 - preset[0],
        255 - preset[1], 255 - preset[2], 255 - int((colour >> 16) & 0xFF), 255 - int((colour >> 8) & 0xFF),
        255 - int(colour & 0xFF));
    auto* object = static_cast<KST::Object3D*>(o);
    if (object) object->setBackfaceCulling((flags & NoCulling) == 0);
    return object;
}

// May change the caller's record, through cleaning and through the fallback package name. The
// caller owns the returned object and can end it with destroySceneObject.
KST::Object3D* loadPoolObject(PoolObjectRecord* record, int withoutGlobe) {
    if (!record) return nullptr;
    const bool clean = sanitizePoolRecord(*record);
    if (!clean || !poolHasObject(*record)) {
        // A record that names no object at all loads nothing, silently; refused names and a
        // package without a folder are a load error.
        if (!clean || record->packageName[0]) reportLoadError();
        return nullptr;
    }
    std::filesystem::path modelPath;
    if (poolModelPath(*record, modelPath) && !canOpen(modelPath)) {
        const std::u16string fallback = regionalFallbackPackage(record->packageName);
        // Written into the record so that the build below, which takes its package name from
        // there, uses the fallback.
        if (!fallback.empty()) copyText16(record->packageName, kPackageFieldUnits, fallback.c_str());
    }
    const uint32_t flags = poolFlags(*record);
    KST::Earth* earth = withoutGlobe == 1 ? nullptr : globe.earth;
    KST::Object3D* object =
        buildCatalogueModel(earth, record->packageName, record->objectFolder, poolStyleIndex(*record) + 1, flags,
                            (flags & (UserColour | PresetColour)) != 0, record->colour, false);
    if (!object) reportLoadError();
    return object;
}

KST::Object* loadProjectPoolObject(const PoolObjectRecord* record, int screenFixed) {
    if (!record) return nullptr;
    // Works on a copy because loadPoolObject may rewrite the record, and this one must stay as the
    // project holds it.
    PoolObjectRecord copy = *record;
    return loadPoolObject(&copy, screenFixed);
}

// Accepts null. The object is taken off the globe first, while the pointer is still valid.
void destroySceneObject(KST::Object* object) {
    if (!object) return;
    if (globe.removeObjectFromGlobe) globe.removeObjectFromGlobe(globe.earth, object);
    delete object;
}
