// picker_view.h: the editor view set aside while the object picker dialog
// is open over the main window, and brought back after it. Suspending draws
// the preview with every route line whole and nothing of the editing (point
// icons, current and highlighted object, safe area, clouds); resuming brings
// back the marking, particle systems, clouds, layout, panels, the camera and
// the other routes' lines. Both leave the project as they found it.
#pragma once

// Before the object picker opens.
void suspendEditorView();
// After it closed.
void resumeEditorView();
