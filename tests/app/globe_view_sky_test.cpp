// The sky joined to the program's wiring: after fillSkyWiring the globe's
// hooks carry the atmosphere, the Milky Way, the cloud shells, the shadow
// technique and the ocean; the shell, the project loader and the undo history hand the
// weather's cloud image to the globe while their other entries stay; the
// editor's view hides both cloud shells. No display: the Earth is made
// without graphics.
#include <gtest/gtest.h>

#include <osg/Node>

#include <cstdlib>
#include <string>

#include "app/shell/shell.h"
#include "app/wiring/shell_wiring_internal.h"
#include "files/project_file.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "sky/clouds/cloud_shells.h"
#include "undo/undo.h"

namespace {

void keepUndo() {}
void keepFiles() {}
void keepProject() {}

class SkyWiring : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("KST_BINARY_DIR");
        KST::setGfxFolder(utf8ToUtf16(std::string(bin ? bin : ".") + "/data/gfx/").c_str());
        KST::earthServices = KST::EarthServices{};
        KST::sceneEffectServices = KST::SceneEffectServices{};
        shellServices = ShellServices{};
        UndoServices u{};
        u.removeNavigationBall = keepUndo;
        setUndoServices(u);
        ProjectFileServices f = projectFileServices();
        f.renderFrame = keepFiles;
        setProjectFileServices(f);
        ProjectServices p{};
        p.regenerateCameraTrack = keepProject;
        setProjectServices(p);
        fillSkyWiring();
    }
    void TearDown() override {
        KST::theEarth = nullptr;
        KST::earthServices = KST::EarthServices{};
        KST::sceneEffectServices = KST::SceneEffectServices{};
        shellServices = ShellServices{};
        setUndoServices(UndoServices{});
        setProjectFileServices(ProjectFileServices{});
        setProjectServices(ProjectServices{});
        cloudWeather(projectHeader) = 0;
        KST::setGfxFolder(u"");
    }
};

TEST_F(SkyWiring, TheGlobesHooksCarryTheSky) {
    EXPECT_NE(KST::earthServices.precomputedAtmosphere, nullptr);
    EXPECT_NE(KST::earthServices.installAtmosphereCallback, nullptr);
    EXPECT_NE(KST::earthServices.atmosphereHeaderShader, nullptr);
    EXPECT_NE(KST::earthServices.resizeAtmosphereTarget, nullptr);
    EXPECT_NE(KST::sceneEffectServices.createMilkyWay, nullptr);
    EXPECT_NE(KST::sceneEffectServices.createClouds, nullptr);
    EXPECT_NE(KST::sceneEffectServices.createCloudBackFaces, nullptr);
    EXPECT_NE(KST::sceneEffectServices.newShadowTechnique, nullptr);
    EXPECT_NE(KST::sceneEffectServices.oceanInit, nullptr);
    EXPECT_NE(KST::sceneEffectServices.oceanCreateReflection, nullptr);
    EXPECT_NE(KST::sceneEffectServices.oceanResize, nullptr);
    EXPECT_NE(KST::sceneEffectServices.oceanSetWaveDirection, nullptr);
    EXPECT_NE(KST::earthServices.oceanSetManipulator, nullptr);
    EXPECT_NE(KST::earthServices.oceanSetMapNode, nullptr);
    EXPECT_NE(KST::earthServices.oceanSetSpecularStrength, nullptr);
}

// The shell, the undo history and the project loader reach the cloud image
// choice through the project's one entry; the entries other wiring put into
// the project, undo and file tables stay.
TEST_F(SkyWiring, EveryCallerHandsTheWeathersImageToTheGlobe) {
    EXPECT_EQ(undoServices().removeNavigationBall, &keepUndo);
    EXPECT_EQ(projectFileServices().renderFrame, &keepFiles);
    EXPECT_EQ(projectServices().regenerateCameraTrack, &keepProject);
    ASSERT_EQ(projectServices().applyCloudTexture, &KST::applyCloudTexture);
    KST::Earth earth{geo::MapNodeOptions{}};
    KST::theEarth = &earth;
    const struct {
        int weather;
        const char* image;
    } cases[] = {{2, "clouds/clouds_storm.jpg"}, {0, "clouds/clouds_fair.jpg"}, {1, "clouds/clouds_normal.jpg"}};
    for (const auto& c : cases) {
        cloudWeather(projectHeader) = c.weather;
        projectServices().applyCloudTexture();
        EXPECT_EQ(earth.cloudTexturePath, KST::getGfxFolder() + c.image) << "weather " << c.weather;
    }
}

TEST_F(SkyWiring, TheEditorsViewHidesBothShells) {
    ASSERT_NE(shellServices.hideClouds, nullptr);
    shellServices.hideClouds();  // no globe yet: nothing happens
    KST::Earth earth{geo::MapNodeOptions{}};
    KST::theEarth = &earth;
    earth.clouds = new osg::Node;
    earth.cloudsBack = new osg::Node;
    earth.setCloudsVisible(true, 0);
    earth.setCloudsBackVisible(true);
    ASSERT_NE(earth.clouds->getNodeMask(), 0u);
    shellServices.hideClouds();
    EXPECT_EQ(earth.clouds->getNodeMask(), 0u);
    EXPECT_EQ(earth.cloudsBack->getNodeMask(), 0u);
    EXPECT_FALSE(earth.getCloudsBackVisible());
}

}  // namespace
