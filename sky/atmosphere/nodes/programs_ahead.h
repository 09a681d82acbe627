// programs_ahead.h: the Milky Way's and the sky pass's programs drawn once
// on the OpenGL driver's loading thread, in the states the view's frames
// draw them in, so that a first start's first frame finds them compiled.
#pragma once

namespace KST {

// Gives the two draws to compileAheadWithTheDriver (globe/gl_visual.h):
// before the driver's loading starts.
void compileSkyProgramsAhead();

// The draws themselves, each with a context current (GL objects of their
// own, deleted again; the context's state left as a new one has it, but for
// the objects' names it used).
void drawMilkyWayProgramOnce();
void drawSkyPassProgramOnce();

// The Milky Way's shader texts, as its program is made of them.
const char* milkyWayVertexShaderText();
const char* milkyWayFragmentShaderText();

}  // namespace KST
