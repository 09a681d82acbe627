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
    ProjectServices p = projectServices();
    p.resetSettingsMemory = resetSettingsMemory;
    setProjectServices(p);

    ProjectFileServices f = projectFileServices();
    f.resetAttributeCopyWaypoint = resetAttributeCopyRecord;
    setProjectFileServices(f);

    SceneEditServices e = sceneEditServices();
    e.recallSettings = recallSettingsOf;
    e.rememberSettings = rememberSettingsOf;
    setSceneEditServices(e);

    ShellServices& s = shellServices;
    s.copyCurrentWaypoint = copyCurrentWaypoint;
    s.copyCurrentCameraKey = copyCurrentCameraKey;
    s.pasteCopiedAttributes = pasteCopiedAttributes;
    s.attributeCopyKind = attributeCopyKind;

    PushServices& push = pushServices;
    push.recallStopoverTextSettings = recallStopoverTextSettings;
    push.recallFreeTextSettings = recallFreeTextSettings;
    push.recallFreeObjectSettings = recallFreeObjectSettings;
    push.recallStopoverObjectSettings = recallStopoverObjectSettings;
    push.recallWaypointSettings = recallWaypointSettings;

    ValueEntryServices v = valueEntryServices();
    setValueEntryServices(v);
}
