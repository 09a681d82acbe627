/*
 * Pins the built-in camera tables to known values, so that an accidental edit of a number is
 * caught. The fly-in and fly-out tables for globe and flat map go through expectFlags, which
 * compares the flags of each key and checks the time axis; selected positions, ranges and times
 * are then compared one by one. The camera profiles are checked both as raw key counts and through
 * evalPresetChannel, and the fly-in lengths against a list of seconds.
 */
#include "anim_fixture.h"

#include <vector>

namespace {

using Flags = std::vector<int32_t>;

// Besides the flags, this enforces the time rule of a move: keys start at exactly 0.0, grow
// strictly and end at exactly 1.0. The size checks are ASSERTs because the loops index both tables
// by them; a failure leaves this helper only, and the calling test goes on. Each expected row
// needs at least one key, since the last key is read as count - 1.
void expectFlags(const CameraPresetKeys* table, int count, const std::vector<Flags>& expected, const char* what) {
    ASSERT_EQ(int(expected.size()), count) << what;
    for (int p = 0; p < count; ++p) {
        const CameraPresetKeys& m = table[p];
        ASSERT_EQ(m.count, int(expected[p].size())) << what << " no. " << p + 1;
        for (int k = 0; k < m.count; ++k) {
            EXPECT_EQ(m.keys[k].flags, expected[p][k]) << what << " no. " << p + 1 << " key " << k;
            if (k > 0) {
                EXPECT_GT(m.keys[k].time, m.keys[k - 1].time) << what << " no. " << p + 1;
            }
        }
        EXPECT_EQ(m.keys[m.count - 1].time, 1.0) << what << " no. " << p + 1;
        EXPECT_EQ(m.keys[0].time, 0.0) << what << " no. " << p + 1;
    }
}

// Builds the row of a move with n equal keys and one differing key at either end: run(0x80, 4,
// 0x283A, false) is four times 0x283A followed by 0x80, five keys in all.
Flags run(int32_t lead, int n, int32_t flags, bool leadFirst) {
    Flags f;
    if (leadFirst) f.push_back(lead);
    for (int i = 0; i < n; ++i) f.push_back(flags);
    if (!leadFirst) f.push_back(lead);
    return f;
}

TEST(CameraPresets, GlobeMoves) {
    const std::vector<Flags> in = {
        {0x78, 0x80}, {0x40, 0xC0, 0xC0, 0x80}, {0, 0x80}, {0, 0x80}, {0, 0x80}, {0, 0x80},
        {0x6F38, 0x6F78, 0x4080}, {0x6F38, 0x6F78, 0x4080}, {0x6F38, 0x6F78, 0x4080},
        {0x8, 0x80}, {0x8, 0x80}, {0x8, 0x80}, {0x8, 0x80}, {0x38, 0x80}, {0x38, 0x80},
        run(0x80, 4, 0x283A, false), run(0x80, 4, 0x283A, false), run(0x80, 8, 0x283A, false),
        run(0x80, 8, 0x283A, false), run(0x80, 4, 0x283A, false), run(0x80, 4, 0x283A, false),
        run(0x80, 8, 0x283A, false), run(0x80, 8, 0x283A, false),
    };
    expectFlags(kGlobeFlyIns, kGlobeMoveCount, in, "globe fly-in");
    // These rows largely mirror the fly-ins: reverse the keys and swap bits 0x40 and 0x80, and
    // {0x78, 0x80} becomes {0x40, 0xB8}. The three-key moves and the long runs deviate in their
    // first key, which carries further bits (0x6840 and 0x2840), so one table can't simply be
    // generated from the other.
    const std::vector<Flags> out = {
        {0x40, 0xB8}, {0x40, 0xC0, 0xC0, 0x80}, {0x40, 0}, {0x40, 0}, {0x40, 0}, {0x40, 0},
        {0x6840, 0x6FB8, 0x6F38}, {0x6840, 0x6FB8, 0x6F38}, {0x6840, 0x6FB8, 0x6F38},
        {0x40, 0x8}, {0x40, 0x8}, {0x40, 0x8}, {0x40, 0x8}, {0x40, 0x38}, {0x40, 0x38},
        run(0x2840, 4, 0x283A, true), run(0x2840, 4, 0x283A, true), run(0x2840, 8, 0x283A, true),
        run(0x2840, 8, 0x283A, true), run(0x2840, 4, 0x283A, true), run(0x2840, 4, 0x283A, true),
        run(0x2840, 8, 0x283A, true), run(0x2840, 8, 0x283A, true),
    };
    expectFlags(kGlobeFlyOuts, kGlobeMoveCount, out, "globe fly-out");
}

TEST(CameraPresets, FlatMapMoves) {
    std::vector<Flags> in = {
        {0x32838, 0x2880}, {0, 0x80}, {0, 0x80}, {0x72838, 0x2880}, {0x72838, 0x2880},
        {0x6F38, 0x6F78, 0x4080}, {0x6F38, 0x6F78, 0x4080}, {0x6F38, 0x6F78, 0x4080}, {0x38, 0x80}, {0x38, 0x80},
    };
    std::vector<Flags> out = {
        {0x2840, 0x32838}, {0x40, 0}, {0x40, 0}, {0x2840, 0x72838}, {0x2840, 0x72838},
        {0x6840, 0x6FB8, 0x6F38}, {0x6840, 0x6FB8, 0x6F38}, {0x6840, 0x6FB8, 0x6F38}, {0x40, 0x38}, {0x40, 0x38},
    };
    // Appends moves 10 to 17, which share one pair of flags. Only their positions tell them apart,
    // which is why move 11 is also checked by value below.
    for (int i = 0; i < 8; ++i) {
        in.push_back({0x10203B, 0x80});
        out.push_back({0x2040, 0x10203B});
    }
    expectFlags(kFlatMapFlyIns, kFlatMapMoveCount, in, "flat-map fly-in");
    expectFlags(kFlatMapFlyOuts, kFlatMapMoveCount, out, "flat-map fly-out");
    // The one fly-out whose middle key sits at 0.25, and "Fly In from left" at 25 % / 50 %.
    EXPECT_EQ(kFlatMapFlyOuts[7].keys[1].time, 0.25);
    EXPECT_EQ(kFlatMapFlyOuts[6].keys[1].time, 0.75);
    EXPECT_EQ(kFlatMapFlyIns[11].keys[0].longitude, 25);
    EXPECT_EQ(kFlatMapFlyIns[11].keys[0].latitude, 50);
    EXPECT_EQ(kFlatMapFlyIns[11].keys[0].heading, 90);
}

TEST(CameraPresets, ValuesOfSelectedMoves) {
    const CameraPresetKeys& jump = kGlobeFlyIns[1];
    EXPECT_EQ(jump.keys[0].range, 21576525.0);
    // Times are compared exactly, as the tables hold rounded thirds that differ in the last digit:
    // 0.333334 here, 0.333333 in the fly-out below. The ranges are a quarter and a half of the
    // first key's 21576525.
    EXPECT_EQ(jump.keys[1].time, 0.333334);
    EXPECT_EQ(jump.keys[1].range, 5394131.25);
    EXPECT_EQ(jump.keys[2].range, 10788262.5);
    const CameraPresetKeys& side2x = kGlobeFlyOuts[22];
    EXPECT_EQ(side2x.keys[1].time, 0.333333);
    EXPECT_EQ(side2x.keys[7].time, 0.9047616);
    // Two full turns, 2 * 360; the fly-in checked below starts at -720 instead.
    EXPECT_EQ(side2x.keys[8].longitude, 720);
    EXPECT_EQ(side2x.keys[8].heading, -90);
    EXPECT_EQ(side2x.keys[8].roll, 90);
    EXPECT_EQ(side2x.keys[8].pitch, 80);
    EXPECT_EQ(kGlobeFlyIns[17].keys[0].longitude, -720);
    EXPECT_EQ(kGlobeFlyIns[19].keys[1].time, 0.166667);
    int largest = 0;
    for (const auto& m : kGlobeFlyIns) largest = std::max(largest, m.count);
    for (const auto& m : kGlobeFlyOuts) largest = std::max(largest, m.count);
    // Nine comes from the longest runs, eight equal keys plus the one at the end.
    EXPECT_EQ(largest, 9);
}

TEST(CameraPresets, ProfilesAndLengths) {
    const int keyCounts[kCameraProfileCount][4] = {
        {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0},
        {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0},
        {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 0, 2}, {0, 1, 0, 2}, {0, 1, 2, 2}, {0, 1, 2, 2}, {0, 2, 2, 2},
        {0, 2, 2, 2},
    };
    const double pitches[kCameraProfileCount] = {0, 30, 45, 70, 30, 45, 70, 30, 45, 70, 30,
                                                  45, 70, 30, 45, 70, 30, 30, 30, 30, 30, 30};
    const double headingEnds[kCameraProfileCount] = {0, 0, 0, 0, 180, 180, 180, -180, -180, -180, 360,
                                                      360, 360, -360, -360, -360, 0, 0, -180, 180, -180, 180};
    for (int p = 0; p < kCameraProfileCount; ++p) {
        for (int c = 0; c < 4; ++c) {
            const PresetChannel& ch = kCameraProfiles[p].channels[c];
            ASSERT_EQ(ch.count, keyCounts[p][c]) << "profile " << p << " channel " << c;
            for (int k = 0; k < ch.count; ++k) EXPECT_EQ(ch.keys[k].kind, 0);
            // A second key sits at the end of the 0 to 20000 track scale, so the change spreads
            // over the whole track.
            if (ch.count == 2) {
                EXPECT_EQ(ch.keys[1].time, 20000.0);
            }
        }
        EXPECT_EQ(evalPresetChannel(p, 1, 0, 0), pitches[p]) << p;
        // Read at the end of the track, where a turn is complete. Profile 16 has no keys in
        // channel 2 and must still yield 0.
        EXPECT_EQ(evalPresetChannel(p, 2, 20000, 0), headingEnds[p]) << p;
    }
    EXPECT_EQ(evalPresetChannel(21, 3, 0, 0), -60);
    EXPECT_EQ(evalPresetChannel(16, 3, 0, 0), 45);
    const int32_t seconds[kFlyInLengthCount] = {1, 2, 3, 4, 6, 8, 10, 15, 20, 30};
    for (int i = 0; i < kFlyInLengthCount; ++i) EXPECT_EQ(flyInSeconds[i], seconds[i]);
    // Index 10 is one past the ten lengths listed above and must give 0 seconds.
    EXPECT_EQ(flyLengthSeconds(10), 0);
}

}  // namespace
