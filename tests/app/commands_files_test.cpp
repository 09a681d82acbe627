// File, top-bar and font-style push buttons: saving and reopening a project
// byte for byte, failed saves, the exit questions, project settings, images,
// the export refusal, expert mode and the help document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "commands_push_fakes.h"
#include "platform/edition.h"
#include "project/header_fields.h"

namespace {

// Pushes file commands by id and checks what they leave behind. Each test sets up a PushHarness,
// queues the answers to questions, calls push and then reads the recorded messages and the project
// globals. FilesFixture adds a temporary folder and a queue of file chooser results, so saving,
// opening and the backup work on real files; the FileCommands tests put lambdas in place of
// dialogs and exports where they need them. Answers and paths have to be queued before the push
// that uses them. Numbers given to push are commands and numbers given to shown are messages, so
// 457 means two different things.
const auto kEditionLink = &currentEdition;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector rather than an error, which is why the
// failed-save test asserts that its reference is not empty.
std::vector<char> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The offset of the first byte that differs (or of the shorter one's end), -1 when equal.
template <class A, class B>
long firstDifference(const A& a, const B& b) {
    // Both sides are cast to uint8_t so that a vector of char can be compared with one of uint8_t:
    // a byte such as 0xC3 is negative where char is signed. {1, 2, 3} against {1, 2} gives 2, the
    // end of the shorter one.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (uint8_t(a[i]) != uint8_t(b[i])) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

// The buffer needs its full size before the call, because serializeProject gets only a bare
// pointer.
std::vector<uint8_t> serialized() {
    std::vector<uint8_t> out(projectFileSize());
    serializeProject(out.data());
    return out;
}

// A temporary data folder (the backup's home) and the file chooser's next answers.
class FilesFixture : public ::testing::Test {
protected:
    // The process id keeps parallel runs out of each other's folder, and the first remove_all
    // clears what an aborted run with the same id left. XDG_DATA_HOME has to name the folder
    // before a test writes a backup.
    void SetUp() override {
        home = fs::temp_directory_path() / ("kst_commands_files_" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "projects");
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        chosen().clear();
        ProjectFileServices files{};
        // Each call takes the path at the front of the queue, so one queued path serves one
        // dialog. An empty queue answers false, which is how a test cancels the chooser.
        files.pickFile = [](int, int, char16_t* path, size_t capacity) {
            if (chosen().empty()) return false;
            copyText16(path, capacity, chosen().front());
            chosen().erase(chosen().begin());
            return true;
        };
        setProjectFileServices(files);
        // Scene objects build: a loaded project keeps its free objects and texts.
        GlobeObjectServices objects{};
        objects.loadPoolObject = [](const PoolObjectRecord*, int) { return sceneObject(); };
        objects.createImage = [](const char16_t*, int) { return sceneObject(); };
        objects.createText = [](int) { return sceneObject(); };
        setGlobeObjectServices(objects);
    }
    // Gives a pointer that is not null, as if the object had been built. It points to a plain int,
    // so it serves as a token only and must not be read as an Object.
    static KST::Object* sceneObject() {
        static int object = 0;
        return reinterpret_cast<KST::Object*>(&object);
    }
    // The backup is deleted while its folder still exists, and default services take the lambdas
    // out again.
    void TearDown() override {
        setProjectFileServices(ProjectFileServices());
        setGlobeObjectServices(GlobeObjectServices());
        deleteProjectBackup();
        fs::remove_all(home);
    }
    static std::vector<std::u16string>& chosen() {
        static std::vector<std::u16string> c;
        return c;
    }
    std::u16string inProjects(const char* name) const { return programPath(home / "projects" / name); }
    fs::path home;
};

// A route of three waypoints in two stages, a free object and a free text.
void buildFixtureProject() {
    // stageStart has one entry more than there are stages: 0, 1, 2 makes the first stage run from
    // waypoint 0 to 1 and the second from 1 to 2, with waypoint 1 in both. The stages are applied
    // and the tracks recalculated only after the route, stage and duration fields are set.
    makeRoute({7.0, 8.5, 10.25});
    projectHeader.stageCount[0] = 2;
    projectHeader.stageStart[0][0] = 0, projectHeader.stageStart[0][1] = 1, projectHeader.stageStart[0][2] = 2;
    copyText16(projectHeader.stageName[0][1], 32, u"Stage 2");
    projectHeader.freeObjectCount = 1;
    freeObjectRecords[0].fadeIn = 12;
    projectHeader.freeTextCount = 1;
    freeTextRecords[0].fontStyle = 2;
    projectHeader.stageDuration[0][0] = 250, projectHeader.stageDuration[0][1] = 125;
    applyRouteStages();
    recalculateAllTracks();
    // The side-panel pages as a load leaves them.
    projectHeader.sidePanelPages[0] = 0, projectHeader.sidePanelPages[1] = 2, projectHeader.sidePanelPages[2] = 0;
    projectHeader.panelOptions3704[3] = 0, projectHeader.option3748 = 0, projectHeader.sidePanelTab = 0;
}

TEST_F(FilesFixture, SavedReopenedAndSavedAgainByteForByte) {
    PushHarness h;
    buildFixtureProject();
    const std::u16string first = inProjects("trip.prj"), second = inProjects("trip copy.prj");
    copyText16(programSettings.projectPath, kSettingsPathCapacity, first);
    projectModified = 1;
    // Saves straight to projectPath: no path is queued here, whereas 453 below takes one from the
    // queue and makes it the new projectPath.
    h.push(452);
    EXPECT_EQ(projectModified, 0);
    chosen() = {second};
    h.push(453);
    EXPECT_EQ(std::u16string(programSettings.projectPath), second);
    // Taken before the project is reopened, as the reference for what loading has to restore.
    const std::vector<uint8_t> before = serialized();
    ASSERT_EQ(firstDifference(fileBytes(nativePath(first)), fileBytes(nativePath(second))), -1);

    chosen() = {second};
    h.answers = {kAnswerYes};
    h.push(451);
    EXPECT_TRUE(h.shown(457));
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(firstDifference(serialized(), before), -1);
    // Writes the second file again, since that is the current path; the first one stays untouched
    // as the reference.
    h.push(452);
    EXPECT_EQ(firstDifference(fileBytes(nativePath(first)), fileBytes(nativePath(second))), -1);
}

TEST_F(FilesFixture, FailedSavesKeepTheOldFileTheBackupAndTheMark) {
    PushHarness h;
    buildFixtureProject();
    const std::u16string good = inProjects("keep.prj");
    copyText16(programSettings.projectPath, kSettingsPathCapacity, good);
    h.push(452);
    const std::vector<char> old = fileBytes(nativePath(good));
    ASSERT_FALSE(old.empty());
    ASSERT_EQ(writeProjectBackup(), 0);
    // Changes the project after the good save, so a failed save that still wrote to keep.prj would
    // alter its bytes.
    appendWaypoint(11.0, 1.0, 0, 0, 0);
    projectModified = 1;

    // A read-only folder (as root, a folder nobody can create files in) and a missing one.
    const fs::path readOnly = home / "locked";
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    // Root is not held back by permission bits, so the locked folder would not make its save fail.
    const std::u16string lockedTarget =
        geteuid() == 0 ? std::u16string(u"/proc/kst_locked.prj") : programPath(readOnly / "x.prj");
    for (const std::u16string& target : {lockedTarget, programPath(home / "missing" / "folder" / "x.prj")}) {
        chosen() = {target};
        h.push(453);
        // A failed save has to leave everything as it was, projectPath included; otherwise the
        // next 452 would go to the place that has just failed.
        EXPECT_EQ(fileBytes(nativePath(good)), old);
        EXPECT_EQ(projectModified, 1);
        EXPECT_EQ(projectBackupExists(), 1);
        EXPECT_EQ(std::u16string(programSettings.projectPath), good);
        EXPECT_FALSE(fs::exists(nativePath(target)));
        // Leaving the program with "Yes, save" into the same place keeps it running.
        chosen() = {target};
        h.answers = {kAnswerYes};
        h.push(457);
        EXPECT_EQ(quitRequested, 0);
        EXPECT_EQ(projectBackupExists(), 1);
    }
    fs::permissions(readOnly, fs::perms::owner_all);
}

// One row of the exit table. The question is 463 for an unchanged project and 462 for a changed
// one. backupKept is the opposite of quits in each row: the backup goes only when the program
// really ends.
struct ExitCase {
    int modified;
    int answer;        // the question's answer
    int save;          // 0 written, 1 the write fails, 2 the save dialog is cancelled
    int question;      // 463 or 462
    int quits;
    int backupKept;
};

TEST_F(FilesFixture, LeaveTheProgram) {
    // After Yes on a changed project the outcome hangs on the save: only a written file lets the
    // program quit. After No or Cancel the three save values give the same result, so neither
    // depends on saving. For an unchanged project the answer -1 counts like No.
    const ExitCase cases[] = {
        {0, kAnswerYes, 0, 463, 1, 0}, {0, kAnswerNo, 0, 463, 0, 1}, {0, -1, 0, 463, 0, 1},
        {1, kAnswerYes, 0, 462, 1, 0}, {1, kAnswerYes, 1, 462, 0, 1}, {1, kAnswerYes, 2, 462, 0, 1},
        {1, kAnswerNo, 0, 462, 1, 0},  {1, kAnswerNo, 1, 462, 1, 0},  {1, kAnswerNo, 2, 462, 1, 0},
        {1, kAnswerCancel, 0, 462, 0, 1}, {1, kAnswerCancel, 1, 462, 0, 1}, {1, kAnswerCancel, 2, 462, 0, 1},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "modified " << c.modified << " answer " << c.answer << " save " << c.save);
        PushHarness h;
        // The backup has to exist beforehand, or its removal on quitting could not be told from
        // its never having been there.
        ASSERT_EQ(writeProjectBackup(), 0);
        projectModified = c.modified;
        const std::u16string target =
            c.save == 1 ? programPath(home / "missing" / "x.prj") : inProjects("exit.prj");
        // For save 2 the queue stays empty, and the chooser reports a cancel.
        if (c.save != 2) chosen() = {target};
        h.answers = {c.answer};
        h.push(457);
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_TRUE(h.shown(c.question));
        EXPECT_EQ(quitRequested, c.quits);
        EXPECT_EQ(projectBackupExists(), c.backupKept);
        if (c.quits == 0) {
            EXPECT_EQ(projectModified, c.modified);
        }
        // A row that never opens the chooser leaves its path in the queue, and quitRequested is a
        // global; both would leak into the next row.
        chosen().clear();
        fs::remove(nativePath(inProjects("exit.prj")));
        quitRequested = 0;
    }
}

TEST_F(FilesFixture, SaveViewAsWebpAddsTheExtension) {
    PushHarness h;
    static std::u16string saved;
    static int savedType = -1;
    // The chosen path has no extension, so the filter decides it. Filter 7 arrives at saveMapImage
    // as type 6, one lower, and the path gets .webp.
    pushServices.pickFileOverMain = [](char16_t* path, const char16_t*, int, int* filterIndex) {
        copyText16(path, kFileNameUnits, u"/tmp/kst views/globe");
        *filterIndex = 7;   // WEBP
        return 1;
    };
    pushServices.saveMapImage = [](const char16_t* path, int type) {
        saved = path, savedType = type;
        return 0;
    };
    h.push(458);
    EXPECT_EQ(saved, u"/tmp/kst views/globe.webp");
    EXPECT_EQ(savedType, 6);
    // Despite its name, the setting receives the full path with the file name, not just the
    // folder.
    EXPECT_EQ(std::u16string(programSettings.imagesFolder), saved);
}

TEST(FileCommands, ExportWithoutCameraKeysIsRefused) {
    PushHarness h;
    pushServices.videoOutput = [](int, int, int) {
        PushHarness::self()->log("videoOutput");
        return 0;
    };
    // No camera key is made here. The refusal has to come before the output dialog, whose fake
    // would log its call.
    h.push(416);
    EXPECT_TRUE(h.shown(474));
    EXPECT_FALSE(h.called("videoOutput"));
}

TEST(FileCommands, ExportRunsTheMovieOfTheFormatUnderItsExtension) {
    // By VideoOutputFormat: the name the movie is written under (null: not written).
    const struct { int format; const char16_t* written; } cases[] = {
        {0, u"/tmp/movie.dv"},  {1, u"/tmp/movie.avi"}, {2, u"/tmp/movie.avi"}, {3, u"/tmp/movie.avi"},
        {4, u"/tmp/movie.avi"}, {5, u"/tmp/movie.mov"}, {6, u"/tmp/movie.wmv"}, {7, u"/tmp/movie.mp4"},
        {8, u"/tmp/movie"},     {9, nullptr},           {-1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        PushHarness h;
        // Two camera keys get the command past the refusal checked in the test above.
        makeCameraKeys({0, 50});
        static std::u16string exported;
        static int exports;
        // The lambdas write to statics, which keep their values from one case to the next and so
        // have to be reset.
        exported.clear();
        exports = 0;
        pushServices.videoOutput = [](int, int, int) { return 0; };
        pushServices.pickFileOverMain = [](char16_t* path, const char16_t*, int, int*) {
            copyText16(path, kFileNameUnits, u"/tmp/movie");
            return 1;
        };
        pushServices.exportMovie = [](const char16_t* path) {
            exported = path;
            ++exports;
            return 0;
        };
        programSettings.videoOutputFormat = c.format;
        h.push(416);
        // Formats 9 and -1 have no movie to write: no export runs, yet the view has to return to
        // the editor all the same. Format 8 exports under the bare path, with no extension added.
        EXPECT_EQ(exports, c.written ? 1 : 0);
        if (c.written) { EXPECT_EQ(exported, c.written); }
        EXPECT_TRUE(h.called("setCameraViewpoint"));   // back to the editor view
    }
    // programSettings is global, so the -1 of the last case must not stay behind.
    programSettings.videoOutputFormat = 7;
}

TEST(FileCommands, CancelledProjectSettingsLeaveTheHeaderUnchanged) {
    PushHarness h;
    static int result = 1;
    // The fake writes straight into the header and returns 1 for cancel, 0 for Ok. After a cancel
    // the command therefore has to put the old header back itself.
    shellDialogs.projectSettings = [](int, int, int) {
        projectHeader.videoWidth = 999;
        projectHeader.frameRate = 50;
        projectHeader.fieldOrder = 2;
        projectHeader.currentFontStyle = 3;   // anything the dialog touches
        cameraFocalLengthIndex(projectHeader) = 6;
        return result;
    };
    cameraFocalLengthIndex(projectHeader) = 7;
    // A full copy compared with memcmp also covers the fields that the fake does not touch.
    const ProjectHeader before = projectHeader;
    h.push(407);
    EXPECT_EQ(std::memcmp(&before, &projectHeader, sizeof before), 0);
    EXPECT_EQ(projectModified, 0);
    // Ok with another lens keeps the framing: range x old angle / new angle.
    result = 0;
    // The cancelled push brought the lens back to 7, so this one goes from 7 to 6. The angle
    // changes from 29 to 40, which turns 400000 into 290000.
    pushServices.lensIndexToAngle = [](int index) { return index == 7 ? 29.0 : 40.0; };
    h.view[2] = 400000.0;
    h.push(407);
    EXPECT_EQ(projectModified, 1);
    EXPECT_DOUBLE_EQ(h.view[2], 400000.0 * 29.0 / 40.0);
}

TEST(FileCommands, ExpertModeMakesTextAndObjectWaypointsStopovers) {
    PushHarness h;
    projectHeader.easyAssist = 1;
    makeRoute({1, 2, 3, 4, 5, 6});
    projectHeader.easyStageCount = 2, projectHeader.currentEasyStage = 1;
    // The easy stages run from waypoint 0 to 3 and from 3 to 5, the last of the six. The normal
    // stages have to take over the same borders.
    projectHeader.easyStageStart[0] = 0, projectHeader.easyStageStart[1] = 3, projectHeader.easyStageStart[2] = 5;
    projectHeader.easyStageDuration[0] = 100, projectHeader.easyStageDuration[1] = 200;
    trackRecord(0, 1)->hasText = 1;
    trackRecord(0, 4)->stopoverObjectKind = 1;
    h.answers = {kAnswerYes};
    h.push(417);
    EXPECT_EQ(projectHeader.easyAssist, 0);
    EXPECT_EQ(projectHeader.stageCount[0], 2);
    EXPECT_EQ(projectHeader.currentStage[0], 1);
    EXPECT_EQ(projectHeader.stageStart[0][1], 3);
    // Entry 150 lies far beyond the two stages and holds 5, the index of the last waypoint, rather
    // than 0.
    EXPECT_EQ(projectHeader.stageStart[0][150], 5);
    EXPECT_EQ(std::u16string(projectHeader.stageName[0][1]), u"Stage 2");
    // Waypoint 1 has a text and waypoint 4 an object, so both become kind 1; waypoint 2 has
    // neither and stays 0.
    EXPECT_EQ(trackRecord(0, 1)->pointKind, 1);
    EXPECT_EQ(trackRecord(0, 2)->pointKind, 0);
    EXPECT_EQ(trackRecord(0, 4)->pointKind, 1);
    EXPECT_EQ(undoDepth, 0);
}

TEST(FileCommands, HelpDocumentByLanguage) {
    // A setting of 0 follows the user's primary language, and a language without a guide of its
    // own gets the English suffix. A setting of 4 wins over the user's German.
    EXPECT_STREQ(helpDocumentSuffix(0, kPrimaryLanguageFrench), "_FR");
    EXPECT_STREQ(helpDocumentSuffix(0, kPrimaryLanguageGerman), "_GE");
    EXPECT_STREQ(helpDocumentSuffix(0, 10), "_EN");
    EXPECT_STREQ(helpDocumentSuffix(4, kPrimaryLanguageGerman), "_IT");
    PushHarness h;
    static std::string opened;
    pushServices.openDocument = [](const char* path) { opened = path; };
    programSettings.language = 0;
    userPrimaryLanguage = kPrimaryLanguageFrench;
    const fs::path french = programFolder() / "Kestrane 19_FR.pdf", english = programFolder() / "Kestrane 19_EN.pdf";
    // The language's guide, else the English one the build makes, else one line saying so.
    const struct { bool frenchThere, englishThere; const char* opens; } kCases[] = {
        {true, true, "Kestrane 19_FR.pdf"}, {false, true, "Kestrane 19_EN.pdf"}, {false, false, nullptr}};
    for (const auto& c : kCases) {
        // Both guides are removed first, so each case depends on its two flags alone. The
        // temporary ofstream closes at the end of its statement, which completes the file before
        // the push.
        fs::remove(french);
        fs::remove(english);
        if (c.frenchThere) std::ofstream(french) << "%PDF-1.4\n";
        if (c.englishThere) std::ofstream(english) << "%PDF-1.4\n";
        opened.clear();
        h.messages.clear();
        h.push(462);
        if (c.opens) {
            EXPECT_EQ(fs::path(opened), programFolder() / c.opens);
            EXPECT_TRUE(h.messages.empty());
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(h.messages.size(), 1u);
            // The message has to fit on one line and name the French guide, the one that was
            // wanted, not the English fallback.
            EXPECT_EQ(h.messages[0].find(u'\n'), std::u16string::npos);
            EXPECT_NE(h.messages[0].find(u"Kestrane 19_FR.pdf"), std::u16string::npos);
        }
    }
    fs::remove(french);
    fs::remove(english);
}

}  // namespace
