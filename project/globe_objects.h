// globe_objects.h: the scene objects the project's records stand for, as the
// folders below the globe make and change them: catalogue models, pictures
// and texts, put on the globe and destroyed. The program fills the table from
// the globe in its one wiring function; an entry left null does nothing and
// answers null or 0 (tests install recording fakes).
//
// Pure logic: scene objects are opaque pointers here.
#pragma once

namespace KST {
class Object;
}  // namespace KST
struct PoolObjectRecord;

struct GlobeObjectServices {
    // A picture or a text, not yet in the scene; onGlobe 0: screen-fixed (no globe).
    KST::Object* (*createImage)(const char16_t* path, int onGlobe);
    KST::Object* (*createText)(int onGlobe);
    // The record's catalogue model built from a copy of the record (withoutGlobe 1: screen-fixed);
    // null when it cannot be built (the load error shown once per batch).
    KST::Object* (*loadPoolObject)(const PoolObjectRecord* record, int withoutGlobe);
    // The same on the globe from the record itself: a regional package is renamed in the record.
    KST::Object* (*loadPoolObjectInPlace)(PoolObjectRecord* record);
    // The load error shown again after the user chose "Do not show again".
    void (*clearLoadErrorSuppression)();
    void (*addObject)(KST::Object* object);              // into the globe's scene
    void (*destroySceneObject)(KST::Object* object);     // out of the scene and deleted
    // Texts: the content (null: empty), the font file, the character size, the depth test.
    void (*setText)(KST::Object* text, const char16_t* content);
    void (*setTextFont)(KST::Object* text, const char* fontPath);
    void (*setCharacterSize)(KST::Object* text, double size);
    void (*setDepthTest)(KST::Object* object, int on);
    // The radius of the object's bounding box as placed (0 without an object).
    double (*boundingRadius)(KST::Object* object);
    // A catalogue model's own radius, unscaled (1 for any other object).
    double (*modelRadius)(KST::Object* object);
};

// Installs the entries (copied); a default-constructed table removes them all.
void setGlobeObjectServices(const GlobeObjectServices& services);
const GlobeObjectServices& globeObjectServices();
