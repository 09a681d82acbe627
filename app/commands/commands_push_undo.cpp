// The toolbar's undo, new project and preview commands (the undo step itself,
// which Ctrl+Z shares, is the shell's undoLastEdit).
#include <algorithm>
#include <memory>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "app/shell/preview_run.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry_toolbar.h"
#include "files/settings.h"
#include "gui/gui.h"
#include "project/camera_key_view.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "undo/undo.h"

namespace {

constexpr int32_t kAskNewProject = 0x10;
constexpr int kTextNewProject = 458, kTextNoCameraKeys = 474;

// ---- 464 Undo ------------------------------------------------------------------------------------

void undoButton(uint32_t, int32_t) { undoLastEdit(0); }

// ---- 450 New project ------------------------------------------------------------------------------

void newProject(uint32_t, int32_t) {
    if (!confirmUnlessSuppressed(kAskNewProject, kTextNewProject)) return;
    // The two dialogs write into the open header; a cancel puts every byte of it back.
    const auto kept = std::make_unique<ProjectHeader>(projectHeader);
    const int32_t w = clientWidth(), h = clientHeight();
    if (askService(-1, shellDialogs.modeSelection, w, h) != 1 ||
        askService(-1, shellDialogs.projectSettings, 1, w, h) != 0) {
        projectHeader = *kept;
        return;
    }
    // The shared reset with the New command's own steps at their points.
    resetToNewProject(true);
}

// ---- 460 Preview ------------------------------------------------------------------------------------

void showPreview(uint32_t, int32_t) {
    const int32_t keys = cameraKeyCount();
    if (!((keys >= 1 && projectHeader.cameraMode != 0) || keys >= 2)) {
        askUser(kTextNoCameraKeys, kInfoOk);
        return;
    }
    playRealtimePreview(0);
}

constexpr CommandRow kUndoProjectCommands[] = {
    {kNewProjectButton, kNewProjectButton, newProject},
    {kProjectPreviewButton, kProjectPreviewButton, showPreview},
    {kUndoButton, kUndoButton, undoButton},
};

}  // namespace

void registerUndoProjectCommands() {
    registerCommands(kControlPushButton, kUndoProjectCommands, std::size(kUndoProjectCommands));
}
