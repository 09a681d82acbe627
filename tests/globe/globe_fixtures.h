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


// Calls every render setter once with a value other than its default (the
// values the render-setting tests then read back).
inline void applyEveryRenderSetting(KST::Earth& e) {
    e.setAmbientLight(0.1f, 0.2f, 0.3f, 1.0f);
    e.setDiffuseLight(0.4f, 0.5f, 0.6f, 1.0f);
    e.setLighting(false);
    e.setShadowAmbient(0.3f);
    e.setStaticShadowAlpha(0.5f);
    e.setStaticLightDirection(90.0);
    e.setStaticShadowOffset(7.0);
    e.setSunPosition(23.0, -45.0);
    e.setSunScale(2.0);
    e.setSunTexture(u"gfx/flares/sun.png");
    e.setSunAlpha(0.5f);
    e.setMoonScale(2.0f);
    e.setStarPointSize(2.0f);
    e.setStarAlpha(0.5f);
    e.setEphemerisVisible(false);
    e.setMilkyWayVisible(false);
    e.setLensFlaresEnabled(false);
    e.setGroundAtmosphereStrength(0.25f);
    e.setCloudsVisible(true, 0);
    e.setCloudsBackVisible(true);
    e.setCloudsRotation(0.1f, 0.2f, 0.3f);
    e.setCloudsScale(1.02);
    e.setCloudsAlpha(0.5f);
    e.setCloudsTexture(u"/no/such/clouds.jpg");
    e.setDofFocus(60);
    e.setDofStrength(70);
    e.setDofEnabled(1);
    e.setStereo(true);
    e.setStereoMode(5);
    e.setEyeSeparation(0.1f);
    e.setFusionDistance(100.0f);
    e.setSimulationTime(123.0);
    e.setMainViewVisible(false);
    e.setLayerOpacity(0, 0.5f);
    e.setOceanEnabled(false);
    e.setMapReflection(true);
    e.setOceanWavesEnabled(false);
    e.setOceanWaveHeight(2.0f, true);
    e.setOceanWaveDirection(90.0);
    e.setOceanSpecularStrength(0.5f);
    e.setWaterSpecular(0.5f, 0.5f, 0.5f);
    e.setWaterShininess(50.0f);
    e.resizeOcean(100, 100);
}

}  // namespace kst_test
