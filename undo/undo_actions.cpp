// undo_actions.cpp: what codes do around copying their fields: refreshes,
// scene objects rebuilt from restored records, and the steps that remove or
// insert whole elements (camera keys, waypoints, free objects, free texts).
//
// Sections
//   1. Scene-object helpers
//   2. Camera and route-display settings
//   3. Route structure and restoreRoutePoint
//   4. Easy assist
//   5. Stopover object, head object, texts
//   6. Free objects and free texts
//   7. Optical effects
//   8. The hook table
#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "undo/undo_internal.h"

#include "platform/platform.h"
#include "project/globe_view.h"

#include <string>

namespace {
// Every service used here is an optional function pointer, and a null one turns its step into a
// no-op. A return value is dropped, so code that needs the result tests the pointer itself, as
// loadModelForUndo does. The arguments are not checked: a null object pointer is passed on as it
// is.
template <typename F, typename... A>
void call(F f, A... a) {
    if (f) f(a...);
}
// The per-route tables are flat, with kMaxTrackPoints entries for each route. Point 3 of route 2
// is entry 2 * kMaxTrackPoints + 3.
int routeBase(int route) { return route * kMaxTrackPoints; }
// Stops at cap when there is no terminator, so a fixed-size field filled to its last unit is not
// read past its end.
size_t strnlen16(const char16_t* s, size_t cap) {
    size_t n = 0;
    while (n < cap && s[n]) ++n;
    return n;
}
}  // namespace

// ---- 1. Scene-object helpers -------------------------------------------------------
KST::Object** stopoverEntry(int route, int point) { return &stopoverObjectNodes[routeBase(route) + point]; }
KST::Object** headEntry(int route, int point) { return &headObjectNodes[routeBase(route) + point]; }
KST::Object** textEntry(int route, int point) { return &textNodes[routeBase(route) + point]; }

// An empty entry is accepted, so rebuild code can call this without testing first. The pointer is
// cleared afterwards, so a failed rebuild leaves an empty entry and not a pointer to a destroyed
// object.
void destroyEntry(KST::Object** entry) {
    if (*entry) call(globeObjectServices().destroySceneObject, *entry);
    *entry = nullptr;
}

KST::Object* loadModelForUndo(const PoolObjectRecord& record, int withoutEarth) {
    // The loader's error box is suppressed process-wide once the user asks;
    // an undo shows it again for its own load.
    call(globeObjectServices().clearLoadErrorSuppression);
    KST::Object* o = globeObjectServices().loadPoolObject ? globeObjectServices().loadPoolObject(&record, withoutEarth) : nullptr;
    // The second clear drops a suppression chosen during this very load, so it does not carry over
    // to later loads.
    call(globeObjectServices().clearLoadErrorSuppression);
    return o;
}

// out needs room for 5 * 40 characters, 4 line breaks and the terminator: 205 units, exactly the 5
// * 41 the callers provide. Empty lines keep their break, so "A", "", "B", "", "" becomes
// "A\n\nB\n\n" and each line stays at its height.
void joinTextLines(const char16_t lines[5][41], char16_t* out) {
    int n = 0;
    for (int k = 0; k < 5; ++k) {
        for (int i = 0; i < 40 && lines[k][i]; ++i) out[n++] = lines[k][i];
        if (k < 4) out[n++] = u'\n';
    }
    out[n] = 0;
}

// Does nothing for a missing text or a style outside the table, so callers can pass an empty
// entry. Folder and file name are joined with nothing between them, so the folder string must
// bring its own separator.
void setTextObjectFont(KST::Object* text, int fontStyle) {
    if (!text || fontStyle < 0 || fontStyle >= kFontStyleCount || !globeObjectServices().setTextFont) return;
    std::u16string path(systemFontFolder, strnlen16(systemFontFolder, 260));
    const FontStyle& f = projectHeader.fontStyles[fontStyle];
    path.append(f.fontFile, strnlen16(f.fontFile, 80));
    globeObjectServices().setTextFont(text, utf16ToUtf8(path).c_str());
}

// The text gets its font, lines, depth test and size before it is added to the scene. It returns
// null if the object itself cannot be created; the later steps have no failure path. The caller
// must store the result in its table, because destroyEntry finds the object there.
KST::Object* buildTextObject(const char16_t lines[5][41], int fontStyle, int withEarth) {
    KST::Object* t = globeObjectServices().createText ? globeObjectServices().createText(withEarth) : nullptr;
    if (!t) return nullptr;
    setTextObjectFont(t, fontStyle);
    char16_t joined[5 * 41];
    joinTextLines(lines, joined);
    call(globeObjectServices().setText, t, static_cast<const char16_t*>(joined));
    call(globeObjectServices().setDepthTest, t, 1);
    call(globeObjectServices().setCharacterSize, t, 24.0);
    call(globeObjectServices().addObject, t);
    return t;
}

namespace {
// A copy of the lines of a free text (offset 64, five slots of 41 units).
void freeTextLines(const FreeTextRecord& r, char16_t lines[5][41]) {
    // The lines are copied out by byte offset: 5 * 41 units of 2 bytes, 410 bytes from offset 64
    // on.
    std::memcpy(lines, reinterpret_cast<const uint8_t*>(&r) + 64, 5 * 41 * 2);
}

// A catalogue model or picture for a waypoint entry, null on failure.
KST::Object* buildPointObject(int kind, const PoolObjectRecord& model, const char16_t* picture,
                              double* radius) {
    KST::Object* o = nullptr;
    // Kind 1 loads a model and writes its bounding radius to *radius; kind 2 creates a picture and
    // leaves *radius alone. Any other kind gives null without being an error, so callers that
    // report failures must look at the kind as well.
    if (kind == 1) {
        o = loadModelForUndo(model, 0);
        if (o && globeObjectServices().boundingRadius) *radius = globeObjectServices().boundingRadius(o);
    } else if (kind == 2 && globeObjectServices().createImage) {
        o = globeObjectServices().createImage(picture, 1);
    }
    if (o) call(globeObjectServices().addObject, o);
    return o;
}

// In this code each step that refreshes the camera key strip sets this flag first, so it is
// already in place when the refresh runs.
void setStale() { setHeaderI16(3708, 1); }
bool easyAssist() { return projectHeader.easyAssist != 0; }
// Steps that can be undone with or without easy assist go through here, so the stages are rebuilt
// by the rules of the mode that is active at the time of the undo.
void applyStagesOfMode() {
    if (easyAssist()) applyEasyStagesToRoute();
    else applyRouteStages();
}

// ---- 2. Camera and route-display settings --------------------------------------------
void afterCameraFollow(const UndoRecord&) {
    setStale();
    call(cameraKeyViewServices().updatePointNavigationButtons);
    // The track is regenerated before it is applied, so that what is applied comes from the
    // restored setting.
    call(projectServices().regenerateCameraTrack);
    call(undoServices().applyCameraTrack, -1, 1);
    call(cameraKeyViewServices().scrollKeyStripToCurrent);
    call(cameraKeyViewServices().refreshCameraKeyStrip, 1);
}
void afterCameraCalm(const UndoRecord&) {
    setStale();
    call(cameraKeyViewServices().updatePointNavigationButtons);
    call(projectServices().regenerateCameraTrack);
    // With easy assist on, the step ends after regenerating the track; applying it and updating
    // the key strip belong to the other mode.
    if (easyAssist()) return;
    call(undoServices().applyCameraTrack, -1, 1);
    call(cameraKeyViewServices().scrollKeyStripToCurrent);
    call(cameraKeyViewServices().refreshCameraKeyStrip, 1);
}
void afterCameraZoom(const UndoRecord&) {
    setStale();
    // The flag above is set in both modes, but with easy assist on the track is not regenerated
    // here.
    if (easyAssist()) return;
    call(projectServices().regenerateCameraTrack);
    call(cameraKeyViewServices().refreshCameraKeyStrip, 1);
}
void regenerateStale(const UndoRecord&) {
    call(projectServices().regenerateCameraTrack);
    setStale();
    call(cameraKeyViewServices().refreshCameraKeyStrip, 1);
}
void afterStaticCamera(const UndoRecord& r) {
    // Key 0's restored sun time is also the start and the arrival time.
    ProjectHeader& h = projectHeader;
    // The restored key image is the source for both sets of header fields, and they are written
    // before regenerateStale runs at the end.
    h.routeDayMinute = h.cameraDayMinute = r.waypointImage.dayMinute;
    h.routeDayOfYear = h.cameraDayOfYear = r.waypointImage.dayOfYear;
    h.routeDateYear = h.cameraDateYear = r.waypointImage.year;
    setStale();
    call(cameraKeyViewServices().updatePointNavigationButtons);
    regenerateStale(r);
}
void afterSimpleCamera(const UndoRecord& r) {
    setStale();
    call(cameraKeyViewServices().updatePointNavigationButtons);
    regenerateStale(r);
}
// Copies a saved key into the edit panel. The pose array must stay in channel order: channel 2
// goes to pose[0], the longitude, and channel 7 to pose[5], the horizon. The curve and the sun
// time come from the waypoint image, not from the key images.
void copyKeyToPanel(const UndoRecord& r) {
    CameraEditValues& v = cameraEditValues;
    double* pose[6] = {&v.longitude, &v.latitude, &v.range, &v.pitch, &v.azimuth, &v.horizon};
    for (int ch = 2; ch <= 7; ++ch) *pose[ch - 2] = r.keyImages[ch].value;
    v.keyCurve = r.waypointImage.keyCurve;
    v.dayMinute = r.waypointImage.dayMinute;
    v.dayOfYear = r.waypointImage.dayOfYear;
    v.year = r.waypointImage.year;
}
void afterCameraKeyValues(const UndoRecord& r) {
    copyKeyToPanel(r);
    // Only a changed sun setting makes every key picture stale.
    setStale();
    call(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    selectCameraKey(r.pointIndex);
    // The frame is read after the key has been selected, so that it is the frame of the restored
    // key.
    currentFrame = currentCameraKeyFrame();
}
// Runs after the step is saved and uses the legDuration of the saved image to carry the current
// frame. recreateCameraKey reads it back from there, so in this kind of step the field holds a
// frame position, not a duration.
void saveCurrentFrameAsLeg(UndoRecord& r) { r.waypointImage.legDuration = currentFrame; }
// Key 0 is refused, as is an index past the last key, so no deletion step is recorded for them.
bool keyDeletable(const UndoRecord& r) { return r.pointIndex > 0 && r.pointIndex < cameraKeyCount(); }
// Undoes the deletion of a camera key. The insert and append calls receive no pose, so the panel
// values are filled from the saved images first. The stay and ease values are set here because
// copyKeyToPanel leaves them out.
void recreateCameraKey(const UndoRecord& r) {
    setHeaderI16(3694, r.savedShort);
    copyKeyToPanel(r);
    CameraEditValues& v = cameraEditValues;
    v.stay = r.waypointImage.stay;
    v.easeIn = r.waypointImage.easeIn;
    v.easeOut = r.waypointImage.easeOut;
    currentFrame = r.waypointImage.legDuration;
    const int total = totalAnimationFrames();
    // Converts the frame to track time: frame 50 of 200 gives a quarter of kTrackLength. The cast
    // to double comes first, so the division keeps its fraction, and a total of 0 gives time 0
    // instead of a division by zero.
    const double time = total > 0 ? double(kTrackLength) * currentFrame / total : 0.0;
    // The key goes in front of the first key at or after its frame. With keys at frames 0, 100 and
    // 200, frame 150 is inserted at index 2, while frame 250 finds no such key and is appended.
    const int at = cameraKeyAtOrAfterFrame(currentFrame);
    if (at >= cameraKeyCount()) appendCameraKey(1, time);
    else insertCameraKey(at, 1, time);
    recalculateAllTracks();
    setStale();
    call(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    // currentFrame was borrowed above to place the key; it is now set to the frame of the current
    // key.
    currentFrame = currentCameraKeyFrame();
}
// Undoes the adding of a camera key. The saved header value is put back even when the index is no
// longer valid and no key is removed.
void removeCameraKey(const UndoRecord& r) {
    setHeaderI16(3694, r.savedShort);
    if (r.pointIndex < 0 || r.pointIndex >= cameraKeyCount()) return;
    deleteCameraKey(r.pointIndex);
    // The key before the removed one is selected, counted in the shortened list: removing key 3
    // selects key 2, removing key 0 selects the new key 0.
    selectCameraKey(r.pointIndex > 0 ? r.pointIndex - 1 : 0);
    recalculateAllTracks();
    setStale();
    call(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    currentFrame = currentCameraKeyFrame();
}
void afterSunTimeBase(const UndoRecord&) {
    setStale();
    call(cameraKeyViewServices().showCurrentCameraKey);
    call(cameraKeyViewServices().scrollKeyStripToCurrent);
    call(cameraKeyViewServices().refreshCameraKeyStrip, 1);
}
void afterAllRouteGeometry(const UndoRecord&) { call(projectServices().invalidateAllRouteGeometry); }
void afterCurrentStyleSize(const UndoRecord& r) { projectHeader.currentFontStyle = r.savedShort; }
// The knob shows the value and setEasyLineSize applies it; both take it from the step.
void afterEasyLineSize(const UndoRecord& r) {
    call(undoServices().setKnobValue, 5600, int(r.savedShort));
    call(undoServices().setEasyLineSize, int(r.savedShort));
}
void afterEasyTextHeight(const UndoRecord& r) {
    call(undoServices().setKnobValue, 5610, int(r.savedInt));
    call(undoServices().setEasyTextHeight, int(r.savedInt));
}
void afterApplyEasy(const UndoRecord&) { applyEasyStagesToRoute(); }

// ---- 3. Route structure ---------------------------------------------------------------
KST::Itinerary* currentRouteObject() {
    const int r = projectHeader.currentSlot;
    return (r >= 0 && r < kRouteCount) ? routeObjects[r] : nullptr;
}
void afterMovePoint(const UndoRecord& r) {
    // The stored control point moves before the stages are applied, so that they are built on the
    // restored position.
    call(undoRouteEdits().moveStoredControlPoint, r.routeIndex, r.pointIndex);
    applyStagesOfMode();
}
void removeFirstPoint(const UndoRecord& r) {
    // The route-line slot number is kept in the waypoint record, so the slot must be freed before
    // the point goes. Otherwise the number is lost and the slot stays taken.
    if (WaypointRecord* w = undoPointRecord(r.routeIndex, projectHeader.currentPoint[r.routeIndex]))
        freeRouteLineSlot(w->routeLineSlot);
    call(projectServices().removeControlPoint, currentRouteObject(), r.pointIndex);
    // The control point was removed first, while its route object still existed. Now the stage
    // that came with the first point goes, or, without easy assist, the route object itself.
    if (easyAssist()) call(undoServices().removeLastEasyStage);
    else call(projectServices().deleteCurrentRouteObject);
    call(projectServices().setSelectedPointIndex, 0);
}
// This and addStage are each other's opposites. The table marks them as replacing the field copy,
// so the undo is done entirely by the structural call for the active mode.
void removeStage(const UndoRecord&) {
    if (easyAssist()) call(undoServices().removeLastEasyStage);
    else call(undoServices().removeStageBoundary);
}
void addStage(const UndoRecord&) {
    if (easyAssist()) call(undoServices().appendEasyStage);
    else call(undoServices().insertStageBoundary);
}
void removeAddedPoint(const UndoRecord& r) {
    const int n = trackCount(r.routeIndex);
    if (r.pointIndex < 0 || r.pointIndex >= n) return;
    call(undoRouteEdits().deleteRouteWaypoint, r.pointIndex);
    KST::Itinerary* route = currentRouteObject();
    // The current point is read again because the deletion may have moved it.
    const int now = projectHeader.currentPoint[r.routeIndex];
    call(projectServices().setSelectedPointIndex, now);
    call(projectServices().selectControlPoint, route, now);
    // A point that is now last gets icon 8. The test now >= 0 matters for an emptied route: there
    // the count is 0, and a current point of -1 would equal count - 1.
    if (now >= 0 && now == trackCount(r.routeIndex) - 1) call(projectServices().setControlPointIcon, route, now, 8);
    applyStagesOfMode();
}
// Deleting a point from a route with fewer than two points is not recorded as this kind of step.
bool routeHasTwoPoints(const UndoRecord& r) {
    return r.routeIndex >= 0 && r.routeIndex < kRouteCount && trackCount(r.routeIndex) >= 2;
}
void restoreDeletedPoint(const UndoRecord& r) {
    restoreRoutePoint(r, r.pointIndex);
    applyStagesOfMode();
}
void afterApplyStages(const UndoRecord&) { applyStagesOfMode(); }
}  // namespace

// Puts a deleted point back into the current route at index: it opens a gap in the keys, the
// records and the three object tables, fills it from the step and rebuilds the scene objects. An
// index equal to the point count appends. A full route, a bad index or a failed allocation returns
// before anything has changed.
void restoreRoutePoint(const UndoRecord& rec, int index) {
    const int route = projectHeader.currentSlot;
    if (route < 0 || route >= kRouteCount) return;
    const int n = trackCount(route);
    if (n >= kMaxTrackPoints || index < 0 || index > n) return;
    // The record is allocated before any table is shifted, so a failure here leaves the route as
    // it was.
    WaypointRecord* w = newWaypointRecord();
    if (!w) return;
    const int base = routeBase(route);
    // Shifts everything from index on by one and drops the last entry, which is unused because n
    // is below the limit. Were the limit 100, index 97 would move entries 97 and 98 to 98 and 99.
    const size_t tail = size_t(kMaxTrackPoints - 1 - index);
    for (KeyChannel& ch : trackSlots[route].channels) {
        std::memmove(&ch.keys[index + 1], &ch.keys[index], sizeof(Key) * tail);
        ch.count = n + 1;
    }
    for (auto* table : {waypointRecords + base}) std::memmove(table + index + 1, table + index, sizeof(void*) * tail);
    for (KST::Object** table : {stopoverObjectNodes + base, headObjectNodes + base, textNodes + base}) {
        std::memmove(table + index + 1, table + index, sizeof(void*) * tail);
        // After the shift this entry still points to the neighbour's object. The text entry is
        // written below only if the point has a text, so without clearing it two points would
        // share one object.
        table[index] = nullptr;
    }
    projectHeader.currentPoint[route] = index;
    for (int c = 0; c < kKeyChannelCount; ++c) trackSlots[route].channels[c].keys[index] = rec.keyImages[c];
    *w = rec.waypointImage;
    waypointRecords[base + index] = w;
    *stopoverEntry(route, index) = buildPointObject(w->stopoverObjectKind, w->stopoverObject, w->stopoverPicture,
                                                   &w->stopoverValue352);
    *headEntry(route, index) = buildPointObject(w->headObjectKind, w->headObject, w->headPicture, &w->headOption904);
    // The record and keys are already in their places when the control point is inserted by its
    // index.
    call(undoRouteEdits().insertStoredControlPoint, route, index);
    if (w->hasText == 1) {
        *textEntry(route, index) = buildTextObject(w->textLines, w->textFontStyle, 1);
        // A text that cannot be built is switched off, so that the record agrees with its empty
        // entry.
        if (!*textEntry(route, index)) w->hasText = 0;
    }
    recalculateAllTracks();
    call(projectServices().setSelectedPointIndex, index);
    call(projectServices().selectControlPoint, routeObjects[route], index);
    // The stage boundaries move up for the added point; restoreDeletedPoint then applies the
    // stages.
    shiftStageBoundariesUp();
}

namespace {
// ---- 4. Easy assist ------------------------------------------------------------------------
void presetsFromText(const WaypointRecord& w) {
    undoEditorChoices.lastTextMovementPreset = w.textOption2145;
    undoEditorChoices.lastTextOrientation = w.textOption2146;
    undoEditorChoices.lastTextFadePreset = w.textOption2147;
}
// The point the step belongs to, which need not be the one selected in projectHeader. It can be
// null, so each caller tests it.
WaypointRecord* currentPoint(const UndoRecord& r) { return undoPointRecord(r.routeIndex, r.pointIndex); }
void afterEasyText(const UndoRecord& r) {
    WaypointRecord* w = currentPoint(r);
    if (!w) return;
    presetsFromText(*w);
    KST::Object** e = textEntry(r.routeIndex, r.pointIndex);
    // There are three cases: a text switched off is destroyed, a missing one is built and gets its
    // presets, and one that already exists keeps its object unchanged.
    if (w->hasText == 0) {
        destroyEntry(e);
    } else if (!*e) {
        // A text that cannot be made is switched off and keeps its effects;
        // the presets go only onto a text that exists again.
        *e = buildTextObject(w->textLines, w->textFontStyle, 1);
        if (!*e) {
            w->hasText = 0;
            return;
        }
        applyTextMovementPreset(undoEditorChoices.lastTextMovementPreset);
        applyTextFadePreset(undoEditorChoices.lastTextFadePreset);
        w->textOrientation = projectHeader.easyTextOrientation;
    }
}
void afterTextMovementPreset(const UndoRecord& r) {
    // The editor choices come from the restored record, while the preset applied below is the one
    // saved in the step's byte.
    if (WaypointRecord* w = currentPoint(r)) presetsFromText(*w);
    applyTextMovementPreset(r.savedByte);
}
void afterTextFadePreset(const UndoRecord& r) {
    if (WaypointRecord* w = currentPoint(r)) presetsFromText(*w);
    applyTextFadePreset(r.savedByte);
}
// Replaces the stopover model. The editor choices are updated even if the load fails, but the
// movement and fade presets are applied only to a loaded object. Unlike buildPointObject, it does
// not measure the radius, so stopoverValue352 keeps the restored value.
void reloadStopover(const UndoRecord& r, WaypointRecord& w) {
    destroyEntry(stopoverEntry(r.routeIndex, r.pointIndex));
    undoEditorChoices.lastStopoverObjectChoice = w.stopoverObject;
    undoEditorChoices.lastPictureMovementPreset = w.stopoverOption54;
    undoEditorChoices.lastPictureFadePreset = w.stopoverOption55;
    KST::Object* o = loadModelForUndo(w.stopoverObject, 0);
    if (!o) return;
    *stopoverEntry(r.routeIndex, r.pointIndex) = o;
    call(globeObjectServices().addObject, o);
    applyPictureMovementPreset(undoEditorChoices.lastPictureMovementPreset);
    applyPictureFadePreset(undoEditorChoices.lastPictureFadePreset);
}
void stopoverOnOff(const UndoRecord& r) {
    WaypointRecord* w = currentPoint(r);
    if (!w) return;
    // This hook replaces the field copy, so it must bring back the fields itself. When the object
    // is switched off, only the kind changes; the model and its options are left as they are.
    w->stopoverObjectKind = r.waypointImage.stopoverObjectKind;
    if (w->stopoverObjectKind == 0) {
        destroyEntry(stopoverEntry(r.routeIndex, r.pointIndex));
    } else {
        w->stopoverValue352 = r.waypointImage.stopoverValue352;
        w->stopoverObject = r.waypointImage.stopoverObject;
        w->stopoverOption54 = r.waypointImage.stopoverOption54;
        w->stopoverOption55 = r.waypointImage.stopoverOption55;
        reloadStopover(r, *w);
    }
    applyEasyStagesToRoute();
}
void afterStopoverChoice(const UndoRecord& r) {
    if (WaypointRecord* w = currentPoint(r)) reloadStopover(r, *w);
    applyEasyStagesToRoute();
}
void afterPictureMovementPreset(const UndoRecord& r) {
    if (WaypointRecord* w = currentPoint(r)) {
        undoEditorChoices.lastPictureMovementPreset = w->stopoverOption54;
        undoEditorChoices.lastPictureFadePreset = w->stopoverOption55;
    }
    applyPictureMovementPreset(r.savedByte);
}
void afterPictureFadePreset(const UndoRecord& r) {
    if (WaypointRecord* w = currentPoint(r)) {
        undoEditorChoices.lastPictureMovementPreset = w->stopoverOption54;
        undoEditorChoices.lastPictureFadePreset = w->stopoverOption55;
    }
    applyPictureFadePreset(r.savedByte);
}
// The stage start of the step's easy stage, made current while it is rebuilt.
void reloadHeadAtStageStart(const UndoRecord& r, bool onlyWhenOn) {
    // The head object of an easy stage belongs to the stage's first point, not to the point of the
    // step, so the record, scene entry and keys are all addressed through start.
    const int start = projectHeader.easyStageStart[r.stageIndex];
    WaypointRecord* w = undoPointRecord(r.routeIndex, start);
    if (!w) return;
    // The stage start becomes the current point during the rebuild, and the last line of the
    // function sets the step's point. The return above comes before this switch, so it has nothing
    // to put back.
    projectHeader.currentPoint[r.routeIndex] = start;
    destroyEntry(headEntry(r.routeIndex, start));
    // transportOnOff passes true, so a stage that is now off only loses its object.
    // transportChoice passes false and loads the restored model whatever the kind is.
    if (!onlyWhenOn || w->headObjectKind == 1) {
        w->headOption904 = r.waypointImage.headOption904;
        w->headObject = r.waypointImage.headObject;
        undoEditorChoices.lastHeadObjectChoice = w->headObject;
        if (KST::Object* o = loadModelForUndo(w->headObject, 0)) {
            *headEntry(r.routeIndex, start) = o;
            call(globeObjectServices().addObject, o);
            KeyChannel* ch = trackSlots[r.routeIndex].channels;
            // A reloaded head object starts with every rotation channel at 0 and its size at 100.
            // The loop depends on the rotation channels lying next to each other.
            for (int c = kChHeadRotation; c <= kChHeadRotZ; ++c) ch[c].keys[start].value = 0.0;
            ch[kChHeadSize].keys[start].value = 100.0;
        }
    }
    projectHeader.currentPoint[r.routeIndex] = r.pointIndex;
}
void transportOnOff(const UndoRecord& r) {
    projectHeader.easyMotionMode[r.stageIndex] = int8_t(r.savedByte);
    const int start = projectHeader.easyStageStart[r.stageIndex];
    // The kind must be written before the reload, which reads it: a saved byte of 1 gives kind 1
    // and a model, any other value gives kind 4 and none.
    if (WaypointRecord* w = undoPointRecord(r.routeIndex, start)) w->headObjectKind = r.savedByte == 1 ? 1 : 4;
    reloadHeadAtStageStart(r, true);
    applyEasyStagesToRoute();
}
void transportChoice(const UndoRecord& r) { reloadHeadAtStageStart(r, false); }
void afterEasyFade(const UndoRecord&) {
    applyEasyStagesToRoute();
    call(projectServices().redrawTimelineBar);
}
WaypointRecord* stageStart(const UndoRecord& r) {
    return undoPointRecord(r.routeIndex, projectHeader.easyStageStart[r.stageIndex]);
}
// Switches the line of an easy stage back on or off. The slot number is kept on the stage's first
// point. Switching on takes a new slot, which may differ from the earlier one, so the colours come
// from the step and not from the slot.
void easyLineOnOff(const UndoRecord& r) {
    WaypointRecord* s = stageStart(r);
    projectHeader.easyLineShown[r.stageIndex] = int8_t(r.savedByte);
    if (s && r.savedByte == 1) {
        const int slot = allocRouteLineSlot();
        if (slot >= 0) {   // all 50 slots in use: the line stays without a slot of its own
            s->routeLineSlot = uint16_t(slot);
            // The stage's transport is applied before the saved colours are written, so the saved
            // colours are the ones in place when the visuals are rebuilt.
            applyEasyStageTransport(r.stageIndex);
            projectHeader.colour1[slot] = uint32_t(r.savedInts[0]);
            projectHeader.colour2[slot] = uint32_t(r.savedInts[1]);
            rebuildRouteLineVisuals(slot);
        }
    } else if (s) {
        // The slot is freed while the record still holds its number; only then is the number
        // reset.
        freeRouteLineSlot(s->routeLineSlot);
        s->routeLineSlot = 0;
    }
    call(projectServices().invalidateRouteGeometry);
    applyEasyStagesToRoute();
}
void easyLineShape(const UndoRecord& r) {
    projectHeader.easyTransport[r.stageIndex] = int8_t(r.savedByte);
    WaypointRecord* s = stageStart(r);
    if (s) s->transportCategory = r.savedByte;
    applyEasyStageTransport(r.stageIndex);
    // The slot number is unsigned, so the upper bound is the only check it needs before it indexes
    // the colour tables.
    if (s && s->routeLineSlot < kRouteLineSlotCount) {
        // As in easyLineOnOff, the saved colours go in after the transport has been applied and
        // before the visuals are rebuilt.
        projectHeader.colour1[s->routeLineSlot] = uint32_t(r.savedInts[0]);
        projectHeader.colour2[s->routeLineSlot] = uint32_t(r.savedInts[1]);
        rebuildRouteLineVisuals(s->routeLineSlot);
    }
    applyEasyStagesToRoute();
}
void afterEasyColour1(const UndoRecord& r) {
    WaypointRecord* s = stageStart(r);
    if (!s || s->routeLineSlot >= kRouteLineSlotCount) return;
    // For transport 18 the second colour follows the first, so undoing the first must write both
    // before the rebuild.
    if (projectHeader.easyTransport[r.stageIndex] == 18) projectHeader.colour2[s->routeLineSlot] = uint32_t(r.savedInts[0]);
    rebuildRouteLineVisuals(s->routeLineSlot);
}
void afterEasyColour2(const UndoRecord& r) {
    WaypointRecord* s = stageStart(r);
    if (s && s->routeLineSlot < kRouteLineSlotCount) rebuildRouteLineVisuals(s->routeLineSlot);
}
void afterEasyRounded(const UndoRecord& r) {
    projectHeader.smoothRouteDefault = int16_t(r.savedByte);
    // The stages are applied with the restored setting first; then the route geometry is
    // invalidated and the line drawn, so that the drawing follows the new shape.
    applyEasyStagesToRoute();
    call(projectServices().invalidateRouteGeometry);
    call(undoServices().drawCurrentRouteLineFull);
}
void afterCompassPreset(const UndoRecord&) { applyCompassRosePreset(); }
void afterNavigationPreset(const UndoRecord&) { applyNavigationBallPreset(); }
void afterTimeline(const UndoRecord&) { call(projectServices().redrawTimelineBar); }
// Chooses the water values from the header. Quality 0 gives 100, 0, 0; quality 1 gives 100, 1,
// 0.5; any other gives 50, 1, 1. A flat map whose two bytes at 151940 are both zero overrides the
// quality, so quality 2 also ends at 100, 0, 0 there.
void waterToGlobe() {
    const ProjectHeader& h = projectHeader;
    const int16_t quality = headerI16(3686);
    const bool unnamedFlatMap = h.flatMapMode != 0 && headerBytes()[151940] == 0 && headerBytes()[151941] == 0;
    if (quality == 0 || unnamedFlatMap) call(undoServices().setWater, 100.0f, 0.0f, 0.0f);
    else if (quality == 1) call(undoServices().setWater, 100.0f, 1.0f, 0.5f);
    else call(undoServices().setWater, 50.0f, 1.0f, 1.0f);
}
void afterWater65(const UndoRecord&) { waterToGlobe(); }
void afterEasyDuration(const UndoRecord& r) {
    // The cast reads the saved value as unsigned. A duration of 40000, held as -25536 in a signed
    // 16-bit field, reaches the knob as 40000 and not as a negative number.
    call(undoServices().setKnobValue, 5003, int(uint16_t(r.savedShort)));
    call(undoServices().showFrameTimeField, 5012, int(uint16_t(r.savedShort)));
    call(projectServices().redrawTimelineBar);
}
void afterStageDuration(const UndoRecord& r) {
    // Unsigned for the same reason as in afterEasyDuration.
    call(undoServices().setKnobValue, 7004, int(uint16_t(r.savedShort)));
    call(undoServices().showFrameTimeField, 7103, int(uint16_t(r.savedShort)));
    call(projectServices().redrawTimelineBar);
}

// ---- 5. Stopover object, head object, texts ----------------------------------------------
// Kind 1 loads the catalogue model, kind 2 the picture again; kind 0 leaves none.
void rebuildStopover(const UndoRecord& r) {
    WaypointRecord* w = currentPoint(r);
    if (!w) return;
    KST::Object** e = stopoverEntry(r.routeIndex, r.pointIndex);
    destroyEntry(e);
    *e = buildPointObject(w->stopoverObjectKind, w->stopoverObject, w->stopoverPicture, &w->stopoverValue352);
    // An empty entry is a failure only if the record asks for an object, so kind 0 is not
    // reported.
    if (!*e && w->stopoverObjectKind != 0) call(undoServices().reportUndoFailure, r.code);
}
void rebuildHead(const UndoRecord& r) {
    WaypointRecord* w = currentPoint(r);
    if (!w) return;
    KST::Object** e = headEntry(r.routeIndex, r.pointIndex);
    destroyEntry(e);
    // Step code 118 loads the model even if the record's kind is not 1, unless it is a picture.
    // With kind 4, code 118 builds a model, while any other code leaves the entry empty.
    const int kind = r.code == 118 && w->headObjectKind != 2 ? 1 : w->headObjectKind;
    if (kind == 1 || kind == 2) {
        *e = buildPointObject(kind, w->headObject, w->headPicture, &w->headOption904);
        if (!*e) call(undoServices().reportUndoFailure, r.code);
    }
}
void afterKeysStale(const UndoRecord&) { setStale(); }
// Changes the lines of the existing text object, which keeps its font and size. A point without a
// text object is skipped.
void setPointText(const UndoRecord& r) {
    KST::Object* t = *textEntry(r.routeIndex, r.pointIndex);
    WaypointRecord* w = currentPoint(r);
    if (!t || !w) return;
    char16_t joined[5 * 41];
    joinTextLines(w->textLines, joined);
    call(globeObjectServices().setText, t, static_cast<const char16_t*>(joined));
}
void afterTextOnOff(const UndoRecord& r) {
    WaypointRecord* w = currentPoint(r);
    if (!w) return;
    KST::Object** e = textEntry(r.routeIndex, r.pointIndex);
    // An object that is already there is kept; it is built only when the restored record has a
    // text and the entry is empty.
    if (w->hasText == 0) {
        destroyEntry(e);
    } else if (!*e) {
        *e = buildTextObject(w->textLines, w->textFontStyle, 1);
        if (!*e) w->hasText = 0;
    }
}
void afterPointFont(const UndoRecord& r) {
    if (WaypointRecord* w = currentPoint(r)) setTextObjectFont(*textEntry(r.routeIndex, r.pointIndex), w->textFontStyle);
}
// Runs before the fields are copied back, so the point already has its saved style when the
// restore takes place.
void styleOfPoint(const UndoRecord& r) {
    if (WaypointRecord* w = currentPoint(r)) w->textFontStyle = uint8_t(r.savedShort);
}

// ---- 6. Free objects and free texts ----------------------------------------------------------
void clearView() {
    clearViewSelection();
}
int16_t& freeObjectCount() { return projectHeader.freeObjectCount; }
// Closes the gap left by element i. The scene object must already be destroyed, because its
// pointer is overwritten here and could not be found afterwards.
void closeFreeObjectGap(int i) {
    const size_t tail = size_t(kMaxFreeObjects - 1 - i);
    std::memmove(&freeObjectRecords[i], &freeObjectRecords[i + 1], sizeof(FreeObjectRecord) * tail);
    std::memmove(&FreeObjectSceneNodes[i], &FreeObjectSceneNodes[i + 1], sizeof(void*) * tail);
    // After the shift the last two entries hold the same pointer; clearing the last one keeps each
    // object in a single entry.
    FreeObjectSceneNodes[kMaxFreeObjects - 1] = nullptr;
    --freeObjectCount();
    // The selection stays within the list: with 5 objects and the last selected, removing one
    // leaves 4 and selects index 3. Removing the last remaining object gives -1, no selection.
    if (projectHeader.currentFreeObject >= freeObjectCount()) projectHeader.currentFreeObject = int16_t(freeObjectCount() - 1);
}
void removeFreeObjectAt(int i) {
    // The selection is cleared before the object is destroyed, so the view does not keep a
    // reference to it.
    clearView();
    destroyEntry(&FreeObjectSceneNodes[i]);
    closeFreeObjectGap(i);
}
void removeAddedFreeObject(const UndoRecord& r) {
    const int i = r.freeObjectIndex;
    if (i < 0 || i >= freeObjectCount()) return;
    removeFreeObjectAt(i);
}
// The scene object of a free object from its record; null on failure.
KST::Object* buildFreeObject(FreeObjectRecord& o, bool makeCurrent) {
    // The two creators take this flag in opposite senses: the model loader gets it as "without
    // earth", while createImage gets 0 for a static object and 1 for any other.
    const int16_t isStatic = o.objectVariant;
    KST::Object* s = nullptr;
    // This value stays at 100 for pictures and for models whose radius cannot be measured;
    // otherwise the bounding radius replaces it.
    double scale = 100.0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&o);
    if (o.objectKind == 0) {
        PoolObjectRecord model;
        std::memcpy(&model, bytes + 556, sizeof model);
        s = loadModelForUndo(model, isStatic);
        if (s && globeObjectServices().boundingRadius) scale = globeObjectServices().boundingRadius(s);
    } else if (globeObjectServices().createImage) {
        char16_t path[260];
        std::memcpy(path, bytes + 24, sizeof path);
        // Forces a terminator, since the loops below run until they meet one.
        path[259] = 0;
        s = globeObjectServices().createImage(path, isStatic ? 0 : 1);
        if (s) {
            // Display name: the file part of the path, at most 29 characters.
            int start = 0, n = 0;
            // The start moves behind each separator and ends behind the last one: for
            // "C:\maps\tower.png" it is 8 and the name is "tower.png". The array is zero-filled
            // and one unit longer than the loop limit, so a shortened name is still terminated.
            for (int i = 0; path[i]; ++i)
                if (path[i] == u'\\' || path[i] == u'/') start = i + 1;
            char16_t name[30] = {};
            for (; n < 29 && path[start + n]; ++n) name[n] = path[start + n];
            std::memcpy(bytes + 732, name, sizeof name);
        }
    }
    if (!s) return nullptr;
    // Written only once the object exists, so a failed build keeps the record's earlier value.
    std::memcpy(bytes + 864, &scale, sizeof scale);
    call(undoServices().setPickedSceneObject, s);
    call(globeObjectServices().addObject, s);
    if (makeCurrent) call(globeViewServices().setCurrentObject, s);
    return s;
}
void freeObjectModel(const UndoRecord& r) {
    const int i = r.freeObjectIndex;
    if (i < 0 || i >= freeObjectCount()) return;
    // The picked object and the view selection are dropped before the object is destroyed;
    // buildFreeObject then sets the picked object to the new one.
    call(undoServices().setPickedSceneObject, static_cast<KST::Object*>(nullptr));
    clearView();
    destroyEntry(&FreeObjectSceneNodes[i]);
    FreeObjectSceneNodes[i] = buildFreeObject(freeObjectRecords[i], true);
    // A model that no longer loads leaves the object without a scene object;
    // the object and its settings stay, and the user is told.
    if (!FreeObjectSceneNodes[i]) call(undoServices().reportUndoFailure, r.code);
}
void insertFreeObject(const UndoRecord& r) {
    const int i = r.freeObjectIndex;
    // An index equal to the count is allowed and appends; a full list is refused before anything
    // is shifted.
    if (freeObjectCount() >= kMaxFreeObjects || i < 0 || i > freeObjectCount()) return;
    const size_t tail = size_t(kMaxFreeObjects - 1 - i);
    std::memmove(&freeObjectRecords[i + 1], &freeObjectRecords[i], sizeof(FreeObjectRecord) * tail);
    std::memmove(&FreeObjectSceneNodes[i + 1], &FreeObjectSceneNodes[i], sizeof(void*) * tail);
    ++freeObjectCount();
    freeObjectRecords[i] = r.freeObjectImage;
    // Until this assignment the entry still holds the pointer that has moved to i + 1. It must be
    // overwritten, not destroyed, because that object belongs to the neighbour. Only a model, kind
    // 0, becomes the current object.
    FreeObjectSceneNodes[i] = buildFreeObject(freeObjectRecords[i], freeObjectRecords[i].objectKind == 0);
}
int16_t& freeTextCount() { return projectHeader.freeTextCount; }
void removeAddedFreeText(const UndoRecord& r) {
    const int i = r.freeTextIndex;
    if (i < 0 || i >= freeTextCount()) return;
    // Follows the same order as for free objects: clear the selection, destroy the object, close
    // the gap, then bring the current index back into range.
    clearView();
    destroyEntry(&FreeTextSceneNodes[i]);
    const size_t tail = size_t(kMaxFreeTexts - 1 - i);
    std::memmove(&freeTextRecords[i], &freeTextRecords[i + 1], sizeof(FreeTextRecord) * tail);
    std::memmove(&FreeTextSceneNodes[i], &FreeTextSceneNodes[i + 1], sizeof(void*) * tail);
    FreeTextSceneNodes[kMaxFreeTexts - 1] = nullptr;
    --freeTextCount();
    if (projectHeader.currentFreeText >= freeTextCount()) projectHeader.currentFreeText = int16_t(freeTextCount() - 1);
}
// Reads a 16-bit field at byte 12 of the record. memcpy avoids reading through a pointer of
// another type.
int16_t freeTextStatic(const FreeTextRecord& t) {
    int16_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&t) + 12, 2);
    return v;
}
void insertFreeText(const UndoRecord& r) {
    const int i = r.freeTextIndex;
    if (freeTextCount() >= kMaxFreeTexts || i < 0 || i > freeTextCount()) return;
    const size_t tail = size_t(kMaxFreeTexts - 1 - i);
    std::memmove(&freeTextRecords[i + 1], &freeTextRecords[i], sizeof(FreeTextRecord) * tail);
    std::memmove(&FreeTextSceneNodes[i + 1], &FreeTextSceneNodes[i], sizeof(void*) * tail);
    // The pointer has moved on to the neighbour's new entry, so this one is cleared without
    // destroying anything.
    FreeTextSceneNodes[i] = nullptr;
    ++freeTextCount();
    // The whole record comes back: its effects too, not the neighbour's.
    freeTextRecords[i] = r.freeTextImage;
    char16_t lines[5][41];
    freeTextLines(freeTextRecords[i], lines);
    FreeTextSceneNodes[i] = buildTextObject(lines, freeTextRecords[i].fontStyle, freeTextStatic(freeTextRecords[i]) == 0);
    if (FreeTextSceneNodes[i]) call(globeViewServices().setCurrentObject, FreeTextSceneNodes[i]);
}
void afterFreeTextFont(const UndoRecord& r) {
    const int i = r.freeTextIndex;
    if (i >= 0 && i < freeTextCount()) setTextObjectFont(FreeTextSceneNodes[i], freeTextRecords[i].fontStyle);
}
// Like styleOfPoint, it runs before the field copy, so the text already carries its saved style at
// that time.
void styleOfFreeText(const UndoRecord& r) {
    const int i = r.freeTextIndex;
    if (i >= 0 && i < freeTextCount()) freeTextRecords[i].fontStyle = r.savedShort;
}
// Makes the step's route current before the fields are copied back. An invalid route changes
// nothing; an invalid stage still selects the route but keeps its current stage.
void selectTextRoute(const UndoRecord& r) {
    if (r.routeIndex < 0 || r.routeIndex >= kRouteCount) return;
    projectHeader.currentSlot = r.routeIndex;
    if (r.stageIndex >= 0 && r.stageIndex < kMaxStages) projectHeader.currentStage[r.routeIndex] = r.stageIndex;
}
void afterFreeTextLines(const UndoRecord& r) {
    const int i = r.freeTextIndex;
    if (i < 0 || i >= freeTextCount() || !FreeTextSceneNodes[i]) return;
    char16_t lines[5][41], joined[5 * 41];
    freeTextLines(freeTextRecords[i], lines);
    joinTextLines(lines, joined);
    call(globeObjectServices().setText, FreeTextSceneNodes[i], static_cast<const char16_t*>(joined));
}
// The earth setting is given to a text when it is created, so a restored static flag needs a new
// object. The old one leaves the selection first, and the new one becomes both current and
// highlighted.
void rebuildFreeText(const UndoRecord& r) {
    const int i = r.freeTextIndex;
    if (i < 0 || i >= freeTextCount()) return;
    if (FreeTextSceneNodes[i]) clearView();
    destroyEntry(&FreeTextSceneNodes[i]);
    char16_t lines[5][41];
    freeTextLines(freeTextRecords[i], lines);
    KST::Object* t = buildTextObject(lines, freeTextRecords[i].fontStyle, freeTextStatic(freeTextRecords[i]) == 1 ? 0 : 1);
    FreeTextSceneNodes[i] = t;
    if (t) {
        call(globeViewServices().setCurrentObject, t);
        call(globeViewServices().setHighlightedObject, t);
    }
}
void afterWholeStyle(const UndoRecord& r) {
    projectHeader.currentFontStyle = r.savedShort;
    applyFontStyleToTexts(r.savedShort);
}

// ---- 7. Optical effects ------------------------------------------------------------------------
void afterDofEnabled(const UndoRecord& r) { call(undoServices().setDof, 0, int(r.savedByte)); }
void afterDofStrength(const UndoRecord& r) { call(undoServices().setDof, 1, int(r.savedShort)); }
void afterDofFocus(const UndoRecord& r) { call(undoServices().setDof, 2, int(r.savedShort)); }
void afterCloudTexture(const UndoRecord&) {
    call(projectServices().applyCloudTexture);
    // The key thumbnails are freed, so pictures made with the undone texture are not kept.
    freeAllKeyThumbnails();
}
void afterWater294(const UndoRecord&) {
    freeAllKeyThumbnails();
    waterToGlobe();
}
// This has to run before the restore, while the header still holds the value to be undone;
// afterwards it would match the saved one. The ball is removed only when the two differ. Code 302
// compares the field at 3732, other codes the one at 3734.
void beforeNavigationBall(const UndoRecord& r) {
    const int offset = r.code == 302 ? 3732 : 3734;
    if (headerI16(offset) != r.savedShort) call(undoServices().removeNavigationBall);
}
void afterElevationProfile(const UndoRecord&) {
    call(undoServices().updateElevationProfileOverlay);
}
void replacePoint(const UndoRecord& r) {
    WaypointRecord* w = currentPoint(r);
    if (!w) return;
    const int16_t pages[6] = {r.pageState[0], r.pageState[1], r.pageState[2], r.pageState[3], r.pageState[4],
                              r.pageState[5]};
    // pageState holds six values: the side panel's tab, its three pages, and two header fields at
    // 3704 and 3710.
    projectHeader.sidePanelTab = pages[0];
    for (int k = 0; k < 3; ++k) projectHeader.sidePanelPages[k] = pages[1 + k];
    setHeaderI16(3704, pages[4]);
    setHeaderI16(3710, pages[5]);
    const int n = trackCount(r.routeIndex);
    *w = r.waypointImage;
    // The first point of a route has no departure pause here and the last no arrival pause,
    // whatever the image says. In a route of 5 points index 4 loses its arrival pause; a single
    // point loses both.
    if (r.pointIndex == 0) w->departurePause = 0;
    if (r.pointIndex == n - 1) w->arrivalPause = 0;
    KeyChannel* ch = trackSlots[r.routeIndex].channels;
    // The key images are copied from the view longitude on, so the point's own longitude and
    // latitude keep their present values. Only the kind of those two keys is set again below, from
    // the restored curvePoint.
    for (int c = kChViewLongitude; c < kKeyChannelCount; ++c) ch[c].keys[r.pointIndex] = r.keyImages[c];
    const int32_t kind = w->curvePoint == 1 ? 1 : 0;
    ch[kChLongitude].keys[r.pointIndex].kind = ch[kChLatitude].keys[r.pointIndex].kind = kind;
    KST::Object** s = stopoverEntry(r.routeIndex, r.pointIndex);
    KST::Object** h = headEntry(r.routeIndex, r.pointIndex);
    destroyEntry(s);
    destroyEntry(h);
    *s = buildPointObject(w->stopoverObjectKind, w->stopoverObject, w->stopoverPicture, &w->stopoverValue352);
    *h = buildPointObject(w->headObjectKind, w->headObject, w->headPicture, &w->headOption904);
    KST::Object** t = textEntry(r.routeIndex, r.pointIndex);
    if (w->hasText == 1 && !*t) {
        *t = buildTextObject(w->textLines, w->textFontStyle, 1);
        if (!*t) w->hasText = 0;
    }
    applyStagesOfMode();
}
// ---- Route-line sizes ------------------------------------------------------------------
// The slot's look was restored: rebuild its visuals; objects along the line sit
// on the sampled path, so the route is sampled again.
void afterLineSlot(const UndoRecord& r) {
    const WaypointRecord* w = undoPointRecord(r.routeIndex, r.pointIndex);
    if (!w || w->routeLineSlot >= kRouteLineSlotCount) return;
    rebuildRouteLineVisuals(w->routeLineSlot);
    // With line kind 0 the rebuilt visuals are enough, and the route geometry is left as it is.
    if (projectHeader.lineKind[w->routeLineSlot] != 0) call(projectServices().invalidateRouteGeometry);
}

// The line size sets height and width of all 150 style groups: they are kept
// in the step's free-object image, which this code does not use otherwise.
constexpr size_t kLineSizeBytes = 3 * kRouteLineSlotCount * 2 * sizeof(int16_t);
// Three tables of 50 slots with a height and a width of 2 bytes each need 600 bytes.
static_assert(kLineSizeBytes <= sizeof(FreeObjectRecord), "line sizes fit the free-object image");
StyleGroup* lineStyleTable(int t) {
    ProjectHeader& h = projectHeader;
    return t == 0 ? h.bodyGroup : (t == 1 ? h.objectGroup1 : h.objectGroup2);
}
// The values lie one after another by table, slot, height and width. Slot 3 of table 1 has its
// height at index (50 + 3) * 2 = 106 and its width at 107. restoreLineSizes must read them in the
// same order.
void saveLineSizes(UndoRecord& r) {
    int16_t* out = reinterpret_cast<int16_t*>(&r.freeObjectImage);
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < kRouteLineSlotCount; ++i) {
            *out++ = lineStyleTable(t)[i].height;
            *out++ = lineStyleTable(t)[i].width;
        }
}
void restoreLineSizes(const UndoRecord& r) {
    const int16_t* in = reinterpret_cast<const int16_t*>(&r.freeObjectImage);
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < kRouteLineSlotCount; ++i) {
            lineStyleTable(t)[i].height = *in++;
            lineStyleTable(t)[i].width = *in++;
        }
    // Every slot may have changed its size, so all visuals are rebuilt. afterLineSlot then adds
    // the sampling of the route where the line kind of the step's point needs it.
    rebuildAllRouteLineVisuals();
    afterLineSlot(r);
}

}  // namespace

// ---- 8. The hook table ------------------------------------------------------------------------------
// {canRecord, afterSave, beforeRestore, replacesRestore, afterRestore}
const UndoActionHooks kUndoActions[] = {
    {},                                                   // kActNone
    {nullptr, nullptr, nullptr, false, afterCameraFollow},
    {nullptr, nullptr, nullptr, false, afterCameraCalm},
    {nullptr, nullptr, nullptr, false, afterCameraZoom},
    {nullptr, nullptr, nullptr, false, regenerateStale},  // kActSunTimes
    {nullptr, nullptr, nullptr, false, afterStaticCamera},
    {nullptr, nullptr, nullptr, false, afterSimpleCamera},
    {nullptr, nullptr, nullptr, false, afterCameraKeyValues},
    {keyDeletable, saveCurrentFrameAsLeg, nullptr, true, recreateCameraKey},
    {nullptr, nullptr, nullptr, true, removeCameraKey},
    {nullptr, nullptr, nullptr, false, afterSunTimeBase},
    {nullptr, nullptr, nullptr, false, afterMovePoint},
    {nullptr, nullptr, nullptr, true, removeFirstPoint},
    {nullptr, nullptr, nullptr, true, removeStage},
    {nullptr, nullptr, nullptr, true, addStage},
    {nullptr, nullptr, nullptr, true, removeAddedPoint},
    {routeHasTwoPoints, nullptr, nullptr, true, restoreDeletedPoint},
    {nullptr, nullptr, nullptr, false, afterApplyStages},
    {nullptr, nullptr, nullptr, false, afterAllRouteGeometry},
    {nullptr, nullptr, nullptr, false, afterCurrentStyleSize},
    {nullptr, nullptr, nullptr, false, afterEasyLineSize},
    {nullptr, nullptr, nullptr, false, afterEasyTextHeight},
    {nullptr, nullptr, nullptr, false, afterApplyEasy},
    {nullptr, nullptr, nullptr, false, afterEasyText},
    {nullptr, nullptr, nullptr, false, afterTextMovementPreset},
    {nullptr, nullptr, nullptr, false, afterTextFadePreset},
    {nullptr, nullptr, nullptr, true, stopoverOnOff},
    {nullptr, nullptr, nullptr, false, afterStopoverChoice},
    {nullptr, nullptr, nullptr, false, afterPictureMovementPreset},
    {nullptr, nullptr, nullptr, false, afterPictureFadePreset},
    {nullptr, nullptr, nullptr, true, transportOnOff},
    {nullptr, nullptr, nullptr, true, transportChoice},
    {nullptr, nullptr, nullptr, false, afterEasyFade},
    {nullptr, nullptr, nullptr, true, easyLineOnOff},
    {nullptr, nullptr, nullptr, true, easyLineShape},
    {nullptr, nullptr, nullptr, false, afterEasyColour1},
    {nullptr, nullptr, nullptr, false, afterEasyColour2},
    {nullptr, nullptr, nullptr, false, afterEasyRounded},
    {nullptr, nullptr, nullptr, false, afterCompassPreset},
    {nullptr, nullptr, nullptr, false, afterNavigationPreset},
    {nullptr, nullptr, nullptr, false, afterTimeline},
    {nullptr, nullptr, nullptr, false, afterWater65},
    {nullptr, nullptr, nullptr, false, afterEasyDuration},
    {nullptr, nullptr, nullptr, false, afterStageDuration},
    {nullptr, nullptr, nullptr, false, rebuildStopover},  // kActStopoverKind
    {nullptr, nullptr, nullptr, false, rebuildStopover},  // kActStopoverObject
    {nullptr, nullptr, nullptr, false, rebuildHead},      // kActHeadKind
    {nullptr, nullptr, nullptr, false, rebuildHead},      // kActHeadModel
    {nullptr, nullptr, nullptr, false, afterKeysStale},
    {nullptr, nullptr, nullptr, true, removeAddedFreeObject},
    {nullptr, nullptr, nullptr, false, freeObjectModel},
    {nullptr, nullptr, nullptr, true, insertFreeObject},
    {nullptr, nullptr, styleOfPoint, false, nullptr},     // kActStyleOfPoint
    {nullptr, nullptr, nullptr, false, setPointText},     // kActTextLines
    {nullptr, nullptr, nullptr, false, afterTextOnOff},
    {nullptr, nullptr, nullptr, false, afterPointFont},
    {nullptr, nullptr, nullptr, true, removeAddedFreeText},
    {nullptr, nullptr, nullptr, true, insertFreeText},
    {nullptr, nullptr, nullptr, false, afterFreeTextFont},
    {nullptr, nullptr, styleOfFreeText, false, nullptr},  // kActStyleOfFreeText
    {nullptr, nullptr, selectTextRoute, false, afterFreeTextLines},
    {nullptr, nullptr, nullptr, false, rebuildFreeText},
    {nullptr, nullptr, nullptr, false, afterWholeStyle},
    {nullptr, nullptr, nullptr, false, afterDofEnabled},
    {nullptr, nullptr, nullptr, false, afterDofStrength},
    {nullptr, nullptr, nullptr, false, afterDofFocus},
    {nullptr, nullptr, nullptr, false, afterCloudTexture},
    {nullptr, nullptr, nullptr, false, afterWater294},
    {nullptr, nullptr, beforeNavigationBall, false, nullptr},
    {nullptr, nullptr, nullptr, false, afterElevationProfile},
    {nullptr, nullptr, nullptr, true, replacePoint},
    {nullptr, nullptr, nullptr, false, afterLineSlot},     // kActLineSlotVisuals
    {nullptr, saveLineSizes, nullptr, false, restoreLineSizes},
};
// This compares only the number of rows. Two rows in the wrong order would still compile and
// attach their hooks to each other's actions, so a new row must go at the position of its action.
static_assert(sizeof kUndoActions / sizeof kUndoActions[0] == kActCount, "one row per UndoAction");
