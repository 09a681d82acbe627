// Push-button dispatch and the steps the push families share: questions over
// the main window, the places browser, the place-name text of a waypoint and
// the finish steps (timeline, stages, route line, camera follow).
#include "app/commands/commands_push.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/stages.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "project/project.h"
#include "undo/undo.h"

// ---- Dispatch ---------------------------------------------------------------------------

bool isPushButtonId(uint32_t id) {
    // The binary search relies on kPushButtonIds being ascending, which a static_assert on the
    // list guarantees at compile time.
    return std::binary_search(kPushButtonIds, kPushButtonIds + kPushButtonIdCount, id);
}

void dispatchCommand(uint32_t id) { runCommand(kControlPushButton, id, -1); }

int pushCommandTableFaults() {
    // Asked twice: with no buffer the call only gives the number of rows, with which the second
    // call then fills the vector.
    const size_t n = registeredCommandRows(kControlPushButton, nullptr, 0);
    std::vector<const CommandRow*> rows(n);
    registeredCommandRows(kControlPushButton, rows.data(), n);
    std::vector<int> holders(kPushButtonIdCount, 0);
    int faults = 0;
    for (const CommandRow* r : rows) {
        // With a lastId of 0xFFFFFFFF, ++id wraps to 0, which still passes the first test; the
        // second test ends the loop then, for any firstId above 0.
        for (uint32_t id = r->firstId; id <= r->lastId && id >= r->firstId; ++id) {
            const uint32_t* at = std::lower_bound(kPushButtonIds, kPushButtonIds + kPushButtonIdCount, id);
            if (at == kPushButtonIds + kPushButtonIdCount || *at != id) {
                ++faults;   // no push button has this id
                continue;
            }
            // Counts an id once, when its second holder turns up: an id held by three rows adds
            // one fault, not two.
            if (++holders[size_t(at - kPushButtonIds)] == 2) ++faults;
        }
    }
    return faults;
}

// ---- Questions ------------------------------------------------------------------------------

int askUser(int textId, int flags) {
    return askService(-1, messageBoxServices().messageRequester, uiText(textId), flags);
}

int askUserWith(int textId, const char16_t* argument, int flags) {
    std::u16string text = uiText(textId);
    // Only one mark is replaced, and only its first occurrence; "%d" is tried when the text has no
    // "%s". A text with neither is shown unchanged.
    for (const char16_t* mark : {u"%s", u"%d"}) {
        const size_t at = text.find(mark);
        if (at != std::u16string::npos) {
            text.replace(at, 2, argument);
            break;
        }
    }
    return askService(-1, messageBoxServices().messageRequester, text.c_str(), flags);
}

bool confirmUnlessSuppressed(int32_t bit, int textId) {
    int32_t& suppressed = programSettings.suppressedQuestions;
    if (suppressed & bit) return true;
    const int answer = askUser(textId, kAskDontShowAgain);
    // The sign test must come first: -1, the answer when there is none, has all bits set and would
    // otherwise read as yes. Returning here also means that a ticked box is remembered only
    // together with a yes.
    if (answer < 0 || !(answer & kAnswerYes)) return false;
    if (answer & kAnswerDontShowAgain) suppressed |= bit;
    return true;
}

// ---- Places ----------------------------------------------------------------------------------

bool requireGeoreferencedMap() {
    const ProjectHeader& h = projectHeader;
    // Only four edges of exactly 0 count as missing bounds; a map with one edge at 0, say on the
    // equator, passes.
    const bool noBounds = h.flatMapWest == 0 && h.flatMapSouth == 0 && h.flatMapEast == 0 && h.flatMapNorth == 0;
    if (h.flatMapMode == 1 && noBounds) {
        askUser(kTextMapNotGeoreferenced, kInfoOk);
        return false;
    }
    return true;
}

bool pickPlace(int mode, PlacePick* place) {
    *place = PlacePick();
    // The fallback answer -1 differs from 0, so a missing places browser counts as cancelled.
    // After a false result the place may still hold what the browser wrote, so callers must go by
    // the result.
    if (askService(-1, pushServices.placesBrowser, mode, clientWidth(), clientHeight(), place) != 0) return false;
    if (fitPlaceToFlatMap(&place->latitude, &place->longitude) == 0) {
        askUser(kTextOutsideTheMap, kInfoOk);
        return false;
    }
    return true;
}

namespace {

// The five name lines joined with a line break after each of the first four.
std::u16string joinedLines(const char16_t (&lines)[5][41]) {
    std::u16string text;
    for (int i = 0; i < 5; ++i) {
        if (i) text += u'\n';
        // The length is bounded by the 41 units of a line. Empty lines keep their breaks: "A", "",
        // "B", "", "" gives A, two breaks, B, two breaks.
        text.append(lines[i], textLength16(lines[i], 41));
    }
    return text;
}

}  // namespace

std::string textStyleFontPath(int style) {
    // A style number out of range falls back to the nearest existing style instead of reading past
    // fontStyles.
    style = std::clamp(style, 0, kFontStyleCount - 1);
    char16_t path[400];
    if (!joinPath16(path, 400, systemFontFolder, projectHeader.fontStyles[style].fontFile)) return std::string();
    return nativePath(path).string();
}

void attachPlaceNameText(const PlacePick& place, PlaceTextVariant variant) {
    const int32_t route = currentRoute();
    const int32_t point = std::max(0, currentWaypoint());
    WaypointRecord* w = trackRecord(route, point);
    if (!w) return;
    const GlobeObjectServices& objects = globeObjectServices();
    // A reference into the shared table, one run of kMaxTrackPoints slots per route, so assigning
    // node below changes the table itself.
    KST::Object*& node = textNodes[route * kMaxTrackPoints + point];
    KST::Object* text = objects.createText ? objects.createText(1) : nullptr;
    // Without a new object the slot and hasText are cleared together, so the record does not claim
    // a text that has no object.
    if (!text) {
        node = nullptr;
        w->hasText = 0;
        return;
    }
    std::memset(w->textLines, 0, sizeof w->textLines);
    const std::string font = textStyleFontPath(w->textFontStyle);
    if (objects.setTextFont) objects.setTextFont(text, font.c_str());
    for (int i = 0; i < 5; ++i) copyText16(w->textLines[i], 41, place.lines[i]);
    // Joined from the record's copy, not from place, so the globe shows the same lines as the
    // record keeps.
    const std::u16string joined = joinedLines(w->textLines);
    callService(objects.setText, text, joined.c_str());
    callService(objects.setDepthTest, text, 1);
    callService(objects.setCharacterSize, text, 24.0);
    callService(objects.addObject, text);
    node = text;
    // The object is already in textNodes when the expert settings are recalled; the easy variant
    // sets fixed values instead.
    if (variant == PlaceTextVariant::Expert) {
        callService(pushServices.recallStopoverTextSettings);
        w->hasText = 1;
    } else {
        w->textOrientation = 3;
        w->hasText = 1;
        w->textOption2146 = 1;   // alignment: centred
        w->textPlacement[2] = 100.0;
    }
}

// ---- Finish steps -----------------------------------------------------------------------------

void timelineToWaypoint() {
    // Set before the redraw, which takes no frame argument.
    currentFrame = currentWaypointFrame();
    redrawTimelineBar();
}

void timelineToCameraKey() {
    currentFrame = currentCameraKeyFrame();
    redrawTimelineBar();
}

void applyStages() {
    if (projectHeader.easyAssist == 1)
        applyEasyStagesToRoute();
    else
        applyRouteStages();
}

void followCurrentWaypoint() {
    if (cameraTabOpen()) {
        callService(cameraKeyViewServices().showCurrentCameraKey);
        // The frame moves to the key before the preview is invalidated and drawn, so the drawing
        // is asked for at the new position.
        timelineToCameraKey();
        callService(projectServices().invalidatePreview);
        callService(shellServices.drawAskedFrame);
    } else {
        startCameraFlight(0, 0, 0);
    }
}

void redrawMainWindow() { callService(pushServices.redrawMainWindow); }

void addRouteStageAndShow() {
    ProjectHeader& h = projectHeader;
    const int32_t route = currentRoute();
    const int16_t count = h.stageCount[route];
    // A full route is left as it is, without a message.
    if (count >= kMaxStages) return;
    const std::u16string number = utf8ToUtf16(std::to_string(count + 1));
    std::u16string name = uiText(kTextStageFormat);
    const size_t at = name.find(u"%d");
    if (at != std::u16string::npos) name.replace(at, 2, number);
    copyText16(h.stageName[route][count], 32, name);
    // With count 2 the new stage has index 2 and is named with number 3; stageCount becomes 3,
    // currentStage 2, and stageStart[3] copies stageStart[2]. The entry after the last stage is
    // thus its end, so stageStart needs one entry more than there are stages.
    h.stageCount[route] = int16_t(count + 1);
    h.currentStage[route] = count;
    // The new stage begins and, until points are added, ends at the route's last point.
    h.stageStart[route][count + 1] = h.stageStart[route][count];
    rebuildCurrentStageChoice();
    // Selected only after the rebuild, since the choice has to contain the new stage first.
    setChoiceValue(mainWindow, mainControls, kRouteStageChoice, count);
}

void addEasyStageAndShow() {
    ProjectHeader& h = projectHeader;
    if (h.easyStageCount >= kMaxEasyStages) return;
    // Takes the old count as the new stage's index, so it must precede the increment. From 4
    // stages, currentEasyStage becomes 4, easyStageCount 5, and easyStageStart[5] copies
    // easyStageStart[4]: the new stage starts out empty.
    h.currentEasyStage = h.easyStageCount;
    h.easyStageCount = int16_t(h.easyStageCount + 1);
    h.easyStageStart[h.easyStageCount] = h.easyStageStart[h.currentEasyStage];
    callService(pushServices.rebuildEasyStageChoice);
    setChoiceValue(mainWindow, mainControls, kEasyStageChoice, h.currentEasyStage);
}
