// The frame's way to its writer: pixel aspects, the field pair of each field
// order (through a render target that draws known rows), stereo packing and
// the deinterlace blend.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/export_run.h"

namespace {

// A render target whose picture row p (from the top) at simulation time t has
// every byte = 10 x field + p, field = t x 50 (25 fps: field index). It
// copies rows as the globe's capture modes and field flags do.
class RowTarget : public ExportRenderTarget {
public:
    // Each call on the target adds one entry in order, so the tests compare render, clock and
    // shadow map calls as a single sequence. The three digits of a render entry are mode, field
    // and wait: "camera 211" is mode 2, field 1, waiting.
    std::vector<std::string> calls;
    double time = 0;
    int renderFrame(uint8_t* bgr, int w, int h, int mode, int field, int wait) override {
        calls.push_back("frame " + std::to_string(mode) + std::to_string(field) + std::to_string(wait));
        capture(bgr, w, h, mode, field);
        return 1;
    }
    int renderFrameWithCamera(uint8_t* bgr, int w, int h, int mode, int field, int wait) override {
        calls.push_back("camera " + std::to_string(mode) + std::to_string(field) + std::to_string(wait));
        capture(bgr, w, h, mode, field);
        return 1;
    }
    // The half added before the cut rounds to the nearest field, so 0.12 s, which may come out
    // just under 6 when multiplied by 50, still counts as field 6.
    void setSimulationTime(double s) override {
        time = s;
        calls.push_back("time " + std::to_string(int(s * 50 + 0.5)));
    }
    void setStereoMode(int) override {}
    void setPixelAspectRatio(float) override {}
    float getStarPointSize() override { return 1; }
    void setStarPointSize(float) override {}
    void keepShadowMaps(bool keep) override { calls.push_back(keep ? "keep shadow maps" : "draw shadow maps"); }

private:
    // Mode 0 fills every buffer row with the picture row of the same number. Modes 1 and 2 draw
    // half of the rows and leave the others untouched, which lets two calls with opposite fields
    // share one buffer.
    void capture(uint8_t* bgr, int w, int h, int mode, int field) {
        const int fieldIndex = int(time * 50 + 0.5);
        for (int drawn = 0; drawn < h; ++drawn) {
            // drawn counts from the bottom of the picture, so drawn 0 of 8 rows is picture row 7.
            int row = h - 1 - drawn;
            if (mode != 0) {
                // Mode 1 keeps the odd values of drawn, mode 2 the even ones.
                if ((mode == 1) != (drawn % 2 == 1)) continue;
                const int k = drawn / 2;
                // Field 0 fills the rows h-2, h-4 and so on, field 1 the rows h-1, h-3. With h =
                // 8, mode 1 and field 1, drawn 1 is picture row 6 and lands in row 7, one row
                // lower than it belongs; mode 2 and field 1 puts picture row 7 in row 7.
                row = field == 0 ? h - 2 - 2 * k : h - 1 - 2 * k;
            }
            // With an odd height field 0 runs out of rows: h = 5 and drawn 4 give 5 - 2 - 4 = -1,
            // which would write before the buffer.
            if (row < 0) continue;
            const int pictureRow = h - 1 - drawn;
            std::memset(bgr + size_t(row) * w * 3, 10 * fieldIndex + pictureRow, size_t(w) * 3);
        }
    }
};

std::vector<int> posedFields;
// Packs both arguments into one number: 60 is field 6 with flag 0. A pose made with the flag set
// would end in 1 and fail the comparison.
void recordPose(int fieldIndex, int keyPoseFlag) { posedFields.push_back(fieldIndex * 10 + keyPoseFlag); }

TEST(ExportPixelAspect, RatiosAndDisplayDivisors) {
    const float ratios[] = {1.0f, 0.9375f, 0.703125f, 1.125f, 0.84375f, 0.74999994f};
    for (int choice = 0; choice < 6; ++choice) {
        float r = -1;
        ASSERT_TRUE(pixelAspectRatioOf(choice, &r)) << choice;
        EXPECT_EQ(r, ratios[choice]) << choice;
    }
    // The last ratio is the float just below 0.75, so the exact comparison above fails if the
    // table holds 0.75 itself.
    EXPECT_LT(ratios[5], 0.75f);
    // A refused choice must leave the caller's value alone, hence a start value that is none of
    // the ratios.
    float kept = 7;
    EXPECT_FALSE(pixelAspectRatioOf(6, &kept));
    EXPECT_FALSE(pixelAspectRatioOf(-1, &kept));
    EXPECT_EQ(kept, 7.0f);
    const float divisors[] = {1.0f, 1.0666667f, 1.4222222f, 0.8888889f, 1.1851852f, 1.3333334f};
    for (int choice = 0; choice < 6; ++choice) EXPECT_EQ(displayPixelAspectOf(choice), divisors[choice]);
    EXPECT_EQ(displayPixelAspectOf(2), 1.4222222f) << "PAL 16:9";
    EXPECT_EQ(displayPixelAspectOf(3), 0.8888889f) << "NTSC 4:3";
    EXPECT_EQ(displayPixelAspectOf(9), 1.0f);
}

// The pixel shape a movie file states is the display aspect as a fraction
// (to the seven places of the choice's captions), and the inverse of the
// globe's ratio; square outside the choices.
TEST(ExportPixelAspect, SampleAspectsAreTheDisplayAspectsAsFractions) {
    const double display[] = {1.0, 1.0666667, 1.4222222, 0.8888889, 1.1851852, 1.3333334};
    for (int choice = 0; choice < 6; ++choice) {
        const SampleAspect a = sampleAspectOf(choice);
        float ratio = 0;
        ASSERT_TRUE(pixelAspectRatioOf(choice, &ratio));
        // The tolerance covers the seven printed places: 64/45 is 1.42222222..., about 2e-8 from
        // the listed 1.4222222. The inverse check needs it as well, since 3/4 is about 6e-8 from
        // the sixth ratio.
        EXPECT_NEAR(double(a.num) / a.den, display[choice], 1e-7) << choice;
        EXPECT_NEAR(double(a.den) / a.num, ratio, 1e-7) << choice;
    }
    EXPECT_EQ(sampleAspectOf(2).num, 64);
    EXPECT_EQ(sampleAspectOf(2).den, 45);
    for (int outside : {-1, 6}) EXPECT_EQ(sampleAspectOf(outside).num, sampleAspectOf(outside).den);
}

TEST(ExportFieldOrder, FieldOfTimeIGoesIntoOddRows) {
    struct Case {
        int order;
        int oddShift, evenShift;   // picture row shown by buffer row y: y + shift
        std::vector<std::string> calls;
        std::vector<int> poses;
    };
    const Case cases[] = {
        // One render per field, each waiting for its map tiles; the second
        // field uses the first one's shadow maps.
        {0, 0, 0, {"time 6", "camera 001"}, {60}},
        {2, 0, 0, {"time 6", "camera 211", "keep shadow maps", "time 7", "camera 101", "draw shadow maps"}, {60, 70}},
        {1, -1, 1, {"time 6", "camera 111", "keep shadow maps", "time 7", "camera 201", "draw shadow maps"}, {60, 70}},
        {5, -1, 1, {"time 6", "camera 111", "keep shadow maps", "time 7", "camera 201", "draw shadow maps"}, {60, 70}},
    };
    for (const Case& c : cases) {
        RowTarget target;
        posedFields.clear();
        ExportFrameBuffer frame;
        ASSERT_TRUE(frame.allocate(3, 8));
        // The filler differs from every byte the target can draw here (60 to 67 and 70 to 77), so
        // a row that neither render reached shows up.
        std::memset(frame.pixels.data(), 0xEE, frame.pixels.size());
        // Field 6 at 25 frames a second is 6 / 50 = 0.12 s, and the second field of a pair is 7 /
        // 50 s.
        renderExportFields(target, frame, 6, 25.0, c.order, recordPose);
        EXPECT_EQ(target.calls, c.calls) << "order " << c.order;
        EXPECT_EQ(posedFields, c.poses) << "order " << c.order;
        for (int y = 0; y < 8; ++y) {
            // Odd rows hold the earlier field in each interlaced order. For order 1, row 3 must be
            // 60 + 2 = 62 and row 2 must be 70 + 3 = 73.
            const int field = c.order == 0 || y % 2 == 1 ? 6 : 7;
            const int picture = y + (c.order == 0 ? 0 : (y % 2 == 1 ? c.oddShift : c.evenShift));
            const uint8_t want = (picture < 0 || picture > 7) ? 0xEE : uint8_t(10 * field + picture);
            EXPECT_EQ(frame.row(y)[4], want) << "order " << c.order << " row " << y;
        }
    }
}

TEST(ExportStereo, SideBySideFullAndHalfWidth) {
    ExportFrameBuffer eye;
    ASSERT_TRUE(eye.allocate(4, 2));
    // The 24 bytes run from 1 to 162 without wrapping, so all differ and a shifted or swapped byte
    // is noticed.
    for (size_t i = 0; i < eye.pixels.size(); ++i) eye.pixels[i] = uint8_t(i * 7 + 1);
    ExportFrameBuffer full;
    ASSERT_TRUE(full.allocate(8, 2));
    // Layout 2 keeps each eye at full width, so the second eye starts 4 pixels, or 12 bytes, into
    // the row.
    packStereoEye(eye, full, 2, 0);
    packStereoEye(eye, full, 2, 1);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(0, std::memcmp(full.row(y), eye.row(y), 12));
        EXPECT_EQ(0, std::memcmp(full.row(y) + 12, eye.row(y), 12));
    }
    ExportFrameBuffer half;
    ASSERT_TRUE(half.allocate(4, 2));
    // Only the right eye is packed, so the left half must still hold the zeros of a new buffer.
    packStereoEye(eye, half, 1, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 3; ++c) {
                const int a = eye.row(y)[6 * x + c], b = eye.row(y)[6 * x + 3 + c];
                // Each pixel is the mean of two neighbours, rounded down: the first blue values 1
                // and 22 give 23 >> 1 = 11.
                EXPECT_EQ(half.row(y)[6 + 3 * x + c], (a + b) >> 1);
                EXPECT_EQ(half.row(y)[3 * x + c], 0) << "the left half is the other eye's";
            }
}

// The fourth byte is 200 in the input and in the expected rows alike, so the 32-bit blend has to
// leave it unchanged.
std::vector<uint8_t> greyRows(const std::vector<int>& rows, int width, int bytes) {
    std::vector<uint8_t> out;
    for (int v : rows)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytes; ++c) out.push_back(c == 3 ? 200 : uint8_t(v));
    return out;
}

TEST(ExportDeinterlace, BlendRuleAndEdgeCases) {
    struct Case {
        const char* name;
        std::vector<int> rows;
        int threshold, power;
        std::vector<int> expected;
    };
    // A blended row moves power / 200 of the way to its neighbours: at power 50, 100 beside 0
    // becomes 75, and the 0 beside the new 75 becomes 18.75, cut to 18. A difference of 40 stays
    // under the threshold of 50.
    const Case cases[] = {
        {"three rows, defaults", {100, 0, 100}, 50, 50, {75, 0, 75}},
        {"the pass below takes the new values", {100, 0, 100, 0}, 50, 50, {75, 18, 75, 18}},
        {"calm rows unchanged", {100, 60, 100, 60}, 50, 50, {100, 60, 100, 60}},
        {"difference equal to the threshold blends", {50, 0, 50}, 50, 50, {37, 0, 37}},
        {"threshold 0 blends every row", {10, 10, 10, 10}, 0, 100, {10, 10, 10, 10}},
        {"power 0 changes nothing", {255, 0, 255, 0}, 1, 0, {255, 0, 255, 0}},
        {"fewer than three rows", {255, 0}, 1, 100, {255, 0}},
        {"power 100 halves", {200, 0, 100}, 1, 100, {100, 0, 50}},
    };
    for (const Case& c : cases) {
        for (int bytes : {3, 4}) {
            std::vector<uint8_t> frame = greyRows(c.rows, 3, bytes);
            const int h = int(c.rows.size());
            if (bytes == 3) deinterlaceFrame(frame.data(), 3, h, c.threshold, c.power);
            else EXPECT_EQ(deinterlaceFrame32(frame.data(), 3, h, c.threshold, c.power), h - 2);
            EXPECT_EQ(frame, greyRows(c.expected, 3, bytes)) << c.name << ", " << bytes << " bytes";
        }
    }
    // Threshold 0 on a frame of 4 rows touches every row (values show the blends).
    std::vector<uint8_t> frame = greyRows({200, 0, 200, 0}, 1, 3);
    // Equal rows cannot show whether they were blended, so this frame alternates 200 and 0. At
    // power 50 it should become 150, 37, 150, 37.
    deinterlaceFrame(frame.data(), 1, 4, 0, 50);
    for (int y = 0; y < 4; ++y) EXPECT_NE(frame[3 * y], y % 2 ? 0 : 200) << "row " << y;
}

}  // namespace
