// sky_parts.h: the maths of the sky model's parts, without OpenSceneGraph.
//
// Sections
//   1. Constants: shader texts, star-field radius, name of the shared block
//   2. Small vector and matrix types (row-vector convention, as the scene graph)
//   3. Sphere tessellation (sky dome, moon, planets)
//   4. Star field: star lines, vertices, colours, fade-in
//   5. Sky dome: coefficients, brightness, the four-row texture update, sectors
//   6. Lights of the sun and the moon
//   7. Placing the moon, the planets and the star sphere
//   8. Ground plane grid
//   9. Built-in images: the lunar maps and the sun disc
//
// Axes are those of the observer's horizon: x east, y north, z up; azimuth 0
// along +y, 90 degrees along +x.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct EphemerisData;

namespace osgEphemeris {

// ---- 1. Constants ----------------------------------------------------------------
// Compatibility-profile GLSL without a version line, one line each.
extern const char* const moonVertexShaderSource;
extern const char* const moonFragmentShaderSource;
extern const char* const starVertexShaderSource;
extern const char* const starFragmentShaderSource;
extern const double starFieldRadius;                   // 384,403,000 x 1.1 m
extern const char* const ephemerisSharedMemoryPath;    // "/tmp/EphemerisData.shm"
constexpr double kMoonDistanceM = 384403000.0;         // mean Earth-Moon distance
constexpr double kMoonRadiusM = 1738000.0;
constexpr double kSunVectorLengthM = 7.48e10;          // length of the model's sun vector

// ---- 2. Vectors and matrices -------------------------------------------------------
struct SkyVec2f { float x, y; };
struct SkyVec3f { float x, y, z; };
struct SkyVec3d { double x, y, z; };
struct SkyVec4f { float x, y, z, w; };

// A 4 x 4 matrix laid out as osg::Matrixd: a point is a row vector multiplied
// from the left, the translation is the last row. a * b applies a first.
struct SkyMatrix {
    double m[4][4];
    static SkyMatrix identity();
    static SkyMatrix translate(double x, double y, double z);
    static SkyMatrix rotate(double angleRad, double ax, double ay, double az);  // right-handed
    SkyMatrix operator*(const SkyMatrix& b) const;
    SkyVec3d transformPoint(const SkyVec3d& p) const;
    SkyVec3d transformVector(const SkyVec3d& v) const;  // rotation part only
    SkyMatrix inverseRigid() const;                      // inverse of a rotation + translation
};

// ---- 3. Sphere tessellation ------------------------------------------------------------
enum SphereStep { SmallSteps = 0, MidSteps = 1, LargeSteps = 2 };
enum SphereFacing { FacingIn = 0, FacingOut = 1 };
enum SphereHalves { UpperHalf = 1, LowerHalf = 2, BothHalves = 3 };

struct SphereStrip { uint32_t first, count; };  // one triangle strip in the shared arrays

// One hemisphere: arrays shared by its four quadrants, and each quadrant's strips.
struct SphereHemisphere {
    std::vector<SkyVec3f> vertices, normals;
    std::vector<SkyVec2f> texCoords;
    std::array<std::vector<SphereStrip>, 4> quadrantStrips;
};

struct SphereMesh {
    bool hasNorthern = false, hasSouthern = false;
    SphereHemisphere northern, southern;  // z >= 0, z <= 0
};

double sphereStepDegrees(int step);  // 1.875, 15, or 7.5 for any other value
SphereMesh buildSphereMesh(double radius, int step, int facing, unsigned halves, bool texCoordsPerHalf);
// Texture coordinate of a vertex from its stored unit normal and quadrant.
SkyVec2f computeTexCoord(const SkyVec3f& normal, int quadrant, bool texCoordsPerHalf);

// ---- 4. Star field -----------------------------------------------------------------------
struct StarRecord {
    std::string name;
    double rightAscension = 0, declination = 0;  // radians
    double magnitude = 0;                        // visual
};

extern const char* const defaultStarCatalogue;  // star-file text, brightest first
StarRecord parseStarRecord(const std::string& line);
// Every star line of a star file; a last line without a line feed is not read.
std::vector<StarRecord> readStarStream(std::istream& in);
// The stars of a file, or of the built-in catalogue when the name is empty or
// the file cannot be opened for reading (then two lines go to standard error).
std::vector<StarRecord> loadStarRecords(const std::string& fileName);
SkyVec3f starVertex(const StarRecord& star, double radius);
float starBrightness(double magnitude);      // 1 - 0.125 m, not clamped
float starAlphaForSun(double sunElevationDeg);  // 0 above the horizon, 1 from -10 degrees

// ---- 5. Sky dome -----------------------------------------------------------------------------
constexpr int kSkyTextureSize = 128;
constexpr int kSkyRowsPerUpdate = 4;

struct SkyCoefficients {
    float a1, k1, c1, k2, d1, a2, c2, d2, e1, e2, c3, k3, e3, a3, e4, d3;
};
float clampTurbidity(float t);  // 1 .. 60
SkyCoefficients skyCoefficients(float turbidity);
float skyBrightness(double sunElevationDeg);  // B: 0 below -0.29 rad

struct SkyColour { float red, green, blue; };  // byte values 0 .. 255 before truncation

// The colour model behind the sky texture and its row counter.
struct SkyDomeColours {
    double sunAzimuthDeg = 0, sunElevationDeg = 0;
    float turbidity = 2.0f;
    float brightness = 0;  // B
    float sunFactor = 0;   // S = (sin zenith angle)^20
    SkyCoefficients coefficients = skyCoefficients(2.0f);
    int skyRowCounter = 0;

    void setTurbidity(float t);                          // clamps, recomputes the coefficients
    void setSunPosition(double azimuthDeg, double elevationDeg);  // stores, computes B
    float angleToSun(int row, int column) const;         // radians, from a texel's direction
    SkyColour colourAt(int row, int column) const;       // one texel
    // Computes the next four rows into a 128 x 128 RGB image (null: only S).
    void updateRows(uint8_t* image);
};
void fillSkyImageBlue(uint8_t* image);  // 48, 48, 255 everywhere

// The azimuth range of one dome quarter, widened by 22.5 degrees each side.
struct SkySector {
    double start, end;  // degrees, 0 <= x < 360
    static SkySector make(double start, double end);
    bool contains(double azimuthDeg) const;
};
SkySector skyDomeSector(int drawable, int drawableCount);

// ---- 6. Lights ---------------------------------------------------------------------------------
struct SkyLight {
    SkyVec4f ambient, diffuse, specular, position;
};
SkyVec3f sunDirection(double azimuthDeg, double elevationDeg);  // single precision components
SkyVec3d sunVectorFrom(const SkyVec3f& direction);              // unit x 7.48e10
SkyLight sunLight(double azimuthDeg, double elevationDeg);
// Moon light from the sun vector, the moon's direction and the sun's elevation.
SkyLight moonLight(const SkyVec3d& sunVector, const SkyVec3d& moonDirection, double sunElevationDeg);
double moonLitFraction(const SkyVec3d& sunVector, const SkyVec3d& moonDirection);  // 0.5 - 0.5 u.m

// ---- 7. Placing the bodies ---------------------------------------------------------------------
constexpr double kMoonPlaceDistanceM = 386314800.0;    // 384,403,000 + 1.1 x 1,738,000
constexpr double kPlanetPlaceDistanceM = 384403000.0 * 1.05;
SkyMatrix moonMatrix(double azimuthRad, double elevationRad);
SkyMatrix planetMatrix(const EphemerisData& data, int index);  // index 2 (Mercury) .. 8; identity outside 0 .. 9
SkyMatrix starMatrix(double localSiderealHours, double latitudeDeg);
// The sun's direction in the moon transform's axes, unit length, single precision.
SkyVec3f moonLightDirection(const SkyMatrix& moon, const SkyVec3d& sunVector);

enum class PlanetIndex { Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Count };
struct PlanetEntry {
    const char* label;
    const char* textureFile;
    double referenceRadiusM, referenceDistanceM;
    int recordIndex;  // body records counted from the sun
};
extern const PlanetEntry kPlanetTable[int(PlanetIndex::Count)];
double planetSphereRadius(const PlanetEntry& p);  // 384,403,000 / D x R

// ---- 8. Ground plane -----------------------------------------------------------------------------
struct GroundFrame {
    SkyVec3f terrainOrigin, terrainSize, terrainScaleDown;
    SkyVec2f altitudeRange;
};
GroundFrame groundFrame(double size);

struct GroundGrid {
    std::vector<SkyVec3f> vertices;
    std::vector<SphereStrip> strips;  // quad strips of 2W vertices
};
bool groundImageUsable(int width, int height);  // at least 2 x 2 texels
GroundGrid buildGroundGrid(const GroundFrame& frame, unsigned columns, unsigned rows);

// ---- 9. Built-in images ------------------------------------------------------------------------------
constexpr int kMoonMapWidth = 1024, kMoonMapHeight = 512;
// Row 0 the south pole, column 512 lunar longitude 0; grey, and RGB normals.
const uint8_t* moonSurfaceMap();
const uint8_t* moonNormalMap();
constexpr int kSunDiscSize = 128;
const uint8_t* sunDiscImage();                    // 128 x 128 RGBA
uint8_t sunDiscAlpha(double distanceTexels);      // the disc's alpha profile

}  // namespace osgEphemeris
