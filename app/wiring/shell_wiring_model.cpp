// What the project model and the undo history ask of the shell that no other
// piece of the wiring fills: the main window's choices and timeline bar, a
// route's scene objects, the base map's scanned description, the camera's
// ground-height requests; the undo history's frame-time fields, camera track,
// depth of field, water and the message of a step that cannot be restored.
#include <cstring>

#include "animation/animation.h"
#include "app/commands/commands_fields.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "files/message_boxes.h"
#include "files/project_file.h"
#include "files/ui_text.h"
#include "globe/earth.h"
#include "gui/control.h"
#include "maps/map_folders.h"
#include "maps/ownmaps/ownmaps.h"
#include "dialogs/ownmaps/map_manager.h"
#include "platform/platform.h"
#include "project/project.h"
#include "undo/undo.h"

namespace {

constexpr int kTextObjectNotFound = 32;   // "Error, object not found!"
constexpr int kNoticeOk = 9;

static_assert(sizeof(MapLayerSettings) == kMapSlotBytes, "a map slot is a description's head");

// The scanned base map of this name, as a project map slot.
bool findBaseMapDescription(const char16_t* name, MapLayerSettings* out) {
    for (int i = 0; i < baseMapCount && i < kBaseMapCapacity; ++i) {
        if (std::u16string_view(baseMapList[i].Name) != std::u16string_view(name)) continue;
        std::memcpy(out, &baseMapList[i], kMapSlotBytes);
        return true;
    }
    return false;
}

void setDepthOfField(int which, int value) {
    KST::Earth* earth = KST::theEarth;
    if (!earth) return;
    switch (which) {
    case 0: earth->setDofEnabled(int16_t(value)); break;
    case 1: earth->setDofStrength(int16_t(value)); break;
    case 2: earth->setDofFocus(int16_t(value)); break;
    default: break;
    }
    callService(projectServices().invalidatePreview);
}

void setWaterLook(float shininess, float specular, float oceanSpecular) {
    KST::Earth* earth = KST::theEarth;
    if (!earth) return;
    earth->setWaterShininess(shininess);
    earth->setWaterSpecular(osg::Vec3f(specular, specular, specular));
    earth->setOceanSpecularStrength(oceanSpecular);
}

}  // namespace

bool installedMapPreviewPath(const char16_t* name, char16_t* path, int capacity) {
    if (mapPreviewPath(name) != 0) return false;
    copyText16(path, size_t(capacity), mapDirBuffer);
    return true;
}

void fillModelWiring() {
    ProjectServices project = projectServices();
    project.setChoiceValue = [](int id, int value) {
        if (mainWindow && mainControls) setChoiceValue(mainWindow, mainControls, uint32_t(id), value);
    };
    project.redrawTimelineBar = redrawTimelineBar;
    project.buildRouteSceneObjects = buildRouteSceneObjects;
    project.findMapDescription = findBaseMapDescription;
    project.clearGroundHeightRequests = [] { terrainHeightFlags[0] = terrainHeightFlags[1] = 0; };
    setProjectServices(project);

    UndoServices undo = undoServices();
    undo.showFrameTimeField = [](int id, int frames) {
        char16_t text[kEntryTextUnits];
        formatFrameTime(frames, text);
        showFieldText(uint32_t(id), text);
    };
    undo.applyCameraTrack = applyCameraTrack;
    undo.setDof = setDepthOfField;
    undo.setWater = setWaterLook;
    undo.reportUndoFailure = [](int) {
        askService(-1, messageBoxServices().messageRequester, uiText(kTextObjectNotFound), kNoticeOk);
    };
    setUndoServices(undo);
}
