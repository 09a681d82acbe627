// The project's map choices as the running program's globe layers: start-up
// puts the chosen base map on the globe; opening a project whose choices
// differ rebuilds the layers (the old ones leave the globe, the height layer
// takes the project's exaggeration), opening one with the same choices keeps
// them; the map manager's command sets them up anew and the removal takes
// every one of them off the globe.
// OpenSceneGraph before Xlib, whose macros clash with its names.
#include "geo/geo.h"
#include "globe/earth.h"
#include "maps/map_layers.h"

#include "tests/app/shell_program_fixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "gui/control.h"
#include "platform/platform.h"
#include "project/project.h"

namespace {

using ShellProgramMaps = kst_program_test::ShellProgram;
using kst_program_test::answerOpenWith;

bool onGlobe(const geo::ImageLayer* layer) {
    if (!KST::theEarth || !layer) return false;
    const auto& layers = KST::theEarth->getImageLayers();
    return std::any_of(layers.begin(), layers.end(), [&](const auto& l) { return l.get() == layer; });
}
bool onGlobe(const geo::ElevationLayer* layer) {
    if (!KST::theEarth || !layer) return false;
    const auto& layers = KST::theEarth->getElevationLayers();
    return std::any_of(layers.begin(), layers.end(), [&](const auto& l) { return l.get() == layer; });
}

// Start-up puts the project's chosen base map on the globe.
void expectStartUpLayers() {
    ASSERT_NE(KST::theEarth, nullptr);
    EXPECT_EQ(mapLayersActive, 1);
    ASSERT_TRUE(mapLayerRefs.baseLayer.valid()) << "no base map set up";
    const std::u16string chosen(projectHeader.mapLayers[0].name,
                                textLength16(projectHeader.mapLayers[0].name, 32));
    EXPECT_EQ(mapLayerRefs.baseLayer->getName(), utf16ToUtf8(chosen));
    EXPECT_TRUE(onGlobe(mapLayerRefs.baseLayer.get()));
    // The choices applied are the ones compared when a project is opened.
    EXPECT_EQ(mapSettingsChanged(), 0);
}

// Opening a project whose map choices differ rebuilds the layers; the same choices keep them.
void expectOpenRebuildsOnlyOnChange(const std::filesystem::path& home) {
    programSettings.suppressedQuestions |= 0x1;   // the open command without its question
    projectModified = 0;
    const osg::ref_ptr<geo::ImageLayer> startBase = mapLayerRefs.baseLayer;
    ASSERT_TRUE(startBase.valid());

    // A project whose relief is on with an exaggeration of 2.5, written from the open one.
    const auto saved = std::make_unique<ProjectHeader>(projectHeader);
    projectHeader.terrainEnabled = 1;
    projectHeader.terrainOption3000 = 250;
    const std::u16string other = utf8ToUtf16((home / "relief.prj").string());
    ASSERT_EQ(writeProjectFile(other.c_str()), ProjectFileStatus::ok);
    projectHeader = *saved;
    ASSERT_EQ(mapSettingsChanged(), 0);

    answerOpenWith(other);
    ASSERT_TRUE(runCommand(kControlPushButton, 451, 0));
    EXPECT_EQ(projectHeader.terrainOption3000, 250);
    EXPECT_EQ(mapSettingsChanged(), 0) << "the opened project's choices are the ones applied";
    ASSERT_TRUE(mapLayerRefs.baseLayer.valid());
    EXPECT_NE(mapLayerRefs.baseLayer.get(), startBase.get()) << "the layers were not rebuilt";
    EXPECT_FALSE(onGlobe(startBase.get())) << "the old base map stayed on the globe";
    EXPECT_TRUE(onGlobe(mapLayerRefs.baseLayer.get()));
    ASSERT_TRUE(mapLayerRefs.elevationLayer.valid()) << "no height layer for the relief";
    EXPECT_TRUE(onGlobe(mapLayerRefs.elevationLayer.get()));
    EXPECT_FLOAT_EQ(mapLayerRefs.elevationLayer->getVerticalScale(), 2.5f);

    // The same choices again: the layers stay as they are.
    const osg::ref_ptr<geo::ImageLayer> openedBase = mapLayerRefs.baseLayer;
    ASSERT_TRUE(runCommand(kControlPushButton, 451, 0));
    EXPECT_EQ(mapLayerRefs.baseLayer.get(), openedBase.get()) << "equal choices rebuilt the layers";
    EXPECT_TRUE(onGlobe(openedBase.get()));
    programSettings.suppressedQuestions &= ~0x1;
}

int mapManagerRuns = 0;

// The map manager's command sets the layers up anew; the removal takes every one off the globe.
void expectMapManagerAndRemoval() {
    const osg::ref_ptr<geo::ImageLayer> before = mapLayerRefs.baseLayer;
    ASSERT_TRUE(before.valid());
    mapManagerRuns = 0;
    const auto wiredManager = pushServices.mapManager;
    pushServices.mapManager = [](int, int, int) {
        ++mapManagerRuns;
        return 0;
    };
    ASSERT_TRUE(runCommand(kControlPushButton, 408, 0));
    pushServices.mapManager = wiredManager;
    EXPECT_EQ(mapManagerRuns, 1);
    ASSERT_TRUE(mapLayerRefs.baseLayer.valid());
    EXPECT_NE(mapLayerRefs.baseLayer.get(), before.get());
    EXPECT_FALSE(onGlobe(before.get()));
    EXPECT_TRUE(onGlobe(mapLayerRefs.baseLayer.get()));
    EXPECT_EQ(mapLayersActive, 1);

    const osg::ref_ptr<geo::ImageLayer> last = mapLayerRefs.baseLayer;
    ASSERT_NE(projectFileServices().removeMapLayers, nullptr);
    projectFileServices().removeMapLayers();
    EXPECT_EQ(mapLayersActive, 0);
    EXPECT_FALSE(mapLayerRefs.baseLayer.valid());
    EXPECT_FALSE(onGlobe(last.get()));
    for (const auto& l : KST::theEarth->getImageLayers())
        EXPECT_NE(l->getName(), last->getName()) << "a layer of the map choices stayed on the globe";
    // Frames still draw without the layers, and they come back on request.
    for (int i = 0; i < 5; ++i) runEventLoopTurn();
    projectFileServices().setupMapLayers();
    EXPECT_EQ(mapLayersActive, 1);
    EXPECT_TRUE(onGlobe(mapLayerRefs.baseLayer.get()));
}

// One start of the program for the three (a start takes seconds).
TEST_F(ShellProgramMaps, ProjectMapChoicesBecomeAndLeaveTheGlobesLayers) {
    {
        SCOPED_TRACE("start-up");
        expectStartUpLayers();
    }
    if (HasFatalFailure()) return;
    {
        SCOPED_TRACE("open");
        expectOpenRebuildsOnlyOnChange(home_);
    }
    if (HasFatalFailure()) return;
    {
        SCOPED_TRACE("map manager and removal");
        expectMapManagerAndRemoval();
    }
}

}  // namespace
