// ocean_nodes_internal.h: what the ocean's node files share among themselves.
#pragma once

#include <string>

#include <osg/Program>
#include <osg/ref_ptr>

namespace KST {

// A program of the fragment and vertex shader files "ocean2/<name>", each
// source with its prefix put in front (read through the scene graph's shader
// reader; a missing file gives an empty shader, which oceanFilesUsable rules out).
osg::ref_ptr<osg::Program> loadOceanProgram(const std::string& fragmentName, const std::string& vertexName,
                                            const std::string& fragmentPrefix = std::string(),
                                            const std::string& vertexPrefix = std::string());

}  // namespace KST
