// programs_ahead.h: the water's, the globe disc's, the Milky Way's and the
// sky pass's first draws made once on the OpenGL driver's loading threads, in
// the states the view's frames draw them in, so that a first start's first
// frame finds their programs compiled.
#pragma once

namespace KST {

// Gives the four draws to compileAheadWithTheDriver (globe/gl_visual.h), in
// the order a frame draws them: before the driver's loading starts, on the
// thread that starts it (the water's texts are read here). Each draw makes
// GL objects of its own in the context current on its thread and deletes
// them again.
void compileSkyProgramsAhead();

// The Milky Way's shader texts, as its program is made of them.
const char* milkyWayVertexShaderText();
const char* milkyWayFragmentShaderText();

}  // namespace KST
