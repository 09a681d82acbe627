// programs_ahead.h: the ground's, the water's, the globe disc's, the Milky
// Way's and the sky pass's first draws made once on the OpenGL driver's
// loading threads, in the states the view's frames draw them in, so that a
// first start's first frame finds their programs compiled.
#pragma once

#include <vector>

#include <osg/ref_ptr>

namespace geo {
class ImageLayer;
}

namespace KST {

class Earth;

// Gives the five draws to compileAheadWithTheDriver (globe/gl_visual.h),
// before the driver's loading starts, on the thread that starts it (the
// water's texts are read here): the water's, the disc's, the Milky Way's and
// the sky pass's in the order a frame draws them, which a frame waits for
// before it draws, and the ground's, which waits for
// compileGroundProgramAhead and has a thread of its own: a frame waits for it
// only once it comes to the ground's tiles, after the water, the disc and the
// Milky Way, so that on two cores the ground compiles beside the water and
// then beside the UI thread's compiles. Each draw makes GL objects of its own
// in the context current on its thread and deletes them.
void compileSkyProgramsAhead();

// The texts of the ground's program with these image layers in the Earth's
// map (those a project's map will most likely hold, in map order), the
// ground's haze on or off and the layer lights (boundaries, city names, city
// lights) drawn or not, as that project has them, as the terrain and the map
// node's functions make it in the main camera, for the ground's draw given
// to the driver's threads, which may begin then. Once per
// process, on the UI thread, before the view's first frame; another
// project's layers, haze or lights then compile their own at the first frame
// as before. `wanted` tells, on any thread, whether the first frame is still
// to show that project: when it no longer holds, nothing is made, a draw not
// begun is left out and the frame does not wait for one begun.
void compileGroundProgramAhead(const Earth& earth, const std::vector<osg::ref_ptr<geo::ImageLayer>>& layers,
                               bool haze, bool layerLights, bool (*wanted)());

// The draws made ahead, and whether each has drawn its programs; never waits.
enum class ProgramAhead { Ground, Water, GlobeDisc, MilkyWay, SkyPass, Count };
bool drawnAhead(ProgramAhead program);
// Whether compileGroundProgramAhead made the ground's program.
bool groundProgramMadeAhead();

// The Milky Way's shader texts, as its program is made of them.
const char* milkyWayVertexShaderText();
const char* milkyWayFragmentShaderText();

}  // namespace KST
