// Legacy conversion: the header copy table, reading and record corrections,
// line styles, stage rebuild, camera range re-mapping and newer defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "file_fakes.h"
#include "platform/platform.h"
#include "project_versions.h"

namespace pv = project_versions;

namespace {

// The raw view lets the tests check the header by byte offset, so a field that shifts in the
// struct shows up even when its name still compiles.
uint8_t* headerBytes() { return reinterpret_cast<uint8_t*>(&projectHeader); }
// The factor 31 is odd, so 256 neighbouring offsets give 256 different bytes, and a copy taken
// from a slightly wrong offset fails. For example, offset 0 gives 7, offset 8 gives 255 and offset
// 9 wraps to 30.
uint8_t pattern(size_t i) { return uint8_t(i * 31 + 7); }

// The project lives in globals that outlast a test, so SetUp puts back a new 25 fps project before
// each one. load() sends the built file through the real loader, and the tests then read the
// globals.
class Legacy : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = &installFakeFileServices();
        resetProjectForTest(25.0);
    }
    // Loads `f`; the test fails when the load does.
    void load(const pv::OldProjectFile& f) {
        writeBytes(data_.data() / "l.prj", pv::writeOldProjectFile(f));
        // A failed ASSERT leaves only this helper: the calling test goes on, and its own checks
        // then run on whatever project is open.
        ASSERT_EQ(loadProject(u16(data_.data() / "l.prj").c_str(), 0), 0);
    }
    TempDataFolder data_;
    FileServiceLog* log_ = nullptr;
};

// Calls the conversion directly, with no file. The legacy header is filled with position-dependent
// bytes, so a copied header byte reveals which legacy offset it came from, and an untouched one
// still equals the new-project default.
TEST_F(Legacy, HeaderCopyTable) {
    for (int full = 0; full <= 1; ++full) {
        // Without a reset for each pass, bytes copied by the first pass could pass for defaults in
        // the second.
        resetProjectForTest(25.0);
        // The header is over 160000 bytes long, so the copy goes on the heap rather than the
        // stack.
        std::unique_ptr<ProjectHeader> defaults(new ProjectHeader(projectHeader));
        const uint8_t* d = reinterpret_cast<const uint8_t*>(defaults.get());
        for (size_t i = 0; i < kLegacyHeaderSize; ++i) legacyHeader[i] = pattern(i);
        legacyHeader[3036] = 2;  // cloud option 2 reads as 1
        convertLegacyHeader(full);
        const uint8_t* h = headerBytes();
        // legacy offset, header offset, length
        const size_t copied[][3] = {
            {0, 8, 50},       {8, 16, 8},      {96, 104, 4},     {2434, 2442, 2},  {2436, 2492, 1},
            {2947, 3003, 1},  {2996, 3004, 40}, {3037, 3045, 55}, {3092, 3160, 4},  {3096, 3164, 20},
            {3216, 3464, 20}, {3236, 3514, 42}, {3278, 3616, 10}, {3288, 3632, 151}, {3440, 3784, 4},
            {3448, 3792, 62}, {3514, 3858, 18}, {3510, 3788, 4},  {3510, 3854, 4},  {3344, 13172, 2},
            {3344, 3688, 2},  {12820, 13164, 2}, {12824, 13168, 4}, {13230, 15174, 2},
        };
        // The distance between the two offsets grows along the table: legacy 8 goes to 16, 2947 to
        // 3003 and 3448 to 3792. Legacy 3344 and 3510 are each listed twice because their bytes
        // land in two header places.
        for (const auto& c : copied)
            for (size_t k = 0; k < c[2]; ++k)
                ASSERT_EQ(h[c[1] + k], pattern(c[0] + k)) << "legacy +" << c[0] + k << " header +" << c[1] + k;
        // Legacy 3036 falls between the rows that end at 3035 and start at 3037, because it is
        // translated and not copied: the 2 set above arrives as 1.
        EXPECT_EQ(h[3044], 1);
        // header bytes that keep their new-project values
        for (size_t off : {58, 59, 110, 111, 150, 151, 204, 207, 460, 463, 518, 519, 2407, 2411,
                           520 + 181, 520 + 3 * 188 + 186, 520 + 9 * 188 + 187})
            EXPECT_EQ(h[off], d[off]) << "header +" << off;
        // map layers: bytes 0..1123 and 1128..1155 in place, the word at 1156 to 1158
        for (int r = 0; r < kMapLayerCount; ++r) {
            const size_t from = 3536 + 1160 * size_t(r), to = 3880 + 1160 * size_t(r);
            // Layer 7 keeps its defaults in both passes. Layers 2 and 3 are taken only when the
            // argument is 1, so the pass with 0 must leave them at their defaults.
            const bool taken = r != 7 && (full || (r != 2 && r != 3));
            for (size_t k : {0, 4, 1123, 1128, 1155})
                EXPECT_EQ(h[to + k], taken ? pattern(from + k) : d[to + k]) << "layer " << r << " byte " << k;
            EXPECT_EQ(h[to + 1158], taken ? pattern(from + 1156) : d[to + 1158]);
            // The last word moves up by two bytes, so 1156 and 1157 of the new layout have no
            // source and stay at their defaults, as do 1124 to 1127.
            for (size_t k : {1124, 1127, 1156, 1157}) EXPECT_EQ(h[to + k], d[to + k]) << "layer " << r;
        }
        // route-line slots, stages and the element-settings memory are not in the legacy header
        EXPECT_EQ(std::memcmp(h + 13174, d + 13174, 15174 - 13174), 0);
        // The two bytes at 15174 are left out between the two compares because the table fills
        // them from legacy 13230.
        EXPECT_EQ(std::memcmp(h + 15176, d + 15176, 160096 - 15176), 0);
    }
}

// A legacy file whose route 0 has `n` points.
pv::OldProjectFile legacyFile(int32_t version, uint32_t magic, int n) {
    // The sample brings three points in route 0. With n = 4 the loop adds one at longitude 13,
    // latitude 50; with n below 3 the resize cuts the route instead.
    pv::OldProjectFile f = pv::sampleOldProject(version, magic);
    for (int i = 3; i < n; ++i) pv::addPoint(f, 0, 10 + i, 50);
    f.slots[0].records.resize(size_t(n));
    // Each channel holds one key per point, so the channels must be cut to the same length as the
    // records.
    for (auto& ch : f.slots[0].keys) ch.resize(size_t(n));
    return f;
}

// Four points in a 1280 file: two share style 2 and two name no usable style. Each point with a
// valid style must get a route-line slot of its own, filled from the style tables and the point's
// own colours.
TEST_F(Legacy, LineStylesBecomeRouteLineSlots) {
    // 1280: sizes were percent; a style index of 0xFFFF or outside the table keeps no line
    pv::OldProjectFile f = legacyFile(1280, pv::kMagicKhd5, 4);
    // Styles are 12 bytes each from 12870, so style 2 starts at 12894. The next table begins at
    // 12990, which is 120 bytes on and leaves room for ten styles, 0 to 9; that puts style 12
    // below outside the table.
    const size_t style2 = 12870 + 2 * 12;
    pv::put16(f.legacy, style2 + 8, 95);               // body height
    pv::put16(f.legacy, style2 + 10, 40);              // body width
    pv::put16(f.legacy, 12990 + 2 * 12, 17);           // objectGroup1 form
    pv::put16(f.legacy, 12850 + 2 * 2, 1);             // lineKind
    const struct {
        uint16_t style;
        bool ownLine;
    } points[] = {{2, true}, {0xFFFF, false}, {12, false}, {2, true}};
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t>& r = f.slots[0].records[size_t(i)];
        // The word at 14 switches the line on and the word at 26 names the style. After the load
        // the word at 26 is read as routeLineSlot, so the conversion has to replace the style
        // index with a slot number.
        pv::put16(r, 14, 1);
        pv::put16(r, 26, points[i].style);
        pv::put32(r, 16, int32_t(0xFF112233));          // colour1
        r[20] = 3;                                      // stripe pattern
        pv::put32(r, 2296, int32_t(0xFF445566));        // colour2
    }
    load(f);
    int used = 0;
    for (int s = 0; s < kRouteLineSlotCount; ++s) used += projectHeader.lineSlotInUse[s] != 0;
    // The two points without a usable style must not take up a slot.
    EXPECT_EQ(used, 2);
    for (int i = 0; i < 4; ++i) {
        const WaypointRecord* r = trackRecord(0, i);
        SCOPED_TRACE(i);
        // Slot 0 is also a real slot number, so it is the cleared switch that marks a point
        // without a line.
        if (!points[i].ownLine) {
            EXPECT_EQ(r->lineSwitch, 0);
            EXPECT_EQ(r->routeLineSlot, 0);
            continue;
        }
        const int s = r->routeLineSlot;
        ASSERT_LT(s, kRouteLineSlotCount);
        // A style height of 95 becomes 950 and a width of 40 becomes 400, because the new fields
        // count in tenths of a percent.
        EXPECT_EQ(projectHeader.bodyGroup[s].height, 950);
        EXPECT_EQ(projectHeader.bodyGroup[s].width, 400);
        EXPECT_EQ(projectHeader.objectGroup1[s].form, 17);
        EXPECT_EQ(projectHeader.lineKind[s], 1);
        EXPECT_EQ(projectHeader.lineArtDistance[s], 100);
        EXPECT_EQ(projectHeader.colour1[s], 0xFF112233u);
        EXPECT_EQ(projectHeader.colour2[s], 0xFF445566u);
        EXPECT_EQ(projectHeader.stripePattern[s], 3);
    }
    // The first and last points share a style but not a slot, so changing the line of one leaves
    // the other as it is.
    EXPECT_NE(trackRecord(0, 0)->routeLineSlot, trackRecord(0, 3)->routeLineSlot);
}

// The test writes no style table here. Style 9 must still give a complete line, which shows that
// these versions take their styles from built-in defaults.
TEST_F(Legacy, OldestVersionsGetTheDefaultStylesAndNoCameraTrack) {
    for (int32_t v : {512, 768}) {
        pv::OldProjectFile f = legacyFile(v, pv::kMagicKhd5, 3);
        pv::put16(f.slots[0].records[1], 14, 1);
        pv::put16(f.slots[0].records[1], 26, 9);
        // Legacy 48 corresponds to header 56, which is 36 + 2 * 10, the in-use word of the camera
        // track in slot 10. It is set here so that the 0 expected below proves it was dropped.
        pv::put16(f.legacy, 48, 1);                    // not carried by these versions
        load(f);
        const int s = trackRecord(0, 1)->routeLineSlot;
        EXPECT_EQ(projectHeader.lineKind[s], 2);
        EXPECT_EQ(projectHeader.bodyGroup[s].form, 4);
        EXPECT_EQ(projectHeader.bodyGroup[s].surface, 2);
        EXPECT_EQ(projectHeader.objectGroup1[s].form, 12);
        EXPECT_EQ(projectHeader.objectGroup2[s].form, 6);
        EXPECT_EQ(projectHeader.objectGroup2[s].height, 1000);
        EXPECT_EQ(projectHeader.lineArtDistance[s], 100);
        EXPECT_EQ(projectHeader.routeInUse[10], 0);
        EXPECT_EQ(cameraKeySelected[0], 1);
        EXPECT_EQ(trackRecord(0, 1)->year, 2020);
    }
    // the short flavour converts route 0 only
    pv::OldProjectFile f = legacyFile(768, pv::kMagicKst5, 3);
    pv::addPoint(f, 1, 0, 0);
    pv::put16(f.slots[1].records[0], 14, 1);
    pv::put16(f.slots[1].records[0], 26, 3);
    load(f);
    // Route 1 is left as read: its switch stays on, and the raw style index 3 now stands where a
    // slot number is expected.
    EXPECT_EQ(trackRecord(1, 0)->lineSwitch, 1);
    EXPECT_EQ(trackRecord(1, 0)->routeLineSlot, 3);
}

TEST_F(Legacy, ReadingAndRecordCorrections) {
    pv::OldProjectFile f = legacyFile(1792, pv::kMagicKhd5, 3);
    f.legacy[3043] = 1;                                 // navigation-ball preset 1 -> 4
    f.legacy[3036] = 2;                                 // cloud option 2 -> 1
    f.slots[0].records[1][22] = 1;                      // head option 1 -> 3
    load(f);
    EXPECT_EQ(projectHeader.navigationBallPreset, 4);
    EXPECT_EQ(projectHeader.cloudOption3044, 1);
    EXPECT_EQ(trackRecord(0, 1)->headOption21[1], 3);
    EXPECT_EQ(trackRecord(0, 1)->flightAltitude, 100);
    // up to 1536: overlay presets off, depth of field 50 / 50
    pv::OldProjectFile g = legacyFile(1536, pv::kMagicKst5, 3);
    // Non-zero values go in first, so the results below can only come from the load overwriting
    // them.
    g.legacy[3041] = 5;
    pv::put16(g.legacy, 3044, 9);
    load(g);
    EXPECT_EQ(projectHeader.compassRosePreset, 0);
    EXPECT_EQ(projectHeader.depthOfFieldStrength, 50);
    EXPECT_EQ(projectHeader.depthOfFieldFocalLength, 50);
    EXPECT_EQ(projectHeader.option3623, 1);
    // 512: the effect words of the shorter record
    load(legacyFile(512, pv::kMagicKhd5, 3));
    const WaypointRecord* r = trackRecord(0, 2);
    EXPECT_EQ(r->effects[0], 0);
    EXPECT_EQ(r->effects[19], 100);
    // These are the values for words 20 to 27 in order, so word 20 must be 1000, word 23 must be
    // 20 and word 27 must be 1000 again.
    const int16_t tail[] = {1000, 0, 100, 20, 0, 0, 100, 1000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r->effects[20 + i], tail[i]) << i;
    EXPECT_EQ(r->effects[kFxCount - 1], 1000);
    EXPECT_EQ(r->year, 2020);
}

// 2048 with the several-stages flag (+3792, legacy +3448): stages from the marks.
TEST_F(Legacy, StagesAreRebuiltFromStageEndMarks) {
    // With ten points and a mark on point 5, stage 0 runs from 0 to 5 and stage 1 from 5 to 9.
    // Start entries after the last stage hold the last point, 9. A marked point's leg duration,
    // 77, becomes the length of the stage that ends there, while the last stage gets 625.
    const struct {
        std::vector<int> marks;
        int stages;
        std::vector<int> starts;     // first three stage starts
        std::vector<int> durations;  // first stage durations
    } cases[] = {
        {{5}, 2, {0, 5, 9}, {77, 625}},
        {{}, 1, {0, 9, 9}, {625}},
        {{0}, 1, {0, 9, 9}, {625}},          // a mark on the first point starts nothing
    };
    for (const auto& c : cases) {
        pv::OldProjectFile f = legacyFile(2048, pv::kMagicKhd5, 10);
        pv::put32(f.legacy, 3448, 1);
        for (int k : c.marks) {
            std::vector<uint8_t>& r = f.slots[0].records[size_t(k)];
            r[2192] = 1;                                 // stageEnd
            pv::put16(r, 4, 1);                          // a stopover
            pv::put32(r, 2188, 77);
        }
        load(f);
        const ProjectHeader& h = projectHeader;
        EXPECT_EQ(h.stageCount[0], c.stages);
        for (size_t i = 0; i < c.starts.size(); ++i) EXPECT_EQ(h.stageStart[0][i], c.starts[i]) << i;
        // A project holds at most 200 stages, so entry 200 is the one after the last possible
        // stage and must be filled too.
        EXPECT_EQ(h.stageStart[0][200], 9);
        for (size_t i = 0; i < c.durations.size(); ++i) EXPECT_EQ(h.stageDuration[0][i], c.durations[i]) << i;
        // The marks are normalised as well: one on the first point is cleared, and the last point
        // gets one even if the file had none.
        EXPECT_EQ(trackRecord(0, 0)->stageEnd, 0);
        EXPECT_EQ(trackRecord(0, 9)->stageEnd, 1);
        EXPECT_EQ(std::u16string(h.stageName[0][0]), u"Stage 1");
        if (c.stages == 2) { EXPECT_EQ(std::u16string(h.stageName[0][1]), u"Stage 2"); }
    }
    // One stage per route without the flag: its duration from the low word of +2420 (legacy +2412).
    pv::OldProjectFile f = legacyFile(2048, pv::kMagicKhd5, 4);
    // Only the low word counts: 0x00010123 gives 0x0123, which is 291, and the 1 in the high word
    // is dropped.
    pv::put32(f.legacy, 2412, 0x00010123);
    load(f);
    EXPECT_EQ(projectHeader.stageDuration[0][0], 0x0123);
    EXPECT_EQ(projectHeader.stageStart[0][1], 3);
}

TEST_F(Legacy, CameraRangesMoveToTheQuadraticLaw) {
    pv::OldProjectFile f = legacyFile(2048, pv::kMagicKhd5, 3);
    // The ranges cover the upper limit, the lower limit, a value between them, one below (100) and
    // one above (3e7). The last two must be clamped, since the logarithm has no value for a range
    // under 499.
    const double ranges[] = {21576525.0, 500.0, 1e7, 100.0, 3e7};
    for (double r : ranges) {
        pv::addPoint(f, 10, 0, 0);
        f.slots[10].keys[4].back().value = r;
    }
    pv::putDouble(f.legacy, 3480, 1e6);                  // editor view range (+3824)
    load(f);
    // The law maps both limits to themselves. At 500 the logarithm of 1 is 0, which leaves 500; at
    // 21576525 the root s comes to 4645, and 4645 squared plus 500 is 21576525 again.
    auto law = [](double c) {
        const double s = 633.3539784506338 * std::log10(c - 499.0);
        return 500.0 + s * s;
    };
    const KeyChannel& ch = trackSlots[kCameraSlot].channels[kChRange];
    EXPECT_NEAR(ch.keys[0].value, 21576525.0, 0.5);
    EXPECT_DOUBLE_EQ(ch.keys[1].value, 500.0);
    EXPECT_DOUBLE_EQ(ch.keys[2].value, law(1e7));
    EXPECT_DOUBLE_EQ(ch.keys[3].value, 500.0);
    EXPECT_NEAR(ch.keys[4].value, 21576525.0, 0.5);
    EXPECT_DOUBLE_EQ(projectHeader.editorView[2], law(1e6));
    // A fixed number guards against the same mistake in both the loader and the lambda above.
    EXPECT_NEAR(projectHeader.editorView[2], 14440398.0115, 1e-3);  // worked out by hand
}

TEST_F(Legacy, CameraGeneratorTakesCameraKeyZeroInFixedModes) {
    pv::OldProjectFile f = pv::sampleOldProject(2816, pv::kMagicKhd5);
    f.header[152] = 2;                                   // static camera
    // Three camera points match the three points of the sample's route 0. The equal count is what
    // lets the camera's view channels be copied to the route.
    for (int k = 0; k < 3; ++k) pv::addPoint(f, 10, 0, 0);
    // The channels run longitude, latitude, range, pitch, azimuth, horizon. The generator pose
    // stores latitude before longitude and azimuth before pitch, so the checks below cross over in
    // both pairs.
    const double pose[6] = {7, 6, 5000, 30, 40, 2};      // channels 2..7
    for (int c = 2; c <= 7; ++c)
        for (auto& key : f.slots[10].keys[c]) key.value = pose[c - 2];
    for (int i = 0; i < 4; ++i) f.header[2984 + i] = 1;
    load(f);
    const ProjectHeader& h = projectHeader;
    EXPECT_EQ(h.generatorPose[1], 7.0);   // +2752 longitude
    EXPECT_EQ(h.generatorPose[0], 6.0);   // +2744 latitude
    EXPECT_EQ(h.generatorPose[2], 5000.0);
    EXPECT_EQ(h.generatorPose[4], 30.0);  // +2776 pitch
    EXPECT_EQ(h.generatorPose[3], 40.0);  // +2768 azimuth
    EXPECT_EQ(h.generatorPose[5], 2.0);
    EXPECT_EQ(h.sceneSwitches2984[0], 0);
    // route 0 has as many points as the camera track: its view channels are the camera's
    EXPECT_EQ(trackSlots[0].channels[kChRange].keys[2].value, 5000.0);
    EXPECT_EQ(trackSlots[0].channels[kChHorizon].keys[0].value, 2.0);
    EXPECT_EQ(trackSlots[0].channels[kChViewLongitude].keys[0].value, 10.0);  // channel 2 untouched
}

TEST_F(Legacy, UpgradeOrdersTheLayerSelectionWords) {
    pv::OldProjectFile f = pv::sampleOldProject(2560, pv::kMagicKhd5);
    // Rows are three words, so row 2 starts at 3752 + 12 = 3764 and row 3 at 3770. Each column is
    // ordered on its own: 3000 and 2000 change places while 10 and 20 beside them stay.
    pv::put16(f.header, 3764, 3000);
    pv::put16(f.header, 3770, 2000);                     // smaller: swapped
    pv::put16(f.header, 3766, 10);
    pv::put16(f.header, 3772, 20);                       // in order: kept
    pv::putDouble(f.header, 16, 25.0);
    load(f);
    EXPECT_EQ(projectHeader.layerSelection3752[2][0], 2000);
    EXPECT_EQ(projectHeader.layerSelection3752[3][0], 3000);
    EXPECT_EQ(projectHeader.layerSelection3752[2][1], 10);
    EXPECT_EQ(projectHeader.layerSelection3752[3][1], 20);
    EXPECT_EQ(projectHeader.cameraDateYear, projectHeader.routeDateYear);
}

}  // namespace
