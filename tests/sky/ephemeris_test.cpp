/*
 * Checks the sky calculations from calendar fields to day number, sidereal time, orbits, horizon
 * angles and the shared data block. Most tests feed a fixed day number, usually 36525.0, straight
 * into one stage, so a failure points at that stage; the engine test runs the whole chain from the
 * block's date. The Sun is updated first and handed to the Moon and planets, which take it as
 * input. TZ and XDG_RUNTIME_DIR belong to the whole process, so guards and fixtures put them back
 * after use.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "sky/ephemeris/ephemeris.h"

using namespace osgEphemeris;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sets TZ for one test and puts the old value back.
class ZoneGuard {
public:
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned. tzset then makes the C library reread TZ.
    explicit ZoneGuard(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneGuard() {
        // A TZ that was not set is removed, not set to an empty string, which the C library treats
        // differently.
        if (had_) setenv("TZ", old_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }
private:
    bool had_ = false;
    std::string old_;
};

}  // namespace

TEST(EphemerisTime, SetFieldsCarriesOverflowInEveryZone) {
    for (const char* tz : {"UTC", "Europe/Berlin", "America/New_York"}) {
        ZoneGuard zone(tz);
        EphemerisTime t{};
        // 2013 has 28 days in February, so the 30th becomes 2 March, and hour 25 carries on to
        // 01:00 on 3 March. The day of the year counts from zero: 31 + 28 + 3 - 1 = 61.
        t.setFields(2013, 2, 30, 25, 0, 0);
        EXPECT_EQ(t.year(), 2013) << tz;
        EXPECT_EQ(t.month(), 3) << tz;
        EXPECT_EQ(t.dayOfMonth(), 3) << tz;
        EXPECT_EQ(t.hour, 1) << tz;
        EXPECT_EQ(t.minute, 0) << tz;
        EXPECT_EQ(t.weekday, 0) << tz;  // a Sunday
        EXPECT_EQ(t.dayOfYear, 61) << tz;
    }
}

TEST(EphemerisTime, DayNumbers) {
    struct Case { const char* tz; int y, mo, d, h, mi; double day; };
    // Day 0 is noon UT on 31 December 1899, so midnights end in .5. In the leap year 2000, 1 July
    // comes 182 days after 1 January.
    const Case cases[] = {
        {"UTC", 2000, 1, 1, 12, 0, 36525.0},
        {"UTC", 1899, 12, 31, 12, 0, 0.0},
        {"UTC", 1582, 10, 4, 0, 0, -115860.5},   // last Julian day...
        {"UTC", 1582, 10, 15, 0, 0, -115859.5},  // ...and the next, Gregorian
        // Local summer time: 14:00 in Berlin on 1 July 2000 is 12:00 UT.
        {"Europe/Berlin", 2000, 7, 1, 14, 0, 36525.0 + 182.0},
        // Winter: 13:00 in Berlin on 1 January 2000 is 12:00 UT.
        {"Europe/Berlin", 2000, 1, 1, 13, 0, 36525.0},
        // New York summer time is UT - 4.
        {"America/New_York", 2000, 7, 1, 8, 0, 36525.0 + 182.0},
    };
    for (const auto& c : cases) {
        // The guard must outlive both calls below: the fields are local time, and their day number
        // depends on the zone.
        ZoneGuard zone(c.tz);
        EphemerisTime t{};
        t.setFields(c.y, c.mo, c.d, c.h, c.mi, 0);
        EXPECT_NEAR(t.daysSinceJ1900(), c.day, 1e-9) << c.tz << " " << c.y << "-" << c.mo << "-" << c.d;
    }
}

TEST(Ephemeris, SiderealTimeAndSunDistance) {
    EXPECT_NEAR(localSiderealTime(36525.0, 0.0), 18.69737, 5e-6);
    // Longitude is in degrees, east positive: 15 degrees add one hour.
    EXPECT_NEAR(localSiderealTime(36525.0, 15.0), 19.69737, 5e-6);
    // Greenwich stands near 27.6 h here, or 3.6 h once wrapped, and 170 degrees west take off 11.3
    // h. Whichever is done first, the result must land in [0, 24).
    double t = localSiderealTime(36525.0 + 0.37, -170.0);
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 24.0);
    EXPECT_NEAR(sunDistance(36525.0), 0.98332, 5e-5);
    EXPECT_NEAR(sunDistance(36525.0 + 185.0), 1.01675, 5e-5);  // 4 July 2000
}

TEST(Ephemeris, ElementsAtTheEpochAndKepler) {
    Sun sun;
    // Day 36523.5 is 0h UT on 31 December 1999, the epoch of the elements. The terms that grow
    // with time vanish there, leaving the bare constants to compare.
    sun.updateOrbitalElements(36523.5);
    EXPECT_DOUBLE_EQ(sun.currentPerihelionArgument, 282.9404 * kPi / 180);
    EXPECT_DOUBLE_EQ(sun.currentMeanAnomaly, 356.047 * kPi / 180);
    EXPECT_DOUBLE_EQ(sun.currentEccentricity, 0.016709);
    PlanetBody uranus(Planet::Uranus);
    uranus.updateOrbitalElements(36523.5);
    EXPECT_DOUBLE_EQ(uranus.currentMeanDistance, 19.18171);
    EXPECT_DOUBLE_EQ(uranus.currentNode, 74.0005 * kPi / 180);

    // e <= 0.05 keeps the first approximation; above it Newton refines.
    const double M = 1.0;
    double first = M + 0.048498 * std::sin(M) * (1 + 0.048498 * std::cos(M));
    EXPECT_DOUBLE_EQ(CelestialBody::solveKepler(M, 0.048498), first);
    // This eccentricity lies just above the 0.05 limit. The first approximation alone would miss
    // Kepler's equation by about 1e-5, so the 1e-6 tolerance shows that the refinement ran.
    double E = CelestialBody::solveKepler(M, 0.055546);
    EXPECT_NEAR(E - 0.055546 * std::sin(E), M, 1e-6);
}

TEST(Ephemeris, BodiesKeepTheirDocumentedResults) {
    Sun sun;
    Moon moon;
    sun.update(36525.0);
    EXPECT_EQ(sun.magnitude, 0.0);
    EXPECT_GT(sun.rightAscension, -kPi);
    EXPECT_LE(sun.rightAscension, kPi);
    // The Sun in early January stands near RA 18h45m, dec -23.
    EXPECT_NEAR(sun.rightAscension * 12 / kPi + 24, 18.75, 0.1);
    EXPECT_NEAR(sun.declination * 180 / kPi, -23.0, 0.2);

    // At latitude exactly 0 the Moon's declination is left uncorrected; any
    // other latitude applies the parallax correction.
    moon.update(36525.0, 6.0, 0.0, sun);
    double uncorrectedDec = moon.declination;
    double lambda = moon.eclipticLongitude, beta = moon.eclipticLatitude;
    // Obliquity of the ecliptic in radians, moved on by the 1.5 days between the epoch 36523.5 and
    // 36525.
    double eps = 0.4090929593627069 - 6.218608124855795e-09 * 1.5;
    double dec = std::asin(std::sin(beta) * std::cos(eps) + std::cos(beta) * std::sin(eps) * std::sin(lambda));
    EXPECT_NEAR(uncorrectedDec, dec, 1e-9);
    // A latitude this tiny still takes the corrected branch, so only exact zero skips it.
    moon.update(36525.0, 6.0, 1e-6, sun);
    EXPECT_NE(moon.declination, uncorrectedDec);
    EXPECT_EQ(moon.magnitude, 0.0);

    for (int p = 0; p < int(Planet::Count); ++p) {
        PlanetBody body{Planet(p)};
        body.update(36525.0, sun);
        EXPECT_GE(body.phaseAngle, 0.0);
        EXPECT_LE(body.phaseAngle, 180.0);
        EXPECT_TRUE(std::isfinite(body.magnitude));
    }
    PlanetBody venus(Planet::Venus);
    venus.update(36525.0, sun);
    EXPECT_NEAR(venus.magnitude, -4.0, 0.5);  // Venus as morning star, Jan 2000
}

TEST(Ephemeris, HorizonCoordinates) {
    // A body on the meridian at the equator, on the celestial equator, stands
    // at the zenith; 6 hours later it sets in the west.
    HorizonPosition zenith = equatorialToHorizon(0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    EXPECT_NEAR(zenith.elevation, kPi / 2, 1e-3);
    HorizonPosition west = equatorialToHorizon(0.0, 0.0, 0.0, 6.0, 0.0, 1.0);
    EXPECT_NEAR(west.elevation, 0.0, 1e-3);
    // Azimuth runs from north through east, which puts west at 270 degrees.
    EXPECT_NEAR(west.azimuth, 3 * kPi / 2, 1e-3);
    HorizonPosition east = equatorialToHorizon(0.0, 0.0, 0.0, 18.0, 0.0, 1.0);
    EXPECT_NEAR(east.azimuth, kPi / 2, 1e-3);
    // On the meridian seen from 50 N, declination +30 culminates due south at 70.
    HorizonPosition south = equatorialToHorizon(1.0, 30 * kPi / 180, 50 * kPi / 180, 12 / kPi, 0.0, 1.0);
    // Right ascension is in radians but sidereal time in hours: 12 / pi hours equal 1 radian, so
    // the hour angle is zero. The elevation is 90 - 50 + 30 = 70 degrees.
    EXPECT_NEAR(south.elevation, 70 * kPi / 180, 1e-4);
    EXPECT_NEAR(south.azimuth, kPi, 1e-4);
}

TEST(Ephemeris, EngineFillsTheBlock) {
    ZoneGuard zone("UTC");
    EphemerisData block{};
    // The filler shows which bytes the engine writes: "Pluto" and its terminator take bytes 0 to
    // 5, so byte 6 must still be 'x'.
    std::memset(block.pluto.name, 'x', sizeof block.pluto.name);
    // A marker value: the update must leave Pluto's magnitude alone.
    block.pluto.magnitude = 14.0;
    EphemerisEngine engine(&block);
    EXPECT_STREQ(block.sun.name, "Sun");
    EXPECT_STREQ(block.neptune.name, "Neptune");
    EXPECT_STREQ(block.pluto.name, "Pluto");
    EXPECT_EQ(block.pluto.name[6], 'x');  // bytes after the terminator stay
    block.dateTime.setFields(2000, 1, 1, 12, 0, 0);
    engine.update(&block);
    EXPECT_DOUBLE_EQ(block.daysSinceJ1900, 36525.0);
    EXPECT_NEAR(block.localSiderealTime, 18.69737, 5e-6);
    EXPECT_EQ(block.sun.rightAscension, engine.sun().rightAscension);
    EXPECT_EQ(block.sun.magnitude, 0.0);
    EXPECT_EQ(block.venus.magnitude, engine.planet(Planet::Venus).magnitude);
    // Noon UT at longitude 0, latitude 0: the Sun stands high, to the south.
    EXPECT_GT(block.sun.elevation, 60 * kPi / 180);
    EXPECT_GE(block.sun.azimuth, 0.0);
    EXPECT_LT(block.sun.azimuth, 2 * kPi);
    EXPECT_EQ(block.pluto.magnitude, 14.0);
    EXPECT_EQ(block.turbidity, 0.0f);
}

class EphemerisMapping : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X's in place. The fresh directory keeps the
        // test away from a block in the user's real runtime directory.
        char pattern[] = "/tmp/kst-sky-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) oldRuntime_ = old;
        hadRuntime_ = old != nullptr;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadRuntime_) setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(dir_);
    }
    std::string dir_, oldRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(EphemerisMapping, TwoProcessesShareTheBlock) {
    EphemerisData* block = mapEphemerisData(1344, "/tmp/EphemerisData.shm");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->selfAddress, 0u);
    EXPECT_EQ(block->blockSize, 1344u);
    struct stat st{};
    // Only the file name of the requested path is kept; the directory comes from XDG_RUNTIME_DIR.
    std::string path = dir_ + "/EphemerisData.shm";
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GE(st.st_size, 1352);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child maps the block by name instead of using the inherited pointer, so its writes
        // show that two separate mappings share one file.
        EphemerisData* other = mapEphemerisData(1344, "/tmp/EphemerisData.shm");
        if (!other) _exit(2);
        other->latitude = 47.5;
        other->dateTime.yearField = 123;
        // _exit skips exit handlers and the flushing of stdio buffers copied from the parent. The
        // exit code carries the result, as a failed assertion in the child would not reach the
        // parent's test.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(block->latitude, 47.5);
    EXPECT_EQ(block->dateTime.yearField, 123);
}

TEST_F(EphemerisMapping, PlantedSymlinkIsRefused) {
    std::string target = dir_ + "/victim";
    { std::ofstream(target) << "keep me"; }
    // The link sits exactly where the block's file would be created. Following it would resize or
    // overwrite the target.
    ASSERT_EQ(symlink(target.c_str(), (dir_ + "/EphemerisData.shm").c_str()), 0);
    EphemerisData* block = mapEphemerisData(1344, "/tmp/EphemerisData.shm");
    ASSERT_NE(block, nullptr);  // private memory instead
    block->latitude = 1.0;
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep me");
}
