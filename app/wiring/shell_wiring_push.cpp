// What the push buttons reach outside the shell (PushServices): the editor's
// waypoint lists, the dialogs (places, program settings, fonts, files), the
// globe's camera and clock, the followed model and the scene objects'
// placement, the export run and the picture of the view.
//
// Sections
//   1. Dialogs
//   2. The globe
//   3. Installing
#include <cstring>

#include "animation/animation.h"
#include "animation/frame_pose.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring.h"
#include "app/wiring/shell_wiring_internal.h"
#include "dialogs/places_browser.h"
#include "dialogs/requesters.h"
#include "dialogs/settings_dialogs.h"
#include "editor/captions.h"
#include "editor/photo_gps.h"
#include "editor/stages.h"
#include "editor/waypoint_list.h"
#include "files/settings.h"
#include "export/export_run.h"
#include "export/scene/export_scene.h"
#include "globe/earth.h"
#include "globe/view_adapter.h"
#include "gui/gui.h"
#include "maps/maps.h"
#include "platform/shell_open.h"
#include "platform/x11/window_system.h"
#include "project/project.h"
#include "scene/routes/itinerary.h"

namespace {

// ---- 1. Dialogs ---------------------------------------------------------------------------------

// The places browser: 0 with the place taken, 1 cancelled.
int placesBrowser(int mode, int areaWidth, int areaHeight, PlacePick* place) {
    // The dialog writes the flag into this local, and it reaches the caller's record only with a
    // chosen place, so a cancel leaves `place` exactly as it was.
    int32_t makeText = 0;
    // This joins the loader thread, so the caller stands still until the read is done; with no
    // loader thread pending it returns at once.
    awaitPlaceDatabase();
    const PlaceChoice* chosen = PlacesBrowserDialog(mode, areaWidth, areaHeight, &makeText);
    if (!chosen) return 1;
    place->latitude = chosen->latitude;
    place->longitude = chosen->longitude;
    // All five lines are written on each choice: a null text becomes an empty line, so nothing
    // from an earlier pick stays behind.
    for (int i = 0; i < 5; ++i) copyText16(place->lines[i], 41, chosen->texts[i] ? chosen->texts[i] : u"");
    place->makeText = makeText;
    return 0;
}

// The font chooser over the installed fonts: 1 with the chosen file name.
int fontChooser(const char16_t* currentFile, int withColour, int areaWidth, int areaHeight, char16_t* chosen) {
    // Built only while there is no list yet; later openings show the list already in memory.
    if (!fontList) buildFontList();
    const FontListNode* node = FontChooserDialog(fontList, fontCount, currentFile, withColour, areaWidth, areaHeight);
    if (!node) return 0;
    // The caller's buffer must hold 80 UTF-16 units. It is written only when a font was chosen,
    // and the result runs opposite to placesBrowser: here 0 is the cancel.
    copyText16(chosen, 80, node->fileName);
    return 1;
}

// Supplies the main window, which callers of the table then need not know; it is read at each
// call, not when the table is filled.
int pickFileOverMain(char16_t* path, const char16_t* filter, int type, int* filterIndex) {
    return pickFile(mainWindow, path, filter, type, filterIndex);
}

// ---- 2. The globe -----------------------------------------------------------------------------

KST::Earth* earth() { return KST::theEarth; }

// Like the calls below, this looks the globe up each time it runs, so the table may be filled
// before a globe exists; without one the call does nothing.
void setFieldOfView(double degrees) {
    if (earth()) earth()->setFieldOfView(float(degrees));
}
void setEyePosition(double latitude, double longitude, double altitude) {
    if (earth()) earth()->setEyePosition(latitude, longitude, altitude);
}
void lookAtPosition(double latitude, double longitude, double altitude) {
    if (earth()) earth()->lookAtPosition(latitude, longitude, altitude);
}
void runUpdateTraversal() {
    if (earth()) earth()->runUpdateTraversal();
}
// With no globe or no view adapter the answer is false, as for a point beside the globe.
bool hitsGlobe(int x, int y) {
    KST::EarthViewAdapter* a = earth() ? earth()->getViewAdapter() : nullptr;
    return a && a->hitsGlobe(x, y);
}

}  // namespace

// ---- 3. Installing ------------------------------------------------------------------------------

void fillPushWiring() {
    // Longitude comes before latitude here, the reverse of setEyePosition. `last` is narrowed to
    // eight bits, so it should be a plain 0 or 1: 256 would arrive as 0.
    pushServices.addWaypointList = [](const GpsPoint* points, int count, double longitude, double latitude, int append,
                                      int last) {
        addWaypointList(points, count, longitude, latitude, append, uint8_t(last));
    };
    pushServices.rebuildAllRouteLineVisuals = rebuildAllRouteLineVisuals;
    pushServices.invalidateObjectPositions = invalidateObjectPositions;
    // The current route's moving model as the last frame placed it.
    pushServices.followedObject = [](double* longitude, double* latitude, double* minimumAltitude) {
        const HeadObjectPose& head = headObjectPose;
        // A negative waypoint means no pose to follow, and the three outputs stay untouched; 0 is
        // already a valid waypoint.
        if (head.activeWaypoint < 0) return false;
        *longitude = head.longitude, *latitude = head.latitude, *minimumAltitude = head.altitude;
        return true;
    };
    pushServices.refreshDronesCamera = refreshDronesCamera;
    // The lambda reads mainControls when called, so it works on the controls of that moment.
    pushServices.setMainControlCaptions = [] { setControlCaptionsIn(mainControls); };
    pushServices.placesBrowser = placesBrowser;
    pushServices.programSettings = [](int w, int h) { return int(ProgramSettingsDialog(programSettings, w, h)); };
    pushServices.fontChooser = fontChooser;
    pushServices.pickFileOverMain = pickFileOverMain;
    pushServices.setFieldOfView = setFieldOfView;
    pushServices.rebuildEasyStageChoice = rebuildEasyStageList;
    pushServices.setEyePosition = setEyePosition;
    pushServices.lookAtPosition = lookAtPosition;
    pushServices.runUpdateTraversal = runUpdateTraversal;
    pushServices.hitsGlobe = hitsGlobe;
    // The table's entry has no height, so the one the route function delivers goes into a local
    // and is dropped.
    pushServices.interpolateRoutePosition = [](double* longitude, double* latitude) {
        double height = 0;
        interpolateRoutePosition(longitude, latitude, &height);
    };
    pushServices.evalRouteChannel = evalRouteChannel;
    pushServices.minimiseMainWindow = [] {
        if (mainWindow) showNativeWindow(mainWindow->hwnd, NativeShow::Minimised);
    };
    // The movie of the stored output format (the command's format is that one).
    pushServices.exportMovie = exportMovie;
    pushServices.saveMapImage = saveMapImage;
    pushServices.openDocument = [](const char* path) { shellOpen(path); };
    pushServices.redrawMainWindow = [] {
        if (mainWindow) redrawWindowNow(mainWindow);
    };
    // The sign is tested before the cast, since -1 as uint32_t would become 4294967295; a null
    // route or negative index gives -1.
    pushServices.controlPointIcon = [](KST::Itinerary* route, int index) {
        return route && index >= 0 ? route->getControlPointIcon(uint32_t(index)) : -1;
    };
    pushServices.readPhotoGpsPosition = [](const char16_t* path, double* longitude, double* latitude) {
        return readPhotoGpsPosition(path, longitude, latitude) != 0;
    };
}

// Resets the whole table, including the recall entries installSettingsMemoryWiring put there;
// fillPushWiring alone does not bring those back.
void releasePushWiring() { pushServices = PushServices{}; }
