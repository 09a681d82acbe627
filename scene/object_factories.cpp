// object_factories.cpp: the factories of the scene objects. Each builds the
// node and deletes the object again when that fails.

#include "scene/object.h"
#include "scene/image.h"
#include "scene/object3d.h"
#include "scene/text.h"

namespace KST {

namespace {
// Stays null until setItineraryConstructor is called, and createItinerary returns null for as long
// as it does.
Object* (*itineraryConstructor)(Earth*) = nullptr;

// Takes ownership of the object. The caller gets it back only when its node was built; otherwise
// it is deleted here and the caller gets null. A null argument passes straight through, which
// covers a registered constructor that returns null.
Object* built(Object* object) {
    if (!object) return nullptr;
    if (object->buildNode()) return object;
    delete object;
    return nullptr;
}
}  // namespace

Object* createObject3D(Earth* earth, const char16_t* modelPath) {
    // The last flag turns recolouring off, so the six zeros merely fill the source and target
    // colour.
    return built(new Object3D(earth, modelPath, false, false, false, 0, 0, 0, 0, 0, 0));
}

Object* createObject3DWithOptions(Earth* earth, const char16_t* modelPath, bool centrePivot, bool useModelCache) {
    return built(new Object3D(earth, modelPath, centrePivot, useModelCache, false, 0, 0, 0, 0, 0, 0));
}

Object* createRecoloredObject3D(Earth* earth, const char16_t* modelPath, bool centrePivot, bool useModelCache,
                                bool recolor, int sourceRed, int sourceGreen, int sourceBlue, int targetRed,
                                int targetGreen, int targetBlue) {
    return built(new Object3D(earth, modelPath, centrePivot, useModelCache, recolor, sourceRed, sourceGreen,
                              sourceBlue, targetRed, targetGreen, targetBlue));
}

Object* createObject3DWithTextures(Earth* earth, const char16_t* modelPath, const char16_t* textureFolder,
                                   bool centrePivot, bool useModelCache, bool recolor, int sourceRed,
                                   int sourceGreen, int sourceBlue, int targetRed, int targetGreen, int targetBlue) {
    // textureFolder goes last in the constructor, although it is the third parameter here; the
    // eleven arguments before it match createRecoloredObject3D.
    return built(new Object3D(earth, modelPath, centrePivot, useModelCache, recolor, sourceRed, sourceGreen,
                              sourceBlue, targetRed, targetGreen, targetBlue, textureFolder));
}

Object* createImage(Earth* earth, const char16_t* imagePath) { return built(new Image(earth, imagePath)); }

Object* createImageWithFlag(Earth* earth, const char16_t* imagePath, uint8_t flag) {
    return built(new Image(earth, imagePath, flag));
}

Object* createText(Earth* earth) { return built(new Text(earth)); }

Object* createScaledText(Earth* earth) { return built(new ScaledText(earth)); }

// Replaces an earlier constructor; null switches createItinerary off again. There is no locking,
// so set it before other threads create routes.
void setItineraryConstructor(Object* (*construct)(Earth* earth)) { itineraryConstructor = construct; }

Object* createItinerary(Earth* earth) { return itineraryConstructor ? built(itineraryConstructor(earth)) : nullptr; }

}  // namespace KST
