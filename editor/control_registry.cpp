// control_registry.cpp: the registered setting rows and the rows made from them.
#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"

#include "project/project.h"

#include <cstddef>
#include <cstring>
#include <string>

// The motion rows' stored fields are the records' effect words: sixteen in a
// row for free objects and texts (and the head object's block of the waypoint),
// six rotation words and ten others apart for a stopover's object and text.
constexpr int effectWordOffset(ElementKind kind, int value) {
    // The head object and both stopover elements keep their words in the one effects array of the
    // waypoint record, so their three cases share this base; the free elements have records of
    // their own.
    const int waypoint = int(offsetof(WaypointRecord, effects));
    switch (kind) {
    // The value is an index of 16-bit words, so it is doubled to give bytes: value 3 lies 6 bytes
    // into the array. The motion setter rows are typed I16 to match.
    case ElementKind::FreeObject: return int(offsetof(FreeObjectRecord, effects)) + 2 * value;
    case ElementKind::FreeText: return int(offsetof(FreeTextRecord, effects)) + 2 * value;
    case ElementKind::HeadObject: return waypoint + 2 * (kFxHeadFirst + value);
    case ElementKind::StopoverObject:
        // Values 0 to 5 count from the rotation constant. From 6 on, the 6 is taken off again and
        // counting restarts at the bounce constant, so value 6 lands exactly on kFxObjBounceOn and
        // value 8 two words further.
        return waypoint + 2 * (value < 6 ? kFxObjRotXOn + value : kFxObjBounceOn + value - 6);
    case ElementKind::StopoverText:
        return waypoint + 2 * (value < 6 ? kFxTextRotXOn + value : kFxTextBounceOn + value - 6);
    case ElementKind::Count: break;
    }
    // Reached for Count or a value outside the enumeration; -1 is no offset inside a record, so
    // the comparison below cannot take it for a real field.
    return -1;
}
// Evaluated while compiling. It looks up each word by the parameter's own value, not by its place
// m in the table, so the motion table may be ordered differently from the words in the record.
constexpr bool motionFieldsAreTheRecordsEffectWords() {
    for (int k = 0; k < kElementKindCount; ++k)
        for (int m = 0; m < kMotionCount; ++m)
            if (kMotionKinds[k].offsets[m] != effectWordOffset(ElementKind(k), kMotionParameters[m].value)) return false;
    return true;
}
// Moving or resizing a field in one of these records, or mistyping an offset, stops the build here
// instead of letting a motion knob write into a neighbouring word.
static_assert(motionFieldsAreTheRecordsEffectWords(), "a motion row's offset is its effect word in the saved record");

// The page rows: each kind's rows in creation order, all but the head object's
// stop time, each starting inside its range.
constexpr bool pageRowsInCreationOrder() {
    // n walks kPageRows while the two loops produce the expected order of kinds and rows; the
    // table has to match step by step.
    int n = 0;
    for (int k = 0; k < kElementKindCount; ++k)
        for (int r = 0; r < kPageRowCount; ++r) {
            // Skipped before n advances, so the next table row is compared with the next kind's
            // first page row and the order stays in step.
            if (ElementKind(k) == ElementKind::HeadObject && PageRow(r) == PageRow::StopTime) continue;
            // A table that is too short ends here as a plain false, so the build reports the
            // assertion's text rather than a read past the array.
            if (n == kPageRowDefCount) return false;
            const PageRowDef& d = kPageRows[n++];
            if (d.kind != ElementKind(k) || d.row != PageRow(r) || d.minimum > d.initial || d.initial > d.maximum)
                return false;
        }
    // Rows left over after the last expected one fail as well, so a surplus or duplicated row at
    // the end is caught.
    return n == kPageRowDefCount;
}
static_assert(pageRowsInCreationOrder(), "one row per kind and page row, in creation order, starting inside its range");

// Their stored fields: six doubles in a row from the placement (the head
// object's key channels from its rotation), the fade and stop times' fields.
struct PageRecordFields {
    // Byte offsets in the element's record, except that the head object's placement is a key
    // channel number. A stop of -1 means the kind has no stop time.
    int placement, fadeIn, fadeOut, stop;
};
// Indexed by int(ElementKind), so the entries must stay in the order of that enumeration. The head
// object's fade rows are stored in departurePause and arrivalPause, and its stop of -1 is not
// compared below, because pageRowsInCreationOrder admits no such row.
constexpr PageRecordFields kPageRecordFields[kElementKindCount] = {
    {int(offsetof(WaypointRecord, stopoverPlacement)), int(offsetof(WaypointRecord, objectFadeIn)),
     int(offsetof(WaypointRecord, objectFadeOut)), int(offsetof(WaypointRecord, objectStop))},
    {kChHeadRotation, int(offsetof(WaypointRecord, departurePause)), int(offsetof(WaypointRecord, arrivalPause)), -1},
    {int(offsetof(WaypointRecord, textPlacement)), int(offsetof(WaypointRecord, textFadeIn)),
     int(offsetof(WaypointRecord, textFadeOut)), int(offsetof(WaypointRecord, textStop))},
    {int(offsetof(FreeObjectRecord, freeObjectPosition)), int(offsetof(FreeObjectRecord, fadeIn)),
     int(offsetof(FreeObjectRecord, fadeOut)), int(offsetof(FreeObjectRecord, stop))},
    {int(offsetof(FreeTextRecord, freeTextLongitude)), int(offsetof(FreeTextRecord, fadeIn)),
     int(offsetof(FreeTextRecord, fadeOut)), int(offsetof(FreeTextRecord, stop))},
};
// pageRowsStoreTheRecordsFields steps through the placement by 8 bytes a row, which only works
// without gaps: the rotation has to start after three doubles (3 * 8 = 24), and the sixth double
// sits at 5 * 8 = 40.
static_assert(offsetof(FreeObjectRecord, freeObjectRotation) == offsetof(FreeObjectRecord, freeObjectPosition) + 24 &&
                  offsetof(FreeTextRecord, freeTextRotationZ) == offsetof(FreeTextRecord, freeTextLongitude) + 40,
              "a free element's position and rotation are six doubles in a row");
constexpr bool pageRowsStoreTheRecordsFields() {
    for (const PageRowDef& d : kPageRows) {
        const PageRecordFields& f = kPageRecordFields[int(d.kind)];
        // Key channels are numbered one by one while record fields are byte offsets, so the step
        // from one placement row to the next is 1 or 8.
        const bool keys = pageKind(d.kind).placeTarget == SetterTarget::KeyChannel;
        int expected = 0;
        switch (d.row) {
        case PageRow::FadeInTime: expected = f.fadeIn; break;
        case PageRow::FadeOutTime: expected = f.fadeOut; break;
        case PageRow::StopTime: expected = f.stop; break;
        // The placement rows are counted from 0 by their enumerator, so they have to come first in
        // PageRow. Row 2 is expected at placement + 16 in a record, or at channel placement + 2
        // for a kind that stores keys.
        default: expected = f.placement + (keys ? 1 : 8) * int(d.row); break;
        }
        if (d.offset != expected) return false;
    }
    return true;
}
// New page rows that are not one of the six placement values need a case of their own in the
// switch above, otherwise their expected offset is computed as a further double and this fails.
static_assert(pageRowsStoreTheRecordsFields(), "a page row's offset is its field in the element's record");

// The key editor rows' offsets are those of CameraEditValues' fields.
static_assert(cameraRow(CameraRow::Longitude).offset == offsetof(CameraEditValues, longitude), "longitude");
// These offsets are added to the address of cameraEditValues by the accessors further down, so a
// field moved in CameraEditValues has to be followed in the row table. Only the position is
// compared here, not the field's type.
static_assert(cameraRow(CameraRow::Latitude).offset == offsetof(CameraEditValues, latitude), "latitude");
static_assert(cameraRow(CameraRow::Zoom).offset == offsetof(CameraEditValues, range), "range");
static_assert(cameraRow(CameraRow::Azimuth).offset == offsetof(CameraEditValues, azimuth), "azimuth");
static_assert(cameraRow(CameraRow::Pitch).offset == offsetof(CameraEditValues, pitch), "pitch");
static_assert(cameraRow(CameraRow::Horizon).offset == offsetof(CameraEditValues, horizon), "horizon");
static_assert(cameraRow(CameraRow::SunTime).offset == offsetof(CameraEditValues, dayMinute), "minute of the day");
static_assert(cameraRow(CameraRow::SunDay).offset == offsetof(CameraEditValues, dayOfYear), "day of the year");
static_assert(cameraRow(CameraRow::SunYear).offset == offsetof(CameraEditValues, year), "year");

// The switches' stored fields are the project header's.
static_assert(switchDef(kCourseCalculationChoice).offset == offsetof(ProjectHeader, defaultKeyCurve), "calculation");
// This toggle and the next name the same header field. Sharing is possible because storeSwitch
// changes only a switch's own bit when its definition carries a mask.
static_assert(switchDef(kLineProgressionToggle).offset == offsetof(ProjectHeader, option108), "progression");
static_assert(switchDef(kLineCourseToggle).offset == offsetof(ProjectHeader, option108), "course");
static_assert(switchDef(kLineFadeOffChoice).offset == offsetof(ProjectHeader, option109), "fade-off");
static_assert(switchDef(kLineStaticWidthToggle).offset == offsetof(ProjectHeader, option140), "static width");
static_assert(switchDef(kCameraMovementChoice).offset == offsetof(ProjectHeader, cameraOption153), "calm movement");
static_assert(switchDef(kRollMovementToggle).offset == offsetof(ProjectHeader, copyHeadObjectRoll), "roll");
static_assert(switchDef(kCameraFollowsChoice).offset == offsetof(ProjectHeader, cameraFollows), "follows");
static_assert(switchDef(kCameraProfileChoice).offset == offsetof(ProjectHeader, option3690), "profile");
static_assert(switchDef(kFlyInChoice).offset == offsetof(ProjectHeader, flyMoves2988), "fly-in");
static_assert(switchDef(kFlyInChoice).entries == kGlobeFlyEntries && switchDef(kFlyOutChoice).entries == kGlobeFlyEntries,
              "the fly lists are created with the globe's entries");
// The 3 is a distance in bytes from the start of the field that also holds the fly-in choice, not
// an element index; the time base's + 2 below is counted the same way.
static_assert(switchDef(kFlyOutTimeChoice).offset == offsetof(ProjectHeader, flyMoves2988) + 3, "fly-out time");
static_assert(switchDef(kTimeBaseChoice).offset == offsetof(ProjectHeader, panelOptions3704) + 2, "time base");
// The four atmosphere toggles take elements 0 to 3 in this order. Their control ids do not follow
// it, as the last one is 660 after 664 to 666, so an element cannot be derived from an id.
static_assert(switchDef(kAtmosphereObjectsToggle).offset == offsetof(ProjectHeader, sceneSwitches2984[0]), "toggle 664");
static_assert(switchDef(kAtmosphereImagesToggle).offset == offsetof(ProjectHeader, sceneSwitches2984[1]), "toggle 665");
static_assert(switchDef(kAtmosphereTextsToggle).offset == offsetof(ProjectHeader, sceneSwitches2984[2]), "toggle 666");
static_assert(switchDef(kAtmosphereRouteLinesToggle).offset == offsetof(ProjectHeader, sceneSwitches2984[3]), "toggle 660");
static_assert(switchDef(kDynamicShadowToggle).offset == offsetof(ProjectHeader, option2400), "toggle 667");
static_assert(switchDef(kStaticShadowToggle).offset == offsetof(ProjectHeader, option2432), "toggle 672");
static_assert(switchDef(kParticlesToggle).offset == offsetof(ProjectHeader, option2408), "toggle 668");
static_assert(switchDef(kLensFlareToggle).offset == offsetof(ProjectHeader, option2410), "toggle 695");
static_assert(switchDef(kMoonAndStarsToggle).offset == offsetof(ProjectHeader, option3623), "toggle 2710");
static_assert(switchDef(kWaterMirroringToggle).offset == offsetof(ProjectHeader, waterOption2994), "toggle 4525");
static_assert(switchDef(kProfileShadowToggle).offset == offsetof(ProjectHeader, profileOption2491), "toggle 8003");
static_assert(switchDef(kElevationScaleToggle).offset == offsetof(ProjectHeader, profileOption2480), "toggle 8040");
static_assert(switchDef(kCurrentElevationToggle).offset == offsetof(ProjectHeader, profileOption2482), "toggle 8041");
static_assert(switchDef(kProfileCoordinatesToggle).offset == offsetof(ProjectHeader, profileOption2484), "toggle 8042");
// The check boxes are compared by width too, since writeField stores exactly that many bytes: too
// wide a value would overwrite the next field, too narrow a one would leave old upper bytes
// behind.
static_assert(switchDef(kAtmosphereEffectCheck).offset == offsetof(ProjectHeader, cloudOption3044) &&
                  switchDef(kAtmosphereEffectCheck).width == sizeof(ProjectHeader::cloudOption3044), "check box 663");
static_assert(switchDef(kDepthOfFieldCheck).offset == offsetof(ProjectHeader, option3050) &&
                  switchDef(kDepthOfFieldCheck).width == sizeof(ProjectHeader::option3050), "check box 2700");
static_assert(switchDef(kCloudsCheck).offset == offsetof(ProjectHeader, cloudOptions3860[2]) &&
                  switchDef(kCloudsCheck).width == sizeof(ProjectHeader::cloudOptions3860[2]), "check box 698");
// The scene choices' stored entries are the project header's, of the stored width.
constexpr bool storesHeaderField(SceneChoiceId id, size_t offset, size_t bytes) {
    // The cast makes a negative offset a huge number, so it cannot equal a real field offset and
    // the assertion fails.
    return size_t(sceneChoice(id).offset) == offset && sceneChoice(id).bytes == bytes;
}
static_assert(storesHeaderField(kCameraModeChoice, offsetof(ProjectHeader, cameraMode), sizeof(ProjectHeader::cameraMode)), "camera mode");
static_assert(storesHeaderField(kCompassRoseChoice, offsetof(ProjectHeader, compassRoseKind), sizeof(ProjectHeader::compassRoseKind)), "compass rose");
static_assert(storesHeaderField(kGuideEarthChoice, offsetof(ProjectHeader, navigationBallKind), sizeof(ProjectHeader::navigationBallKind)), "guide earth");
static_assert(storesHeaderField(kGuideMarkChoice, offsetof(ProjectHeader, navigationBallStyle), sizeof(ProjectHeader::navigationBallStyle)), "guide mark");
static_assert(storesHeaderField(kElevationProfileChoice, offsetof(ProjectHeader, profileOption2450), sizeof(ProjectHeader::profileOption2450)), "profile");
// The member is named as padding but holds a stored setting, so it must keep its place and size
// when the header is edited.
static_assert(storesHeaderField(kProfileCoordinateFormatChoice, offsetof(ProjectHeader, pad2485), sizeof(ProjectHeader::pad2485)), "GPS format");
static_assert(storesHeaderField(kWaveModeChoice, offsetof(ProjectHeader, option2411), sizeof(ProjectHeader::option2411)), "waves");
// The expected width is written out as two bytes here and for the cloud type, not taken from the
// array element, so changing the element's type would not by itself trip this check.
static_assert(storesHeaderField(kWaterGlossChoice, offsetof(ProjectHeader, displayOptions3682[2]), sizeof(int16_t)), "water gloss");
static_assert(storesHeaderField(kCloudTypeChoice, offsetof(ProjectHeader, cloudOptions3860[3]), sizeof(int16_t)), "cloud type");
// The Optical FX knobs' stored fields are the project header's, of the stored width.
constexpr size_t storedSize(StoredType t) {
    // Every type not named here counts as 8 bytes, so a new narrower StoredType needs its own
    // branch or the size checks that use this would reject it.
    return t == StoredType::I8 || t == StoredType::U8 ? 1 : t == StoredType::I16 || t == StoredType::U16 ? 2 : t == StoredType::I32 ? 4 : 8;
}
// Each use checks one knob's offset and byte width against a header member and builds its message
// from both names, for example "WaveHeight is stored in waveHeight". Signedness is not compared:
// I16 and U16 both count as 2 bytes.
#define FX_KNOB_STORES(knob, member)                                                    \
    static_assert(fxKnob(FxKnob::knob).offset == offsetof(ProjectHeader, member) &&      \
                      storedSize(fxKnob(FxKnob::knob).type) == sizeof(ProjectHeader::member), \
                  #knob " is stored in " #member)
FX_KNOB_STORES(Global3DObjectSize, globalSizes[0]);
FX_KNOB_STORES(GlobalImageObjectSize, globalSizes[1]);
FX_KNOB_STORES(GlobalTextObjectSize, globalSizes[2]);
FX_KNOB_STORES(DynamicShadowIntensity, dynamicShadowIntensity);
FX_KNOB_STORES(StaticShadowIntensity, staticShadowIntensity);
FX_KNOB_STORES(StaticShadowDistance, staticShadowDistance);
FX_KNOB_STORES(StaticShadowAngle, staticShadowAngle);
FX_KNOB_STORES(WaveHeight, waveHeight);
FX_KNOB_STORES(WaveDirection, waveDirection);
FX_KNOB_STORES(DepthOfFieldStrength, depthOfFieldStrength);
FX_KNOB_STORES(DepthOfFieldFocalLength, depthOfFieldFocalLength);
FX_KNOB_STORES(CloudHeight, cloudHeight);
FX_KNOB_STORES(CloudShiftX, cloudShiftX);
FX_KNOB_STORES(CloudShiftY, cloudShiftY);
FX_KNOB_STORES(WindDirection, windDirection);
FX_KNOB_STORES(WindSpeed, windSpeed);
FX_KNOB_STORES(CompassRoseX, compassRoseX);
FX_KNOB_STORES(CompassRoseY, compassRoseY);
FX_KNOB_STORES(CompassRoseSize, compassRoseSize);
FX_KNOB_STORES(CompassRoseOpacity, compassRoseOpacity);
FX_KNOB_STORES(ProfileX, elevationProfileX);
FX_KNOB_STORES(ProfileY, elevationProfileY);
FX_KNOB_STORES(ProfileSize, elevationProfileSize);
FX_KNOB_STORES(NavigationBallX, navigationBallX);
FX_KNOB_STORES(NavigationBallY, navigationBallY);
FX_KNOB_STORES(NavigationBallSize, navigationBallSize);
#undef FX_KNOB_STORES
constexpr bool fxKnobsOnTheirRows() {
    // Equal bounds are accepted, so a knob may start at its minimum or maximum. A null setter or a
    // negative row fails the build.
    for (const FxKnobDef& d : kFxKnobs)
        if (!d.setter || d.minimum > d.initial || d.initial > d.maximum || d.row < 0) return false;
    return true;
}
static_assert(fxKnobsOnTheirRows(), "every Optical FX knob has a row, starts inside its range, on a row of its page");

// Easy Assist's knobs store the project header's fields (the font size: font style 0's).
#define EASY_KNOB_STORES(knob, member)                                                      \
    static_assert(easyKnob(EasyKnob::knob).offset == offsetof(ProjectHeader, member) &&      \
                      storedSize(easyKnob(EasyKnob::knob).type) == sizeof(ProjectHeader::member), \
                  #knob " is stored in " #member)
EASY_KNOB_STORES(LineSize, easyLineSize);
EASY_KNOB_STORES(ObjectSize, globalSizes[0]);
EASY_KNOB_STORES(FontSize, fontStyles[0].fontSize);
EASY_KNOB_STORES(TextHeight, easyTextHeight);
#undef EASY_KNOB_STORES
// Two knobs on different panels write the same field, so they must also agree on the undo code;
// otherwise one stored value would be recorded under two codes.
static_assert(easyKnob(EasyKnob::ObjectSize).offset == fxKnob(FxKnob::Global3DObjectSize).offset &&
                  easyKnob(EasyKnob::ObjectSize).undo == fxKnob(FxKnob::Global3DObjectSize).undo,
              "Easy Assist's object size is the Optical FX 3D object size");
// (The font size knob starts at font style 0's size, held inside its range when created.)
constexpr bool easyKnobsAreWhole() {
    for (const EasyKnobDef& d : kEasyKnobs)
        if (!d.setter || d.minimum > d.maximum) return false;
    return true;
}
static_assert(easyKnobsAreWhole(), "every Easy Assist knob has a row and a range");

// readField and writeField treat every width other than 1 and 2 as four bytes, so a definition
// with width 3 or 8 would compile but move the wrong number of bytes without this check.
constexpr bool switchWidthsAreWhole() {
    for (const SwitchDef& s : kSwitches)
        if (s.width != 1 && s.width != 2 && s.width != 4) return false;
    return true;
}
static_assert(switchWidthsAreWhole(), "a switch stores 1, 2 or 4 bytes");

namespace {

// The setter names set{Kind}{Property} of the motion rows and then the page
// rows, made once and kept for the program's run.
const char* elementSetterName(ElementKind kind, int property) {
    // Built on the first call and left unchanged after that, so the returned c_str() pointers stay
    // valid and a SetterRow can keep one as its name. The second index runs over the motions first
    // and the page rows after them.
    static const struct Names {
        std::string text[kElementKindCount][kMotionCount + kPageRowCount];
        Names() {
            for (int k = 0; k < kElementKindCount; ++k) {
                const std::string prefix = std::string("set") + kMotionKinds[k].name;
                for (int p = 0; p < kMotionCount; ++p) text[k][p] = prefix + kMotionParameters[p].property;
                for (int p = 0; p < kPageRowCount; ++p) {
                    const PageRowShape& shape = kPageRowShapes[p];
                    // The alternative property name needs both conditions: the kind places its
                    // element freely, and the row has such a name at all. With a null freeProperty
                    // the row keeps its ordinary name.
                    const bool free = kPageKinds[k].freePosition && shape.freeProperty;
                    text[k][kMotionCount + p] = prefix + (free ? shape.freeProperty : shape.property);
                }
            }
        }
    } names;
    // There is no range check: the kind must be a real element kind, not Count, and the property
    // below kMotionCount + kPageRowCount.
    return names.text[int(kind)][property].c_str();
}

}  // namespace

// Page row names follow the motion names in the table, hence the shift by kMotionCount.
const char* pageRowSetterName(const PageRowDef& d) { return elementSetterName(d.kind, kMotionCount + int(d.row)); }

// Joins three sources into one row: the range and number format come from the motion, the stored
// field, target and undo code from the element kind, and the control ids from the pair of both.
// The row is returned by value, but its name points into the table of elementSetterName.
SetterRow motionSetterRow(ElementKind kind, Motion m) {
    const MotionKind& k = motionKind(kind);
    const MotionParameter& p = motionParameter(m);
    const MotionIds ids = motionIds(kind, m);
    // Value-initialised, so a member of SetterRow that is not assigned below starts at zero or
    // null.
    SetterRow row{};
    row.name = elementSetterName(kind, int(m));
    row.knobId = ids.knob;
    row.minimum = p.minimum;
    row.maximum = p.maximum;
    row.minusId = ids.minus;
    row.plusId = ids.plus;
    row.fieldId = ids.field;
    row.target = k.target;
    row.offset = k.offsets[int(m)];
    row.type = StoredType::I16;
    // Format, parser and factor all hang on the same flag and have to change together: hundredths
    // use the scaled parser with factor 100, percent values the integer parser with factor 0.
    row.format = p.hundredths ? SetterFormat::Hundredths : SetterFormat::Percent;
    row.parser = p.hundredths ? SetterParser::Scaled : SetterParser::Int;
    row.factor = p.hundredths ? 100 : 0;
    row.undoCode = k.undo[int(m)];
    row.remember = k.remember;
    row.refresh = SetterRefresh::Yes;
    row.special = nullptr;
    row.follow = kFollowNone;
    row.axis = kAxisNone;
    return row;
}

// Looks for the knob's id only, so the id of a row's button or value field gives null. A hit
// points into the constant table and needs no release.
const CameraRowDef* findCameraRow(int32_t knob) {
    for (const CameraRowDef& d : kCameraRows)
        if (d.knob == knob) return &d;
    return nullptr;
}

// Returns a reference into the live cameraEditValues, so assigning to it changes the edited key at
// once. The row's field must really be a double: on a 16-bit field this would read and write the
// bytes of its neighbours too.
double& cameraEditDouble(const CameraRowDef& row) {
    return *reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(&cameraEditValues) + row.offset);
}
// The counterpart for rows whose field is 16 bits wide; the caller has to choose the accessor that
// fits the row, as neither of them checks.
int16_t& cameraEditShort(const CameraRowDef& row) {
    return *reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(&cameraEditValues) + row.offset);
}

// The timing rows' stored fields.
static_assert(timingRow(TimingRow::WaypointStay).offset == offsetof(WaypointRecord, stay), "stay");
static_assert(timingRow(TimingRow::WaypointEaseIn).offset == offsetof(WaypointRecord, easeIn), "ease-in");
static_assert(timingRow(TimingRow::WaypointEaseOut).offset == offsetof(WaypointRecord, easeOut), "ease-out");
// The timing rows' offsets count from different structures: the waypoint rows from WaypointRecord,
// these three from CameraEditValues, and the zoom correction from ProjectHeader. An offset means
// nothing without the matching base.
static_assert(timingRow(TimingRow::CameraStay).offset == offsetof(CameraEditValues, stay), "camera stay");
static_assert(timingRow(TimingRow::CameraEaseIn).offset == offsetof(CameraEditValues, easeIn), "camera ease-in");
static_assert(timingRow(TimingRow::CameraEaseOut).offset == offsetof(CameraEditValues, easeOut), "camera ease-out");
static_assert(timingRow(TimingRow::ZoomCorrection).offset == offsetof(ProjectHeader, cameraZoomCorrection), "zoom");

// The element toggles' stored fields.
static_assert(elementToggle(kStopoverObjectAnimationToggle).offset == offsetof(WaypointRecord, stopoverOption29), "518");
static_assert(elementToggle(kStopoverObjectStaticSizeToggle).offset == offsetof(WaypointRecord, stopoverOption2), "549");
static_assert(elementToggle(kHeadObjectAutoDirectionToggle).offset == offsetof(WaypointRecord, headOption912), "638");
static_assert(elementToggle(kHeadObjectContinueToggle).offset == offsetof(WaypointRecord, headOption21), "647");
static_assert(elementToggle(kHeadObjectStaticSizeToggle).offset == offsetof(WaypointRecord, headOption0), "644");
static_assert(elementToggle(kFreeObjectAnimationToggle).offset == offsetof(FreeObjectRecord, animationOn), "897");
static_assert(elementToggle(kFreeObjectStaticSizeToggle).offset == offsetof(FreeObjectRecord, sizeStatic), "899");

// The percent rows' stored fields.
static_assert(percentRow(PercentRow::LineFadeOffLength).offset == offsetof(ProjectHeader, lineFadeOffLength), "fade-off");
static_assert(percentRow(PercentRow::StopoverObjectSize).offset == offsetof(WaypointRecord, stopoverObjectSize), "size");
static_assert(percentRow(PercentRow::HeadObjectFlightAltitude).offset == offsetof(WaypointRecord, flightAltitude), "alt");
static_assert(percentRow(PercentRow::FreeObjectSize).offset == offsetof(FreeObjectRecord, size), "free size");

// The element choices' stored fields.
static_assert(elementChoice(kStopoverObjectKindChoice).offset == offsetof(WaypointRecord, stopoverObjectKind), "520");
static_assert(elementChoice(kHeadObjectKindChoice).offset == offsetof(WaypointRecord, headObjectKind), "615");
// Both choices use the second byte of headOption21, while the continue toggle above starts at its
// first byte. The two choices edit the same setting from different panels, so their offsets must
// stay equal.
static_assert(elementChoice(kHeadObjectCalmMovementChoice).offset == offsetof(WaypointRecord, headOption21) + 1 &&
                  elementChoice(kEasyCalmMovementChoice).offset == offsetof(WaypointRecord, headOption21) + 1,
              "calm movement");
static_assert(elementChoice(kHeadObjectMotionChoice).offset == offsetof(WaypointRecord, headOption13) &&
                  elementChoice(kEasyMotionChoice).offset == offsetof(WaypointRecord, headOption13),
              "motion mode");
static_assert(elementChoice(kNewFreeObjectKindChoice).offset == offsetof(ProjectHeader, newFreeObjectKind), "944");

// The panel knob rows' stored fields; a text page's font size row is +64, +65,
// +66 and +68 of its style block, its caption +73.
static_assert(panelKnob(PanelKnob::EasyViewZoom).offset == offsetof(ProjectHeader, editorView[2]), "view range");
static_assert(panelKnob(PanelKnob::RouteViewSize).offset == offsetof(ProjectHeader, routeViewSizeCamera), "size");
static_assert(panelKnob(PanelKnob::EasyStageFlightAltitude).offset == offsetof(WaypointRecord, flightAltitude), "alt");
// Unlike the rows above, these offsets count from the start of a FontStyle, so the address of the
// style being edited has to be the base.
static_assert(panelKnob(PanelKnob::StopoverTextFontSize).offset == offsetof(FontStyle, fontSize) &&
                  panelKnob(PanelKnob::FreeTextFontSize).offset == offsetof(FontStyle, fontSize),
              "font size");
// The text blocks' settings store the font style's fields, of their widths.
#define TEXT_STYLE_STORES(setting, member)                                                             \
    static_assert(textBlock(TextBlockPage::StopoverText).setting.field == offsetof(FontStyle, member) &&  \
                      textBlock(TextBlockPage::FreeText).setting.field == offsetof(FontStyle, member) &&  \
                      textBlock(TextBlockPage::FreeText).setting.width == sizeof(FontStyle::member),      \
                  #setting " is stored in " #member)
TEXT_STYLE_STORES(staticToggle, sizeMode);
TEXT_STYLE_STORES(borderToggle, outlineOn);
TEXT_STYLE_STORES(colour, textColour);
TEXT_STYLE_STORES(borderColour, outlineColour);
#undef TEXT_STYLE_STORES
// With block 4300 the knob must be 4364, its buttons 4365 and 4366, the value field 4368 and the
// caption 4373. The number between the buttons and the field, 4367, is not part of the row.
constexpr bool fontSizeRowOfBlock(PanelKnob k, uint16_t block) {
    const PanelKnobDef& d = panelKnob(k);
    return d.knob == block + 64 && d.minus == block + 65 && d.plus == block + 66 && d.field == block + 68 &&
           d.label == block + 73;
}
static_assert(fontSizeRowOfBlock(textBlock(TextBlockPage::StopoverText).fontSize, 4300) &&
                  fontSizeRowOfBlock(textBlock(TextBlockPage::FreeText).fontSize, 4100),
              "the font size rows sit in their text blocks");

// Null tells the caller that the id is not the knob of a percent row; button and field ids are not
// matched.
const PercentRowDef* findPercentRow(uint32_t knob) {
    for (const PercentRowDef& d : kPercentRows)
        if (d.knob == knob) return &d;
    return nullptr;
}

// The minus and plus buttons find the row as well as the knob, so one lookup serves all three
// controls. The value field's id is not matched and gives null.
const TimingRowDef* findTimingRow(uint32_t id) {
    for (const TimingRowDef& d : kTimingRows)
        if (d.knob == id || d.minus == id || d.plus == id) return &d;
    return nullptr;
}

// Valid only for the three camera rows. The other timing rows carry offsets into the waypoint
// record or the project header, and would here address unrelated bytes of cameraEditValues.
int32_t& cameraEditInt(const TimingRowDef& row) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&cameraEditValues) + row.offset);
}

// switchIndex answers with a negative number for an id that is no switch, which has to be caught
// before it is used as an index.
const SwitchDef* findSwitch(uint32_t id) {
    const int i = switchIndex(id);
    return i < 0 ? nullptr : &kSwitches[i];
}

namespace {

// The offset is in bytes, so the header's address is turned into a byte pointer before adding.
uint8_t* switchField(const SwitchDef& s) { return reinterpret_cast<uint8_t*>(&projectHeader) + s.offset; }

int32_t readField(const SwitchDef& s) {
    const uint8_t* p = switchField(s);
    switch (s.width) {
    // One byte is read as unsigned, two bytes as signed: a stored 0xFF comes back as 255, but
    // 0xFFFF as -1.
    case 1: return *p;
    case 2: {
        // Copied with memcpy because the address is computed from a byte offset; this needs
        // neither alignment nor a matching type at that place.
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    default: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Stores only the switch's width and drops the upper bits without a check: 300 written to a
// one-byte field becomes 44. Callers have to keep the value within the field's range.
void writeField(const SwitchDef& s, int32_t value) {
    uint8_t* p = switchField(s);
    if (s.width == 1) {
        *p = uint8_t(value);
    } else if (s.width == 2) {
        const int16_t v = int16_t(value);
        std::memcpy(p, &v, 2);
    } else {
        std::memcpy(p, &value, 4);
    }
}

}  // namespace

int32_t switchValue(const SwitchDef& s) {
    const int32_t v = readField(s);
    // With a mask the result is reduced to 0 or 1, whatever the bit's position: field value 6 with
    // mask 4 gives 1. Without a mask the whole field is the value, as a choice with several
    // entries needs.
    return s.bit ? ((v & s.bit) ? 1 : 0) : v;
}

// Changes the header field only; refreshing controls or recording an undo step is not done here.
void storeSwitch(const SwitchDef& s, int32_t value) {
    if (!s.bit) return writeField(s, value);
    // The field is read first so that the other bits in it survive. With field value 6 and mask 4,
    // storing 0 leaves 2, and storing any non-zero value then brings back 6.
    const int32_t v = readField(s);
    writeField(s, value ? (v | s.bit) : (v & ~int32_t(s.bit)));
}
