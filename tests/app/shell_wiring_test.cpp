// The program's wiring of the settings dialogs, the map manager and the
// editor's settings memory and attribute copy: which entries the installed
// tables fill, and each dialog opened through its entry on the program's
// records with scripted input.
#include "animation/frame_pose.h"
#include "app/commands/commands_fields.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell.h"
#include "app/wiring/shell_wiring.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"
#include "files/files.h"
#include "files/gps_import.h"
#include "files/message_boxes.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "gui/gui.h"
#include "maps/map_layers.h"
#include "platform/platform.h"
#include "dialogs/ownmaps/map_manager.h"
#include "platform/edition.h"
#include "project/frame_view.h"
#include "project/project.h"

// After the map manager's names: the fixture brings in X11's macros.
#include "dialogs/choice_input.h"
#include "dialogs/dialog_window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto& kEdition = currentEdition();

struct ShellWiringTest : DialogWindowFixture {
    void SetUp() override {
        DialogWindowFixture::SetUp();
        installShellServices();
    }
    void TearDown() override {
        releaseShellServices();
        DialogWindowFixture::TearDown();
    }
};

}  // namespace

TEST_F(ShellWiringTest, EntriesTheProgramFills) {
    const ProjectServices& p = projectServices();
    const ProjectFileServices& f = projectFileServices();
    const SceneEditServices& e = sceneEditServices();
    const ValueEntryServices& v = valueEntryServices();
    const PushServices& push = pushServices;
    const ShellServices& s = shellServices;
    const MessageBoxServices& boxes = messageBoxServices();
    const struct {
        const char* name;
        bool filled;
    } rows[] = {
        {"PushServices::gpsImportOptions", push.gpsImportOptions != nullptr},
        {"PushServices::videoOutput", push.videoOutput != nullptr},
        {"PushServices::mapManager", push.mapManager != nullptr},
        {"PushServices::controlPointIcon", push.controlPointIcon != nullptr},
        {"PushServices::readPhotoGpsPosition", push.readPhotoGpsPosition != nullptr},
        {"PushServices::recallStopoverTextSettings", push.recallStopoverTextSettings != nullptr},
        {"PushServices::recallFreeTextSettings", push.recallFreeTextSettings != nullptr},
        {"PushServices::recallFreeObjectSettings", push.recallFreeObjectSettings != nullptr},
        {"PushServices::recallStopoverObjectSettings", push.recallStopoverObjectSettings != nullptr},
        {"PushServices::recallWaypointSettings", push.recallWaypointSettings != nullptr},
        {"ShellDialogs::copyPaste", shellDialogs.copyPaste != nullptr},
        {"ShellServices::runMapManager", s.runMapManager != nullptr},
        {"ShellServices::copyCurrentWaypoint", s.copyCurrentWaypoint != nullptr},
        {"ShellServices::copyCurrentCameraKey", s.copyCurrentCameraKey != nullptr},
        {"ShellServices::pasteCopiedAttributes", s.pasteCopiedAttributes != nullptr},
        {"ShellServices::attributeCopyKind", s.attributeCopyKind != nullptr},
        {"ShellServices::setRouteMarkersShown", s.setRouteMarkersShown != nullptr},
        {"ProjectServices::resetSettingsMemory", p.resetSettingsMemory != nullptr},
        {"ProjectServices::clearCurve", p.clearCurve != nullptr},
        {"ProjectServices::invalidateRouteGeometry", p.invalidateRouteGeometry != nullptr},
        {"ProjectFileServices::resetAttributeCopyWaypoint", f.resetAttributeCopyWaypoint != nullptr},
        {"ProjectFileServices::setupMapLayers", f.setupMapLayers != nullptr},
        {"ProjectFileServices::removeMapLayers", f.removeMapLayers != nullptr},
        {"ProjectFileServices::mapSettingsChanged", f.mapSettingsChanged != nullptr},
        {"ProjectFileServices::storeMapSettingsCopy", f.storeMapSettingsCopy != nullptr},
        {"ProjectFileServices::selectRadioButton", f.selectRadioButton != nullptr},
        {"ProjectFileServices::restorePreviewViewport", f.restorePreviewViewport != nullptr},
        {"ProjectFileServices::drawWholeRouteLine", f.drawWholeRouteLine != nullptr},
        {"ProjectFileServices::layoutEditor", f.layoutEditor != nullptr},
        {"ProjectFileServices::repaintEditor", f.repaintEditor != nullptr},
        {"GlobeViewServices::setCameraViewpoint", globeViewServices().setCameraViewpoint != nullptr},
        {"ProjectFileServices::setRefreshCountdown", f.setRefreshCountdown != nullptr},
        {"drawSidePanelHook", drawSidePanelHook != nullptr},
        {"SceneEditServices::recallSettings", e.recallSettings != nullptr},
        {"SceneEditServices::rememberSettings", e.rememberSettings != nullptr},
        {"ValueEntryServices::editStartText", v.editStartText != nullptr},
        {"PushServices::invalidateObjectPositions", push.invalidateObjectPositions != nullptr},
        {"PushServices::followedObject", push.followedObject != nullptr},
        {"MessageBoxServices::openProgressBox", boxes.openProgressBox != nullptr},
        {"MessageBoxServices::updateProgressBox", boxes.updateProgressBox != nullptr},
        {"MessageBoxServices::closeProgressBox", boxes.closeProgressBox != nullptr},
        {"MessageBoxServices::messageRequester", boxes.messageRequester != nullptr},
        {"MessageBoxServices::errorBox", boxes.errorBox != nullptr},
        {"PushServices::rebuildEasyStageChoice", push.rebuildEasyStageChoice != nullptr},
        {"MapManagerHost::layerVisibilityDialog", mapManagerHost.layerVisibilityDialog != nullptr},
        {"MapManagerHost::ownMapImportForm", mapManagerHost.ownMapImportForm != nullptr},
    };
    for (const auto& r : rows) EXPECT_TRUE(r.filled) << r.name;
    // Released with the rest of the tables.
    releaseShellServices();
    EXPECT_EQ(pushServices.gpsImportOptions, nullptr);
    EXPECT_EQ(mapManagerHost.ownMapImportForm, nullptr);
    EXPECT_EQ(mapManagerHost.layerVisibilityDialog, nullptr);
    installShellServices();
}

// A text line's undo step takes the text the field held when its editing
// began, which the field's editing keeps until the next edit.
TEST_F(ShellWiringTest, EditStartTextIsTheFieldsTextBeforeTheEdit) {
    const ValueEntryServices& v = valueEntryServices();
    ASSERT_NE(v.editStartText, nullptr);
    for (const char16_t* before : {u"Harbour at dawn", u""}) {
        copyText16(editTextBackup, kEditTextBackupUnits, before);
        const char16_t* got = v.editStartText(4150);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::u16string(got), std::u16string(before));
    }
}

// The options of the track just read; Ok hands back the count typed, within the track's points.
TEST_F(ShellWiringTest, GpsImportOptionsGiveTheTypedCount) {
    projectHeader.frameRate = 25.0;
    gpsPointCount = 3000, gpsSegmentCount = 2;
    const struct {
        const char16_t* typed;
        uint32_t answer;
        int result, count;
    } cases[] = {
        {u"800", 100, 0, 800}, {u"4000", 100, 0, 2500}, {u"", 100, 0, 0}, {u"800", 101, 1, -7},
    };
    for (const auto& c : cases) {
        std::u16string heading;
        then([&] {
            heading = fieldText(102);
            retypeField(102, c.typed);
            then([&] { clickControl(c.answer); });
        });
        int count = -7;
        EXPECT_EQ(pushServices.gpsImportOptions(0, kWidth, kHeight, &count), c.result);
        EXPECT_EQ(heading, u"100") << "the count offered for 3,000 points";
        EXPECT_EQ(count, c.count);
    }
    gpsPointCount = 0, gpsSegmentCount = 0;
}

// The movie's output format chosen in the program's settings; Cancel keeps it.
TEST_F(ShellWiringTest, VideoOutputEditsTheProgramSettings) {
    projectHeader.videoWidth = 1280, projectHeader.videoHeight = 720, projectHeader.frameRate = 25.0;
    for (uint32_t answer : {101u, 100u}) {
        programSettings.videoOutputFormat = 6;
        then([&] {
            pickChoiceEntry(203, 5);   // single images
            then([&] { clickControl(answer); });
        });
        EXPECT_EQ(pushServices.videoOutput(0, kWidth, kHeight), answer == 100 ? 0 : 1);
        EXPECT_EQ(programSettings.videoOutputFormat, answer == 100 ? 8 : 6);
    }
}

// The paste mask of camera values: a tick is stored at once, whatever the answer.
TEST_F(ShellWiringTest, CopyPasteEditsThePasteMask) {
    projectHeader.easyAssist = 0;
    programSettings.pasteAttributeMask = 0xFFF;
    then([&] {
        clickControl(128);   // pitch
        then([&] { clickControl(100); });
    });
    EXPECT_EQ(shellDialogs.copyPaste(kWidth, kHeight), 0);
    EXPECT_EQ(programSettings.pasteAttributeMask, 0xFFF & ~0x80);
}

// The map manager through the push button's entry: without any base map it ends
// cancelled, after taking the globe's layers off.
TEST_F(ShellWiringTest, MapManagerRemovesTheLayers) {
    mapLayersActive = 1;
    EXPECT_EQ(pushServices.mapManager(0, kWidth, kHeight) & kMapSelectionCancelled, kMapSelectionCancelled);
    EXPECT_EQ(mapLayersActive, 0);
}

// A row's visibility from the map manager writes the slot of its group in the open project.
TEST_F(ShellWiringTest, LayerVisibilityWritesTheOpenProject) {
    std::memset(projectHeader.layerSelection158896, 0, sizeof(projectHeader.layerSelection158896));
    then([&] {
        pickChoiceEntry(116, 2);   // fade out
        then([&] { clickControl(100); });
    });
    EXPECT_EQ(mapManagerHost.layerVisibilityDialog(1, 2, kWidth, kHeight), 0);
    EXPECT_EQ(projectHeader.layerSelection158896[1][1], 2);
    EXPECT_EQ(projectHeader.layerSelection158896[1][0], 0);
}

// The followed object of "Align camera" is the moving model the last frame
// placed: its position and height; none while no waypoint's model is in force.
TEST_F(ShellWiringTest, FollowedObjectIsTheMovingModelTheLastFramePlaced) {
    const HeadObjectPose kept = headObjectPose;
    const struct {
        int32_t waypoint;
        bool followed;
    } cases[] = {{3, true}, {0, true}, {-1, false}};
    for (const auto& c : cases) {
        headObjectPose.activeWaypoint = c.waypoint;
        headObjectPose.longitude = 11.5, headObjectPose.latitude = 48.25, headObjectPose.altitude = 620.0;
        double longitude = -1, latitude = -1, minimum = -1;
        EXPECT_EQ(pushServices.followedObject(&longitude, &latitude, &minimum), c.followed) << c.waypoint;
        EXPECT_EQ(longitude, c.followed ? 11.5 : -1);
        EXPECT_EQ(latitude, c.followed ? 48.25 : -1);
        EXPECT_EQ(minimum, c.followed ? 620.0 : -1);
    }
    headObjectPose = kept;
}

// The long operations' progress box (objects loaded, key pictures made, a
// project loaded) is the toolkit's box over the main window: it opens with
// its title, its bar and percentage move with each update, and closing gives
// the screen and the dialog state back.
TEST_F(ShellWiringTest, ProgressBoxesOpenMoveAndCloseOverTheMainWindow) {
    struct Entries {
        const char* name;
        int titleId;
    };
    const Entries rows[] = {{"objects loaded", 506}, {"key pictures", 505}, {"project load", 504}};
    const MessageBoxServices& boxes = messageBoxServices();
    GuiWindow* const savedMain = mainWindow;
    mainWindow = window;   // the client area the boxes centre in
    static double clock = 0.0;
    progressClockSeconds = [] { return clock += 1.0; };   // every update draws

    // The box's title, bar and background pixels.
    const int32_t bx = (kWidth - 480) / 2, by = (kHeight - 120) / 2;
    auto pixels = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        std::vector<uint32_t> out;
        for (int32_t r = y; r < y + h; ++r)
            out.insert(out.end(), window->backBuffer + size_t(r) * window->stride + x,
                       window->backBuffer + size_t(r) * window->stride + x + w);
        return out;
    };
    auto title = [&] { return pixels(bx + 20, by + 9, 262, 26); };
    auto barAt = [&](double fraction) { return pixels(bx + 20 + int32_t(362 * fraction), by + 72, 1, 1)[0]; };
    auto freshScreen = [&] { std::copy(background.begin(), background.end(), window->backBuffer); };

    for (const Entries& e : rows) {
        SCOPED_TRACE(e.name);
        // The box the toolkit shows for this title, for comparison.
        freshScreen();
        ASSERT_EQ(openProgressRequester(uiText(e.titleId), 0, kWidth, kHeight), 0);
        const std::vector<uint32_t> expectedTitle = title();
        closeProgressRequester(0);
        std::vector<uint32_t> plain = expectedTitle;
        plain.erase(std::unique(plain.begin(), plain.end()), plain.end());
        EXPECT_GT(plain.size(), 8u) << "the title is drawn in the skin's font";

        freshScreen();
        const int32_t level = modalLevel, openBefore = dialogOpen;
        ASSERT_EQ(boxes.openProgressBox(uiText(e.titleId), 0), 0);
        EXPECT_EQ(modalLevel, level + 1);
        EXPECT_EQ(dialogOpen, 1);
        EXPECT_EQ(title(), expectedTitle);
        const uint32_t emptyBar = barAt(0.3);
        EXPECT_EQ(boxes.updateProgressBox(40.0), 0) << "no Cancel to click";
        EXPECT_EQ(std::u16string(progressPercentText()), u"40.0%");
        EXPECT_NE(barAt(0.3), emptyBar) << "the bar reached 30 %";
        const uint32_t beyond = barAt(0.6);
        boxes.updateProgressBox(75.0);
        EXPECT_EQ(std::u16string(progressPercentText()), u"75.0%");
        EXPECT_NE(barAt(0.6), beyond) << "the bar moved on to 60 %";
        boxes.closeProgressBox(0);
        EXPECT_EQ(modalLevel, level);
        EXPECT_EQ(dialogOpen, openBefore);
    }
    progressClockSeconds = nullptr;
    mainWindow = savedMain;
}

// The colour buttons' commands and the object picker ask the one table for a
// colour: it opens the toolkit's colour requester, whose Ok writes the colour
// word and whose Cancel leaves it.
TEST_F(ShellWiringTest, ColourRequestsOpenTheToolkitsRequester) {
    const MessageBoxServices& boxes = messageBoxServices();
    ASSERT_NE(boxes.colorRequester, nullptr);
    const struct {
        std::vector<uint32_t> clicks;   // the requester's red plus, then Ok or Cancel
        std::vector<uint8_t> after;     // blue, green, red, alpha
        int result;
    } cases[] = {{{120, 130}, {10, 20, 31, 40}, 0}, {{120, 131}, {10, 20, 30, 40}, 1}};
    for (const auto& c : cases) {
        uint8_t colour[4] = {10, 20, 30, 40};
        then([&] {
            for (uint32_t id : c.clicks) clickControl(id);
        });
        EXPECT_EQ(boxes.colorRequester(colour, 0, kWidth, kHeight), c.result);
        EXPECT_EQ(std::vector<uint8_t>(colour, colour + 4), c.after) << c.clicks.back();
        ScriptedInput::queue().clear();
    }
}

// The requester's swatch shows the picked colour through the skin's frame:
// opaque without the transparency row, over the black and grey checker by its
// alpha with it. Each case picks once (the red plus) and reads the swatch's
// inside, clear of the frame's rounded edge.
TEST_F(ShellWiringTest, ColourRequesterSwatchShowsThePickedColour) {
    const MessageBoxServices& boxes = messageBoxServices();
    const struct {
        int32_t flags;
        uint8_t alpha;
    } cases[] = {{0, 0}, {1, 255}, {1, 102}};
    for (const auto& c : cases) {
        uint8_t colour[4] = {10, 40, 200, c.alpha};   // blue, green, red, alpha
        std::vector<std::string> wrong;
        then([&] {
            clickControl(120);
            then([&] {
                const Control* ok = control(130);
                ASSERT_NE(ok, nullptr);
                const int32_t x = ok->x - 134, y = ok->y;   // the swatch, 93 x 24, left of Ok
                const int32_t a = c.flags ? c.alpha : 255;
                for (int32_t i = 4; i < 20; ++i)
                    for (int32_t j = 4; j < 89; ++j) {
                        const uint32_t under = ((j / 6 + i / 6) & 1) ? 128 : 0;
                        auto mix = [&](uint32_t v) { return (under * (255 - a) + v * a) / 255; };
                        const uint32_t want = mix(201) << 16 | mix(40) << 8 | mix(10);
                        const uint32_t seen = pixel(x + j, y + i);
                        if (seen != want && wrong.size() < 4)
                            wrong.push_back(std::to_string(j) + "," + std::to_string(i) + ": " + std::to_string(seen) +
                                            " not " + std::to_string(want));
                    }
                clickControl(131);
            });
        });
        EXPECT_EQ(boxes.colorRequester(colour, c.flags, kWidth, kHeight), 1);
        EXPECT_TRUE(wrong.empty()) << "flags " << c.flags << " alpha " << int(c.alpha) << ": " << wrong.front();
        ScriptedInput::queue().clear();
    }
}
