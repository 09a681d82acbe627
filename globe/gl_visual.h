// gl_visual.h: the program's one choice of an OpenGL visual on the X display,
// for the preview window's contexts and the plain globe view's window.
#pragma once

namespace KST {

// A double-buffered true-colour visual with a depth buffer (24 bits, else 16)
// and, with sample buffers, at least `samples` samples: its id on `display`
// (an X11 Display*), 0 when the display offers none.
unsigned long chooseGlVisual(void* display, int sampleBuffers, int samples);

}  // namespace KST
