// undo_internal.h: shared by the files of the undo history only.
#pragma once

#include "undo/undo.h"

#include <cstring>

// What runs around the generic save and restore of a code.
enum UndoAction : uint8_t {
    kActNone,
    kActCameraFollow, kActCameraCalm, kActCameraZoom, kActSunTimes, kActStaticCamera,
    kActSimpleCamera, kActCameraKeyValues, kActCameraKeyRecreate, kActCameraKeyRemove,
    kActSunTimeBase,
    kActMovePoint, kActRemoveFirstPoint, kActRemoveStage, kActAddStage, kActRemovePoint,
    kActRestorePoint, kActApplyStages, kActAllRouteGeometry,
    kActCurrentStyleSize, kActEasyLineSize, kActEasyTextHeight, kActApplyEasy,
    kActEasyText, kActTextMovementPreset, kActTextFadePreset, kActStopoverOnOff,
    kActStopoverChoice, kActPictureMovementPreset, kActPictureFadePreset,
    kActTransportOnOff, kActTransportChoice, kActEasyFade, kActEasyLineOnOff,
    kActEasyLineShape, kActEasyColour1, kActEasyColour2, kActEasyRounded,
    kActCompassPreset, kActNavigationPreset, kActTimeline, kActWater65,
    kActEasyDuration, kActStageDuration,
    kActStopoverKind, kActStopoverObject, kActHeadKind, kActHeadModel, kActKeysStale,
    kActRemoveFreeObject, kActFreeObjectModel, kActInsertFreeObject,
    kActStyleOfPoint, kActTextLines, kActTextOnOff, kActPointFont,
    kActRemoveFreeText, kActInsertFreeText, kActFreeTextFont, kActStyleOfFreeText,
    kActFreeTextLines, kActRebuildFreeText, kActWholeStyle,
    kActDofEnabled, kActDofStrength, kActDofFocus, kActCloudTexture, kActWater294,
    kActNavigationBall, kActElevationProfile, kActReplacePoint,
    kActLineSlotVisuals, kActLineSizes,
    kActCount
};

// Hooks of one action; null entries do nothing.
struct UndoActionHooks {
    bool (*canRecord)(const UndoRecord& r);            // false: nothing is recorded
    void (*afterSave)(UndoRecord& r);                   // extra values of the step
    void (*beforeRestore)(const UndoRecord& r);
    bool replacesRestore;                               // the hook writes the fields itself
    void (*afterRestore)(const UndoRecord& r);
};
extern const UndoActionHooks kUndoActions[kActCount];

// Byte access to the project tables by documented offsets.
inline uint8_t* headerBytes() { return reinterpret_cast<uint8_t*>(&projectHeader); }
inline int16_t headerI16(int offset) {
    int16_t v;
    std::memcpy(&v, headerBytes() + offset, 2);
    return v;
}
inline void setHeaderI16(int offset, int16_t v) { std::memcpy(headerBytes() + offset, &v, 2); }

// Resolved place of a step's element; null pointers where it does not exist.
struct UndoPlace {
    int slot = -1, point = -1;
    WaypointRecord* record = nullptr;
    WaypointRecord* stageStart = nullptr;
    int stageStartIndex = -1;
    int easyStage = -1;
    FreeObjectRecord* freeObject = nullptr;
    FreeTextRecord* freeText = nullptr;
    FontStyle* style = nullptr;
};

// The route point `point` of slot `slot`, null when out of range.
WaypointRecord* undoPointRecord(int slot, int point);
// Scene-object entries of a route point (stopover, head, text).
KST::Object** stopoverEntry(int route, int point);
KST::Object** headEntry(int route, int point);
KST::Object** textEntry(int route, int point);
// Destroys the object in an entry (if any) and clears it.
void destroyEntry(KST::Object** entry);
// Loads a catalogue model with the load error allowed; null on failure.
KST::Object* loadModelForUndo(const PoolObjectRecord& record, int withoutEarth);
// Builds a text object with the five lines; null on failure.
KST::Object* buildTextObject(const char16_t lines[5][41], int fontStyle, int withEarth);
// The five lines joined by line feeds.
void joinTextLines(const char16_t lines[5][41], char16_t* out);  // out: 5 x 41 units
// Sets the font of a text object from a style's font file.
void setTextObjectFont(KST::Object* text, int fontStyle);
