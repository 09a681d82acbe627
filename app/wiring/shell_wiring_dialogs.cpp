// The settings dialogs the commands open, on the program's records: the GPS
// import options (and the point count typed into them), the movie's output
// format, the paste mask of camera values, and the map manager with the
// layer visibility dialog of its rows and the import form of own maps.
//
// Sections
//   1. The dialogs
//   2. The map manager's host
//   3. Installing
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/commands/commands_push.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "dialogs/settings_dialogs.h"
#include "files/gps_import.h"
#include "files/settings.h"
#include "dialogs/ownmaps/own_map_import_ui.h"
#include "dialogs/ownmaps/map_manager.h"
#include "platform/platform.h"
#include "project/project.h"

namespace {

// ---- 1. The dialogs -------------------------------------------------------------------------

// The point count of the options as typed: a plain integer, never below 0 nor
// above the track's points (the dialog bounds it when the field is left; Ok
// may come first).
int typedPointCount(const char16_t* text, int trackPoints) {
    const std::string digits = utf16ToUtf8(text);
    const long typed = std::strtol(digits.c_str(), nullptr, 10);
    return int(std::clamp<long>(typed, 0, std::max(trackPoints, 0)));
}

// The options of the track just read: 0 Ok with the count to thin it to.
int gpsImportOptions(int, int areaWidth, int areaHeight, int* pointCount) {
    const int answer = GpsImportOptionsDialog(programSettings, gpsPointCount, gpsSegmentCount, areaWidth, areaHeight);
    if (answer == 0 && pointCount) *pointCount = typedPointCount(gpsTargetCountText, gpsPointCount);
    return answer;
}

int videoOutput(int, int areaWidth, int areaHeight) {
    return VideoOutputDialog(programSettings, projectHeader, areaWidth, areaHeight);
}

int copyPaste(int areaWidth, int areaHeight) {
    return CopyPasteDialog(programSettings, projectHeader, areaWidth, areaHeight);
}

// ---- 2. The map manager ------------------------------------------------------------------------

int mapManager(int, int areaWidth, int areaHeight) { return runMapManager(areaWidth, areaHeight); }

int32_t layerVisibility(int32_t layer, int32_t table, int32_t areaWidth, int32_t areaHeight) {
    return LayerVisibilityDialog(projectHeader, layer, table, areaWidth, areaHeight);
}

}  // namespace

// ---- 3. Installing ----------------------------------------------------------------------------

void fillDialogWiring(ShellServices& services, ShellDialogs& dialogs) {
    dialogs.copyPaste = copyPaste;
    // A new flat-map project opens the map manager; the caller sets the layers up again.
    services.runMapManager = [](int, int w, int h) { runMapManager(w, h); };

    pushServices.gpsImportOptions = gpsImportOptions;
    pushServices.videoOutput = videoOutput;
    pushServices.mapManager = mapManager;

    mapManagerHost.layerVisibilityDialog = layerVisibility;
    mapManagerHost.ownMapImportForm = OwnMapImportForm;
}

void releaseDialogWiring() { mapManagerHost = MapManagerHost{}; }
