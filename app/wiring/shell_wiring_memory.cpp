// The editor's remembered element settings and its copy of a route point's
// attributes, joined to the commands: the recall given to a new or changed
// element, the reset of the memory with a new project, the copy record's
// defaults with a track reset, and copy and paste by key and button.
#include "app/commands/commands_fields.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/attribute_copy.h"
#include "editor/scene_edit_services.h"
#include "editor/settings_memory.h"
#include "files/project_file.h"
#include "project/project.h"

void installSettingsMemoryWiring() {
    ProjectServices project = projectServices();
    project.resetSettingsMemory = resetSettingsMemory;
    setProjectServices(project);

    ProjectFileServices projectFile = projectFileServices();
    projectFile.resetAttributeCopyWaypoint = resetAttributeCopyRecord;
    setProjectFileServices(projectFile);

    SceneEditServices sceneEdit = sceneEditServices();
    sceneEdit.recallSettings = recallSettingsOf;
    sceneEdit.rememberSettings = rememberSettingsOf;
    setSceneEditServices(sceneEdit);

    shellServices.copyCurrentWaypoint = copyCurrentWaypoint;
    shellServices.copyCurrentCameraKey = copyCurrentCameraKey;
    shellServices.pasteCopiedAttributes = pasteCopiedAttributes;
    shellServices.attributeCopyKind = attributeCopyKind;

    PushServices& push = pushServices;
    push.recallStopoverTextSettings = recallStopoverTextSettings;
    push.recallFreeTextSettings = recallFreeTextSettings;
    push.recallFreeObjectSettings = recallFreeObjectSettings;
    push.recallStopoverObjectSettings = recallStopoverObjectSettings;
    push.recallWaypointSettings = recallWaypointSettings;

    ValueEntryServices valueEntry = valueEntryServices();
    setValueEntryServices(valueEntry);
}
