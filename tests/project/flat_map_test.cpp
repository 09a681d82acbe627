// Flat-map projection (plain and Web-Mercator), the Web-Mercator helpers and
// font restyling of texts.
#include <gtest/gtest.h>

#include "fakes.h"
#include "platform/platform.h"

#include <cmath>
#include <cstring>

namespace {

// Keeps the address of the shared log so a test can clear the calls its own preparation made
// before it checks the rest.
class FlatMap : public ::testing::Test {
protected:
    void SetUp() override {
        log = &installFakeServices();
        resetProjectForTest();
    }
    // Turns flat-map mode on and takes the bounds in the order west, south, east, north. Only the
    // upper ends of the extent are written; elements 0 and 1 keep what the reset left.
    void setMap(double w, double s, double e, double n, double maxX, double maxY, uint8_t mercator) {
        ProjectHeader& h = projectHeader;
        h.flatMapMode = 1;
        h.flatMapWest = w;
        h.flatMapSouth = s;
        h.flatMapEast = e;
        h.flatMapNorth = n;
        h.flatMapExtent[2] = maxX;
        h.flatMapExtent[3] = maxY;
        h.flatMapMercator = mercator;
    }
    ServiceLog* log;
};

TEST_F(FlatMap, WebMercatorHelpers) {
    setMap(-180, -85, 180, 85, 1, 1, 1);   // k = 1
    struct Case { double latitude, y; };
    // On this scale y runs from 0 at the north edge of the world square to 1 at the south edge,
    // with the equator at 0.5. A latitude past the pole wraps by 180 degrees: 100 gives the y of
    // -80, about 0.888, and -100 below gives that of 80.
    const Case cases[] = {{0, 0.5}, {85.0511287798, 0}, {-85.0511287798, 1}, {100, 0.5 + 0.5 * std::log(std::tan(M_PI / 4 + 40 * M_PI / 180)) / M_PI}};
    for (const Case& c : cases) EXPECT_NEAR(latitudeToFlatMapY(c.latitude), c.y, 1e-10) << c.latitude;
    EXPECT_NEAR(latitudeToFlatMapY(-100), latitudeToFlatMapY(80), 1e-12);
    EXPECT_NEAR(flatMapYToLatitude(0.5), 0, 1e-12);
    // The projection has no finite y for the pole itself.
    EXPECT_TRUE(std::isinf(latitudeToFlatMapY(90)));
    EXPECT_NEAR(flatMapYToLatitude(5), -90, 1e-9);   // beyond the square: up to the poles
    EXPECT_NEAR(flatMapYToLatitude(-5), 90, 1e-9);
    for (double lat : {-80.0, -12.5, 0.1, 33.3, 85.0}) EXPECT_NEAR(flatMapYToLatitude(latitudeToFlatMapY(lat)), lat, 1e-9);
    // The bounds still span 360 degrees, so an extent of 360 makes the world square 360 units wide
    // and y grows by the same factor.
    projectHeader.flatMapExtent[2] = 360;   // k = 360
    EXPECT_NEAR(latitudeToFlatMapY(45), 129.5010132895, 1e-9);
    // This pair counts metres from the north edge of the Web-Mercator square: the equator lies
    // half the circumference down, pi * 6378137, and 0 is the edge itself.
    EXPECT_NEAR(latitudeToMercatorY(0), 20037508.342789244, 1e-6);
    EXPECT_NEAR(mercatorYToLatitude(0), 85.0511287798, 1e-9);
}

TEST_F(FlatMap, PlainMapBothWays) {
    // Ten degrees each way map to 1 by 0.5, with y growing northwards: latitude 45 gives (45 - 40)
    // / 10 * 0.5 = 0.25. The last two cases lie outside the bounds and are clamped to the edges,
    // so longitude -3 gives 0 and latitude 60 gives 0.5.
    setMap(0, 40, 10, 50, 1, 0.5, 0);
    struct Case { double lon, lat, x, y; };
    const Case cases[] = {{5, 45, 0.5, 0.25}, {0, 40, 0, 0}, {10, 50, 1, 0.5}, {-3, 45, 0, 0.25}, {12, 60, 1, 0.5}};
    for (const Case& c : cases) {
        double x = c.lon, y = c.lat;
        geoToFlatMap(&x, &y);
        EXPECT_NEAR(x, c.x, 1e-12) << c.lon;
        EXPECT_NEAR(y, c.y, 1e-12) << c.lat;
    }
    // 0.25 * 10 = 2.5 degrees east of 0, and 0.125 / 0.5 * 10 = 2.5 degrees north of 40.
    double x = 0.25, y = 0.125;
    flatMapToGeo(&x, &y);
    EXPECT_NEAR(x, 2.5, 1e-12);
    EXPECT_NEAR(y, 42.5, 1e-12);
}

TEST_F(FlatMap, MercatorMapRoundTrip) {
    setMap(-10, 35, 30, 70, 1, 1.3, 1);
    for (double lat : {35.0, 50.0, 61.2, 70.0}) {
        double x = 5, y = lat;
        geoToFlatMap(&x, &y);
        // Longitude stays linear in Mercator mode: (5 + 10) / 40 = 0.375, whatever the latitude.
        EXPECT_NEAR(x, 0.375, 1e-12);
        double gx = x, gy = y;
        flatMapToGeo(&gx, &gy);
        EXPECT_NEAR(gx, 5, 1e-9);
        EXPECT_NEAR(gy, lat, 1e-9);
    }
    // Here the north edge has the largest y, the opposite direction to latitudeToFlatMapY, where y
    // grows southwards.
    double x = 0, y = 70;   // the north edge is at the top
    geoToFlatMap(&x, &y);
    EXPECT_NEAR(y, 1.3, 1e-12);
}

TEST_F(FlatMap, EmptyExtentGivesFiniteValues) {
    for (uint8_t mercator : {0, 1}) {
        // West equals east and south equals north, so a plain division by the span would give
        // infinity or NaN in either mode.
        setMap(5, 10, 5, 10, 0, 0, mercator);
        double x = 7, y = 12;
        geoToFlatMap(&x, &y);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << int(mercator);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        x = 0.5;
        y = 0.5;
        flatMapToGeo(&x, &y);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << int(mercator);
        EXPECT_TRUE(std::isfinite(latitudeToFlatMapY(10)));
    }
}

TEST_F(FlatMap, OnlyInFlatMapMode) {
    // No setMap yet: outside flat-map mode both conversions must leave their arguments as they
    // are.
    double x = 5, y = 45;
    geoToFlatMap(&x, &y);
    flatMapToGeo(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 45);
    // Latitude comes first here, unlike in geoToFlatMap. Outside flat-map mode the place is
    // accepted unchanged; in it, an accepted place is overwritten with map coordinates, here (45 -
    // 40) / 10 = 0.5 for both.
    float lat = 45, lon = 5;
    EXPECT_EQ(fitPlaceToFlatMap(&lat, &lon), 1);
    EXPECT_EQ(lat, 45);
    setMap(0, 40, 10, 50, 1, 1, 0);
    EXPECT_EQ(fitPlaceToFlatMap(&lat, &lon), 1);
    EXPECT_FLOAT_EQ(lat, 0.5f);
    EXPECT_FLOAT_EQ(lon, 0.5f);
    // Just south of the bound at 40: the place is rejected and keeps its degrees instead of being
    // clamped.
    float outLat = 39.9f, outLon = 5;
    EXPECT_EQ(fitPlaceToFlatMap(&outLat, &outLon), 0);
    EXPECT_EQ(outLat, 39.9f);
    float edgeLat = 50, edgeLon = 10;   // bounds are inclusive
    EXPECT_EQ(fitPlaceToFlatMap(&edgeLat, &edgeLon), 1);
}

TEST_F(FlatMap, FontStyleReachesEveryTextThatUsesIt) {
    copyText16(systemFontFolder, 260, u"/fonts/");
    // Of the four records only index 0 may be restyled: 1 has the style but no scene node, 2 has
    // another style, and 3 lies past the count.
    projectHeader.freeTextCount = 3;
    freeTextRecords[0].fontStyle = 2;
    freeTextRecords[1].fontStyle = 2;
    freeTextRecords[2].fontStyle = 1;
    FreeTextSceneNodes[0] = fakeObject(20);
    FreeTextSceneNodes[2] = fakeObject(22);   // other style
    freeTextRecords[3].fontStyle = 2;
    FreeTextSceneNodes[3] = fakeObject(23);   // beyond the count
    makeRoute(4, {{0, 0}, {1, 1}});
    trackRecord(4, 1)->textFontStyle = 2;
    textNodes[4 * kMaxTrackPoints + 1] = fakeObject(30);
    textNodes[4 * kMaxTrackPoints + 0] = fakeObject(31);   // style 0
    // Drops whatever building the route logged, so the comparison below sees the font calls alone.
    log->calls.clear();
    applyFontStyleToTexts(2);
    const std::vector<std::string> expected = {"setTextFont(20,/fonts/times.ttf)", "setTextFont(30,/fonts/times.ttf)"};
    EXPECT_EQ(log->calls, expected);
    // No text here uses style 10, so the log stays at two calls.
    applyFontStyleToTexts(10);
    EXPECT_EQ(log->calls.size(), 2u);
    std::memset(FreeTextSceneNodes, 0, sizeof FreeTextSceneNodes);
    // The reset between tests does not touch the font folder, so it is emptied here for the tests
    // that follow.
    std::memset(systemFontFolder, 0, sizeof systemFontFolder);
}

}  // namespace
