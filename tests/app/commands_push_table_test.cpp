// One row per push-button command of the route, file, panel, camera-key and
// GPS families: the project it starts from, the scripted answers, the message
// shown, the undo step on top (or the emptied history) and the project fields
// afterwards; where a step is recorded, undoing it puts the value back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/commands_gps.h"
#include "commands_push_fakes.h"
#include "platform/edition.h"

namespace {

// Runs push-button commands as rows of data through one loop. cases() builds the table: a setup
// for the project, the answers to give, the message and undo code expected, a check of the project
// and, in some rows, a second check after undoing. The loop gives a row a new PushHarness, applies
// the setup, records a seed step, clears the logs, pushes the id and compares. Setups write to
// globals such as projectHeader, routeObjects and pushServices, so the order of setup, seed and
// clearing matters, and some globals are reset at the end of a row.
const auto kEditionLink = &currentEdition;

constexpr int kSeedUndo = 4;        // a step recorded before every row
// Not a code on the history: the loop tests undoDepth instead. Being negative, it cannot be
// mistaken for the codes in the rows, which run from 4 to 256.
constexpr int kHistoryEmptied = -1;
constexpr int kAnyUndo = -2;        // the row does not look at the history

// setup and undone may be null, since the loop tests them first. check must be set, since it is
// called without a test and an empty std::function throws.
struct CommandRowCase {
    uint32_t id;
    std::function<void(PushHarness&)> setup;
    std::vector<int> answers;
    // 0 skips the comparison rather than demanding silence, so a row that cares counts h.messages
    // in its check, as 456 and 462 do.
    int message;                             // UI text shown, 0 none
    int undo;                                // newest code, kSeedUndo unchanged, kHistoryEmptied
    std::function<bool(PushHarness&)> check; // the project afterwards
    std::function<bool()> undone;            // after undoStep, null: no round trip
};

// One address is enough because the rows fill only slot 0. It points at an int and serves as a
// non-null mark that must not be dereferenced.
KST::Itinerary* routeObject() {
    static int object = 0;
    return reinterpret_cast<KST::Itinerary*>(&object);
}

void threePoints(PushHarness&) { makeRoute({1, 2, 3}); }
void threeKeys(PushHarness&) {
    makeCameraKeys({0, 40, 40});
    projectHeader.sidePanelTab = 3;
}
std::u16string gpsFixture(const char* name) {
    // KST_TEST_DATA names the data folder. Without it the path is relative, so the tests must then
    // run from the folder that holds tests/data.
    const char* root = std::getenv("KST_TEST_DATA");
    return utf8ToUtf16(std::string(root ? root : "tests/data") + "/files/gps/" + name);
}
// Answers both import dialogs without a user: the chooser returns 1 with the fixture's path, the
// options dialog returns 0. Both must let the import go on, since rows 7010 and 5011 expect five
// points on track 0 afterwards.
void gpsDialogs(PushHarness&) {
    pushServices.pickFileOverMain = [](char16_t* path, const char16_t*, int, int*) {
        copyText16(path, kFileNameUnits, gpsFixture("track.gpx"));
        return 1;
    };
    pushServices.gpsImportOptions = [](int, int, int, int* n) {
        *n = 2500;
        return 0;
    };
}
void chooseFont(PushHarness& h) {
    h.textObject = 0;
    // The file name returned depends on withColour, so a row's check also proves which kind of
    // chooser was asked for: 4158 and 4358 expect verdana.ttf, 5616 expects colour.ttf.
    pushServices.fontChooser = [](const char16_t*, int withColour, int, int, char16_t* chosen) {
        copyText16(chosen, 80, withColour ? u"colour.ttf" : u"verdana.ttf");
        return 1;
    };
}
// Returning a std::u16string makes == in the rows compare the text; the bare field against a
// literal would compare addresses.
std::u16string styleFont(int style) { return projectHeader.fontStyles[style].fontFile; }

// A function-local static, built on the first call and kept until the program ends. A row brings
// its own points, keys and fakes and must not count on the row before it. The lambdas capture
// nothing, so they reach the harness through their parameter or, inside a service fake, through
// PushHarness::self().
const std::vector<CommandRowCase>& cases() {
    static const std::vector<CommandRowCase> rows = {
        // ---- routes and stages
        {7002, [](PushHarness&) { makeRoute({1, 2}); projectHeader.stageStart[0][1] = 1; }, {}, 0, 17,
         [](PushHarness& h) { return h.called("insertStageBoundary"); }, nullptr},
        {7003, threePoints, {kAnswerNo}, 456, kSeedUndo, [](PushHarness&) { return trackCount(0) == 3; }, nullptr},
        {5001, [](PushHarness&) { projectHeader.easyAssist = 1; makeRoute({1, 2}); projectHeader.easyStageStart[1] = 1; },
         {}, 0, 17, [](PushHarness& h) { return h.called("appendEasyStage"); }, nullptr},
        {5002, [](PushHarness&) { projectHeader.easyAssist = 1; projectHeader.easyStageCount = 2; }, {}, 997, kSeedUndo,
         [](PushHarness& h) { return !h.called("removeLastEasyStage"); }, nullptr},
        {7007, [](PushHarness& h) { h.places = {PushHarness::place(10, 20)}; }, {}, 0, 16,
         [](PushHarness&) { return trackCount(0) == 1; }, nullptr},
        {7008, [](PushHarness& h) { makeRoute({1, 2}); routeObjects[0] = routeObject(); currentWaypoint() = 1;
                                    // The second number of place() is the longitude: place(4, 9)
                                    // must bring key 1 to 9.0. The seeded step is expected to stay
                                    // on top.
                                    h.places = {PushHarness::place(4, 9)}; },
         {}, 0, kSeedUndo, [](PushHarness&) { return trackSlots[0].channels[kChLongitude].keys[1].value == 9.0; },
         nullptr},
        {7009, [](PushHarness&) { makeRoute({1, 2, 3}); routeObjects[0] = routeObject(); currentWaypoint() = 1;
                                  // The stage mark lies behind the current waypoint 1. Three
                                  // points become two, and undoing gives three again.
                                  projectHeader.stageStart[0][1] = 2; },
         {}, 0, 20, [](PushHarness&) { return trackCount(0) == 2; }, [] { return trackCount(0) == 3; }},
        {5007, [](PushHarness& h) { projectHeader.easyAssist = 1; h.places = {PushHarness::place(10, 20)}; }, {}, 0,
         16, [](PushHarness&) { return trackCount(0) == 1; }, nullptr},
        {5008, threePoints, {}, 0, kSeedUndo,
         [](PushHarness& h) { return h.called("redrawMainWindow") && !h.called("placesBrowser"); }, nullptr},
        {5009, [](PushHarness&) { projectHeader.easyAssist = 1; makeRoute({1, 2, 3}); routeObjects[0] = routeObject();
                                  currentWaypoint() = 1; projectHeader.easyStageStart[1] = 2; },
         {}, 0, 20, [](PushHarness&) { return trackCount(0) == 2; }, [] { return trackCount(0) == 3; }},
        {946, [](PushHarness& h) { h.places = {PushHarness::place(1, 2, u"Here")}; }, {}, 0, 218,
         [](PushHarness&) { return projectHeader.freeTextCount == 1; },
         [] { return projectHeader.freeTextCount == 0; }},
        {152, threePoints, {kAnswerYes}, 456, kHistoryEmptied, [](PushHarness&) { return trackCount(0) == 0; },
         nullptr},
        // ---- files and the top bar
        {110, [](PushHarness&) { pushServices.minimiseMainWindow = [] { PushHarness::self()->log("minimise"); }; },
         {}, 0, kSeedUndo, [](PushHarness& h) { return h.called("minimise"); }, nullptr},
        {407, [](PushHarness&) { shellDialogs.projectSettings = [](int, int, int) { projectHeader.videoWidth = 1; return 1; }; },
         {}, 0, kSeedUndo, [](PushHarness&) { return projectHeader.videoWidth != 1 && projectModified == 0; }, nullptr},
        {408, [](PushHarness&) { pushServices.mapManager = [](int, int, int) { return 0x2; }; }, {}, 0, kSeedUndo,
         [](PushHarness&) { return projectModified == 1; }, nullptr},
        {416, nullptr, {}, 474, kSeedUndo, [](PushHarness&) { return true; }, nullptr},
        {417, [](PushHarness&) { projectHeader.easyAssist = 1; }, {kAnswerNo}, 1050, kSeedUndo,
         [](PushHarness&) { return projectHeader.easyAssist == 1; }, nullptr},
        {451, nullptr, {kAnswerNo}, 457, kSeedUndo, [](PushHarness&) { return true; }, nullptr},
        {452, nullptr, {}, 0, kSeedUndo, [](PushHarness&) { return programSettings.projectPath[0] == 0; }, nullptr},
        {453, nullptr, {}, 0, kSeedUndo, [](PushHarness&) { return programSettings.projectPath[0] == 0; }, nullptr},
        {456, nullptr, {}, 0, kSeedUndo,
         [](PushHarness& h) { return h.messages.size() == 1 && h.messages[0].rfind(u"Kestrane 19 Corvane V19.01", 0) == 0; },
         nullptr},
        {457, nullptr, {kAnswerNo}, 463, kSeedUndo, [](PushHarness&) { return quitRequested == 0; }, nullptr},
        {458, [](PushHarness&) { pushServices.pickFileOverMain = [](char16_t*, const char16_t*, int, int*) { return 0; };
                                 // The chooser above is cancelled with 0. This fake is installed
                                 // all the same, so that a save made in spite of it would show in
                                 // the log.
                                 pushServices.saveMapImage = [](const char16_t*, int) { PushHarness::self()->log("saveMapImage"); return 0; }; },
         {}, 0, kSeedUndo, [](PushHarness& h) { return !h.called("saveMapImage"); }, nullptr},
        {461, [](PushHarness&) { pushServices.programSettings = [](int, int) { programSettings.language = 3; return 2; };
                                 // The fake settings dialog changes the language to 3 and returns
                                 // 2; the command must then carry it over to uiLanguage and have
                                 // the captions set anew.
                                 pushServices.setMainControlCaptions = [] { PushHarness::self()->log("setControlCaptions"); }; },
         {}, 0, kSeedUndo, [](PushHarness& h) { return uiLanguage == 3 && h.called("setControlCaptions"); }, nullptr},
        {462, [](PushHarness&) { pushServices.openDocument = [](const char*) { PushHarness::self()->log("openDocument"); }; },
         // No guide beside the test program: one line says so and nothing is opened
         // (the guide found and opened is the file commands' test).
         {}, 0, kSeedUndo, [](PushHarness& h) { return !h.called("openDocument") && h.messages.size() == 1; }, nullptr},
        {716, nullptr, {}, 0, 256, [](PushHarness&) { return true; }, nullptr},
        {717, nullptr, {}, 0, kSeedUndo, [](PushHarness&) { return true; }, nullptr},
        {4158, [](PushHarness& h) { chooseFont(h); projectHeader.freeTextCount = 1; projectHeader.currentFreeText = 0;
                                    // Style 4 is set both as the current one and in the text
                                    // record, so the two agree on which entry is to change.
                                    projectHeader.currentFontStyle = 4;   // the text page shows its style
                                    freeTextRecords[0].fontStyle = 4;
                                    copyText16(projectHeader.fontStyles[4].fontFile, 80, u"arial.ttf"); },
         {}, 0, 256, [](PushHarness&) { return styleFont(4) == u"verdana.ttf"; },
         [] { return styleFont(4) == u"arial.ttf"; }},
        {4358, [](PushHarness& h) { chooseFont(h); makeRoute({1, 2}); currentWaypoint() = 0; trackRecord(0, 0)->textFontStyle = 5;
                                    // The same agreement as for style 4, but between the current
                                    // style and the waypoint's textFontStyle; the 5 keeps this row
                                    // off the entry used by 4158.
                                    projectHeader.currentFontStyle = 5;
                                    copyText16(projectHeader.fontStyles[5].fontFile, 80, u"arial.ttf"); },
         {}, 0, 256, [](PushHarness&) { return styleFont(5) == u"verdana.ttf"; },
         [] { return styleFont(5) == u"arial.ttf"; }},
        {5616, [](PushHarness& h) { chooseFont(h); makeRoute({1, 2}); }, {}, 0, 256,
         [](PushHarness&) { return styleFont(0) == u"colour.ttf"; }, nullptr},
        // ---- realtime panel
        {122, [](PushHarness& h) { makeCameraKeys({0, 50}); h.panel.currentFrame = 20;
                                   // The fake stores the frame asked for as the panel's current
                                   // one, so a command that draws frame 0 takes the panel from 20
                                   // to 0.
                                   pushServices.renderRealtimePreviewFrame = [](int f, int) { PushHarness::self()->panel.currentFrame = f; }; },
         {}, 0, kSeedUndo, [](PushHarness& h) { return h.panel.currentFrame == 0; }, nullptr},
        {125, [](PushHarness&) { pushServices.runRealtimePreview = [](int range) { PushHarness::self()->log(range ? "range" : "whole"); }; },
         {}, 0, kSeedUndo, [](PushHarness& h) { return h.called("whole"); }, nullptr},
        {130, [](PushHarness&) { pushServices.runRealtimePreview = [](int range) { PushHarness::self()->log(range ? "range" : "whole"); }; },
         {}, 0, kSeedUndo, [](PushHarness& h) { return h.called("range"); }, nullptr},
        {131, [](PushHarness& h) { makeCameraKeys({0, 50}); h.panel.currentFrame = 49; h.panel.rangeEnd = 50; }, {}, 0,
         kSeedUndo, [](PushHarness& h) { return h.panel.rangeStart == 0 && h.panel.rangeEnd == 50; }, nullptr},
        // ---- camera keys
        {395, [](PushHarness& h) { threeKeys(h); currentFrame = 60; }, {}, 0, 12,
         [](PushHarness&) { return cameraKeyCount() == 4; }, nullptr},
        {396, [](PushHarness& h) { threeKeys(h); projectHeader.currentPoint[kCameraSlot] = 2; }, {}, 0, 11,
         [](PushHarness&) { return cameraKeyCount() == 2; }, [] { return cameraKeyCount() == 3; }},
        {392, [](PushHarness& h) { threeKeys(h); projectHeader.currentPoint[kCameraSlot] = 1; currentFrame = 40;
                                   // 777 is put into the edit values, not the track. The check
                                   // finds it in key 1 once the command has stored it, and undoing
                                   // must take it out again.
                                   cameraEditValues.range = 777.0; },
         {}, 0, 10, [](PushHarness&) { return trackSlots[kCameraSlot].channels[kChRange].keys[1].value == 777.0; },
         [] { return trackSlots[kCameraSlot].channels[kChRange].keys[1].value != 777.0; }},
        {393, threeKeys, {}, 0, kSeedUndo, [](PushHarness& h) { return h.called("copyCurrentCameraKey"); }, nullptr},
        {394, [](PushHarness& h) { threeKeys(h); h.attributeKind = 2; }, {0}, 0, kSeedUndo,   // the paste records
         [](PushHarness& h) { return h.called("pasteCopiedAttributes"); }, nullptr},
        {391, [](PushHarness&) { keyThumbnailsStale = 1; }, {}, 0, kSeedUndo,
         [](PushHarness&) { return keyThumbnailsStale == 0; }, nullptr},
        {384, [](PushHarness& h) { makeRoute({3, 4}); h.view[2] = 5000.0; projectHeader.defaultKeyCurve = 0;
                                   // Longitude gives 3.5 and any other channel 1.5, so the check
                                   // would notice a swap: view[1] must be 3.5 and view[0] 1.5. The
                                   // range of 5000 has to survive.
                                   pushServices.evalRouteChannel = [](int c) { return c == kChLongitude ? 3.5 : 1.5; }; },
         {}, 0, kSeedUndo, [](PushHarness& h) { return h.view[1] == 3.5 && h.view[0] == 1.5 && h.view[2] == 5000.0; },
         nullptr},
        {377, [](PushHarness&) { cameraEditValues.dayOfYear = 99; projectHeader.routeDayOfYear = 5; }, {}, 0, 6,
         [](PushHarness&) { return projectHeader.routeDayOfYear == 99; },
         [] { return projectHeader.routeDayOfYear == 5; }},
        {390, [](PushHarness& h) { h.places = {PushHarness::place(3, 4)}; }, {}, 0, kSeedUndo,
         [](PushHarness&) { return cameraFlight.active == 1; }, nullptr},
        {157, [](PushHarness& h) { h.places = {PushHarness::place(3, 4)}; }, {}, 0, kSeedUndo,
         [](PushHarness&) { return cameraFlight.active == 1; }, nullptr},
        // ---- GPS import
        {7010, gpsDialogs, {}, 0, kHistoryEmptied, [](PushHarness&) { return trackCount(0) == 5; }, nullptr},
        {5011, [](PushHarness& h) { projectHeader.easyAssist = 1; gpsDialogs(h); }, {}, 0, kHistoryEmptied,
         [](PushHarness&) { return trackCount(0) == 5; }, nullptr},
    };
    return rows;
}

// The checks are EXPECTs, so a failing row is reported under its id and the rows after it still
// run.
TEST(PushCommandTable, EveryCommandOfTheFamilies) {
    for (const CommandRowCase& c : cases()) {
        SCOPED_TRACE(c.id);
        PushHarness h;
        // Emptied before the setup, because programSettings is global and rows 452 and 453 check
        // that the path is still empty.
        programSettings.projectPath[0] = 0;
        if (c.setup) c.setup(h);
        // Recorded after the setup, so that a step added by the command sits on top of it and
        // undoing that step leads back to the row's finished starting project.
        recordUndo(kSeedUndo);
        // Reset after setup and seed, so that rows 407 and 408 see only what the command did to
        // it.
        projectModified = 0;
        h.answers.assign(c.answers.begin(), c.answers.end());
        h.calls.clear();
        h.push(c.id);
        if (c.message) {
            EXPECT_TRUE(h.shown(c.message));
        }
        if (c.undo == kHistoryEmptied) {
            EXPECT_EQ(undoDepth, 0);
        } else if (c.undo != kAnyUndo) {
            EXPECT_EQ(h.newestUndoCode(), c.undo);
        }
        // Must run before the undo below, while the command's result is still in place.
        EXPECT_TRUE(c.check(h));
        if (c.undone) {
            undoStep();
            EXPECT_TRUE(c.undone());
        }
        // A fake address left in a slot would give the next row a route it did not ask for;
        // imported points and a quit request are cleared for the same reason.
        for (KST::Itinerary*& r : routeObjects) r = nullptr;
        freeGpsPoints();
        quitRequested = 0;
    }
}

}  // namespace
