// editor_still.h: the 3D view's still picture kept by the modal overlay while
// dialogs are open, for the shell's return to the editor.
#pragma once

#include <cstdint>

struct GuiWindow;

// While the last dialog closes: the 3D view's still picture, as the first
// dialog found it, back into the back buffer at the preview rectangle (the
// whole window invalidated); 0 when there is none or the rectangle moved.
int32_t drawEditorStill(GuiWindow* window);
