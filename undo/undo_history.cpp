// undo_history.cpp: the 1,000-step history, recordUndo / recordTextUndo /
// undoStep, the same-code rule and the generic save and restore of the fields
// that the code table names. What a code does besides copying its fields is
// in undo_actions.cpp.
//
// Sections
//   1. Storage and services
//   2. Resolving a step's element and the place of each field
//   3. Copying a field into the record and back
//   4. recordUndo, recordTextUndo, dropOldestUndo
//   5. undoStep
#include "undo/undo_internal.h"

// ---- 1. Storage and services ----------------------------------------------------
UndoRecord undoRecords[kUndoCapacity];
// Number of steps held, and so also the index where the next one goes; the newest step is
// undoRecords[undoDepth - 1]. Entries at or above it are leftovers.
int32_t undoDepth = 0;
UndoEditorChoices undoEditorChoices{};

namespace {
UndoServices gServices{};
UndoRouteEdits gRouteEdits{};
// It is not cleared between steps, so a member that neither buildStep nor the code's fields and
// hooks write still holds a value from an earlier step. Read back only what the same code saved.
UndoRecord gScratch;   // a step is built here and only then pushed

// The service takes a "disabled" flag, so an empty history sends 1. Without a registered service
// nothing happens.
void updateUndoButton() {
    if (gServices.setUndoButtonDisabled) gServices.setUndoButtonDisabled(undoDepth <= 0 ? 1 : 0);
}
}  // namespace

// The struct is copied, so later changes to the caller's own struct have no effect here. The
// button is not refreshed until the next record or undo.
void setUndoServices(const UndoServices& services) { gServices = services; }
const UndoServices& undoServices() { return gServices; }
void setUndoRouteEdits(const UndoRouteEdits& edits) { gRouteEdits = edits; }
const UndoRouteEdits& undoRouteEdits() { return gRouteEdits; }

// ---- 2. Elements and field places ----------------------------------------------------
WaypointRecord* undoPointRecord(int slot, int point) {
    // The slot test must come first, because trackCount is then called with a valid slot only. All
    // slots share one flat table with kMaxTrackPoints entries each, so slot 2, point 5 is entry 2
    // * kMaxTrackPoints + 5.
    if (slot < 0 || slot >= kTrackSlotCount || point < 0 || point >= trackCount(slot)) return nullptr;
    return waypointRecords[slot * kMaxTrackPoints + point];
}

namespace {
bool isRoute(int r) { return r >= 0 && r < kRouteCount; }

// Camera keys live in their own track slot, whatever route is current. For other elements the
// result is the raw routeIndex, which may be out of range, so callers have to check it.
int elementSlot(const UndoRecord& r, const UndoCodeDesc& d) {
    return d.element == UndoElement::CameraKey ? kCameraSlot : r.routeIndex;
}

// While saving, the style index comes from the live project. While restoring it comes from
// savedShort, because the element may use another style by then and the values must go back into
// the style they were taken from. A result of -1 means no style.
int styleIndexFor(const UndoRecord& r, const UndoCodeDesc& d, const UndoPlace& p, bool saving) {
    switch (d.style) {
    case UndoStyleOf::Zero: return 0;
    case UndoStyleOf::Current: return saving ? projectHeader.currentFontStyle : r.savedShort;
    case UndoStyleOf::PointText:
        if (!saving) return r.savedShort;
        return p.record ? p.record->textFontStyle : -1;
    case UndoStyleOf::FreeText:
        if (!saving) return r.savedShort;
        return p.freeText ? p.freeText->fontStyle : -1;
    case UndoStyleOf::None: break;
    }
    return -1;
}

// Everything a step's fields may refer to; pointers stay null where the element
// is gone or an index is outside its table.
UndoPlace resolvePlace(const UndoRecord& r, const UndoCodeDesc& d, bool saving) {
    UndoPlace p;
    p.slot = elementSlot(r, d);
    p.point = r.pointIndex;
    p.record = undoPointRecord(p.slot, p.point);
    if (d.element == UndoElement::EasyPoint || d.element == UndoElement::EasyStage) {
        p.easyStage = (r.stageIndex >= 0 && r.stageIndex < kMaxEasyStages) ? r.stageIndex : -1;
        // An easy stage is reached through its first waypoint: easyStageStart gives the point
        // index, and undoPointRecord turns an index outside the track into null. The stage number
        // may still be valid when stageStart is null.
        if (p.easyStage >= 0 && isRoute(r.routeIndex)) {
            p.stageStartIndex = projectHeader.easyStageStart[p.easyStage];
            p.stageStart = undoPointRecord(r.routeIndex, p.stageStartIndex);
        }
    }
    const int fo = r.freeObjectIndex, ft = r.freeTextIndex;
    // The index has to pass both the live count and the table size, so a count larger than the
    // table cannot lead past its end.
    if (fo >= 0 && fo < projectHeader.freeObjectCount && fo < kMaxFreeObjects) p.freeObject = &freeObjectRecords[fo];
    if (ft >= 0 && ft < projectHeader.freeTextCount && ft < kMaxFreeTexts) p.freeText = &freeTextRecords[ft];
    // This has to come after record and freeText are set, since styleIndexFor reads the style
    // number from them when saving.
    const int style = styleIndexFor(r, d, p, saving);
    if (style >= 0 && style < kFontStyleCount) p.style = &projectHeader.fontStyles[style];
    return p;
}

// A non-null record already proves that slot and point are in range, so only the channel is
// checked before indexing trackSlots.
uint8_t* keyBytes(const UndoPlace& p, int channel, size_t fieldOffset) {
    if (!p.record || channel < 0 || channel >= kKeyChannelCount) return nullptr;
    return reinterpret_cast<uint8_t*>(&trackSlots[p.slot].channels[channel].keys[p.point]) + fieldOffset;
}

// The live bytes of a field, null when its element or index does not exist.
uint8_t* liveBytes(const UndoField& f, const UndoRecord& r, const UndoPlace& p) {
    auto bytes = [](void* rec) { return static_cast<uint8_t*>(rec); };
    switch (f.source) {
    case UndoSource::Header: return headerBytes() + f.offset;
    case UndoSource::Point: return p.record ? bytes(p.record) + f.offset : nullptr;
    case UndoSource::CameraKey0: {
        WaypointRecord* k0 = undoPointRecord(kCameraSlot, 0);
        return k0 ? bytes(k0) + f.offset : nullptr;
    }
    case UndoSource::StageStart: return p.stageStart ? bytes(p.stageStart) + f.offset : nullptr;
    case UndoSource::SlotColour: {
        // The colour belongs to the line slot that the stage's first waypoint uses, so both the
        // waypoint and its slot number must be valid.
        if (!p.stageStart || p.stageStart->routeLineSlot >= kRouteLineSlotCount) return nullptr;
        // Here offset is a selector and not a byte distance: 0 picks colour1, anything else
        // colour2.
        uint32_t* table = f.offset == 0 ? projectHeader.colour1 : projectHeader.colour2;
        return bytes(&table[p.stageStart->routeLineSlot]);
    }
    // For the three key sources offset holds the channel number; the place inside the key comes
    // from the third argument.
    case UndoSource::KeyValue: return keyBytes(p, f.offset, offsetof(Key, value));
    case UndoSource::KeyKind: return keyBytes(p, f.offset, offsetof(Key, kind));
    case UndoSource::Keys: return keyBytes(p, f.offset, 0);
    case UndoSource::FreeObject: return p.freeObject ? bytes(p.freeObject) + f.offset : nullptr;
    case UndoSource::FreeText: return p.freeText ? bytes(p.freeText) + f.offset : nullptr;
    case UndoSource::Style: return p.style ? bytes(p.style) + f.offset : nullptr;
    case UndoSource::EasyStage:
        // One byte per easy stage, while EasyDuration below has two: stage 3 lies 3 bytes after
        // the offset here and 6 bytes after it there.
        return p.easyStage >= 0 ? headerBytes() + f.offset + p.easyStage : nullptr;
    case UndoSource::EasyDuration:
        return p.easyStage >= 0 ? headerBytes() + f.offset + 2 * p.easyStage : nullptr;
    case UndoSource::RouteStageDuration:
        if (!isRoute(r.routeIndex) || r.stageIndex < 0 || r.stageIndex >= kMaxStages) return nullptr;
        return bytes(&projectHeader.stageDuration[r.routeIndex][r.stageIndex]);
    case UndoSource::LineSlotWord: case UndoSource::LineSlotGroup: {
        if (!p.record || p.record->routeLineSlot >= kRouteLineSlotCount) return nullptr;
        // Words are packed two bytes apart and groups a whole StyleGroup apart, so line slot 3 of
        // a word table is at offset + 6.
        const int stride = f.source == UndoSource::LineSlotWord ? 2 : int(sizeof(StyleGroup));
        return headerBytes() + f.offset + stride * p.record->routeLineSlot;
    }
    }
    return nullptr;
}

// ---- 3. Copying a field ------------------------------------------------------------------
// The record bytes that keep a field saved in an image.
uint8_t* imageBytes(UndoRecord& r, const UndoField& f) {
    auto bytes = [](void* rec) { return static_cast<uint8_t*>(rec); };
    switch (f.source) {
    // These three sources share one waypoint image at the same offsets. Two fields of one code
    // that use the same offset from different waypoints would overwrite each other.
    case UndoSource::Point: case UndoSource::CameraKey0: case UndoSource::StageStart:
        return bytes(&r.waypointImage) + f.offset;
    case UndoSource::KeyValue: return bytes(&r.keyImages[f.offset].value);
    case UndoSource::KeyKind: return bytes(&r.keyImages[f.offset].kind);
    case UndoSource::Keys: return bytes(&r.keyImages[f.offset]);
    case UndoSource::FreeObject: return bytes(&r.freeObjectImage) + f.offset;
    case UndoSource::FreeText: return bytes(&r.freeTextImage) + f.offset;
    case UndoSource::Style: return bytes(&r.fontStyleImage) + f.offset;
    // Header and table sources have no image. Their fields must use one of the number slots,
    // because saveField and restoreField copy through this pointer without a test.
    default: return nullptr;
    }
}


// A field of width 1, 2 or 4 as a signed integer (bytes zero-, words sign-extended).
int64_t readInt(const uint8_t* src, int width) {
    // The byte 0xFF reads as 255, while the word 0xFFFF below reads as -1.
    if (width == 1) return *src;
    if (width == 2) {
        int16_t v;
        std::memcpy(&v, src, 2);
        return v;
    }
    int32_t v;
    std::memcpy(&v, src, 4);
    return v;
}
// Keeps only the low bytes, so 300 written with width 1 becomes 44. Width must not exceed 4, the
// size of the local value.
void writeInt(uint8_t* dst, int width, int64_t value) {
    const int32_t v = int32_t(value);
    std::memcpy(dst, &v, size_t(width));   // little-endian host: the low bytes
}

// Whole keys: one per channel, the channels lie one KeyChannel apart.
void copyKeys(uint8_t* live, Key* image, int channels, bool toImage) {
    // The live pointer steps from channel to channel but stays on the same point's key, while the
    // image is a plain array of keys. keyBytes checked the first channel only, so first channel
    // plus count must stay within kKeyChannelCount.
    for (int c = 0; c < channels; ++c, live += sizeof(KeyChannel)) {
        if (toImage) std::memcpy(&image[c], live, sizeof(Key));
        else std::memcpy(live, &image[c], sizeof(Key));
    }
}

void saveField(UndoRecord& r, const UndoField& f, uint8_t* live) {
    // For Keys, width is a number of channels and offset the first channel, so this case must
    // leave before the switch treats width as bytes.
    if (f.source == UndoSource::Keys) return copyKeys(live, &r.keyImages[f.offset], f.width, true);
    switch (f.slot) {
    case UndoSlot::Image: std::memcpy(imageBytes(r, f), live, f.width); break;
    // A key value is always 8 bytes, and slotIndex chooses the key image, whatever the field's own
    // width says.
    case UndoSlot::KeyImage: std::memcpy(&r.keyImages[f.slotIndex].value, live, 8); break;
    case UndoSlot::Byte: r.savedByte = uint8_t(readInt(live, 1)); break;
    case UndoSlot::Short: r.savedShort = int16_t(readInt(live, f.width)); break;
    case UndoSlot::Shorts: r.savedShorts[f.slotIndex] = int16_t(readInt(live, f.width)); break;
    case UndoSlot::Int: r.savedInt = int32_t(readInt(live, f.width)); break;
    case UndoSlot::Ints: r.savedInts[f.slotIndex] = int32_t(readInt(live, f.width)); break;
    // The live field is an integer even here. It is widened to double for the record, and
    // restoreField cuts it back to a 32-bit integer.
    case UndoSlot::Double: r.savedDouble = double(readInt(live, f.width)); break;
    }
}

void restoreField(const UndoRecord& r, const UndoField& f, uint8_t* live) {
    // imageBytes takes a non-const record because saving writes through it. Restoring only reads,
    // so the step itself stays unchanged.
    UndoRecord& rr = const_cast<UndoRecord&>(r);
    if (f.source == UndoSource::Keys) return copyKeys(live, rr.keyImages + f.offset, f.width, false);
    switch (f.slot) {
    case UndoSlot::Image: std::memcpy(live, imageBytes(rr, f), f.width); break;
    case UndoSlot::KeyImage: std::memcpy(live, &r.keyImages[f.slotIndex].value, 8); break;
    case UndoSlot::Byte: writeInt(live, 1, r.savedByte); break;
    case UndoSlot::Short: writeInt(live, f.width, r.savedShort); break;
    case UndoSlot::Shorts: writeInt(live, f.width, r.savedShorts[f.slotIndex]); break;
    case UndoSlot::Int: writeInt(live, f.width, r.savedInt); break;
    case UndoSlot::Ints: writeInt(live, f.width, r.savedInts[f.slotIndex]); break;
    case UndoSlot::Double: writeInt(live, f.width, int64_t(int32_t(r.savedDouble))); break;
    }
}

// Resolves every field first: a step whose element is gone writes nothing.
bool resolveFields(const UndoRecord& r, const UndoCodeDesc& d, const UndoPlace& p,
                   uint8_t* live[kUndoMaxFields]) {
    // A width of 0 ends the field list. Entries of live after that are never set, so the loops
    // that use them must stop on the same condition.
    for (int i = 0; i < kUndoMaxFields && d.fields[i].width; ++i) {
        live[i] = liveBytes(d.fields[i], r, p);
        if (!live[i]) return false;
    }
    return true;
}

// ---- 4. Recording ---------------------------------------------------------------------------
void fillIndices(UndoRecord& r, const UndoCodeDesc& d) {
    const ProjectHeader& h = projectHeader;
    r.code = d.code;
    // Must be set before elementSlot, which returns this value for everything except camera keys.
    r.routeIndex = h.currentSlot;
    const int slot = elementSlot(r, d);
    r.pointIndex = (slot >= 0 && slot < kTrackSlotCount) ? h.currentPoint[slot] : -1;
    const bool easy = d.element == UndoElement::EasyPoint || d.element == UndoElement::EasyStage;
    // The same member holds an easy stage or a normal stage depending on the element, so it can
    // only be read together with the code's description. Outside a route the normal stage is 0.
    r.stageIndex = easy ? h.currentEasyStage : (isRoute(h.currentSlot) ? h.currentStage[h.currentSlot] : 0);
    r.freeObjectIndex = h.currentFreeObject;
    r.freeTextIndex = h.currentFreeText;
}

void savePageState(UndoRecord& r) {
    const int16_t* pages = projectHeader.sidePanelPages;
    // The order is fixed by pageStateIndex and undoStep: word 0 is the tab, 1 to 3 are the pages,
    // 4 and 5 the words at 3704 and 3710. Change them together.
    const int16_t words[6] = {projectHeader.sidePanelTab, pages[0], pages[1], pages[2],
                              headerI16(3704), headerI16(3710)};
    std::memcpy(r.pageState, words, sizeof words);
}

// The same-code rule: true when the newest step already covers this edit.
bool mergesWithNewest(const UndoCodeDesc& d, const UndoRecord& probe) {
    if (d.merge == UndoMerge::None || undoDepth <= 0) return false;
    const UndoRecord& n = undoRecords[undoDepth - 1];
    if (n.code != d.code) return false;
    const bool samePoint = n.routeIndex == probe.routeIndex && n.pointIndex == probe.pointIndex;
    switch (d.merge) {
    case UndoMerge::Code: return true;
    case UndoMerge::Point: return samePoint;
    case UndoMerge::RouteStage: case UndoMerge::RouteEasyStage:
        return n.routeIndex == probe.routeIndex && n.stageIndex == probe.stageIndex;
    case UndoMerge::EasyStage: return n.stageIndex == probe.stageIndex;
    case UndoMerge::FreeObject: return n.freeObjectIndex == probe.freeObjectIndex;
    case UndoMerge::FreeText: return n.freeTextIndex == probe.freeTextIndex;
    case UndoMerge::PointStyle: return samePoint && n.savedShort == probe.savedShort;
    case UndoMerge::FreeTextStyle:
        return n.freeTextIndex == probe.freeTextIndex && n.savedShort == probe.savedShort;
    case UndoMerge::None: break;
    }
    return false;
}

// Builds the step of `d` in gScratch; false when nothing is to be recorded.
bool buildStep(const UndoCodeDesc& d) {
    UndoRecord& r = gScratch;
    fillIndices(r, d);
    const UndoPlace place = resolvePlace(r, d, true);
    // Stored before the merge test, which compares savedShort for the style rules, and needed
    // again on restore, when styleIndexFor reads it back.
    if (place.style) r.savedShort = int16_t(place.style - projectHeader.fontStyles);
    if (mergesWithNewest(d, r)) return false;
    const UndoActionHooks& hooks = kUndoActions[d.action];
    if (hooks.canRecord && !hooks.canRecord(r)) return false;
    uint8_t* live[kUndoMaxFields];
    // Every field is resolved before the first is saved, so a missing element means no step at
    // all.
    if (!resolveFields(r, d, place, live)) return false;
    savePageState(r);
    for (int i = 0; i < kUndoMaxFields && d.fields[i].width; ++i) saveField(r, d.fields[i], live[i]);
    // Runs after the generic copy, so the hook can add to or replace what the fields saved.
    if (hooks.afterSave) hooks.afterSave(r);
    return true;
}

void pushScratch() {
    dropOldestUndo();
    undoRecords[undoDepth++] = gScratch;
}
}  // namespace

void dropOldestUndo() {
    // Does nothing until the history is full, after which there is room for exactly one more step.
    // With a capacity of 1,000, entries 1 to 999 move to 0 to 998 and the depth becomes 999. The
    // raw move requires UndoRecord to stay trivially copyable.
    if (undoDepth != kUndoCapacity) return;
    std::memmove(&undoRecords[0], &undoRecords[1], sizeof(UndoRecord) * (kUndoCapacity - 1));
    undoDepth = kUndoCapacity - 1;
}

// The saved values are the live ones at the moment of the call, so the moment matters to every
// caller. The project counts as modified even if the step merges or is refused.
void recordUndo(int code) {
    projectModified = 1;
    if (code == kUndoClearHistory) {
        undoDepth = 0;
        updateUndoButton();
        return;
    }
    // 248 is recorded through recordTextUndo only.
    const UndoCodeDesc* d = code == 248 ? nullptr : findUndoCode(code);
    // The oldest step makes room only for a step that is really recorded.
    if (d && buildStep(*d)) pushScratch();
    updateUndoButton();
}

void recordTextUndo(int textKind, int line, const char16_t* startText) {
    const UndoCodeDesc* d = findUndoCode(textKind == 0 ? 203 : 248);
    // A merged edit ends here too, so the text saved by the first edit of the run survives.
    if (!d || !buildStep(*d)) return;
    // The step holds the live text, and one line of it is then replaced by the caller's start
    // text. With a line outside 0 to 4 or a null text the step is still pushed, with the live
    // lines unchanged.
    if (line >= 0 && line < 5 && startText) {
        char16_t text[41] = {};
        // At most 40 units are copied into a zeroed array of 41, so the line is always terminated
        // and no old characters remain behind a shorter text.
        for (int i = 0; i < 40 && startText[i]; ++i) text[i] = startText[i];
        uint8_t* image = textKind == 0 ? reinterpret_cast<uint8_t*>(&gScratch.waypointImage) + 1684
                                       : reinterpret_cast<uint8_t*>(&gScratch.freeTextImage) + 64;
        std::memcpy(image + 82 * line, text, sizeof text);
    }
    pushScratch();
    updateUndoButton();
}

// ---- 5. undoStep ---------------------------------------------------------------------------------
namespace {
// The page word that the frame restores for a code (ProjectHeader offset, 0 none).
int framePageOffset(int code) {
    if (code >= 1 && code <= 13) return 3704;
    // The ranges leave gaps: codes 43 to 67 and 332 fall through to 0, and undoStep then leaves
    // the page words alone.
    if (code >= 14 && code <= 42) return 156;
    if (code >= 68 && code <= 178) return 158;
    if (code >= 179 && code <= 264) return 3710;
    if (code >= 265 && code <= 331) return 160;
    return 0;
}
// Gives the place of a page word in pageState. Each non-zero offset that framePageOffset returns
// needs a case here, because undoStep uses the result as an index without testing for -1.
int pageStateIndex(int offset) {
    switch (offset) {
    case 156: return 1;
    case 158: return 2;
    case 160: return 3;
    case 3704: return 4;
    case 3710: return 5;
    default: return -1;
    }
}

// Makes the step's element current again; false when an index is outside its table.
bool selectElement(const UndoRecord& r, const UndoCodeDesc& d) {
    ProjectHeader& h = projectHeader;
    switch (d.element) {
    case UndoElement::None: return true;
    case UndoElement::Point: case UndoElement::PointNoSelect:
        if (!isRoute(r.routeIndex) || r.stageIndex < 0 || r.stageIndex >= kMaxStages) return false;
        h.currentSlot = r.routeIndex;
        h.currentStage[r.routeIndex] = r.stageIndex;
        // PointNoSelect brings back route and stage but leaves the route's current point as it is,
        // and does not check the saved point either.
        if (d.element == UndoElement::Point) {
            if (r.pointIndex < 0 || r.pointIndex >= trackCount(r.routeIndex)) return false;
            h.currentPoint[r.routeIndex] = r.pointIndex;
        }
        return true;
    case UndoElement::EasyPoint:
        if (!isRoute(r.routeIndex) || r.stageIndex < 0 || r.stageIndex >= kMaxEasyStages) return false;
        if (r.pointIndex < 0 || r.pointIndex >= trackCount(r.routeIndex)) return false;
        h.currentSlot = r.routeIndex;
        h.currentEasyStage = r.stageIndex;
        h.currentPoint[r.routeIndex] = r.pointIndex;
        return true;
    case UndoElement::EasyStage:
        if (r.stageIndex < 0 || r.stageIndex >= kMaxEasyStages) return false;
        h.currentEasyStage = r.stageIndex;
        return true;
    case UndoElement::CameraKey:
        // An index equal to the key count is accepted. If key 3 of four was deleted, three remain
        // and its step must still pass with index 3.
        if (r.pointIndex < 0 || r.pointIndex > cameraKeyCount()) return false;
        h.currentPoint[kCameraSlot] = r.pointIndex;
        return true;
    case UndoElement::FreeObject:
        // Only the table size is tested, not the live count, so a step for an object that is no
        // longer in the list can get as far as its beforeRestore hook. Free texts below work the
        // same way.
        if (r.freeObjectIndex >= kMaxFreeObjects) return false;
        h.currentFreeObject = r.freeObjectIndex;
        return true;
    case UndoElement::FreeText:
        if (r.freeTextIndex >= kMaxFreeTexts) return false;
        h.currentFreeText = r.freeTextIndex;
        return true;
    }
    return false;
}

void restoreStep(const UndoRecord& r, const UndoCodeDesc& d) {
    const UndoActionHooks& hooks = kUndoActions[d.action];
    if (!selectElement(r, d)) {
        if (gServices.reportUndoFailure) gServices.reportUndoFailure(r.code);
        return;
    }
    // Runs before resolvePlace, so an element that the hook puts back is found when the fields are
    // resolved.
    if (hooks.beforeRestore) hooks.beforeRestore(r);
    if (!hooks.replacesRestore) {
        const UndoPlace place = resolvePlace(r, d, false);
        uint8_t* live[kUndoMaxFields];
        // On failure no field is written, and the panel page and afterRestore are skipped as well.
        if (!resolveFields(r, d, place, live)) {
            if (gServices.reportUndoFailure) gServices.reportUndoFailure(r.code);
            return;
        }
        for (int i = 0; i < kUndoMaxFields && d.fields[i].width; ++i) restoreField(r, d.fields[i], live[i]);
    }
    // An offset of 0 means the code has no panel page. This comes after undoStep restored the
    // saved page, so the code's own page wins if both use the same word.
    if (d.panelOffset) setHeaderI16(d.panelOffset, d.panelPage);
    if (hooks.afterRestore) hooks.afterRestore(r);
}
}  // namespace

void undoStep() {
    if (undoDepth > 0) {
        projectModified = 1;
        // The step is taken off before it is restored, so a step that fails is gone too and the
        // next undo goes on to the one before it.
        --undoDepth;
        // This refers to the entry just above the new depth, which is also where pushScratch would
        // write next. A hook must therefore not record a step while the restore is running.
        const UndoRecord& r = undoRecords[undoDepth];
        projectHeader.sidePanelTab = r.pageState[0];
        const int page = framePageOffset(r.code);
        if (page) setHeaderI16(page, r.pageState[pageStateIndex(page)]);
        // For a code that findUndoCode does not know, only the tab and page come back.
        if (const UndoCodeDesc* d = findUndoCode(r.code)) restoreStep(r, *d);
    }
    updateUndoButton();
}
