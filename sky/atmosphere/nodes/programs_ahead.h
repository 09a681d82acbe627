// programs_ahead.h: the water's, the globe disc's, the Milky Way's, the sky
// pass's and the ground's first draws made once on the OpenGL driver's loading threads, in
// the states the view's frames draw them in, so that a first start's first
// frame finds their programs compiled.
#pragma once

#include <vector>

#include <osg/ref_ptr>

namespace geo {
class ImageLayer;
}

namespace KST {

class Earth;

// Gives the four draws to compileAheadWithTheDriver (globe/gl_visual.h), in
// the order a frame draws them, and the ground's after them: before the
// driver's loading starts, on the thread that starts it (the water's texts
// are read here; the ground's draw waits for compileGroundProgramAhead).
// Each draw makes GL objects of its own in the context current on its
// thread and deletes them again.
void compileSkyProgramsAhead();

// The texts of the ground's program with these image layers in the Earth's
// map (those a project's map will most likely hold, in map order) and the
// ground's haze on or off (that project's), as the terrain and the map
// node's functions make it in the main camera, for the ground's draw given
// to the driver's threads, which may begin then. Once per process, on the
// UI thread, before the view's first frame; another project's layers or
// haze then compile their own program at the first frame as before.
void compileGroundProgramAhead(const Earth& earth, const std::vector<osg::ref_ptr<geo::ImageLayer>>& layers,
                               bool haze);

// The Milky Way's shader texts, as its program is made of them.
const char* milkyWayVertexShaderText();
const char* milkyWayFragmentShaderText();

}  // namespace KST
