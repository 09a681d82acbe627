/*
 * Checks how a time on the animation track becomes a sun date. A minute date counts 525600 minutes
 * a year plus 1440 a day from day 0, without leap days. The tests turn such dates, or the camera's
 * place, into calendar fields, pass them on to the globe's sky and sun, and derive the minute date
 * itself from the camera keys around the track time.
 */
#include "anim_fixture.h"

namespace {

using SunTimeTest = AnimationTest;

struct DateCase {
    const char* what;
    int mode;
    int16_t timeBase;
    double lat, lon, minuteDate;
    DateTimeRecord expected;
};

TEST_F(SunTimeTest, DatesAndTimesOfBothModes) {
    const double y2013 = 2013 * 525600.0;
    // With time base 0 the longitude shifts the clock by 4 minutes a degree: 12:00 at 30 E is
    // 10:00 world time. Mode 1 takes the date from the camera instead. The rows fit day index 90 +
    // latitude, so -90 gives January 1, 0 gives April 1 (day 90) and 90 gives June 30 (day 180).
    const DateCase cases[] = {
        {"world time", 0, 1, 0, 0, y2013 + 171 * 1440 + 750.5, {2013, 6, 21, 12, 30, 30, 0}},
        {"local, 30 E", 0, 0, 0, 30, y2013 + 720, {2013, 1, 1, 10, 0, 0, 0}},
        {"local, 90 W past midnight: next month", 0, 0, 0, -90, y2013 + 30 * 1440 + 1200, {2013, 2, 1, 2, 0, 0, 0}},
        {"local, 90 E before midnight: previous year", 0, 0, 0, 90, y2013 + 120, {2012, 12, 31, 20, 0, 0, 0}},
        {"local, end of February", 0, 0, 0, -90, y2013 + 58 * 1440 + 1320, {2013, 3, 1, 4, 0, 0, 0}},
        {"camera at 0 N 45 W", 1, 0, 0, -45, 0, {2013, 4, 1, 15, 0, 0, 0}},
        {"camera at 0 E", 1, 0, 0, 0, 0, {2013, 4, 1, 10, 0, 0, 0}},
        {"camera just west of 0", 1, 0, 0, -0.25, 0, {2013, 4, 1, 12, 1, 0, 0}},
        {"camera at the north pole", 1, 0, 90, 10, 0, {2013, 6, 30, 9, 20, 0, 0}},
        {"camera at the south pole", 1, 0, -90, -10, 0, {2013, 1, 1, 12, 40, 0, 0}},
    };
    for (const DateCase& c : cases) {
        globe->viewLat = c.lat;
        globe->viewLon = c.lon;
        projectHeader.panelOptions3704[1] = c.timeBase;
        const DateTimeRecord d = sunDateTimeFor(c.mode, c.minuteDate);
        const DateTimeRecord& e = c.expected;
        EXPECT_EQ(d.year, e.year) << c.what;
        EXPECT_EQ(d.month, e.month) << c.what;
        EXPECT_EQ(d.day, e.day) << c.what;
        EXPECT_EQ(d.hour, e.hour) << c.what;
        EXPECT_EQ(d.minute, e.minute) << c.what;
        EXPECT_EQ(d.second, e.second) << c.what;
        EXPECT_EQ(d.millisecond, e.millisecond) << c.what;
    }
}

TEST_F(SunTimeTest, LocalDayIsAlwaysACalendarDay) {
    // February keeps 28 days although 2020 is a leap year, because a minute date has 365 days in
    // every year.
    const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    projectHeader.panelOptions3704[1] = 0;
    for (double lon : {-179.9, -90.0, 0.0, 45.5, 179.9}) {
        globe->viewLon = lon;
        for (int day = 0; day < 365; day += 1) {
            // Minutes close to midnight on both sides, with longitudes of both signs, push the
            // shifted time over day, month and year ends.
            for (int minute : {0, 30, 1410, 1439}) {
                const DateTimeRecord d = sunDateTimeFor(0, 2020 * 525600.0 + day * 1440 + minute);
                ASSERT_GE(d.month, 1);
                ASSERT_LE(d.month, 12);
                ASSERT_GE(d.day, 1) << lon << " " << day;
                ASSERT_LE(d.day, monthDays[d.month - 1]) << lon << " " << day;
                ASSERT_GE(d.hour, 0);
                ASSERT_LT(d.hour, 24);
            }
        }
    }
}

TEST_F(SunTimeTest, UpdateSetsSkyDateAndSubsolarPoint) {
    projectHeader.panelOptions3704[1] = 1;
    // Day 171 counted from 0 is June 21, since January to May take 151 days.
    updateSunForTime(0, 2013 * 525600.0 + 171 * 1440 + 720);
    ASSERT_EQ(globe->skyDates.size(), 1u);
    EXPECT_EQ(globe->skyDates[0].month, 6);
    EXPECT_EQ(globe->skyDates[0].day, 21);
    EXPECT_EQ(globe->skyDates[0].hour, 12);
    ASSERT_EQ(globe->sunPositions.size(), 1u);
    EXPECT_NEAR(globe->sunPositions[0].first, 23.437, 2e-3);
    EXPECT_NEAR(globe->sunPositions[0].second, 0.463, 2e-3);
}

TEST_F(SunTimeTest, CameraDatesBetweenDatedKeys) {
    setTrack(kCameraSlot, {{0, 0}, {5000, 5000}, {10000, 10000}, {20000, 20000}});
    WaypointRecord* k0 = trackRecord(kCameraSlot, 0);
    WaypointRecord* k3 = trackRecord(kCameraSlot, 3);
    k0->keyCurve = 1;
    k0->year = 2020;
    k0->dayOfYear = 10;
    k0->dayMinute = 0;
    k3->keyCurve = 1;
    k3->year = 2020;
    k3->dayOfYear = 12;
    k3->dayMinute = 0;
    trackTime[kCameraSlot] = 15000;
    const double d0 = 2020 * 525600.0 + 10 * 1440;
    // Keys 1 and 2 carry no date, so both calls interpolate between keys 0 and 3: 15000 of 20000
    // is 0.75 of the two days, or 2880 minutes.
    EXPECT_DOUBLE_EQ(cameraDateAt(1), d0 + 0.75 * 2880);
    EXPECT_DOUBLE_EQ(cameraDateAt(2), d0 + 0.75 * 2880);
    // No dated key at all: the walk down ends at key 0, whose own fields count.
    k0->keyCurve = 0;
    k0->year = 1999;
    k0->dayOfYear = 0;
    k3->keyCurve = 0;
    EXPECT_DOUBLE_EQ(cameraDateAt(2), 1999 * 525600.0);
    // Fewer than two keys: the project date unless key 0 is dated.
    setTrack(kCameraSlot, {{0, 0}});
    projectHeader.routeDateYear = 2001;
    projectHeader.routeDayOfYear = 3;
    projectHeader.routeDayMinute = 4;
    EXPECT_DOUBLE_EQ(cameraDateAt(0), 2001 * 525600.0 + 3 * 1440 + 4);
}

TEST_F(SunTimeTest, LastKeyAtOrBefore) {
    setTrack(kCameraSlot, {{0, 0}, {5000, 5000}, {20000, 20000}});
    // Each row is a track time and the expected key. A key's own time already belongs to it, and
    // -1 means that no key has been reached.
    const int rows[][2] = {{0, 0}, {4999, 0}, {5000, 1}, {19999, 1}, {20000, 2}, {-1, -1}};
    for (const auto& r : rows) EXPECT_EQ(lastCameraKeyAtOrBefore(r[0]), r[1]) << r[0];
}

}  // namespace
