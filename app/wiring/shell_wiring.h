// shell_wiring.h: the program's own filling of the shell's service tables
// from the subsystems that own each service (globe, editor, dialogs, files).
#pragma once

// Fills shellServices, shellDialogs and the hooks the shell's neighbours call
// back through (project files, editor scene, dialog host, modal overlay).
void installShellServices();
// Releases what the services built (the globe and its heights) after the loop.
void releaseShellServices();
// Waits until the place database that start-up reads on a thread of its own
// is loaded (at once when no load runs); the places browser calls it first.
void awaitPlaceDatabase();

// Frames drawn into the 3D view since the program started (on-screen and
// captured). With KST_FRAME_LOG set each frame also writes the line
// "kst: drawing a 3D frame" to standard error as it begins and "kst: 3D frame N"
// once drawn (", more to come" after it while the scene wants further frames)
// or "kst: no 3D frame drawn"; KST_TEST_FRAME_DELAY_MS makes every frame that
// much slower (tests of a slow renderer).
unsigned long previewFramesDrawn();
// Times the loop handed the allocator's free pages back to the system: once
// after each spell of frames, when the view has then been still half a second.
unsigned long freedMemoryReturns();
