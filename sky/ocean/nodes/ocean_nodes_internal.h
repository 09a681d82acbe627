// ocean_nodes_internal.h: what the ocean's node files share among themselves.
#pragma once

#include <map>
#include <string>

#include <osg/Geometry>
#include <osg/Program>
#include <osg/Texture3D>
#include <osg/ref_ptr>

namespace KST {

class Earth;
class Ocean;

// The define that has the water's vertices work out the sunlight on the water
// and the slopes finer than a pixel, and the pixels take what lies between
// (see ocean_light.glsl): in every program of the water's, after its
// prefixes.
constexpr const char* kOceanLightAtVertices = "#define LIGHT_AT_VERTICES\n";
// The define that has the water's vertex program move the grid's points onto
// the corners of the software renderer's 4 x 4 pixel blocks (see
// ocean_vs.glsl): in every vertex program of the water's, after its prefixes.
constexpr const char* kOceanGridOnPixelBlocks = "#define GRID_ON_PIXEL_BLOCKS\n";

// The define that has the water's vertices work out the sky it mirrors and
// the sky's light on it as well where its pixels read no slope (see
// ocean_fs.glsl): in the programs of the grid's cells away from the limb.
constexpr const char* kOceanSkyAtVertices = "#define SKY_AT_VERTICES\n";

// The water's screen grid, the geometry its geode draws (null before it is made).
osg::Geometry* screenGridOf(const Ocean& ocean);
// The geode's second geometry, on the grid's points: the cells away from the
// limb while the water's program reads no slope, drawn by that program with
// kOceanSkyAtVertices (null before it is made).
osg::Geometry* skyAtVerticesGridOf(const Ocean& ocean);
// A stage's text with kOceanSkyAtVertices after its "#version" line, or in front.
std::string withSkyAtVertices(std::string text);
// The program `program` (the geode's) with kOceanSkyAtVertices in both
// stages; null when its vertex stage is not calm water's (its pixels read
// slopes).
osg::ref_ptr<osg::Program> skyAtVerticesProgramOf(const osg::Program& program);

// The texts of one of the water's programs, each stage's as it is compiled.
struct OceanProgramTexts {
    std::string vertex, fragment;
};

// The prefixes of the water's program for `patches` wave patches shown (0
// to 4), over the mirror or without it.
OceanProgramTexts wavePatchPrefixes(int patches, bool mirror);

// The water's shader files "ocean2/ocean_vs.glsl" and "ocean2/ocean_fs.glsl"
// and the light that both stages share, "ocean2/ocean_light.glsl", as the
// scene graph's shader reader gives them (a missing file gives an empty
// text, which oceanFilesUsable rules out).
struct OceanShaderSources {
    std::string vertex, fragment, light;
};
// The three files read now.
OceanShaderSources readOceanShaderSources();
// The shader texts of a set-up: those read as the program started
// (wholeGlobeWaterTexts), taken by the first set-up in the same graphics
// folder, else the files read now.
OceanShaderSources takeOceanShaderSources();
// Where the texts read as the program started are: not read, waiting for
// their set-up, taken by it, or read again (the graphics folder changed).
enum class OceanShadersAhead { NotRead, Waiting, Taken, ReadAgain };
OceanShadersAhead oceanShadersAheadState();
// Every shader and table the ocean reads is there and each table has its exact
// size (the shaders as the texts already read). Otherwise false, with one line
// naming the file in `problem`.
bool oceanFilesUsable(const OceanShaderSources& shaders, std::string* problem);

// The programs of the water's shader texts: each program puts its prefixes,
// kOceanLightAtVertices and the define of the inscatter read at the water's
// radius in front of the light and the stage's source, and the programs of
// one vertex prefix share their vertex shader.
class OceanPrograms {
public:
    explicit OceanPrograms(const OceanShaderSources& sources);
    osg::ref_ptr<osg::Program> make(const std::string& fragmentPrefix, const std::string& vertexPrefix);
    OceanProgramTexts texts(const std::string& fragmentPrefix, const std::string& vertexPrefix) const;

private:
    std::string fragment_, vertex_, light_;
    std::map<std::string, osg::ref_ptr<osg::Shader>> vertexShaders_;
};

// The texts of the program a frame of the whole globe draws the water
// with: no wave patch shown, no mirror. The files read for them the first
// time are kept for the first set-up (takeOceanShaderSources), so that the
// program reads them once: for the draw made ahead for the driver's cache
// as it starts, and for its water.
OceanProgramTexts wholeGlobeWaterTexts();

// The inscatter table the water samples: the sky's own when it holds the
// table read from its file at the water's size, else one of `own` (null when
// `own` is).
osg::ref_ptr<osg::Texture3D> waterInscatterTable(const Earth& earth, osg::Image* own);

}  // namespace KST
