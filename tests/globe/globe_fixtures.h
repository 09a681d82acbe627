// Shared pieces of the globe tests: the build's graphics folder and a scene
// object whose deletion is recorded.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "globe/earth.h"
#include "platform/platform.h"

namespace kst_test {

// Points the graphics folder at the build's data/gfx/ (the shader files of
// the terrain) for the life of the scope.
class GfxFolderScope {
public:
    GfxFolderScope() {
        const char* bin = std::getenv("KST_BINARY_DIR");
        std::filesystem::path gfx = std::filesystem::path(bin ? bin : ".") / "data" / "gfx";
        KST::setGfxFolder(programPath(gfx).c_str());
    }
    ~GfxFolderScope() { KST::setGfxFolder(u""); }
    static bool haveShaders() {
        return std::filesystem::exists(KST::getGfxFolder() + "earth/vpAtmoFragmentShaderSource.glsl");
    }
};

}  // namespace kst_test
