// gl_visual.h: the program's one choice of an OpenGL visual on the X display,
// for the preview window's contexts and the plain globe view's window, and
// the OpenGL driver loaded ahead of the first of them.
#pragma once

namespace KST {

// A double-buffered true-colour visual with a depth buffer (24 bits, else 16)
// and, with sample buffers, at least `samples` samples: its id on `display`
// (an X11 Display*), 0 when the display offers none.
unsigned long chooseGlVisual(void* display, int sampleBuffers, int samples);

// Loads and starts the OpenGL driver on a worker thread, once per process:
// a display connection of its own with a 1 x 1 off-screen context, made
// current and drawn into once, then destroyed. The connection stays open, so
// the driver's libraries stay loaded (and relocated) for the contexts the
// program makes later; nothing happens without a display.
void loadGraphicsDriverAhead();
// Waits for that loading to end (at once when none runs): a context is made
// after it, never beside it, as two connections setting up the driver at once
// would share its one-time set-up.
void awaitGraphicsDriver();

}  // namespace KST
