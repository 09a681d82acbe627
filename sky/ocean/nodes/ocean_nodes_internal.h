// ocean_nodes_internal.h: what the ocean's node files share among themselves.
#pragma once

#include <string>

#include <osg/Program>
#include <osg/Texture3D>
#include <osg/ref_ptr>

namespace KST {

class Earth;

// A program of the fragment and vertex shader files "ocean2/<name>", each
// source with its prefix put in front (read through the scene graph's shader
// reader; a missing file gives an empty shader, which oceanFilesUsable rules out).
osg::ref_ptr<osg::Program> loadOceanProgram(const std::string& fragmentName, const std::string& vertexName,
                                            const std::string& fragmentPrefix = std::string(),
                                            const std::string& vertexPrefix = std::string());

// The inscatter table the water samples: the sky's own when it holds the
// table read from its file at the water's size, else one of `own` (null when
// `own` is).
osg::ref_ptr<osg::Texture3D> waterInscatterTable(const Earth& earth, osg::Image* own);

}  // namespace KST
