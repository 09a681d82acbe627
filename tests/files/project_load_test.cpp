// Loading: every older version, refused files (the open project stays as it
// was), normalisations, strings from files, the header pass, the Open command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "file_fakes.h"
#include "platform/platform.h"
#include "project_versions.h"

namespace pv = project_versions;

namespace {

// The sample of the generator with markers in fields that some versions lack.
pv::OldProjectFile markedSample(int32_t version, uint32_t magic) {
    pv::OldProjectFile f = pv::sampleOldProject(version, magic);
    // From 2304 on, files carry the current header layout, so the markers go in at the header's
    // own offsets. The older branch has to use legacy offsets, where 2928 stands for header 2984
    // and 172 for 180; the element-settings memory has no place there.
    if (version >= 2304) {
        for (int i = 0; i < 4; ++i) f.header[2984 + i] = 1;      // scene switches
        f.header[158936] = 0x77;                                 // element-settings memory
        pv::put16(f.header, 180, 2);                             // currentFontStyle
    } else {
        for (int i = 0; i < 4; ++i) f.legacy[2928 + i] = 1;      // header +2984
        pv::put16(f.legacy, 172, 2);
    }
    return f;
}

// Each test builds a file in memory, changes some bytes, writes it with put() and loads it through
// the real loader. The project, the settings and the call log are shared globals, so SetUp renews
// them before each test.
class ProjectLoad : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = &installFakeFileServices();
        resetProjectForTest(25.0);
        // The Open command stores the chosen path in the settings, so they must start out empty of
        // earlier paths.
        setDefaultSettings(programSettings, u"");
    }
    // Returns the path in the UTF-16 form that the loader takes. Using a name again overwrites the
    // earlier file, which the loops below rely on.
    std::u16string put(const char* name, const std::vector<uint8_t>& bytes) {
        writeBytes(data_.data() / name, bytes);
        return u16(data_.data() / name);
    }
    std::u16string put(const char* name, const pv::OldProjectFile& f) { return put(name, pv::writeOldProjectFile(f)); }
    TempDataFolder data_;
    FileServiceLog* log_ = nullptr;
};

// What each version puts in fields it lacks, checked on the marked sample.
TEST_F(ProjectLoad, EveryVersionLoadsWithTheValuesOfItsLayout) {
    // Runs each version in both flavours. The conditions on v below are the version limits of the
    // conversion steps, so a new step or a moved limit has to be entered here too.
    for (int32_t v : pv::allVersions()) {
        for (uint32_t magic : {pv::kMagicKhd5, pv::kMagicKst5}) {
            SCOPED_TRACE("version " + std::to_string(v) + (magic == pv::kMagicKhd5 ? " KHD5" : " Kst5"));
            // Without this, a value set by the previous version's load could hide a missing
            // default in this one.
            resetProjectForTest(25.0);
            const std::u16string file = put("v.prj", markedSample(v, magic));
            ASSERT_EQ(loadProject(file.c_str(), 0), 0);
            const ProjectHeader& h = projectHeader;
            EXPECT_EQ(h.frameRate, 25.0);
            EXPECT_EQ(h.currentFontStyle, 2);
            ASSERT_EQ(trackCount(0), 3);
            EXPECT_EQ(trackSlots[0].channels[kChLatitude].keys[2].value, 52.0);
            EXPECT_EQ(trackSlots[0].channels[kChRange].keys[1].kind, 3);
            EXPECT_EQ(trackCount(kCameraSlot), 0);
            EXPECT_EQ(h.freeObjectCount, 1);
            EXPECT_EQ(h.freeTextCount, 1);
            EXPECT_EQ(log_->texts.back(), u"Hi\n\n\n\n");
            // The pointer is asserted first because the next line reads through it.
            ASSERT_NE(keyThumbnails[0], nullptr);
            EXPECT_EQ(keyThumbnails[0]->rgba[0][0][0], 0x5A);
            // layer options: defaults up to 3072, the file's zeros from 3328
            EXPECT_EQ(h.layerOptions158924[0], v <= 3072 ? 100 : 0);
            EXPECT_EQ(h.sceneValue158920, v <= 3072 ? 7.0f : 0.0f);
            // elevation profile defaults for 1536..3584
            EXPECT_EQ(h.profileOption2491, (v >= 1536 && v <= 3584) ? 1 : 0);
            // element-settings memory only in 3584 and 3840
            EXPECT_EQ(h.elementSettingsMemory[0], v >= 3584 ? 0x77 : 0);
            // camera-generator defaults up to 2816
            EXPECT_EQ(h.sceneSwitches2984[0], v <= 2816 ? 0 : 1);
            EXPECT_EQ(h.flyMoves2988[1], v <= 2816 ? 1 : 0);
            // upgrades up to 2560: camera follows the route line, one stage per route
            EXPECT_EQ(h.cameraFollows, v <= 2560 ? 1 : 0);
            // A single stage ends on the last point, and with three points in the route that is
            // index 2.
            EXPECT_EQ(h.stageStart[0][1], v <= 2560 ? 2 : 0);
            // water and cloud values of files before 2560
            EXPECT_EQ(h.cloudHeight, v <= 2304 ? 100 : 0);
            EXPECT_EQ(h.waveDirection, v <= 2304 ? 90 : 0);
            // record corrections
            EXPECT_EQ(trackRecord(0, 1)->year, v <= 768 ? 2020 : 0);
            EXPECT_EQ(trackRecord(0, 1)->flightAltitude, (v == 1792 || v == 2048) ? 100 : 0);
            EXPECT_EQ(trackRecord(0, 0)->effects[1], v == 512 ? 100 : 0);
            EXPECT_EQ(projectModified, 0);
        }
    }
}

TEST_F(ProjectLoad, UnknownMagicAndVersionAreRefusedLeavingTheProject) {
    makeRoute(0, {{1, 2}, {3, 4}});
    projectModified = 1;
    // The address is kept to show that a refused load does not even rebuild the record table with
    // equal contents.
    const WaypointRecord* first = trackRecord(0, 0);
    std::vector<uint8_t> good = pv::writeOldProjectFile(pv::sampleOldProject(3840, pv::kMagicKhd5));
    // The magic is the first four bytes and the version the next four, so the rest of the file
    // stays valid and only these two can cause the refusal. 3841 lies just above the newest
    // version, and 999 is a number that no version uses.
    const struct {
        uint32_t magic;
        int32_t version;
        const char* message;
    } cases[] = {{0x12345678, 3840, "showMessage(33,10)"},
                 {0x50574D31, 3840, "showMessage(34,10)"},  // "PWM1": the sibling product
                 {pv::kMagicKhd5, 999, "showMessage(33,10)"},
                 {pv::kMagicKhd5, 3841, "showMessage(33,10)"}};
    for (const auto& c : cases) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data(), &c.magic, 4);
        std::memcpy(b.data() + 4, &c.version, 4);
        // The log adds up across calls, so it is emptied to count the messages of this load alone.
        projectLog().calls.clear();
        EXPECT_EQ(loadProject(put("bad.prj", b).c_str(), 0), -1);
        EXPECT_EQ(projectLog().count("showMessage"), c.message ? 1 : 0);
        if (c.message) { EXPECT_EQ(projectLog().count(c.message), 1); }
        EXPECT_EQ(trackCount(0), 2);
        EXPECT_EQ(trackRecord(0, 0), first);
        EXPECT_EQ(projectModified, 1);
        // The magic and the version are checked before the progress window opens, so a refusal at
        // this point must not show one.
        EXPECT_EQ(log_->count("openProgressRequester"), 0);
    }
    EXPECT_EQ(loadProject(u"/no/such/file.prj", 0), -1);
    EXPECT_EQ(lastProjectFileStatus(), ProjectFileStatus::cannotOpen);
    EXPECT_EQ(trackCount(0), 2);
}

// Snapshot of the open project that a refused load must leave as it was.
struct ProjectSnapshot {
    std::unique_ptr<ProjectHeader> header{new ProjectHeader(projectHeader)};
    int32_t counts[kTrackSlotCount];
    WaypointRecord* records[4];
    KeyThumbnail* picture = keyThumbnails[2];
    int32_t modified = projectModified;
    ProjectSnapshot() {
        for (int s = 0; s < kTrackSlotCount; ++s) counts[s] = trackCount(s);
        // The index walks the first two points of routes 0 and 1: i = 2 is route 0, point 1, and i
        // = 3 is route 1, point 1. makeOpenProject() creates exactly these four.
        for (int i = 0; i < 4; ++i) records[i] = trackRecord(i % 2, i / 2);
    }
    bool unchanged() const {
        if (std::memcmp(header.get(), &projectHeader, sizeof projectHeader) != 0) return false;
        for (int s = 0; s < kTrackSlotCount; ++s)
            if (counts[s] != trackCount(s)) return false;
        for (int i = 0; i < 4; ++i)
            if (records[i] != trackRecord(i % 2, i / 2)) return false;
        return picture == keyThumbnails[2] && modified == projectModified;
    }
};

// Fills what ProjectSnapshot watches: two points in routes 0 and 1, a picture at index 2 and the
// unsaved mark. These differ from a fresh project, so a load that resets first and refuses
// afterwards is noticed.
void makeOpenProject() {
    makeRoute(0, {{1, 2}, {3, 4}});
    makeRoute(1, {{5, 6}, {7, 8}});
    keyThumbnails[2] = static_cast<KeyThumbnail*>(std::calloc(1, sizeof(KeyThumbnail)));
    projectModified = 1;
}

// Cuts files of several layouts at many lengths. A refused load must leave the open project
// untouched, so the loader has to read and check the whole file before it replaces anything.
TEST_F(ProjectLoad, TruncatedFilesAreRefusedAtEveryLength) {
    makeOpenProject();
    const ProjectSnapshot before;
    // The list covers the newest version, the first one with the current header layout, and two
    // legacy versions in both flavours, whose headers differ in size.
    const std::pair<int32_t, uint32_t> files[] = {{3840, pv::kMagicKhd5}, {2304, pv::kMagicKhd5},
                                                  {1280, pv::kMagicKhd5}, {1280, pv::kMagicKst5},
                                                  {512, pv::kMagicKhd5},  {512, pv::kMagicKst5}};
    for (const auto& [v, magic] : files) {
        {
            pv::OldProjectFile f = pv::sampleOldProject(v, magic);
            // The camera point makes sure that the last track slot has data that can be cut.
            pv::addPoint(f, 10, 0, 0);
            const std::vector<uint8_t> whole = pv::writeOldProjectFile(f);
            // every few hundred bytes, plus both sides of every part boundary
            std::vector<size_t> lengths = {0, 3, 7, 8, 9, whole.size() - 1};
            // The parts follow the 8 bytes of magic and version in this order: header, one free
            // object of 904 bytes, one free text of 528 bytes, the track slots, and a picture with
            // its 4-byte index in front.
            const size_t header = 8 + pv::headerBytesInFile(v, magic);
            // Each boundary is cut exactly there and also 1 and 5 bytes before it, so a part is
            // once missing completely and once incomplete.
            for (size_t at : {header, header + 904, header + 904 + 528, whole.size() - pv::kPictureSize - 4})
                for (size_t d : {size_t(0), size_t(1), size_t(5)})
                    if (at > d) lengths.push_back(at - d);
            // The large step keeps the number of loads low while still cutting inside the long
            // parts: 11, 9984, 19957 and so on.
            for (size_t n = 11; n < whole.size(); n += 9973) lengths.push_back(n);
            for (size_t n : lengths) {
                SCOPED_TRACE("version " + std::to_string(v) + " cut at " + std::to_string(n));
                const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
                projectLog().calls.clear();
                ASSERT_EQ(loadProject(put("cut.prj", cut).c_str(), 0), -1);
                ASSERT_TRUE(before.unchanged());
                EXPECT_EQ(projectLog().count("showMessage(33,10)"), 1);
            }
            // The header pass refuses a file that lacks only its last byte, so it too checks the
            // file to the end, though it keeps just the header.
            EXPECT_EQ(loadProjectHeader(put("cut.prj", {whole.begin(), whole.end() - 1}).c_str()), -1);
            ASSERT_TRUE(before.unchanged());
        }
    }
}

// A 3840 file with one route point, one free text and one picture; patches
// at known offsets make it wrong in one way each.
TEST_F(ProjectLoad, CorruptCountsAndIndexesAreRefused) {
    makeOpenProject();
    const ProjectSnapshot before;
    pv::OldProjectFile f = pv::sampleOldProject(3840, pv::kMagicKhd5);
    const std::vector<uint8_t> whole = pv::writeOldProjectFile(f);
    // In a 3840 file the offsets equal those of the header struct, since magic and version fill
    // its first 8 bytes. The free objects start at 160096, and slot 0 follows one object and one
    // text at 160096 + 904 + 528 = 161528.
    const size_t freeObjects = 160096, freeTexts = freeObjects + 904, slot0 = freeTexts + 528;
    // A slot is a 4-byte count and then, for each point, 2304 record bytes and 360 key bytes.
    // Three points put slot 1 at 161528 + 4 + 3 * 2664 = 169524.
    const size_t record0 = slot0 + 4, slot1 = slot0 + 4 + 3 * (2304 + 360);
    const size_t picture = whole.size() - pv::kPictureSize - 4;
    // Comparisons with a NaN are false, so a plain test for "zero or less" would let it through;
    // it needs a case of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A double holds the 16-bit and 32-bit integers here exactly, so one column serves both
    // integer sizes and the frame rates.
    const struct {
        const char* what;
        size_t offset;
        int size;   // 2, 4 or 8 (a double)
        double value;
    } cases[] = {
        {"free objects above capacity", 174, 2, 5001},     {"negative free objects", 174, 2, -1},
        {"free texts above capacity", 176, 2, 2501},       {"negative free texts", 176, 2, -3},
        {"pictures above capacity", 3744, 4, 2501},        {"negative pictures", 3744, 4, -1},
        {"route points above capacity", slot0, 4, 2501},   {"negative route points", slot1, 4, -7},
        {"current route", 104, 4, 11},                     {"current route the camera track", 104, 4, 10},
        {"negative current route", 104, 4, -1},            {"current point", 60, 4, 2500},
        {"current point below -1", 64, 4, -2},              {"current stage", 19896, 2, 200},
        {"stage count", 19876, 2, 201},                    {"stage start", 19916 + 2, 2, 2500},
        {"easy stage count", 3160, 2, 51},                 {"current font style", 180, 2, 10},
        {"negative font style", 180, 2, -1},                {"free text font style", freeTexts + 8, 2, 10},
        {"route-line slot", record0 + 26, 2, 50},           {"picture index", picture, 4, 2500},
        {"negative picture index", picture, 4, -1},         {"zero frame rate", 16, 8, 0.0},
        {"negative frame rate", 16, 8, -25.0},              {"frame rate not a number", 16, 8, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the intact file, so exactly one value is wrong at a time. The
        // route-line slot case, for instance, writes 50 into the word 26 bytes into the first
        // record and changes nothing else.
        std::vector<uint8_t> b = whole;
        if (c.size == 2) { const int16_t v = int16_t(c.value); std::memcpy(b.data() + c.offset, &v, 2); }
        if (c.size == 4) { const int32_t v = int32_t(c.value); std::memcpy(b.data() + c.offset, &v, 4); }
        if (c.size == 8) std::memcpy(b.data() + c.offset, &c.value, 8);
        projectLog().calls.clear();
        EXPECT_EQ(loadProject(put("bad.prj", b).c_str(), 0), -1);
        EXPECT_TRUE(before.unchanged());
        EXPECT_EQ(projectLog().count("showMessage(33,10)"), 1);
        // The header pass must refuse the same files, even where the bad value sits in a track
        // record or at a picture and not in the header.
        EXPECT_EQ(loadProjectHeader(put("bad.prj", b).c_str()), -1);
        EXPECT_TRUE(before.unchanged());
    }
    // A text font style is checked only where the point has a text.
    std::vector<uint8_t> b = whole;
    // Font style 12 lies outside 0 to 9, but this point has no text yet, so the file loads. From
    // here on the open project is the loaded one and the snapshot no longer applies.
    b[record0 + 2144] = 12;
    EXPECT_EQ(loadProject(put("ok.prj", b).c_str(), 0), 0);
    b[record0 + 1676] = 1;  // hasText
    EXPECT_EQ(loadProject(put("bad.prj", b).c_str(), 0), -1);
}

TEST_F(ProjectLoad, NormalisationsOfTheLoad) {
    pv::OldProjectFile f = pv::sampleOldProject(3840, pv::kMagicKhd5);
    // A current point of -1 is accepted and becomes 0, whereas -2 is refused as corrupt in the
    // test above.
    pv::put32(f.header, 60, -1);                              // current point -1
    f.slots[0].keys[5][1].kind = 1;                           // route key kind 1 -> 3
    for (int k = 0; k < 3; ++k) pv::addPoint(f, 10, 1, 2);
    // The leg of the first camera key may be 0 because no key comes before it. A later leg has to
    // last at least one frame, so its 0 becomes 1.
    pv::put32(f.slots[10].records[0], 2188, 0);               // first leg 0 stays
    pv::put32(f.slots[10].records[2], 2188, 0);               // a later leg 0 becomes 1
    f.slots[10].keys[5][0].kind = 1;                          // camera key keeps 1
    // Four zero words count as a compass rose that was never set, and it gets its default place,
    // size and opacity.
    for (size_t off : {3722, 3724, 3726, 3728}) pv::put16(f.header, off, 0);
    // One non-zero word is enough to keep the navigation-ball group as the file has it, so X stays
    // 5 and Y stays 0 without getting a default.
    pv::put16(f.header, 3736, 5);                             // one navigation-ball word set
    ASSERT_EQ(loadProject(put("n.prj", f).c_str(), 0), 0);
    const ProjectHeader& h = projectHeader;
    EXPECT_EQ(h.currentPoint[0], 0);
    EXPECT_EQ(trackRecord(kCameraSlot, 0)->legDuration, 0);
    EXPECT_EQ(trackRecord(kCameraSlot, 2)->legDuration, 1);
    EXPECT_EQ(trackSlots[0].channels[5].keys[1].kind, 3);
    EXPECT_EQ(trackSlots[kCameraSlot].channels[5].keys[0].kind, 1);
    EXPECT_EQ(h.compassRoseX, 15);
    EXPECT_EQ(h.compassRoseY, 77);
    EXPECT_EQ(h.compassRoseSize, 75);
    EXPECT_EQ(h.compassRoseOpacity, 100);
    EXPECT_EQ(h.navigationBallX, 5);
    EXPECT_EQ(h.navigationBallY, 0);
    EXPECT_EQ(h.cameraZoomCorrection, 1000);                  // 0 in the file
    // version 512: a negative free-object word at +850 reads as 0
    pv::OldProjectFile old = pv::sampleOldProject(512, pv::kMagicKhd5);
    pv::put16(old.freeObjects[0], 850, -4);
    ASSERT_EQ(loadProject(put("o.prj", old).c_str(), 0), 0);
    int16_t w;
    // The word is read by its offset with memcpy, which needs neither a named field nor a suitable
    // alignment.
    std::memcpy(&w, reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 850, 2);
    EXPECT_EQ(w, 0);
}

// A free text linked to a waypoint by an earlier build kept the route in the
// record's first word: it loads still linked, the route in its field (+476).
// A route already in its field stays, whatever the first word holds.
TEST_F(ProjectLoad, FreeTextLinksOfEarlierSavesKeepTheirRoute) {
    // The field wins when it names a route; the first word is used only when the field is 0. So 3
    // and 0 give route 3, while 5 and 3 also give 3.
    const struct {
        const char* name;
        int32_t firstWord, field, route;
    } cases[] = {
        {"earlier save: route in the first word", 3, 0, 3},
        {"earlier save, route 0", 0, 0, 0},
        {"route in its field", 0, 3, 3},
        {"first word naming another route", 5, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pv::OldProjectFile f = pv::sampleOldProject(3840, pv::kMagicKhd5);
        // The in-use words start at 36 with two bytes per route, so route 3 is marked at 42.
        pv::put16(f.header, 36 + 2 * c.route, 1);              // routeInUse
        pv::addPoint(f, c.route, 10, 20);
        pv::addPoint(f, c.route, 11, 21);
        // The serial at +56 of the waypoint and the link at +4 of the text must be equal, since
        // the link finds its waypoint by this number.
        pv::put32(f.slots[c.route].records[1], 56, 4711);      // the waypoint's serial
        pv::put32(f.freeTexts[0], 4, 4711);                    // the link
        pv::put32(f.freeTexts[0], 0, c.firstWord);
        pv::put32(f.freeTexts[0], 476, c.field);
        ASSERT_EQ(loadProject(put("l.prj", f).c_str(), 0), 0);
        EXPECT_EQ(freeTextRecords[0].freeTextLinkSerial, 4711);
        EXPECT_EQ(freeTextRecords[0].freeTextLinkRoute, c.route);
    }
}

TEST_F(ProjectLoad, CameraKeyZeroSetsThePanelAndTheFrame) {
    pv::OldProjectFile f = pv::sampleOldProject(3840, pv::kMagicKhd5);
    pv::put16(f.header, 3680, 1);                             // flat map
    pv::putDouble(f.header, 3808, 48.5);                      // editor view latitude
    pv::putDouble(f.header, 3696, 7.0);                       // its sixth value
    pv::addPoint(f, 10, 3, 4);
    pv::addPoint(f, 10, 5, 6);
    f.slots[10].keys[4][0].value = 1234.0;
    pv::put16(f.slots[10].records[0], 8, 40);                 // stay
    pv::put32(f.slots[10].records[0], 2188, 30);              // leg of key 0
    pv::put32(f.slots[10].records[0], 2176, 20);              // ease-in
    pv::put16(f.slots[10].records[0], 2300, 2019);
    // The current points start at 60 with four bytes per slot, so 100 is the camera track in slot
    // 10. Key 1 is chosen on purpose: the panel must still show key 0, with longitude 3 and not 5,
    // while the stored current key stays 1.
    pv::put32(f.header, 100, 1);                              // current camera key 1
    ASSERT_EQ(loadProject(put("c.prj", f).c_str(), 0), 0);
    EXPECT_EQ(cameraEditValues.longitude, 3.0);
    EXPECT_EQ(cameraEditValues.range, 1234.0);
    EXPECT_EQ(cameraEditValues.stay, 40);
    EXPECT_EQ(cameraEditValues.easeIn, 20);
    EXPECT_EQ(cameraEditValues.year, 2019);
    // The frame comes from the leg of key 0, which is 30, and not from its stay of 40.
    EXPECT_EQ(currentFrame, 30);
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 1);
    EXPECT_DOUBLE_EQ(altitudeScale, 60.7405775641);
    // The copy collects the editor view from two places in the header: its first value from 3808
    // and its sixth from 3696.
    EXPECT_EQ(editorViewCopy[0], 48.5);
    EXPECT_EQ(editorViewCopy[5], 7.0);
}

TEST_F(ProjectLoad, StringsFromTheFileAreTerminatedAndNamesStayInTheirFolder) {
    pv::OldProjectFile f = pv::sampleOldProject(3840, pv::kMagicKhd5);
    // The name field is 160 bytes, or 80 characters, and is filled to the end. The load must put a
    // terminator in the last one, which leaves a length of 79; a text line of 41 characters is cut
    // to 40 in the same way.
    std::fill(f.header.begin() + 520, f.header.begin() + 520 + 160, 0x41);   // font 0 name, no terminator
    std::vector<uint8_t>& r = f.slots[0].records[1];
    std::fill(r.begin() + 1684, r.begin() + 1684 + 82, 0x42);               // text line 0, no terminator
    // A folder name that climbs out with ".." is emptied as a whole, not shortened, while a plain
    // name in the same kind of field stays as it is.
    const std::u16string escape = u"../../etc";
    std::memcpy(r.data() + 916 + 112, escape.c_str(), escape.size() * 2);   // head object folder
    const std::u16string plain = u"747";
    std::memcpy(r.data() + 60 + 112, plain.c_str(), plain.size() * 2);      // stopover object folder
    ASSERT_EQ(loadProject(put("s.prj", f).c_str(), 0), 0);
    EXPECT_EQ(textLength16(projectHeader.fontStyles[0].fontFile, 80), 79u);
    EXPECT_EQ(textLength16(trackRecord(0, 1)->textLines[0], 41), 40u);
    EXPECT_EQ(trackRecord(0, 1)->headObject.objectFolder[0], 0);
    EXPECT_EQ(std::u16string(trackRecord(0, 1)->stopoverObject.objectFolder), u"747");
}

TEST_F(ProjectLoad, BackupLoadKeepsTheBackupAndTheUnsavedMark) {
    ASSERT_EQ(writeProjectBackup(), 0);
    char16_t backup[kDataFolderCapacity];
    ASSERT_TRUE(projectBackupPath(backup, kDataFolderCapacity));
    // With 1 as the second argument the file is treated as a recovered backup: its changes are
    // still unsaved, so the mark is set and the backup stays on disk. The ordinary load after it
    // clears both.
    ASSERT_EQ(loadProject(backup, 1), 0);
    EXPECT_EQ(projectModified, 1);
    EXPECT_EQ(projectBackupExists(), 1);
    ASSERT_EQ(loadProject(put("p.prj", pv::sampleOldProject(3840, pv::kMagicKhd5)).c_str(), 0), 0);
    EXPECT_EQ(projectModified, 0);
    EXPECT_EQ(projectBackupExists(), 0);
    // progress: opened with UI text 504, closed with 1 after a load
    EXPECT_EQ(log_->count("openProgressRequester(504)"), 2);
    EXPECT_EQ(log_->count("closeProgressRequester(1)"), 2);
    EXPECT_GE(log_->count("progress(100)"), 2);
}

TEST_F(ProjectLoad, HeaderPassLoadsNoRecords) {
    // Starts from a filled project to show that a successful header pass also drops the old points
    // and pictures, which would not belong to the new header.
    makeOpenProject();
    pv::OldProjectFile f = pv::sampleOldProject(2560, pv::kMagicKhd5);
    pv::put16(f.header, 3780, 9);
    ASSERT_EQ(loadProjectHeader(put("h.prj", f).c_str()), 0);
    EXPECT_EQ(projectHeader.mapOption3780, 9);
    EXPECT_EQ(trackCount(0), 0);
    EXPECT_EQ(trackRecord(0, 0), nullptr);
    EXPECT_EQ(keyThumbnails[2], nullptr);
    EXPECT_EQ(projectModified, 0);
    // Version 2560 would get 1 here from a whole load, so the 0 shows that the header pass leaves
    // out the camera-generator defaults.
    EXPECT_EQ(projectHeader.flyMoves2988[1], 0);   // set only by the whole load
    EXPECT_EQ(log_->count("openProgressRequester"), 0);
}

TEST_F(ProjectLoad, OpenCommandRebuildsMapsAndResetsThePanel) {
    pv::OldProjectFile f = pv::sampleOldProject(3840, pv::kMagicKhd5);
    pv::put16(f.header, 158, 5);                    // objects page
    pv::put16(f.header, 148, 3);                    // side-panel tab
    const std::u16string file = put("open.prj", f);
    makeRoute(3, {{1, 1}, {2, 2}});
    // The fake file picker returns this path, so the command runs through without a window.
    log_->pickedPath = file;
    // Reports that the map settings differ, so the command has to set up the map layers once for
    // the new project.
    log_->mapSettingsDiffer = -1;
    ASSERT_EQ(openProjectDialog(), 0);
    EXPECT_EQ(std::u16string(programSettings.projectPath), file);
    // The tab and page saved in the file are not taken over: page 5 becomes 2 and tab 3 becomes 0,
    // so the panel opens in its starting state.
    EXPECT_EQ(projectHeader.sidePanelPages[1], 2);
    EXPECT_EQ(projectHeader.sidePanelTab, 0);
    EXPECT_EQ(log_->count("setupMapLayers"), 1);
    EXPECT_EQ(log_->count("selectRadioButton"), 6);
    EXPECT_EQ(log_->count("refreshCountdown(20)"), 1);
    EXPECT_EQ(log_->count("setCameraViewpoint(1)"), 1);
    EXPECT_LT(log_->count("storeMapSettingsCopy"), 2);
    // cancelled and refused: the open project stays
    const ProjectSnapshot before;
    log_->pickCancels = true;
    EXPECT_EQ(openProjectDialog(), -1);
    EXPECT_TRUE(before.unchanged());
    log_->pickCancels = false;
    std::vector<uint8_t> cut = pv::writeOldProjectFile(f);
    cut.resize(cut.size() - 100);
    log_->pickedPath = put("cut.prj", cut);
    EXPECT_EQ(openProjectDialog(), -1);
    EXPECT_TRUE(before.unchanged());
    // The path in the settings changes only after a successful load, so it still names the first
    // file after the cancelled and the refused attempt.
    EXPECT_EQ(std::u16string(programSettings.projectPath), file);
}

}  // namespace

namespace {

// Files kept in the repository: the two legacy flavours written by the
// generator's tool, and every regression input of the fuzz target.
TEST_F(ProjectLoad, CommittedFixturesLoadAndFuzzInputsAreRefusedOrLoaded) {
    // KST_TEST_DATA names the data folder when it is set; otherwise the path is relative, and the
    // test has to run from the folder that contains tests.
    const std::filesystem::path data = std::getenv("KST_TEST_DATA") ? std::getenv("KST_TEST_DATA") : "tests/data";
    for (const char* name : {"sample_v512_KHD5.prj", "sample_v1024_Kst5.prj"}) {
        SCOPED_TRACE(name);
        resetProjectForTest(25.0);
        ASSERT_EQ(loadProject(u16(data / "files" / name).c_str(), 0), 0);
        EXPECT_EQ(trackCount(0), 3);
        EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[1].value, 11.0);
        EXPECT_EQ(projectHeader.freeTextCount, 1);
        EXPECT_EQ(countKeyThumbnails(), 0);
        EXPECT_EQ(projectHeader.cameraFollows, 1);
        // Only files up to version 768 get the year 2020, so the version 512 sample has it and the
        // version 1024 sample keeps 0. The file name tells the two apart.
        EXPECT_EQ(trackRecord(0, 0)->year, std::string(name).find("512") != std::string::npos ? 2020 : 0);
    }
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data / "files" / "fuzz")) {
        SCOPED_TRACE(entry.path().filename().string());
        // An input may load and so replace the open project, which is why each round builds it
        // again and takes a new snapshot.
        makeOpenProject();
        const ProjectSnapshot before;
        // Both outcomes are allowed, since an input may be valid. Only a refusal carries a
        // condition: the open project must be unchanged.
        if (loadProject(u16(entry.path()).c_str(), 0) != 0) { EXPECT_TRUE(before.unchanged()); }
        ++inputs;
        resetProjectForTest(25.0);
    }
    // Without a minimum count the test would pass on an empty folder and check nothing.
    EXPECT_GE(inputs, 2);
}

}  // namespace
