// Free texts added and removed, and the links of the current free object or
// free text to a waypoint: set to the current waypoint, deleted, and shown
// (the linked waypoint's route becomes current and the camera goes there).
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "app/commands/commands_push_objects_internal.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry_pages.h"
#include "editor/preview.h"
#include "files/settings.h"
#include "gui/gui.h"
#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "undo/undo.h"
#include "undo/undo_names.h"
#include "project/project.h"

namespace {

// The setter in currentLink writes an int16 at this offset. Should the field move or change its
// size, the build stops here instead of the setter writing over its neighbours.
static_assert(offsetof(FreeObjectRecord, linkCompanion) == kFreeObjectLinkRoute &&
                  sizeof(FreeObjectRecord::linkCompanion) == sizeof(int16_t),
              "a free object's link route is the record's int16 linkCompanion");

constexpr int32_t kAskRemoveText = 0x80, kAskLinkNote = 0x1000;
constexpr int kTextRemoveText = 465, kTextLinkNote = 203, kTextNeedsTwoPoints = 474;
constexpr int kOkWithDontShowAgain = 137;
// Two byte offsets into different structures: the lines lie in a FreeTextRecord, the page word in
// the project header.
constexpr int32_t kTextLinesAt = 64, kTextPageWord = 3620;   // "Text input" (0) / "Font settings" (1)

void refreshPanelAndPreview() {
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

// ---- 953, 954 -------------------------------------------------------------------------------------

void addFreeText(uint32_t, int32_t) {
    ProjectHeader& h = projectHeader;
    // The count becomes the new index, so a negative one is refused as well as a full table.
    if (h.freeTextCount < 0 || h.freeTextCount >= kMaxFreeTexts) return;
    const bool screenFixed = getChoiceValue(mainControls, kNewFreeTextKindChoice) == 1;
    // createText takes the opposite of the screen flag: 0 for a text fixed to the screen, 1 for
    // one on the globe. On null the function leaves before the count or a record has changed.
    KST::Object* text = askService<KST::Object*>(nullptr, globeObjectServices().createText, screenFixed ? 0 : 1);
    if (!text) return;
    const int32_t i = h.freeTextCount;
    h.currentFreeText = int16_t(i);
    h.freeTextCount = int16_t(i + 1);
    FreeTextRecord& t = freeTextRecords[i];
    recordField<int16_t>(t, kFreeTextScreenFixed) = screenFixed ? 1 : 0;
    // Points at two doubles in a row, longitude and then latitude. A text fixed to the screen
    // keeps its two percentages in the same pair, so the screen flag decides how they are to be
    // read.
    double* position = &recordField<double>(t, kFreeTextLongitude);
    if (screenFixed) {
        position[0] = position[1] = 50.0;   // the middle of the screen, in percent
    } else {
        double v[6] = {};
        askService(false, globeViewServices().getCameraViewpoint, v);
        // The viewpoint has latitude first, the record longitude first.
        position[0] = v[1], position[1] = v[0];
    }
    FreeTextSceneNodes[i] = text;
    // Runs once the text is current, and before the lines are cleared and the links set, so a new
    // text starts empty and unlinked whatever the recall fills in.
    callService(pushServices.recallFreeTextSettings);
    std::memset(&recordField<char16_t>(t, kTextLinesAt), 0, 5 * 41 * sizeof(char16_t));
    recordField<int32_t>(t, kFreeTextLinkSerial) = -1;
    recordField<int32_t>(t, kFreeTextLinkRoute) = -1;
    callService(globeObjectServices().setDepthTest, text, 1);
    callService(globeObjectServices().setText, text, u"");
    callService(globeObjectServices().setCharacterSize, text, 24.0);
    callService(globeObjectServices().addObject, text);
    callService(globeViewServices().setCurrentObject, text);
    recordUndo(kUndoFreeTextAdded);
    recordField<int16_t>(projectHeader, kTextPageWord) = 0;
    callService(drawSidePanelHook);
    redrawMainWindow();
    callService(projectServices().invalidatePreview);
}

void removeFreeText(uint32_t, int32_t) {
    // With no text selected there is neither a question nor a redraw.
    if (!selectedFreeText()) return;
    if (!confirmUnlessSuppressed(kAskRemoveText, kTextRemoveText)) {
        refreshPanelAndPreview();
        return;
    }
    // Recorded only when the text goes: undoing a step of a text that stayed would double it.
    recordUndo(kUndoFreeTextRemoved);
    // The scene node and the record go together, and the current index is adjusted there too, so
    // the panel is refreshed only afterwards.
    removeFreeTextRecord(projectHeader.currentFreeText);
    refreshPanelAndPreview();
}

// ---- Links ----------------------------------------------------------------------------------------

// The link fields of the current free object or text; null serial when there is none.
struct LinkFields {
    // Lets the three link buttons treat objects and texts alike. The serial has the same type in
    // both and is reached by pointer; the route is an int32 in a text but an int16 in an object,
    // so it is written through a function that knows the record's type.
    int32_t* serial = nullptr;
    void (*setRoute)(void* record, int32_t route) = nullptr;
    void* record = nullptr;
    int undoCode = 0;
};

// The pointers lead straight into the selected record. Use them within the same press, since
// removing an entry can put another record in its place.
LinkFields currentLink(bool text) {
    LinkFields f;
    if (text) {
        FreeTextRecord* t = selectedFreeText();
        if (!t) return f;
        f.serial = &recordField<int32_t>(*t, kFreeTextLinkSerial);
        f.setRoute = [](void* r, int32_t route) {
            recordField<int32_t>(*static_cast<FreeTextRecord*>(r), kFreeTextLinkRoute) = route;
        };
        f.record = t;
        f.undoCode = 220;
    } else {
        FreeObjectRecord* o = selectedFreeObject();
        if (!o) return f;
        f.serial = &recordField<int32_t>(*o, kFreeObjectLinkSerial);
        f.setRoute = [](void* r, int32_t route) {
            // The narrowing keeps both kinds of value intact: small route numbers, and -1 for no
            // link.
            recordField<int16_t>(*static_cast<FreeObjectRecord*>(r), kFreeObjectLinkRoute) = int16_t(route);
        };
        f.record = o;
        f.undoCode = 142;
    }
    return f;
}

// Relies on the order of the ids: the three object link buttons must lie below
// kShowFreeTextLinkButton and the other text link buttons above it. An id out of that order would
// change the wrong record.
bool isTextLink(uint32_t id) { return id >= kShowFreeTextLinkButton; }

void setLink(uint32_t id, int32_t) {
    const LinkFields f = currentLink(isTextLink(id));
    if (!f.serial) return;
    const WaypointRecord* w = currentWaypointRecord();
    // A link needs a route of at least two waypoints and a current one to point at; otherwise the
    // user is told so and the old link stays.
    if (currentRouteWaypoints() < 2 || !w) {
        askUser(kTextNeedsTwoPoints, kInfoOk);
        return;
    }
    int32_t& suppressed = programSettings.suppressedQuestions;
    // This is a note, not a question: the link is set whatever the answer, and the answer only
    // decides whether the note comes up again.
    if (!(suppressed & kAskLinkNote)) {
        const int answer = askUser(kTextLinkNote, kOkWithDontShowAgain);
        // The sign is tested first because -1 has all its bits set and would otherwise pass for
        // both yes and "do not show again".
        if (answer >= 0 && (answer & kAnswerYes) && (answer & kAnswerDontShowAgain)) suppressed |= kAskLinkNote;
    }
    // Recorded with the old link still in place. What is stored next is the waypoint's serial, not
    // its index, and showLink later looks up where that serial is now.
    recordUndo(f.undoCode);
    *f.serial = w->serial;
    f.setRoute(f.record, currentRoute());
    refreshPanelAndPreview();
}

void deleteLink(uint32_t id, int32_t) {
    const LinkFields f = currentLink(isTextLink(id));
    if (!f.serial) return;
    // The step is recorded before both fields go to -1, so it is taken with the link still there.
    recordUndo(f.undoCode);
    *f.serial = -1;
    f.setRoute(f.record, -1);
    refreshPanelAndPreview();
}

// The linked waypoint becomes current (its route too) and the camera goes there.
void goToLinkedWaypoint(int32_t serial) {
    // The caller must have made sure that the serial still has a waypoint; only the route is
    // checked here, before it is used as an index.
    const int32_t point = findWaypointIndexBySerial(serial);
    const int32_t route = findRouteIndexBySerial(serial);
    if (route < 0 || route >= kRouteCount) return;
    // Each route keeps its own current point, so this can be set before the route itself becomes
    // current.
    projectHeader.currentPoint[route] = point;
    if (route != currentRoute()) {
        // Called while currentSlot still names the route being left; the switch and the new
        // highlight follow. If the linked waypoint is on the current route, all three are skipped.
        drawWholeRouteLine();
        projectHeader.currentSlot = route;
        // A route not marked as in use passes null, so that no route object is highlighted for it.
        callService(shellServices.highlightRouteObject,
                    projectHeader.routeInUse[route] == 1 ? routeObjects[route] : nullptr);
    }
    if (routeObjects[route] && projectServices().selectControlPoint)
        projectServices().selectControlPoint(routeObjects[route], point);
    if (cameraTabOpen())
        callService(cameraKeyViewServices().showCurrentCameraKey);
    else
        startCameraFlight(0, 0, 0);
}

void showLink(uint32_t id, int32_t) {
    const LinkFields f = currentLink(isTextLink(id));
    // A serial of -1 means that no link is set; then only the panel and the preview are refreshed.
    if (f.serial && *f.serial != -1) {
        if (findWaypointIndexBySerial(*f.serial) == -1) {
            // The waypoint has gone: the link goes too.
            *f.serial = -1;
            f.setRoute(f.record, -1);
        } else {
            goToLinkedWaypoint(*f.serial);
        }
    }
    refreshPanelAndPreview();
    callService(shellServices.drawAskedFrame);
}

// Objects and texts share the three link handlers, which tell them apart by the id through
// isTextLink.
constexpr CommandRow kFreeTextCommands[] = {
    {kShowFreeObjectLinkButton, kShowFreeObjectLinkButton, showLink},
    {kSetFreeObjectLinkButton, kSetFreeObjectLinkButton, setLink},
    {kDeleteFreeObjectLinkButton, kDeleteFreeObjectLinkButton, deleteLink},
    {kAddFreeTextButton, kAddFreeTextButton, addFreeText},
    {kRemoveFreeTextButton, kRemoveFreeTextButton, removeFreeText},
    {kShowFreeTextLinkButton, kShowFreeTextLinkButton, showLink},
    {kSetFreeTextLinkButton, kSetFreeTextLinkButton, setLink},
    {kDeleteFreeTextLinkButton, kDeleteFreeTextLinkButton, deleteLink},
};

}  // namespace

void removeFreeTextRecord(int32_t i) {
    ProjectHeader& h = projectHeader;
    // The smaller of count and table size is the limit, so a count above kMaxFreeTexts cannot lead
    // past the arrays. With 3 texts, indices 0 to 2 pass.
    if (i < 0 || i >= std::min<int32_t>(h.freeTextCount, kMaxFreeTexts)) return;
    // The node is a reference to the array's entry, so setting it to null clears the entry itself.
    // The view selection is cleared first, as it may still hold the object about to be destroyed.
    if (KST::Object*& node = FreeTextSceneNodes[i]) {
        clearViewSelection();
        callService(globeObjectServices().destroySceneObject, node);
        node = nullptr;
    }
    // Takes the entry out of both arrays at once, along with the count and the current index, so
    // that records and scene nodes keep matching indices. It comes last because the node is found
    // by its old index.
    eraseDenseEntry(freeTextRecords, FreeTextSceneNodes, h.freeTextCount, h.currentFreeText, i);
}

void registerFreeTextCommands() {
    registerCommands(kControlPushButton, kFreeTextCommands, std::size(kFreeTextCommands));
}
