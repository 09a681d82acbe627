// terrain_program.h: the texts of the program the terrain draws its tiles
// with, worked out for a set of image layers before the map holds them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <osg/Shader>
#include <osg/ref_ptr>

namespace geo {

class ImageLayer;
class QuadtreeTerrainEngine;
class VirtualProgram;

// One shader of a program: its stage and text, in the order the program
// attaches it.
struct ProgramShaderText {
    osg::Shader::Type type;
    std::string text;
};

// The shaders of the program the engine's tiles are drawn with under the
// programs `above` (the scene's, root first) once its map's image layers are
// `layers` (in map order, each layer given a unit): the engine's functions
// with the imagery functions made for those layers, merged and linked as a
// tile's draw merges and links them, each text as the driver is given it
// where the draw's state holds `defines`. Empty when nothing links.
std::vector<ProgramShaderText> terrainProgramTexts(const QuadtreeTerrainEngine& engine,
                                                   const std::vector<osg::ref_ptr<ImageLayer>>& layers,
                                                   const std::vector<const VirtualProgram*>& above,
                                                   const std::set<std::string>& defines);

// A shader's text as the scene graph hands it to the driver where a draw's
// state holds `defines` (names without values): the names the text imports
// ("#pragma import_defines(...)") that the state holds, in name order, each
// as "#define NAME", after its "#version" line, which moves to the front and
// stays behind as a comment. A text that imports none of them is unchanged.
std::string withImportedDefines(const std::string& text, const std::set<std::string>& defines);

// A function every terrain's tiles call on the drawing thread before each
// draw, one for the process (null: none): where a frame's draws come to the
// ground's program, for what must be done by then.
void setTileDrawHook(void (*hook)());

}  // namespace geo
