// Lights of the sun and the moon, and the matrices that place the moon, the
// planets and the star sphere in the observer's horizon axes.
#include <cmath>

#include "sky/ephemeris/ephemeris.h"
#include "sky/ephemeris/sky_parts.h"

namespace osgEphemeris {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

float clampf(double x, double lo, double hi) { return float(x < lo ? lo : x > hi ? hi : x); }

// A zero vector comes back unchanged instead of dividing by zero.
SkyVec3d unit(const SkyVec3d& v) {
    double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 0 ? SkyVec3d{v.x / len, v.y / len, v.z / len} : v;
}

}  // namespace

// ---- Matrices -----------------------------------------------------------------------
SkyMatrix SkyMatrix::identity() {
    SkyMatrix r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
}

SkyMatrix SkyMatrix::translate(double x, double y, double z) {
    SkyMatrix r = identity();
    r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
    return r;
}

SkyMatrix SkyMatrix::rotate(double angle, double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    // The axis may have any non-zero length, as it is normalised here.
    if (len > 0) x /= len, y /= len, z /= len;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Column-vector rotation R; rows of the row-vector form are R's columns.
    const double R[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    SkyMatrix r = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = R[j][i];
    return r;
}

SkyMatrix SkyMatrix::operator*(const SkyMatrix& b) const {
    // The sums below accumulate into r, so it has to start at zero.
    SkyMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * b.m[k][j];
    return r;
}

SkyVec3d SkyMatrix::transformPoint(const SkyVec3d& p) const {
    SkyVec3d v = transformVector(p);
    return {v.x + m[3][0], v.y + m[3][1], v.z + m[3][2]};
}

SkyVec3d SkyMatrix::transformVector(const SkyVec3d& v) const {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

// For p' = pR + t the inverse is p = p'Rt - tRt, where Rt is the transpose of R. That holds only
// for a pure rotation plus translation; a matrix with scale would come out wrong.
SkyMatrix SkyMatrix::inverseRigid() const {
    SkyMatrix r = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
    // r holds just the transposed rotation at this point, which is what the old translation must
    // be turned by.
    SkyVec3d t = r.transformVector({m[3][0], m[3][1], m[3][2]});
    r.m[3][0] = -t.x, r.m[3][1] = -t.y, r.m[3][2] = -t.z;
    return r;
}

// Starts at azimuth 0 on +y, lifts the body about the x axis, then swings it clockwise about the
// vertical. The order matters: elevation has to be applied while the body is still on +y. With
// azimuth pi/2 and elevation 0 the point (0, d, 0) goes to (d, 0, 0). As the rotations follow the
// translation, the sphere turns with them and keeps the same side towards the observer. Angles are
// in radians, unlike those of sunDirection.
SkyMatrix moonMatrix(double azimuthRad, double elevationRad) {
    return SkyMatrix::translate(0, kMoonPlaceDistanceM, 0) * SkyMatrix::rotate(elevationRad, 1, 0, 0) *
           SkyMatrix::rotate(azimuthRad, 0, 0, -1);
}

SkyMatrix planetMatrix(const EphemerisData& data, int index) {
    // The body records in block order, counted from the sun.
    static CelestialBodyData EphemerisData::*const kRecords[] = {
        &EphemerisData::sun, &EphemerisData::moon, &EphemerisData::mercury, &EphemerisData::venus,
        &EphemerisData::mars, &EphemerisData::jupiter, &EphemerisData::saturn, &EphemerisData::uranus,
        &EphemerisData::neptune, &EphemerisData::pluto};
    // An index outside the table must be caught before it selects a member pointer; identity
    // leaves the body at the origin.
    if (index < 0 || index >= int(sizeof kRecords / sizeof kRecords[0])) return SkyMatrix::identity();
    const CelestialBodyData& r = data.*kRecords[index];
    // Same order of steps as in moonMatrix. Every body is placed at one distance, so differences
    // in apparent size come from the sphere's radius alone.
    return SkyMatrix::translate(0, kPlanetPlaceDistanceM, 0) * SkyMatrix::rotate(r.elevation, 1, 0, 0) *
           SkyMatrix::rotate(r.azimuth, 0, 0, -1);
}

// Turns the sphere about its own pole by the sidereal time, then tilts that pole down to the
// observer's latitude. 12 h gives no turn and 0 h half a turn. The pole (0, 0, 1) ends at (0, cos
// latitude, sin latitude), due north at an elevation equal to the latitude; at 90 degrees there is
// no tilt. Tilting first would spin the stars about the zenith instead.
SkyMatrix starMatrix(double lstHours, double latitudeDeg) {
    return SkyMatrix::rotate(kPi * (1.0 - lstHours / 12.0), 0, 0, 1) *
           SkyMatrix::rotate(-(90.0 - latitudeDeg) * kDeg, 1, 0, 0);
}

SkyVec3f moonLightDirection(const SkyMatrix& moon, const SkyVec3d& sunVector) {
    // The sun vector is treated as a direction, so the moon's translation must not enter;
    // transformVector leaves it out.
    SkyVec3d s = unit(moon.inverseRigid().transformVector(sunVector));
    return {float(s.x), float(s.y), float(s.z)};
}

// ---- Planets ------------------------------------------------------------------------------
const PlanetEntry kPlanetTable[int(PlanetIndex::Count)] = {
    {"Mercury", "SolarSystem/mercury256128.jpg", 2439000.0, 46000000000.0, 2},
    {"Venus", "SolarSystem/venus256128.jpg", 6042000.0, 35000000000.0, 3},
    {"Mars", "SolarSystem/mars256128.jpg", 3393000.0, 46000000000.0, 4},
    {"Jupiter", "SolarSystem/jupiter256128.jpg", 71400000.0, 588000000000.0, 5},
    {"Saturn", "SolarSystem/saturn256128.jpg", 59935000.0, 1200000000000.0, 6},
    {"Uranus", "SolarSystem/pluto256128.jpg", 51488000.0, 2570000000000.0, 7},  // no Uranus map is shipped
    {"Neptune", "SolarSystem/neptune256128.jpg", 24747000.0, 4300000000000.0, 8},
};

// Keeps the angle that a body of radius R fills at distance D, but at the moon's distance. Jupiter
// gives 384,403,000 / 588e9 x 71,400,000, about 46,700 m.
double planetSphereRadius(const PlanetEntry& p) { return kMoonDistanceM / p.referenceDistanceM * p.referenceRadiusM; }

// ---- Lights ----------------------------------------------------------------------------------
SkyVec3f sunDirection(double az, double el) {
    const double a = az * kDeg, e = el * kDeg;
    return {float(std::sin(a) * std::cos(e)), float(std::cos(a) * std::cos(e)), float(std::sin(e))};
}

SkyVec3d sunVectorFrom(const SkyVec3f& d) {
    // Normalised again in double precision, because the rounded float components are not exactly
    // of unit length.
    SkyVec3d u = unit({d.x, d.y, d.z});
    return {u.x * kSunVectorLengthM, u.y * kSunVectorLengthM, u.z * kSunVectorLengthM};
}

SkyLight sunLight(double az, double el) {
    SkyLight l;
    // The channels share a start at -10 degrees but level off at 0.2 one after another: red at -5,
    // green at 0 and blue at 10 degrees, so twilight is reddish.
    l.ambient = {clampf(0.04 * (el + 10), 0, 0.2), clampf(0.02 * (el + 10), 0, 0.2), clampf(0.01 * (el + 10), 0, 0.2), 1};
    // Diffuse light starts at the horizon and turns from red to white: at 2 degrees it is (1, 0.5,
    // 0.25), and from 8 degrees it is full white.
    l.diffuse = {clampf(0.5 * el, 0, 1), clampf(0.25 * el, 0, 1), clampf(0.125 * el, 0, 1), 1};
    l.specular = l.diffuse;
    SkyVec3f d = sunDirection(az, el);
    // A fourth component of 0 makes this a directional light in OpenGL.
    l.position = {d.x, d.y, d.z, 0};
    return l;
}

// 1 when the moon stands opposite the sun (full), 0 when both lie in the same direction (new) and
// 0.5 at a right angle. A zero vector also gives 0.5.
double moonLitFraction(const SkyVec3d& sunVector, const SkyVec3d& moonDirection) {
    SkyVec3d u = unit(sunVector), m = unit(moonDirection);
    return 0.5 - 0.5 * (u.x * m.x + u.y * m.y + u.z * m.z);
}

SkyLight moonLight(const SkyVec3d& sunVector, const SkyVec3d& moonDirection, double sunElevationDeg) {
    SkyVec3d m = unit(moonDirection);
    // Moonlight is off while the sun is up and reaches its full share once the sun is half a
    // degree below the horizon.
    const double h = clampf(-2.0 * sunElevationDeg, 0, 1);
    const double f = moonLitFraction(sunVector, moonDirection);
    // Fades the light in as the moon rises, from 0 at the horizon to 1 at about 2.9 degrees, which
    // avoids a jump at moonrise.
    const double w = clampf(m.z / 0.05, 0, 1);
    const double I = 0.5 * w * h * f;
    SkyLight l;
    l.ambient = {float(0.05 + 0.32 * I), float(0.05 + 0.32 * I), float(0.05 + 0.4 * I), 1};
    l.diffuse = {float(0.8 * I), float(0.8 * I), float(I), 1};
    l.specular = l.diffuse;
    l.position = {float(m.x), float(m.y), float(m.z), 0};
    return l;
}

// ---- Ground plane ------------------------------------------------------------------------------
GroundFrame groundFrame(double x) {
    // x is half the side length and must not be zero, as the reciprocals below divide by it. For
    // 1000 the ground runs from -1000 to 1000 both ways, with a height range of 0 to 100.
    GroundFrame g;
    g.terrainOrigin = {float(-x), float(-x), 0};
    g.terrainSize = {float(2 * x), float(2 * x), float(0.1 * x)};
    g.terrainScaleDown = {1.0f / g.terrainSize.x, 1.0f / g.terrainSize.y, 1.0f / g.terrainSize.z};
    g.altitudeRange = {0, float(0.1 * x)};
    return g;
}

bool groundImageUsable(int width, int height) { return width >= 2 && height >= 2; }

GroundGrid buildGroundGrid(const GroundFrame& g, unsigned W, unsigned H) {
    GroundGrid grid;
    if (W < 2 || H < 2) return grid;  // a single column or row spans nothing
    // W columns have W - 1 gaps, so the last column falls on the far edge. The test above keeps
    // these divisors from being zero.
    const float dx = g.terrainSize.x / float(W - 1), dy = g.terrainSize.y / float(H - 1);
    const SkyVec3f& o = g.terrainOrigin;
    grid.vertices.reserve(size_t(2) * W * (H - 1));
    // Each pair of neighbouring rows makes one strip, and inner rows are stored twice. With W = 3
    // and H = 3 there are 12 vertices and the strips {0, 6} and {6, 6}.
    for (unsigned f = 0; f + 1 < H; ++f) {
        for (unsigned i = 0; i < W; ++i) {
            // The vertex with the larger y comes first, which winds the quads counter-clockwise
            // seen from above for a positive size; swapping the two would turn the ground face
            // down.
            grid.vertices.push_back({o.x + i * dx, o.y + (f + 1) * dy, o.z});
            grid.vertices.push_back({o.x + i * dx, o.y + f * dy, o.z});
        }
        grid.strips.push_back({2 * W * f, 2 * W});
    }
    return grid;
}

}  // namespace osgEphemeris
