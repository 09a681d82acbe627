// programs_ahead.h: the water's, the Milky Way's and the sky pass's programs
// drawn once on the OpenGL driver's loading thread, in the states the view's
// frames draw them in, so that a first start's first frame finds them
// compiled.
#pragma once

namespace KST {

// Gives the three draws to compileAheadWithTheDriver (globe/gl_visual.h), in
// the order a frame draws them: before the driver's loading starts, on the
// thread that starts it (the water's texts are read here).
void compileSkyProgramsAhead();

// The draws themselves, each with a context current (GL objects of their
// own, deleted again; the context's state left as a new one has it, but for
// the objects' names it used).
void drawWaterProgramOnce();
void drawMilkyWayProgramOnce();
void drawSkyPassProgramOnce();

// The Milky Way's shader texts, as its program is made of them.
const char* milkyWayVertexShaderText();
const char* milkyWayFragmentShaderText();

}  // namespace KST
