// The navigation mini-map: dot and marker positions, what is drawn by tab and
// map kind, clicks (clamped to the map), dots clipped to the map picture for
// positions far off it or not finite, and the lens table.
#include "timeline_fixture.h"

#include "gui/skins/skins.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace timeline_test;

namespace {

// The map's origin and picture for the fixture's timeline area.
constexpr int32_t kMx = kTx + kTw - 336, kMy = kTy + 49;
// The picture begins two pixels left of the map's origin and one below it. Map column 330 is
// therefore its last column, and map row 0 lies just above it.
constexpr int32_t kPicX = kTx + kTw - 338, kPicY = kTy + 50, kPicW = 333, kPicH = 166;
// Packed as red, green, blue, the form in which the tests compare `pixel()`.
constexpr uint32_t kObjectDot = 0xFFC000, kTextDot = 0x00C0FF, kRouteDot = 0xFF0000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Writes a value at a byte offset through `memcpy`, so alignment does not matter. T decides how
// many bytes are written: a plain int where the record has an int16_t would overwrite the two
// bytes after it.
template <typename T>
void putField(void* record, size_t offset, T value) {
    std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

// Adds to the timeline fixture a marker of one colour, a view position out of the way and helpers
// that write records by byte offset.
struct MiniMapTest : TimelineFixture {
    std::vector<uint8_t> savedMarker;
    void SetUp() override {
        TimelineFixture::SetUp();
        // An opaque green marker, so that its place shows.
        savedMarker.assign(miniMapMarker, miniMapMarker + 17 * 17 * 4);
        // Every pixel gets full alpha, so the marker covers whatever lies under it and its edges
        // can be found exactly.
        for (int i = 0; i < 17 * 17; ++i) {
            miniMapMarker[4 * i] = 0, miniMapMarker[4 * i + 1] = 255, miniMapMarker[4 * i + 2] = 0;
            miniMapMarker[4 * i + 3] = 255;
        }
        // Index 0 is the latitude and 1 the longitude. At -89 and -89 the marker is centred near
        // map pixel (83, 164), clear of the dots that the tests sample.
        tlog().viewpoint[0] = tlog().viewpoint[1] = -89.0;   // marker far down-left unless a test moves it
        for (int k = 0; k < 4; ++k) editorDisplaySwitches(projectHeader, k) = 1;
    }
    void TearDown() override {
        std::memcpy(miniMapMarker, savedMarker.data(), savedMarker.size());
        TimelineFixture::TearDown();
    }
    // Appends a record and raises the count without a check on the table's size. Longitude is
    // stored at offset 800 and latitude at 808; a nonzero `isStatic` keeps the object off the map.
    void addFreeObject(double lon, double lat, int16_t isStatic = 0) {
        FreeObjectRecord& o = freeObjectRecords[projectHeader.freeObjectCount++];
        o.objectVariant = isStatic;
        putField(&o, 800, lon);
        putField(&o, 808, lat);
    }
    // The placement at offset 12 is an int16_t, and the parameter has that type so that `putField`
    // writes two bytes.
    void addFreeText(double lon, double lat, int16_t placement = 0) {
        FreeTextRecord& t = freeTextRecords[projectHeader.freeTextCount++];
        putField(&t, 12, placement);
        putField(&t, 16, lon);
        putField(&t, 24, lat);
    }
    // Pixels that differ from `before`, outside the map picture.
    int changedOutsideMap(const std::vector<uint32_t>& before) const {
        int n = 0;
        for (int32_t y = 0; y < kWindowH; ++y)
            for (int32_t x = 0; x < kWindowW; ++x) {
                // The right and bottom bounds are exclusive, so the picture's last column is kPicX
                // + 332.
                const bool inside = x >= kPicX && x < kPicX + kPicW && y >= kPicY && y < kPicY + kPicH;
                const size_t i = size_t(y) * kWindowW + x;
                n += !inside && back[i] != before[i];
            }
        return n;
    }
};

TEST_F(MiniMapTest, DotsLandAtTheirPixels) {
    struct Case {
        double lon, lat;
        int32_t px, py;
    };
    // x is (lon + 180) / 360 * 330 and y is (90 - lat) / 180 * 165, both cut to whole pixels:
    // longitude 90 gives 247.5, so 247. Longitudes wrap first: -190 becomes 170 and lands at 320,
    // while 540 becomes 180 and lands on the right edge.
    const Case cases[] = {{540, 0, 330, 82}, {0, 0, 165, 82}, {-180, -90, 0, 165}, {-190, 45, 320, 41},
                          {90, 10, 247, 73}};
    for (const Case& c : cases) {
        // The reset undoes what SetUp did to the project, so the display switches have to be
        // turned on again.
        resetProjectForTest();
        for (int k = 0; k < 4; ++k) editorDisplaySwitches(projectHeader, k) = 1;
        addFreeObject(c.lon, c.lat);
        drawMiniMap();
        EXPECT_EQ(pixel(kMx + c.px, kMy + c.py), kObjectDot) << c.lon << ", " << c.lat;
    }
}

TEST_F(MiniMapTest, DotColoursNeighboursAndStaticElements) {
    addFreeObject(0, 0);
    addFreeObject(90, 0, 1);   // static: no dot
    addFreeText(-90, 0);
    addFreeText(-90, 45, 2);   // static: no dot
    // Longitudes 45 and 46 fall on the neighbouring columns 206 and 207. The second dot has to
    // cover the first one's half-strength neighbour, which is why both pixels are expected in full
    // colour.
    makeRoute(3, {{45, 45}, {46, 45}});
    drawMiniMap();
    EXPECT_EQ(pixel(kMx + 165, kMy + 82), kObjectDot);
    // A dot is one full pixel with half-strength ones to its right and below. Half of 0xFFC000
    // over black is 0x806000.
    EXPECT_EQ(pixel(kMx + 166, kMy + 82), 0x806000u);   // half over the (black) world picture
    EXPECT_EQ(pixel(kMx + 165, kMy + 83), 0x806000u);
    EXPECT_EQ(pixel(kMx + 166, kMy + 83), 0u);          // diagonal: untouched
    EXPECT_NE(pixel(kMx + 247, kMy + 82), kObjectDot);
    EXPECT_EQ(pixel(kMx + 82, kMy + 82), kTextDot);
    EXPECT_NE(pixel(kMx + 82, kMy + 41), kTextDot);
    EXPECT_EQ(pixel(kMx + 206, kMy + 41), kRouteDot);
    EXPECT_EQ(pixel(kMx + 207, kMy + 41), kRouteDot);
    // The switches hide their kind of dot.
    for (int k = 0; k < 4; ++k) editorDisplaySwitches(projectHeader, k) = 0;
    // Drawn over the earlier result on purpose: the map picture is painted again, which removes
    // the old dots.
    drawMiniMap();
    EXPECT_EQ(pixel(kMx + 165, kMy + 82), 0u);
    EXPECT_EQ(pixel(kMx + 82, kMy + 82), 0u);
    EXPECT_EQ(pixel(kMx + 206, kMy + 41), 0u);
}

TEST_F(MiniMapTest, ViewMarkerCentredOnTheView) {
    tlog().viewpoint[0] = 0, tlog().viewpoint[1] = 0;   // latitude, longitude
    drawMiniMap();
    // The view at 0, 0 is map pixel (165, 82). A marker 17 pixels wide reaches 8 to each side, so
    // it covers columns 157 to 173 and rows 74 to 90; the last three checks look one pixel outside
    // that.
    EXPECT_EQ(pixel(kMx + 157, kMy + 74), 0x00FF00u);
    EXPECT_EQ(pixel(kMx + 173, kMy + 90), 0x00FF00u);
    EXPECT_NE(pixel(kMx + 156, kMy + 74), 0x00FF00u);
    EXPECT_NE(pixel(kMx + 157, kMy + 73), 0x00FF00u);
    EXPECT_NE(pixel(kMx + 174, kMy + 90), 0x00FF00u);
}

TEST_F(MiniMapTest, NothingDrawnWhereTheMapIsNotShown) {
    addFreeObject(0, 0);
    struct Case {
        const char* what;
        uint8_t easyAssist;
        int16_t tab, objectsPage;
    };
    // Each row meets one condition that hides the map. The last one needs both the tab and the
    // page, since page 3 counts here together with tab 1.
    const Case cases[] = {{"easy assist", 1, 0, 0}, {"camera tab", 0, kTabCamera, 0}, {"drag page", 0, 1, 3}};
    for (const Case& c : cases) {
        projectHeader.easyAssist = c.easyAssist;
        projectHeader.sidePanelTab = c.tab;
        objectsPage(projectHeader) = c.objectsPage;
        // The whole window is compared, so not even a background may be painted.
        const std::vector<uint32_t> before = back;
        drawMiniMap();
        EXPECT_EQ(back, before) << c.what;
    }
}

TEST_F(MiniMapTest, FlatMapShowsThePictureOnly) {
    addFreeObject(0, 0);
    tlog().viewpoint[0] = 0, tlog().viewpoint[1] = 0;
    // With this mode set the picture is still drawn, but dots, marker and clicks are switched off.
    projectHeader.flatMapMode = 1;
    drawMiniMap();
    EXPECT_EQ(pixel(kPicX, kPicY), 0u);                 // the world picture
    EXPECT_EQ(pixel(kMx + 165, kMy + 82), 0u);          // no dot
    EXPECT_EQ(pixel(kMx + 157, kMy + 74), 0u);          // no marker
    onMiniMapClick(nullptr, 0, 0, kMx + 10, kMy + 10, kMx, kMy, 0);
    EXPECT_TRUE(tlog().flights.empty());
    EXPECT_TRUE(tlog().renderedFrames.empty());
}

TEST_F(MiniMapTest, ClickFliesTheViewWithinTheMapsRange) {
    struct Case {
        int32_t dx, dy;
        double lon, lat;
    };
    // The inverse of the dot formula: longitude is dx / 330 * 360 - 180 and latitude 90 - dy / 165
    // * 180. Row 82 is half a pixel above the middle, hence 0.545 and not 0. Offsets are clamped
    // to 0 to 330 and 0 to 165 first, so (-50, 400) acts like (0, 165).
    const Case cases[] = {
        {0, 0, -180, 90},
        {165, 82, 0, 90 - 82.0 / 165 * 180},   // 0.545...
        {330, 165, 180, -90},
        {-50, 400, -180, -90},                  // a release outside the map: clamped
        {1000, -20, 180, 90},
    };
    for (const Case& c : cases) {
        // A fresh log per row makes the counts below refer to a single click.
        tlog() = TimelineLog{};
        previewFrameDrawn = 1;
        onMiniMapClick(nullptr, 0, 0, kMx + c.dx, kMy + c.dy, kMx, kMy, 0);
        ASSERT_EQ(tlog().flights.size(), 1u);
        EXPECT_DOUBLE_EQ(tlog().flights[0].first, c.lon) << c.dx;
        EXPECT_DOUBLE_EQ(tlog().flights[0].second, c.lat) << c.dy;
        EXPECT_EQ(tlog().count("render"), 1);
        EXPECT_EQ(tlog().count("redrawWindowNow"), 1);
    }
    EXPECT_NEAR(90 - 82.0 / 165 * 180, 0.5454545, 1e-6);
    // The single flight still in the log is the one from the last row, so the count must stay at
    // 1.
    ignoreSliderEvent(nullptr, 0, 0, 1, 2, 3, 4, 0);   // move and press: nothing
    EXPECT_EQ(tlog().flights.size(), 1u);
}

TEST_F(MiniMapTest, DotsFarOffOrNotFiniteLeaveEverythingOutsideTheMap) {
    // Besides values that are far off or not finite, the list has the map's corners. Longitude 180
    // lands on the picture's last column, so the dot's right neighbour would fall outside, and
    // latitude 90 lands on the row just above the picture.
    const double bad[][2] = {{0, 1e6},   {0, -1000}, {kNaN, 0},  {0, kNaN}, {1e300, 0}, {0, -1e300},
                             {180, 90},  {180, -90}, {-180, 90.5}, {0, 91}, {1e6, 0}, {-1000, 0},
                             {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& p : bad) {
        addFreeObject(p[0], p[1]);
        addFreeText(p[0], p[1]);
    }
    makeRoute(0, {{0, 0}, {10, 0}});
    // The route is built with good values and then damaged in its keys, one latitude and one
    // longitude, so that route dots are tested as well.
    trackSlots[0].channels[kChLatitude].keys[0].value = 1e6;
    trackSlots[0].channels[kChLongitude].keys[1].value = kNaN;
    tlog().viewpoint[0] = kNaN, tlog().viewpoint[1] = 1e9;
    const std::vector<uint32_t> before = back;
    drawMiniMap();
    EXPECT_EQ(changedOutsideMap(before), 0);
}

TEST_F(MiniMapTest, CountsFromAFileBeyondTheTablesAreBounded) {
    // Neither count matches the records present: one is the largest int16_t and the other
    // negative. Reaching the end without a crash is the whole test.
    projectHeader.freeObjectCount = 32767;
    projectHeader.freeTextCount = -5;
    drawMiniMap();   // reads at most the tables' capacities
    SUCCEED();
}

TEST(LensTable, AnglesOfTheFifteenLenses) {
    // The values are floats because the comparison is exact: the double 3.4 is not equal to 3.4f.
    const float angles[] = {113, 97, 84, 74, 65, 54, 40, 29, 20, 10, 7, 5, 4, 3.4f, 2.6f};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(lensIndexToAngle(float(i)), angles[i]) << i;
    EXPECT_EQ(lensIndexToAngle(13), 3.4f);
    EXPECT_EQ(lensIndexToAngle(14), 2.6f);
    struct Case {
        float index;
        float angle;
    };
    // The index is cut to a whole number, so 6.9 gives lens 6 with 40 degrees and 14.5 gives lens
    // 14 with 2.6. Indices outside the table and values that are not finite give 29, the angle of
    // lens 7.
    const Case others[] = {{7, 29},    {15, 29},   {-1, 29},   {1e9f, 29},
                           {-1e9f, 29}, {6.9f, 40}, {14.5f, 2.6f},
                           {std::numeric_limits<float>::quiet_NaN(), 29},
                           {std::numeric_limits<float>::infinity(), 29}};
    for (const Case& c : others) EXPECT_EQ(lensIndexToAngle(c.index), c.angle) << c.index;
}

}  // namespace
