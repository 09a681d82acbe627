// Route push buttons: stages and easy-assist stages, waypoints added at or
// moved to a place of the places browser, a free text at a place, and the
// removal of the current route.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "editor/route_edit.h"
#include "editor/scene_edit_services.h"
#include "files/files.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

namespace {

constexpr int32_t kAskRemoveRoute = 0x2;
constexpr int kTextResetAllValues = 456, kTextOnlyLastStage = 997;

KST::Itinerary* currentObject() { return routeObjects[currentRoute()]; }

// Question 456 before a route goes, skipped while its "Do not show again" bit is set.
bool confirmRouteRemoval() { return confirmUnlessSuppressed(kAskRemoveRoute, kTextResetAllValues); }

// ---- Stages -----------------------------------------------------------------------------

void addStage(uint32_t, int32_t) {
    // A new stage needs room in the stage table and at least two waypoints in the current stage. A
    // refused press changes nothing and records nothing.
    if (projectHeader.stageCount[currentRoute()] >= kMaxStages || currentStageWaypointCount() < 2) return;
    callService(undoServices().insertStageBoundary);
    recordUndo(kUndoStageAdded);
}

// With 3 stages one boundary goes and the waypoints' route stays, without a question. With 1 stage
// the user is asked and the route object is deleted. With 0 nothing happens.
void deleteStage(uint32_t, int32_t) {
    const int16_t stages = projectHeader.stageCount[currentRoute()];
    if (stages >= 2) {
        callService(undoServices().removeStageBoundary);
        recordUndo(kUndoClearHistory);
        return;
    }
    // The only stage takes the whole route with it: asked first, as removing the route is.
    if (stages != 1 || !confirmRouteRemoval()) return;
    if (projectServices().deleteCurrentRouteObject) projectServices().deleteCurrentRouteObject();
    recordUndo(kUndoClearHistory);
    // The timeline goes back to its first frame before its bar is redrawn, since the frame it
    // stood on belonged to the deleted route.
    currentFrame = 0;
    redrawTimelineBar();
    applyRouteStages();
    recalculateAllTracks();
    drawWholeRouteLine();
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
    callService(drawSidePanelHook);
}

void addEasyStage(uint32_t, int32_t) {
    // The test looks at the last easy stage, not the current one, because the new stage is
    // appended behind it.
    if (projectHeader.easyStageCount >= kMaxEasyStages || lastEasyStageWaypointCount() < 2) return;
    callService(undoServices().appendEasyStage);
    recordUndo(kUndoStageAdded);
}

void deleteEasyStage(uint32_t, int32_t) {
    const ProjectHeader& h = projectHeader;
    if (h.easyStageCount >= 2) {
        // Easy stages can only be taken off the end: of 3 stages, only the one with index 2 can be
        // deleted, and 0 or 1 brings up the notice instead.
        if (h.currentEasyStage != h.easyStageCount - 1) {
            askUser(kTextOnlyLastStage, kInfoOk);
            return;
        }
        callService(undoServices().removeLastEasyStage);
        recordUndo(kUndoClearHistory);
        return;
    }
    if (h.easyStageCount != 1 || !confirmRouteRemoval()) return;
    callService(undoServices().removeLastEasyStage);   // resets the route
    recordUndo(kUndoClearHistory);
}

// ---- Waypoints at places ---------------------------------------------------------------------

enum class PlaceAdd { Expert, Easy, ExpertTextFirst };

// Starts a route with its first waypoint at the place. The route must exist before it can be given
// a line, and the undo step is taken between the two, as createStartingPoint does it.
void newRouteAtPlace(const PlacePick& place, PlaceAdd how) {
    const bool easy = how == PlaceAdd::Easy;
    startRouteAt(place.longitude, place.latitude);
    recordUndo(kUndoRouteStarted);
    giveNewRouteItsLine(easy);
    const PlaceTextVariant variant = easy ? PlaceTextVariant::Easy : PlaceTextVariant::Expert;
    // ExpertTextFirst attaches the place's name before the stages are applied, the other two ways
    // after the camera track is regenerated. The two conditions exclude each other, so the text is
    // attached at most once, and only when makeText is 1.
    if (how == PlaceAdd::ExpertTextFirst && place.makeText == 1) attachPlaceNameText(place, variant);
    applyStages();
    callService(projectServices().regenerateCameraTrack);
    if (how != PlaceAdd::ExpertTextFirst && place.makeText == 1) attachPlaceNameText(place, variant);
}

void appendPlaceToRoute(const PlacePick& place, bool easy) {
    // Gives the index of the new waypoint, or a negative number when the route is full; in that
    // case no undo step is recorded and no text is made.
    const int32_t added = appendRouteWaypoint(place.longitude, place.latitude, 1);
    if (added < 0) return;   // 2,500 waypoints
    KST::Itinerary* object = currentObject();
    if (easy) {
        // The waypoint goes to the end of the route, so the last easy stage becomes the current
        // one: index 2 of 3 stages. With no stages, max turns -1 into 0. The choice box is then
        // set to match.
        projectHeader.currentEasyStage = int16_t(std::max(0, projectHeader.easyStageCount - 1));
        setChoiceValue(mainWindow, mainControls, kEasyStageChoice, projectHeader.currentEasyStage);
    }
    applyStages();
    recalculateAllTracks();
    drawWholeRouteLine();
    // The current waypoint and the picked one of the press state have to name the same point, and
    // the route object's selected control point follows them below.
    currentWaypoint() = pressState.pickedWaypoint = added;
    if (object && projectServices().selectControlPoint) projectServices().selectControlPoint(object, added);
    // Recorded once the waypoint is complete, but before the place's name text is attached.
    recordUndo(kUndoInsertPoint);
    if (place.makeText == 1) attachPlaceNameText(place, easy ? PlaceTextVariant::Easy : PlaceTextVariant::Expert);
}

// 7007, 5007 and 7008 on a route without a route object, from the places browser on.
void addWaypointFromPlace(int mode, PlaceAdd how) {
    PlacePick place;
    // When no place is chosen the route is left alone; only the main window is redrawn, as the
    // browser had been open over it.
    if (!pickPlace(mode, &place)) {
        redrawMainWindow();
        return;
    }
    // The waypoint count decides here, not the route object: an empty route is started anew,
    // another one is extended.
    if (currentRouteWaypoints() == 0)
        newRouteAtPlace(place, how);
    else
        appendPlaceToRoute(place, how == PlaceAdd::Easy);
    // Done for both ways, after the new waypoint is in the route.
    followCurrentWaypoint();
    projectModified = 1;
    repaintEditor();
    redrawMainWindow();
}

void addWaypointAtPlace(uint32_t, int32_t) {
    // The map is checked first, so the browser does not open when the check fails.
    if (requireGeoreferencedMap()) addWaypointFromPlace(1, PlaceAdd::Expert);
}

void addEasyWaypointAtPlace(uint32_t, int32_t) {
    if (requireGeoreferencedMap()) addWaypointFromPlace(3, PlaceAdd::Easy);
}

}  // namespace

void startRouteAt(double longitude, double latitude) {
    // The waypoint list service comes first and the shell's own call is used only without it. Both
    // take longitude before latitude, as this function does.
    if (pushServices.addWaypointList)
        pushServices.addWaypointList(nullptr, 0, longitude, latitude, 0, 1);
    else
        callService(shellServices.startRouteAt, longitude, latitude);
}

// Gives a route that has just been started a route line slot and its transport. Call it after
// startRouteAt, because the slot is written into a waypoint record of the current route.
void giveNewRouteItsLine(bool easy) {
    const int32_t route = currentRoute();
    const int32_t slot = allocRouteLineSlot();
    // currentEasyStage may be negative; it is raised to 0 because it serves as an index into
    // easyStageStart just below.
    const int16_t easyStage = std::max<int16_t>(0, projectHeader.currentEasyStage);
    // The record that carries the line is the route's first waypoint, or in easy mode the first
    // one of the current easy stage. It can be null, so each use below tests it.
    WaypointRecord* w = trackRecord(route, easy ? projectHeader.easyStageStart[easyStage] : 0);
    if (slot == -1) {
        // No slot was free: the line is switched by value 2, the slot number is set to 0 instead
        // of -1, and the transport steps are left out because there is no line to give them to.
        if (w) w->lineSwitch = 2, w->routeLineSlot = 0;
        return;
    }
    // Written before the transport is applied, so the steps below find the record already tied to
    // its slot.
    if (w) w->routeLineSlot = uint16_t(slot);
    // Easy mode sets the transport for a whole stage and carries the stages over to the route,
    // which then needs a new camera track. Expert mode sets the one waypoint and rebuilds just
    // this slot's visuals.
    if (easy) {
        applyEasyStageTransport(easyStage);
        applyEasyStagesToRoute();
        callService(projectServices().regenerateCameraTrack);
    } else {
        applyWaypointTransport();
        rebuildRouteLineVisuals(slot);
    }
}

namespace {

// Moves the current waypoint to a place of the browser; false when none was chosen.
bool moveWaypointToPickedPlace() {
    PlacePick place;
    if (!pickPlace(0, &place)) return false;
    // A current waypoint of -1 is taken as the first one. This call wants latitude before
    // longitude, the reverse of startRouteAt. Its own false is handed on, so the callers also skip
    // their updates when the move is refused.
    return moveRouteWaypoint(currentRoute(), std::max(0, currentWaypoint()), place.latitude, place.longitude);
}

void moveWaypointToPlace(uint32_t, int32_t) {
    if (!requireGeoreferencedMap()) return;
    // Without a route object there is no waypoint to move, so the press starts the route at the
    // chosen place instead, with the name text attached first.
    if (!currentObject()) {
        addWaypointFromPlace(1, PlaceAdd::ExpertTextFirst);
        return;
    }
    if (!moveWaypointToPickedPlace()) {
        redrawMainWindow();
        return;
    }
    // The stages come first, then the tracks built on them, and then the timeline, which needs the
    // new tracks to find the waypoint's frame.
    applyStages();
    recalculateAllTracks();
    timelineToWaypoint();
    if (cameraTabOpen())
        callService(cameraKeyViewServices().showCurrentCameraKey);
    else
        startCameraFlight(0, 0, 0);
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
    callService(drawSidePanelHook);
    redrawMainWindow();
}

void moveEasyWaypointToPlace(uint32_t, int32_t) {
    if (!requireGeoreferencedMap()) return;
    // The route object is tested first, so without a route the browser never opens. Unlike the
    // expert button, this one starts no route; it only redraws the window.
    if (currentObject() && moveWaypointToPickedPlace()) {
        applyEasyStagesToRoute();
        recalculateAllTracks();
        timelineToWaypoint();
        startCameraFlight(0, 0, 0);
        callService(projectServices().invalidatePreview);
        callService(shellServices.drawAskedFrame);
        callService(drawSidePanelHook);
    }
    redrawMainWindow();
}

// These two only give the shared delete functions the signature that the command table asks for;
// the id and the value are not used.
void deleteWaypointExpert(uint32_t, int32_t) { deleteWaypointChecked(); }
void deleteWaypointEasyAssist(uint32_t, int32_t) { deleteWaypointEasy(); }

// ---- Free text at a place ----------------------------------------------------------------------

// FreeTextRecord fields of a new text: the two link words, the position and the lines.
constexpr size_t kFreeTextLinks = 0, kFreeTextLongitude = 16, kFreeTextLatitude = 24, kFreeTextLines = 64;

void addFreeTextAtPlace(uint32_t, int32_t) {
    ProjectHeader& h = projectHeader;
    // The limit is checked before the browser opens, so the user does not pick a place for a text
    // that cannot be added.
    if (!requireGeoreferencedMap() || h.freeTextCount >= kMaxFreeTexts) return;
    PlacePick place;
    if (!pickPlace(4, &place)) {
        redrawMainWindow();
        return;
    }
    // Created before any count or record changes: if this gives null, the project is as it was.
    KST::Object* text = globeObjectServices().createText ? globeObjectServices().createText(1) : nullptr;
    if (!text) return;
    // The new text goes behind the last one: with 3 texts it gets index 3 and the count becomes 4.
    // Its record and its scene node share that index, and the two arrays must stay in step.
    const int16_t index = h.freeTextCount;
    h.freeTextCount = int16_t(index + 1);
    h.currentFreeText = index;
    FreeTextSceneNodes[index] = text;
    FreeTextRecord& r = freeTextRecords[index];
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
    const double longitude = place.longitude, latitude = place.latitude;
    std::memcpy(bytes + kFreeTextLongitude, &longitude, 8);
    std::memcpy(bytes + kFreeTextLatitude, &latitude, 8);
    // Called with the new text already current, and before the lines and links are written, so
    // that those are not left to whatever the recall puts there.
    callService(pushServices.recallFreeTextSettings);
    char16_t (*lines)[41] = reinterpret_cast<char16_t (*)[41]>(bytes + kFreeTextLines);
    // Clears all 410 bytes, so nothing of an earlier text in this record remains behind a shorter
    // line.
    std::memset(lines, 0, sizeof(char16_t) * 5 * 41);
    std::u16string joined;
    for (int i = 0; i < 5; ++i) {
        copyText16(lines[i], 41, place.lines[i]);
        // Joins the lines as stored, after they were cut to fit, so the globe shows what the
        // record holds. Empty lines count too: "A", "B" and three empty ones give "A\nB\n\n\n".
        if (i) joined += u'\n';
        joined += lines[i];
    }
    // No link is -1 in both words. Zeros would not do, since 0 is a valid route number.
    const int32_t noLink[2] = {-1, -1};
    std::memcpy(bytes + kFreeTextLinks, noLink, sizeof noLink);
    // The object gets its depth test, text, size and font before it is added to the globe and made
    // the current one.
    callService(globeObjectServices().setDepthTest, text, 1);
    callService(globeObjectServices().setText, text, joined.c_str());
    callService(globeObjectServices().setCharacterSize, text, 24.0);
    if (globeObjectServices().setTextFont) globeObjectServices().setTextFont(text, textStyleFontPath(r.fontStyle).c_str());
    callService(globeObjectServices().addObject, text);
    callService(globeViewServices().setCurrentObject, text);
    recordUndo(kUndoFreeTextAdded);
    // If the camera tab is open or its view switch is 1, the current camera key is shown;
    // otherwise the camera flies to the new text.
    if (cameraTabOpen() || cameraViewSwitch() == 1)
        callService(cameraKeyViewServices().showCurrentCameraKey);
    else
        startCameraFlight(1, place.longitude, place.latitude);
    const int16_t textInput = 0;
    std::memcpy(h.pad3620, &textInput, 2);   // the text pages show "Text input"
    // Every text block has its own radio button, so all of them are set to agree with the word
    // just written.
    for (const TextBlockDef& block : kTextBlocks) selectRadioButton(mainWindow, mainControls, block.id(kTextInputRadio));
    projectModified = 1;
    repaintEditor();
    callService(projectServices().invalidatePreview);
}

// ---- Remove the route ----------------------------------------------------------------------------

void removeCurrentRoute(uint32_t, int32_t) {
    // A refusal skips only the removal; the view below is refreshed either way.
    if (confirmRouteRemoval()) {
        projectModified = 1;
        recordUndo(kUndoClearHistory);
        if (projectServices().deleteCurrentRouteObject) projectServices().deleteCurrentRouteObject();
    }
    // Without camera keys the editor's view is placed and the controls laid out before the
    // viewpoint is read and sent to the globe. With keys left, a repaint is enough.
    if (cameraKeyCount() == 0) {
        placeEditorView();
        callService(shellServices.layoutControls);
        repaintEditor();
        double view[6];
        editorViewpoint(view);
        callService(globeViewServices().setCameraViewpoint, view, 1);
        callService(projectServices().invalidatePreview);
    } else {
        repaintEditor();
    }
}

// Expert and easy-assist buttons have rows of their own because their handlers treat stages
// differently. Each row covers a single id, given as both first and last.
const CommandRow kRouteRows[] = {
    {kRemoveRouteButton, kRemoveRouteButton, removeCurrentRoute},
    {kAddFreeTextAtPlaceButton, kAddFreeTextAtPlaceButton, addFreeTextAtPlace},
    {kAddEasyStageButton, kAddEasyStageButton, addEasyStage},
    {kDeleteEasyStageButton, kDeleteEasyStageButton, deleteEasyStage},
    {kAddEasyWaypointAtPlaceButton, kAddEasyWaypointAtPlaceButton, addEasyWaypointAtPlace},
    {kMoveEasyWaypointToPlaceButton, kMoveEasyWaypointToPlaceButton, moveEasyWaypointToPlace},
    {kDeleteEasyWaypointButton, kDeleteEasyWaypointButton, deleteWaypointEasyAssist},
    {kAddStageButton, kAddStageButton, addStage},
    {kDeleteStageButton, kDeleteStageButton, deleteStage},
    {kAddWaypointAtPlaceButton, kAddWaypointAtPlaceButton, addWaypointAtPlace},
    {kMoveWaypointToPlaceButton, kMoveWaypointToPlaceButton, moveWaypointToPlace},
    {kDeleteWaypointButton, kDeleteWaypointButton, deleteWaypointExpert},
};

}  // namespace

void registerPushRouteCommands() {
    registerCommands(kControlPushButton, kRouteRows, sizeof kRouteRows / sizeof kRouteRows[0]);
}
