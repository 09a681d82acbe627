// Saving: the file layout, Save and Save As, failed saves, the crash backup.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "file_fakes.h"
#include "platform/platform.h"

namespace {

// Fills the whole struct with one byte value, so a test can tell from any single byte which key a
// picture came from. The malloc'ed block is handed over to keyThumbnails; a pointer already in
// that slot would be overwritten, so use an empty one.
void addThumbnail(int key, uint8_t fill) {
    keyThumbnails[key] = static_cast<KeyThumbnail*>(std::malloc(sizeof(KeyThumbnail)));
    std::memset(keyThumbnails[key], fill, sizeof(KeyThumbnail));
}

// Ten routes of `points` points, camera keys, free objects, free texts and
// key pictures (one beyond the last camera key).
void buildFullProject(int points) {
    resetProjectForTest(25.0);
    for (int r = 0; r < kRouteCount; ++r) {
        std::vector<std::pair<double, double>> pts;
        // The offsets give each route and point its own values, so a mixed-up slot or index shows.
        // Route 7, point 59 gets -170 + 210 + 0.59 = 40.59 and -60 + 70 + 0.59 = 10.59.
        for (int i = 0; i < points; ++i) pts.push_back({-170.0 + r * 30 + i * 0.01, -60.0 + r * 10 + i * 0.01});
        makeRoute(r, pts);
    }
    projectHeader.currentSlot = 0;
    insertCameraKey(0, 0, 0.0);
    for (int k = 1; k < 12; ++k) {
        appendCameraKey(0, 100.0 * k);
        // With a leg left at 0, the loaded project would hold 1 there and its second save would no
        // longer match the first.
        trackRecord(kCameraSlot, k)->legDuration = 25;  // a loaded leg of 0 frames becomes 1
    }
    // Keys 0, 3, 6 and 9 get the fills 1, 4, 7 and 10. With key 40 below that makes the five
    // pictures the round-trip test counts.
    for (int k = 0; k < 12; k += 3) addThumbnail(k, uint8_t(k + 1));
    addThumbnail(40, 0xEE);
    projectHeader.freeObjectCount = 3;
    for (int i = 0; i < 3; ++i) {
        freeObjectRecords[i].objectKind = 0;
        // The pool record lies 556 bytes into the free object record, hence the cast through a
        // byte pointer.
        copyText16(reinterpret_cast<PoolObjectRecord*>(reinterpret_cast<uint8_t*>(&freeObjectRecords[i]) + 556)->objectFolder,
                   32, u"tree");
    }
    projectHeader.freeTextCount = 2;
    freeTextRecords[1].fontStyle = 3;
    for (int r = 0; r < kRouteCount; ++r) {
        // applyRouteStages takes no argument; the route to work on is chosen through currentSlot.
        projectHeader.currentSlot = r;
        applyRouteStages();
    }
    // The loop leaves currentSlot on the last route, so it is set back to 0 before the project is
    // used.
    projectHeader.currentSlot = 0;
}

// Offset of the first byte where two files differ, or -1.
long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Compares the common length first. If one file is the beginning of the other, the result is
    // the shorter length: {1,2} against {1,2,3} gives 2. An offset instead of a bool lets a failed
    // check show where the files part.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

// Gives each test fake file services, a fresh project and a data folder of its own. log_ points at
// the log the fakes own and is not freed here; the tests steer the file picker through it and
// count the recorded calls.
class ProjectSave : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = &installFakeFileServices();
        resetProjectForTest(25.0);
        setDefaultSettings(programSettings, u"");
        // The defaults put a Projects folder into projectPath. Clearing it means a test starts
        // with no path unless it sets one.
        programSettings.projectPath[0] = 0;
    }
    std::u16string path(const char* name) const { return u16(data_.data() / name); }
    TempDataFolder data_;
    FileServiceLog* log_ = nullptr;
};

TEST_F(ProjectSave, NewProjectIsHeaderAndElevenZeroCounts) {
    const std::u16string file = path("new.prj");
    ASSERT_EQ(writeProjectFile(file.c_str()), ProjectFileStatus::ok);
    const std::vector<uint8_t> b = readBytes(data_.data() / "new.prj");
    // 160096 bytes of header plus eleven 4-byte counts, 44 bytes, make 160140.
    ASSERT_EQ(b.size(), 160140u);
    ASSERT_EQ(kEmptyProjectFileSize, 160140u);
    // Both values are stored low byte first, which is why the letters appear reversed and 00 0F 00
    // 00 reads as 15 * 256 = 3840.
    const uint8_t head[8] = {0x35, 0x44, 0x48, 0x4B, 0x00, 0x0F, 0x00, 0x00};  // "KHD5", 3840
    EXPECT_EQ(std::memcmp(b.data(), head, 8), 0);
    for (size_t i = 160096; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;
    // The rest of the header is the memory image as it stands: 8 + 160088 = 160096. The first 8
    // bytes were compared with fixed values above.
    EXPECT_EQ(std::memcmp(b.data() + 8, reinterpret_cast<uint8_t*>(&projectHeader) + 8, 160088), 0);
    EXPECT_EQ(projectHeader.version, 3840);  // set in memory as well
}

TEST_F(ProjectSave, PicturesFollowTheSlotsInKeyOrder) {
    insertCameraKey(0, 0, 0.0);
    // Key 7 is added before key 3 so that the order in the file can only come from the key
    // numbers, not from the order of adding.
    addThumbnail(7, 0x77);
    addThumbnail(3, 0x33);  // beyond the one camera key: written all the same
    const std::u16string file = path("pics.prj");
    ASSERT_EQ(writeProjectFile(file.c_str()), ProjectFileStatus::ok);
    const std::vector<uint8_t> b = readBytes(data_.data() / "pics.prj");
    // An empty project takes 160140 bytes; the single camera key adds 2304 + 15 * 24 = 2664. The
    // pictures therefore start at 162804, each entry being a 4-byte key number followed by the
    // picture.
    const size_t slots = 160096 + 10 * 4 + 4 + 2304 + 15 * 24;
    ASSERT_EQ(b.size(), slots + 2 * kKeyPictureEntrySize);
    // Writing also updates the count in the header in memory.
    EXPECT_EQ(projectHeader.keyThumbnailCount, 2);
    int32_t k;
    std::memcpy(&k, b.data() + slots, 4);
    EXPECT_EQ(k, 3);
    EXPECT_EQ(b[slots + 4], 0x33);
    std::memcpy(&k, b.data() + slots + kKeyPictureEntrySize, 4);
    EXPECT_EQ(k, 7);
    // The last byte of the file belongs to the last picture, so nothing follows the pictures.
    EXPECT_EQ(b.back(), 0x77);
}

TEST_F(ProjectSave, FullProjectSavesLoadsAndSavesIdentically) {
    buildFullProject(60);
    const std::u16string a = path("a.prj"), b = path("b.prj");
    ASSERT_EQ(writeProjectFile(a.c_str()), ProjectFileStatus::ok);
    const std::vector<uint8_t> first = readBytes(data_.data() / "a.prj");
    ASSERT_EQ(first.size(), projectFileSize());
    // Both values are copied out before loadProject replaces the project in memory; read
    // afterwards, they would be compared with themselves.
    const double lon = trackSlots[7].channels[0].keys[59].value;
    const int32_t serial = trackRecord(9, 30)->serial;
    ASSERT_EQ(loadProject(a.c_str(), 0), 0);
    EXPECT_EQ(projectModified, 0);
    for (int r = 0; r < kRouteCount; ++r) EXPECT_EQ(trackCount(r), 60);
    EXPECT_EQ(cameraKeyCount(), 12);
    EXPECT_EQ(trackSlots[7].channels[0].keys[59].value, lon);
    EXPECT_EQ(trackRecord(9, 30)->serial, serial);
    EXPECT_EQ(countKeyThumbnails(), 5);
    ASSERT_NE(keyThumbnails[40], nullptr);
    EXPECT_EQ(keyThumbnails[40]->rgba[89][159][3], 0xEE);
    EXPECT_EQ(projectHeader.freeObjectCount, 3);
    EXPECT_EQ(freeTextRecords[1].fontStyle, 3);
    ASSERT_EQ(writeProjectFile(b.c_str()), ProjectFileStatus::ok);
    // The checks above sample a few fields. Comparing the two files byte by byte also catches a
    // loss in the fields they leave out.
    EXPECT_EQ(firstDifference(first, readBytes(data_.data() / "b.prj")), -1);
}

TEST_F(ProjectSave, SaveAsGivesTheNameItsExtension) {
    const struct {
        const char* typed;
        // A final .prj in either case is replaced by the lower-case one; any other ending stays
        // and gets .prj added. The second case saves over the file of the first, so an existing
        // target is no obstacle.
        const char* written;
    } cases[] = {{"Trip", "Trip.prj"}, {"Trip.PRJ", "Trip.prj"}, {"Trip.prj.txt", "Trip.prj.txt.prj"}};
    for (const auto& c : cases) {
        log_->pickedPath = path(c.typed);
        projectModified = 1;
        ASSERT_EQ(saveProjectAs(), 0);
        EXPECT_TRUE(std::filesystem::exists(data_.data() / c.written)) << c.written;
        // Save As stores the name as written, with its extension, not as typed.
        EXPECT_EQ(std::u16string(programSettings.projectPath), path(c.written));
        EXPECT_EQ(projectModified, 0);
    }
    EXPECT_EQ(log_->count("pickFile(1,567,"), 3);
}

TEST_F(ProjectSave, CancelledSaveAsChangesNothing) {
    log_->pickCancels = true;
    projectModified = 1;
    copyText16(programSettings.projectPath, kSettingsPathCapacity, u"/x/old.prj");
    EXPECT_EQ(saveProjectAs(), -1);
    // A cancelled and a failed Save As both return -1; only the status tells them apart, and a
    // cancel shows no message.
    EXPECT_EQ(lastProjectFileStatus(), ProjectFileStatus::cancelled);
    EXPECT_EQ(projectModified, 1);
    EXPECT_EQ(std::u16string(programSettings.projectPath), u"/x/old.prj");
    EXPECT_EQ(projectLog().count("showMessage"), 0);
}

TEST_F(ProjectSave, SaveWithoutAFileNameAsksForOne) {
    log_->pickCancels = true;
    // No path, a folder, a name without .prj, and .prj without a name. For each of them Save must
    // turn to the file picker, whose cancel then comes back as -1; the final count of 4 shows that
    // none was written directly.
    const char16_t* paths[] = {u"", u"/data/Projects/", u"/data/Maps/Trip", u"/data/Maps/.prj"};
    for (const char16_t* p : paths) {
        copyText16(programSettings.projectPath, kSettingsPathCapacity, p);
        EXPECT_EQ(saveProject(), -1);
    }
    EXPECT_EQ(log_->count("pickFile"), 4);
}

TEST_F(ProjectSave, SaveWritesUnderTheProjectPathAndRemovesTheBackup) {
    // The backup has to exist first, or its absence after the save would prove nothing.
    ASSERT_EQ(writeProjectBackup(), 0);
    ASSERT_EQ(projectBackupExists(), 1);
    copyText16(programSettings.projectPath, kSettingsPathCapacity, path("Trip.PRJ").c_str());
    projectModified = 1;
    ASSERT_EQ(saveProject(), 0);
    EXPECT_TRUE(std::filesystem::exists(data_.data() / "Trip.prj"));
    // Unlike Save As, Save leaves the stored path in its old spelling although the file on disk is
    // Trip.prj.
    EXPECT_EQ(std::u16string(programSettings.projectPath), path("Trip.PRJ"));  // unchanged
    EXPECT_EQ(projectModified, 0);
    EXPECT_EQ(projectBackupExists(), 0);
    EXPECT_EQ(log_->count("pickFile"), 0);
}

TEST_F(ProjectSave, FailedSaveKeepsOldFileFlagAndBackupAndTellsTheUser) {
    const std::filesystem::path target = data_.data() / "Trip.prj";
    writeBytes(target, {1, 2, 3});
    ASSERT_EQ(writeProjectBackup(), 0);
    // The temporary file's name is taken by a folder: the write cannot start.
    std::filesystem::create_directory(target.string() + ".tmp" + std::to_string(::getpid()));
    copyText16(programSettings.projectPath, kSettingsPathCapacity, u16(target).c_str());
    projectModified = 1;
    // The project is written to a side file named after the target, .tmp and the process id. As
    // that step fails, the three old bytes are still in place, and the modified flag and the
    // backup stay so that the work can be saved again.
    EXPECT_EQ(saveProject(), -1);
    EXPECT_EQ(lastProjectFileStatus(), ProjectFileStatus::writeFailed);
    EXPECT_EQ(readBytes(target), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(projectModified, 1);
    EXPECT_EQ(projectBackupExists(), 1);
    EXPECT_EQ(projectLog().count("showMessage(39,10)"), 1);
    // A folder that does not exist: the file cannot be created.
    log_->pickedPath = path("missing/Trip");
    EXPECT_EQ(saveProjectAs(), -1);
    EXPECT_EQ(lastProjectFileStatus(), ProjectFileStatus::cannotCreate);
    // The two failures differ in status and message: a blocked side file gives writeFailed and
    // message 39, a missing folder cannotCreate and message 25. The failed Save As also keeps the
    // previous project path.
    EXPECT_EQ(projectLog().count("showMessage(25,10)"), 1);
    EXPECT_EQ(std::u16string(programSettings.projectPath), u16(target));
    EXPECT_EQ(projectModified, 1);
}

TEST_F(ProjectSave, BackupLivesInTheDataFolderAndLeavesTheFlags) {
    EXPECT_EQ(projectBackupExists(), 0);
    deleteProjectBackup();  // missing: no error
    projectModified = 1;
    ASSERT_EQ(writeProjectBackup(), 0);
    // A backup is no save by the user, so the project must still count as modified.
    EXPECT_EQ(projectModified, 1);
    const std::filesystem::path backup = data_.data() / "KstTempProjectBackup.prj";
    EXPECT_EQ(std::filesystem::file_size(backup), 160140u);
    EXPECT_EQ(projectBackupExists(), 1);
    // A failed backup write keeps the previous backup.
    std::filesystem::create_directory(backup.string() + ".tmp" + std::to_string(::getpid()));
    // The extra camera key would make a new backup 162804 bytes long. Finding 160140 afterwards
    // proves that the old backup is still there.
    insertCameraKey(0, 0, 0.0);
    EXPECT_EQ(writeProjectBackup(), -1);
    EXPECT_EQ(std::filesystem::file_size(backup), 160140u);
    EXPECT_EQ(projectLog().count("showMessage"), 0);  // the timer's write stays silent
    deleteProjectBackup();
    EXPECT_EQ(projectBackupExists(), 0);
}

}  // namespace
