// ephemeris.h: where the Sun, the Moon and the planets stand in the sky.
//
// Sections
//   1. EphemerisTime: the local date-time record (C broken-down time layout)
//   2. EphemerisData: the 1,344-byte block shared between processes
//   3. Celestial bodies: low-precision mean orbital elements, one class a body
//   4. The engine: day number, sidereal time, horizon coordinates each frame
//   5. Mapping the block
//
// Pure maths: no OpenSceneGraph. Time counts in days since 1899 December 31,
// 12:00 UT (the Julian date minus 2,415,020); orbital elements are stored in
// degrees, computed angles are radians.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---- 1. EphemerisTime --------------------------------------------------------
// Nine int32 fields in the order of the C runtime's `struct tm`; stored raw in
// the shared block, so order and widths are part of its layout. Local time.
// A plain record: callers fill it with setFields or setToNow before use.
struct EphemerisTime {
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t dayOfMonthField;  // 1-31
    int32_t monthField;       // 0-11
      int32_t yearField;        // year - 1900
    int32_t weekday;          // 0-6, Sunday 0
    int32_t dayOfYear;        // 0-365
    int32_t daylightFlag;     // >0 in effect, 0 not, <0 not determined

    // Stores the fields (month 1-12) and normalises them as local time:
    // overflowing fields carry into the next larger ones.
    EphemerisTime& setFields(int year, int month, int day, int hour, int minute, int second);
    EphemerisTime& setToNow();  // the current local time
    EphemerisTime& setHour(int h);
    EphemerisTime& setMinute(int m);
    EphemerisTime& setSecond(int s);

    int year() const { return yearField + 1900; }
    int month() const { return monthField + 1; }
    int dayOfMonth() const { return dayOfMonthField; }

    // Days since 1899-12-31 12:00 UT of this local time (daylight saving taken off).
    double daysSinceJ1900() const;
};
static_assert(sizeof(EphemerisTime) == 36, "EphemerisTime is nine int32 fields");
static_assert(std::is_trivial<EphemerisTime>::value, "stored raw in the shared block");

// ---- 2. EphemerisData ----------------------------------------------------------
struct CelestialBodyData {
    char name[64];          // ASCII, NUL-terminated
    double rightAscension;  // radians
    double declination;     // radians
    double magnitude;       // visual magnitude (0 for the Sun and the Moon)
    double azimuth;         // radians, 0 <= a < 2 pi, 0 north, pi/2 east
    double elevation;       // radians above the horizon
};
static_assert(sizeof(CelestialBodyData) == 104, "body record layout");

struct EphemerisData {
    uint64_t selfAddress;  // written as 0: an address means nothing to another process
    uint64_t blockSize;    // 1344
    double latitude;       // observer, degrees north
    double longitude;      // observer, degrees east
    double altitude;       // observer, metres
    float turbidity;       // haze handed to the sky dome
    EphemerisTime dateTime;
    double daysSinceJ1900;
    double localSiderealTime;  // hours, 0 <= t < 24
    CelestialBodyData sun, moon, mercury, venus, mars, jupiter, saturn, uranus, neptune, pluto;
    uint8_t reserved[208];
};
static_assert(sizeof(EphemerisData) == 1344, "EphemerisData is 1,344 bytes");
static_assert(offsetof(EphemerisData, turbidity) == 40, "layout");
static_assert(offsetof(EphemerisData, dateTime) == 44, "layout");
static_assert(offsetof(EphemerisData, daysSinceJ1900) == 80, "layout");
static_assert(offsetof(EphemerisData, localSiderealTime) == 88, "layout");
static_assert(offsetof(EphemerisData, sun) == 96, "layout");
static_assert(offsetof(EphemerisData, moon) == 200, "layout");
static_assert(offsetof(EphemerisData, neptune) == 928, "layout");
static_assert(offsetof(EphemerisData, pluto) == 1032, "layout");
static_assert(offsetof(EphemerisData, reserved) == 1136, "layout");

// ---- 3. Celestial bodies ---------------------------------------------------------
namespace osgEphemeris {

class CelestialBody {
public:
    virtual ~CelestialBody() = default;

    // Elements at the epoch (1999-12-31 0:00 UT) with their rates per day.
    double ascendingNode = 0, ascendingNodeRate = 0;
    double inclination = 0, inclinationRate = 0;
    double perihelionArgument = 0, perihelionArgumentRate = 0;
    double meanDistance = 0, meanDistanceRate = 0;
    double eccentricity = 0, eccentricityRate = 0;
    double meanAnomaly = 0, meanAnomalyRate = 0;
    // Elements of the current day (angles in radians, not reduced).
    double currentNode = 0, currentInclination = 0, currentPerihelionArgument = 0;
    double currentMeanDistance = 0, currentEccentricity = 0, currentMeanAnomaly = 0;
    // Results.
    double rightAscension = 0, declination = 0;
    double heliocentricDistance = 0, geocentricDistance = 0, sunEarthDistance = 0;
    double phaseAngle = 0;  // degrees
    double magnitude = 0;
    double eclipticLongitude = 0, eclipticLatitude = 0;

    void updateOrbitalElements(double x);             // x: days since J1900
    static double solveKepler(double meanAnomalyRad, double e);  // eccentric anomaly
    void updatePosition(double x, const class Sun& sun);  // the planets' common path

protected:
    CelestialBody(const double elements[12]);
};

class Sun : public CelestialBody {
public:
    Sun();
    double eclipticX = 0, eclipticY = 0;  // geocentric ecliptic, AU
    double earthDistance = 0;             // AU
    void update(double x);
};

class Moon : public CelestialBody {
public:
    Moon();
    // lst: local sidereal time in hours; latitudeRad: the observer's latitude.
    void update(double x, double lst, double latitudeRad, const Sun& sun);
};

// The seven planets differ only in elements and magnitude law.
enum class Planet { Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Count };

class PlanetBody : public CelestialBody {
public:
    explicit PlanetBody(Planet which);
    Planet which() const { return which_; }
    void update(double x, const Sun& sun);  // position and magnitude
private:
    Planet which_;
};

// ---- 4. The engine ---------------------------------------------------------------
// Fills the block every frame from its date and time.
class EphemerisEngine {
public:
    explicit EphemerisEngine(EphemerisData* block);  // writes the ten names
    void update(EphemerisData* block);
    const Sun& sun() const { return sun_; }
    const Moon& moon() const { return moon_; }
    const PlanetBody& planet(Planet p) const { return planets_[int(p)]; }

private:
    static void updateBodyData(const EphemerisData* block, const CelestialBody& body,
                               double sunDistanceAu, CelestialBodyData& record);
    Sun sun_;
    Moon moon_;
    PlanetBody planets_[int(Planet::Count)];
};

}  // namespace osgEphemeris

// Earth-Sun distance in AU for a day number.
double sunDistance(double dayNumber);
// Local sidereal time in hours (0 <= t < 24) for a day number and east longitude.
double localSiderealTime(double dayNumber, double longitudeDeg);
// Topocentric azimuth and elevation (radians) of an equatorial position.
struct HorizonPosition { double azimuth, elevation; };
HorizonPosition equatorialToHorizon(double rightAscension, double declination, double latitudeRad,
                                    double siderealHours, double heightM, double distanceAu);

// ---- 5. Mapping the block -------------------------------------------------------
// Maps the shared block of `size` bytes (1344) named `name`. The file lives in
// the user's runtime folder ($XDG_RUNTIME_DIR, else a private folder made for
// this process) under the last component of `name`; it is opened without
// following links and with mode 0600. Processes with the same runtime folder
// share the block. When no file can be used, the block is private anonymous
// memory. Returns null only when no memory can be mapped at all.
EphemerisData* mapEphemerisData(size_t size, const char* name);
