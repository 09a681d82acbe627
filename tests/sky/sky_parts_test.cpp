// The maths of the sky parts: sphere tessellation, star lines, the sky dome's
// colour model, lights, placing matrices, the ground grid and the fixed values.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sky/ephemeris/ephemeris.h"
#include "sky/ephemeris/sky_parts.h"

using namespace osgEphemeris;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Multiplying by this turns degrees into radians; dividing turns radians into degrees, as the dome
// tests do for the limit of -0.29 radians, about -16.6 degrees.
constexpr double kDeg = kPi / 180.0;

// Adds up the counts of the strips over the quadrants. The result is compared with the length of
// the vertex array, so a strip that claims too few or too many vertices shows up.
size_t stripVertexCount(const SphereHemisphere& h) {
    size_t n = 0;
    for (const auto& q : h.quadrantStrips)
        for (const SphereStrip& s : q) n += s.count;
    return n;
}

}  // namespace

// ---- Sphere ------------------------------------------------------------------------------

TEST(SphereMesh, StepsGiveTheirVertexAndStripCounts) {
    struct Case { int step; double degrees; size_t vertices; size_t rings; };
    // The ring count is 90 degrees over the step: 90 / 15 = 6. Strip i holds 2i + 3 vertices, so n
    // rings need n(n + 2) per quadrant: 6 * 8 = 48, times four quadrants is 192. Likewise 4 * 12 *
    // 14 = 672 and 4 * 48 * 50 = 9600. The step values 5 and -1 are expected to give the 7.5
    // degree mesh.
    const Case cases[] = {{LargeSteps, 15.0, 192, 6}, {MidSteps, 7.5, 672, 12}, {SmallSteps, 1.875, 9600, 48},
                          {5, 7.5, 672, 12}, {-1, 7.5, 672, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(sphereStepDegrees(c.step), c.degrees) << c.step;
        SphereMesh m = buildSphereMesh(10.0, c.step, FacingOut, BothHalves, false);
        for (const SphereHemisphere* h : {&m.northern, &m.southern}) {
            EXPECT_EQ(h->vertices.size(), c.vertices) << c.step;
            EXPECT_EQ(h->normals.size(), c.vertices);
            EXPECT_EQ(h->texCoords.size(), c.vertices);
            EXPECT_EQ(stripVertexCount(*h), c.vertices);
            // Declared outside the quadrant loop on purpose: the four quadrants share one vertex
            // array per hemisphere, so a quadrant's first strip begins where the previous quadrant
            // ended. It starts again at 0 for the other hemisphere.
            uint32_t running = 0;
            for (const auto& q : h->quadrantStrips) {
                // An assertion rather than an expectation, since the loop below indexes the strips
                // by ring.
                ASSERT_EQ(q.size(), c.rings);
                for (size_t i = 0; i < q.size(); ++i) {
                    // Each ring outwards from the pole adds two vertices: strip 0 is a single
                    // triangle of 3, strip 1 has 5, and strip 5 of the coarse mesh has 13.
                    EXPECT_EQ(q[i].count, 2 * i + 3);
                    EXPECT_EQ(q[i].first, running);  // strips follow each other across quadrants
                    running += q[i].count;
                }
            }
        }
    }
}

TEST(SphereMesh, HalvesMaskChoosesTheHemispheres) {
    struct Case { unsigned mask; bool north, south; };
    // Bit 0 asks for the northern half and bit 1 for the southern. Higher bits are ignored: 4
    // gives neither half, and 6 (4 + 2) gives the southern one alone.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}, {4, false, false},
                          {6, false, true}};
    for (const Case& c : cases) {
        SphereMesh m = buildSphereMesh(1.0, LargeSteps, FacingOut, c.mask, false);
        EXPECT_EQ(m.hasNorthern, c.north) << c.mask;
        EXPECT_EQ(m.hasSouthern, c.south) << c.mask;
        // A half that was not asked for must hold no vertices, so the flag and the array have to
        // agree.
        EXPECT_EQ(m.northern.vertices.empty(), !c.north);
        EXPECT_EQ(m.southern.vertices.empty(), !c.south);
    }
}

TEST(SphereMesh, PointsNormalsAndOrderFollowFacing) {
    const double r = 5.0;
    for (int facing : {FacingIn, FacingOut}) {
        SphereMesh m = buildSphereMesh(r, MidSteps, facing, BothHalves, true);
        for (bool south : {false, true}) {
            const SphereHemisphere& h = south ? m.southern : m.northern;
            for (size_t i = 0; i < h.vertices.size(); ++i) {
                const SkyVec3f &p = h.vertices[i], &n = h.normals[i];
                EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), r, 1e-5);
                // The equator belongs to both halves, so a z of 0 is allowed on either side, with
                // a small margin for rounding.
                EXPECT_TRUE(south ? p.z <= 1e-6 : p.z >= -1e-6);
                // The normal is the point divided by the radius, and it is turned towards the
                // centre when the sphere is to be seen from inside.
                const float sign = facing == FacingOut ? 1.0f : -1.0f;
                EXPECT_NEAR(n.x, sign * p.x / r, 1e-6);
                EXPECT_NEAR(n.z, sign * p.z / r, 1e-6);
            }
            // Strip 0 of quadrant 0 is (ring point, pole, ring point), reversed for
            // northern-outer and southern-inner.
            const bool reversed = south == (facing == FacingIn);
            // Strip 0 has three vertices with the pole in the middle, so index 1 is the pole
            // whichever way round the strip was collected.
            const SkyVec3f pole = h.vertices[1];
            EXPECT_FLOAT_EQ(std::fabs(pole.z), float(r));
            // Reversing the strip swaps indices 0 and 2. The point at azimuth 0 has y = 0 while
            // the one at azimuth 90 does not, so y tells the two orders apart.
            EXPECT_FLOAT_EQ(h.vertices[reversed ? 2 : 0].y, 0.0f);  // the ring's first point, azimuth 0
            // The pole's normal and its v with texture coordinates per half.
            const float nz = (south ? -1.0f : 1.0f) * (facing == FacingOut ? 1.0f : -1.0f);
            EXPECT_FLOAT_EQ(h.normals[1].z, nz);
            // The expected v follows the normal, not the position. With the per-half scaling a
            // normal pointing up gives 2 and one pointing down gives 0, so the north pole of a
            // sphere facing in has v = 0.
            EXPECT_NEAR(h.texCoords[1].y, nz > 0 ? 2.0f : 0.0f, 1e-6);
        }
    }
}

TEST(SphereMesh, TextureCoordinates) {
    // Facing out: u = azimuth / 360; facing in: shifted half a turn, the third
    // quadrant's opening point at azimuth 180 gets u = 0 rather than 1.
    SphereMesh out = buildSphereMesh(1.0, LargeSteps, FacingOut, UpperHalf, false);
    for (size_t i = 0; i < out.northern.vertices.size(); ++i) {
        const SkyVec3f& p = out.northern.vertices[i];
        // At the pole x and y are about 0, so the azimuth worked out below would be meaningless
        // there.
        if (std::hypot(p.x, p.y) < 1e-3) continue;
        double a = std::atan2(p.y, p.x);
        // atan2 answers in -pi to pi, while u runs from 0 to 1 over a full turn. Azimuth 270 comes
        // back as -pi / 2 and becomes 3 pi / 2, which is u = 0.75.
        if (a < 0) a += 2 * kPi;
        const double u = out.northern.texCoords[i].x;
        // Rounding can leave the closing point slightly below azimuth 360, where the formula
        // expects nearly 1 although the mesh holds 0.
        if (u == 0.0 && a > 1.9 * kPi) continue;  // the seam at azimuth 360 (end of quadrant 3)
        EXPECT_NEAR(u, a / (2 * kPi), 1e-6) << i;
        // Without per-half scaling v covers both hemispheres: 0.5 at the equator and 1 at the
        // north pole.
        EXPECT_NEAR(out.northern.texCoords[i].y, std::asin(p.z) / kPi + 0.5, 1e-6);
    }
    SphereMesh in = buildSphereMesh(1.0, LargeSteps, FacingIn, UpperHalf, false);
    const auto& q2 = in.northern.quadrantStrips[2];
    // Strip 0 of quadrant 2 facing in is collected (ring azimuth 180, pole, ring azimuth 270).
    const size_t opening = q2[0].first;
    // The first ring lies one step, 15 degrees, from the pole. At radius 1 and azimuth 180 its x
    // is -sin 15 degrees, about -0.259, which confirms that the strip starts at the point meant.
    EXPECT_NEAR(in.northern.vertices[opening].x, -std::sin(15 * kDeg), 1e-6);
    EXPECT_EQ(in.northern.texCoords[opening].x, 0.0f);
    // Same point seen from outside: u = 0.5.
    struct Case { SkyVec3f n; int q; bool half; float u, v; };
    // The flag doubles v, so an equator normal gives 0.5 without it and 1.0 with it. The quadrant
    // settles the seam: the normal with y = -1e-7 lies just short of a full turn and would come
    // out near u = 1, but in quadrant 2 it has to give 0. That is the inward normal of a point at
    // azimuth 180.
    const Case cases[] = {
        {{1, 0, 0}, 0, false, 0.0f, 0.5f}, {{0, 1, 0}, 1, false, 0.25f, 0.5f}, {{-1, 0, 0}, 2, false, 0.5f, 0.5f},
        {{0, -1, 0}, 3, false, 0.75f, 0.5f}, {{0, 0, 1}, 0, true, 0.0f, 2.0f}, {{0, 0, -1}, 0, true, 0.0f, 0.0f},
        {{1, 0, 0}, 0, true, 0.0f, 1.0f}, {{1, -1e-7f, 0}, 2, false, 0.0f, 0.5f}, {{0, 0, -1}, 0, false, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SkyVec2f t = computeTexCoord(c.n, c.q, c.half);
        EXPECT_NEAR(t.x, c.u, 1e-6) << c.n.x << "," << c.n.y << "," << c.n.z << " q" << c.q;
        EXPECT_NEAR(t.y, c.v, 1e-6);
    }
}

// ---- Star field --------------------------------------------------------------------------------

TEST(StarField, ParsesStarLines) {
    struct Case { const char* line; const char* name; double ra, dec, mag; };
    // Fields are split at commas, so a name may hold blanks and brackets. A number is read as far
    // as it makes sense: 1.5x gives 1.5, blanks around it do no harm, abc gives 0, and a missing
    // field is 0 too. No line here is rejected.
    const Case cases[] = {
        {"Sirius,1.767793,-0.291751,-1.46", "Sirius", 1.767793, -0.291751, -1.46},
        {"Hadar (Agena),3.681875, -1.053708 ,0.61", "Hadar (Agena)", 3.681875, -1.053708, 0.61},
        {"Odd,abc,0.5,7.96", "Odd", 0.0, 0.5, 7.96},
        {"Short,1.5", "Short", 1.5, 0.0, 0.0},
        {"Tail,1.5x,2.5,3.5 bright", "Tail", 1.5, 2.5, 3.5},
    };
    for (const Case& c : cases) {
        StarRecord r = parseStarRecord(c.line);
        EXPECT_EQ(r.name, c.name);
        EXPECT_DOUBLE_EQ(r.rightAscension, c.ra) << c.line;
        EXPECT_DOUBLE_EQ(r.declination, c.dec) << c.line;
        EXPECT_DOUBLE_EQ(r.magnitude, c.mag) << c.line;
    }
}

TEST(StarField, ReadsStarFiles) {
    struct Case { const char* text; std::vector<std::string> names; };
    // A star counts once its line feed has been read, so a file has to end with one or its last
    // star is lost. Empty lines and lines starting with # give no record at all, rather than a
    // record without a name.
    const Case cases[] = {
        {"A,1,2,3\n# comment,1,2,3\n\nB,4,5,6\n", {"A", "B"}},
        {"A,1,2,3\nB,4,5,6", {"A"}},  // the last line has no line feed
        {"", {}},
        {"#only\n", {}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::vector<StarRecord> stars = readStarStream(in);
        ASSERT_EQ(stars.size(), c.names.size()) << c.text;
        for (size_t i = 0; i < stars.size(); ++i) EXPECT_EQ(stars[i].name, c.names[i]);
    }
}

TEST(StarField, CatalogueAndFiles) {
    // The built-in catalogue: Sirius first, brightest first, every line a star.
    std::vector<StarRecord> builtIn = loadStarRecords("");
    // Stops the test here if the count is off, because the checks below index the first record.
    ASSERT_EQ(builtIn.size(), 3140u);
    EXPECT_EQ(builtIn[0].name, "Sirius");
    EXPECT_NEAR(builtIn[0].rightAscension, 1.7678, 1e-3);
    EXPECT_NEAR(builtIn[0].declination, -0.291751, 1e-5);
    EXPECT_DOUBLE_EQ(builtIn[0].magnitude, -1.46);
    // Starts at 1 to compare each star with the one before it. Equal magnitudes are allowed. The
    // assertions end the test at the first bad record instead of reporting thousands.
    for (size_t i = 1; i < builtIn.size(); ++i) {
        ASSERT_LE(builtIn[i - 1].magnitude, builtIn[i].magnitude) << i;
        ASSERT_GE(builtIn[i].rightAscension, 0.0);
        ASSERT_LE(builtIn[i].rightAscension, 2 * kPi);
        ASSERT_LE(std::fabs(builtIn[i].declination), kPi / 2);
        ASSERT_FALSE(builtIn[i].name.empty());
    }

    // An empty name is silent; a missing file writes the two lines and falls back.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kst_sky_stars";
    std::filesystem::create_directories(dir);
    const std::string missing = (dir / "missing.txt").string();
    // A file left by an earlier run would turn the missing-file case into a successful read.
    std::filesystem::remove(missing);
    struct Case { std::string name; std::string err; size_t count; };
    const std::string readOnly = (dir / "readonly.txt").string();
    {
        // The stream is a temporary, closed at the end of this statement, so the two stars are on
        // disk before the mode changes and the file is read back.
        std::ofstream(readOnly) << "# two stars\nOne,0.1,0.2,1.0\nTwo,0.3,0.4,2.0\n";
        chmod(readOnly.c_str(), 0444);  // a read-only catalogue is read all the same
    }
    const Case cases[] = {
        {"", "", 3140},
        {missing,
         "StarField... unable to open file \"" + missing + "\"\nWarning.. unable to use star field defined in file \"" +
             missing + "\".  Using default star field.\n",
         3140},
        {readOnly, "", 2},
    };
    for (const Case& c : cases) {
        // Capturing starts afresh for each case, directly before the call, so the text compared
        // below comes from this one load. An exact match also proves that the silent cases write
        // nothing.
        testing::internal::CaptureStderr();
        std::vector<StarRecord> stars = loadStarRecords(c.name);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.name;
        EXPECT_EQ(stars.size(), c.count) << c.name;
    }
    std::filesystem::remove_all(dir);
}

TEST(StarField, VerticesColoursAndFade) {
    const double r = starFieldRadius;
    struct Place { double ra, dec; double x, y, z; };
    // Right ascension 0 on the equator lies along +y, and a quarter turn leads to -x. In general
    // the vertex is r times (-cos dec sin ra, cos dec cos ra, sin dec).
    const Place places[] = {{0, 0, 0, r, 0}, {0, kPi / 2, 0, 0, r}, {kPi / 2, 0, -r, 0, 0}, {kPi, 0, 0, -r, 0},
                            {0, -kPi / 2, 0, 0, -r}};
    for (const Place& p : places) {
        SkyVec3f v = starVertex({"", p.ra, p.dec, 0}, r);
        // The vertices are floats, and at 4.2e8 neighbouring floats are 32 apart. The margin of r
        // * 1e-7, about 42, leaves room for that rounding.
        EXPECT_NEAR(v.x, p.x, r * 1e-7) << p.ra << " " << p.dec;
        EXPECT_NEAR(v.y, p.y, r * 1e-7);
        EXPECT_NEAR(v.z, p.z, r * 1e-7);
    }
    EXPECT_EQ(starVertex({"", 0, 0, 0}, r).y, float(r));
    struct Brightness { double magnitude; float value; };
    // Brightness is 1 - magnitude / 8: magnitude 4 gives 0.5 and 8 gives 0. It is not capped at 1,
    // as -1.46 gives 1 + 0.1825.
    for (const Brightness& b : {Brightness{-1.46, 1.1825f}, {8, 0.0f}, {0, 1.0f}, {4, 0.5f}})
        EXPECT_FLOAT_EQ(starBrightness(b.magnitude), b.value) << b.magnitude;
    struct Fade { double elevation; float alpha; };
    // Stars fade in over the first ten degrees of the sun below the horizon: alpha is -elevation /
    // 10, held between 0 and 1. At -2.5 degrees it is 0.25; from -10 down it stays 1.
    for (const Fade& f : {Fade{5, 0}, {0.001, 0}, {0, 0}, {-5, 0.5f}, {-10, 1}, {-45, 1}, {-2.5, 0.25f}})
        EXPECT_FLOAT_EQ(starAlphaForSun(f.elevation), f.alpha) << f.elevation;
}

// ---- Sky dome -------------------------------------------------------------------------------------

TEST(SkyDome, TurbidityAndCoefficients) {
    struct Clamp { float in, out; };
    for (const Clamp& c : {Clamp{0, 1}, {75, 60}, {30, 30}, {1, 1}, {60, 60}, {-3, 1}})
        EXPECT_EQ(clampTurbidity(c.in), c.out) << c.in;
    const SkyCoefficients k = skyCoefficients(2.0f);
    struct Value { const char* name; float got, want, tolerance; };
    // A tolerance of 0 demands the exact float, as for the coefficients that are plain constants
    // here. The others allow for the rounding of the expected figures.
    const Value values[] = {
        {"a1", k.a1, 0.5f, 0}, {"k1", k.k1, 38.73334f, 1e-5f}, {"c1", k.c1, 0.09734f, 1e-6f}, {"k2", k.k2, 5.84f, 1e-6f},
        {"d1", k.d1, 0.19f, 0}, {"a2", k.a2, 0.5f, 0}, {"c2", k.c2, 0.11734f, 1e-6f}, {"d2", k.d2, 0.17f, 0},
        {"e1", k.e1, 0.145f, 5e-4f}, {"e2", k.e2, 0.333f, 5e-4f}, {"c3", k.c3, 0.1f, 0}, {"k3", k.k3, 7.78f, 1e-6f},
        {"e3", k.e3, 0.2358f, 5e-5f}, {"a3", k.a3, 0.5f, 0}, {"e4", k.e4, 0.5417f, 5e-5f}, {"d3", k.d3, 0.4f, 0}};
    for (const Value& v : values) EXPECT_NEAR(v.got, v.want, v.tolerance) << v.name;
    EXPECT_FLOAT_EQ(skyCoefficients(2.0f).e1, std::pow(0.2f, 1.2f));
}

TEST(SkyDome, Brightness) {
    struct Case { double elevation; float b; float tolerance; };
    // Elevations are in degrees, but the cut-off is -0.29 radians. The fourth case lies 0.01
    // degree below it and must give exactly 0, not merely a small value.
    const Case cases[] = {{0, 0.3637f, 1e-4f}, {45, 0.6111f, 1e-4f}, {90, 0.752f, 5e-4f},
                          {-0.29 / kDeg - 0.01, 0.0f, 0}, {-30, 0.0f, 0}};
    for (const Case& c : cases) EXPECT_NEAR(skyBrightness(c.elevation), c.b, c.tolerance) << c.elevation;
}

TEST(SkyDome, RowUpdatesCycleEvery32) {
    std::vector<uint8_t> image(kSkyTextureSize * kSkyTextureSize * 3);
    fillSkyImageBlue(image.data());
    EXPECT_EQ(image[0], 48); EXPECT_EQ(image[1], 48); EXPECT_EQ(image[2], 255);
    SkyDomeColours sky;
    sky.setSunPosition(120, 30);
    // Each update fills four of the 128 rows, so a full pass takes 32 calls. After 31 calls the
    // counter stands at 124 and rows 0 to 123 are done.
    for (int n = 1; n <= 31; ++n) {
        sky.updateRows(image.data());
        EXPECT_EQ(sky.skyRowCounter, 4 * n);
    }
    // Row 124 is still blue until the 32nd update, which also resets the counter.
    EXPECT_EQ(image[124 * 128 * 3 + 2], 255);
    EXPECT_EQ(image[124 * 128 * 3], 48);
    sky.updateRows(image.data());
    EXPECT_EQ(sky.skyRowCounter, 0);
    EXPECT_NE(image[124 * 128 * 3], 48);
    // The bytes are the colour model's values, truncated.
    for (int r : {0, 63, 127})
        for (int c : {0, 50, 127}) {
            SkyColour colour = sky.colourAt(r, c);
            EXPECT_EQ(image[(r * 128 + c) * 3 + 0], uint8_t(colour.red));
            EXPECT_EQ(image[(r * 128 + c) * 3 + 2], uint8_t(colour.blue));
        }
    // The square of sin 60 degrees is 0.75, so the expected value is 0.75 to the tenth power,
    // about 0.056.
    EXPECT_NEAR(sky.sunFactor, std::pow(std::sin(60 * kDeg), 20.0), 1e-6);
}

TEST(SkyDome, DarkBelowTheTwilightLimitAndNoNaNTowardsTheSun) {
    // Filled with 7 rather than 0, so that a byte the updates never reach cannot pass for a dark
    // one.
    std::vector<uint8_t> image(kSkyTextureSize * kSkyTextureSize * 3, 7);
    SkyDomeColours sky;
    sky.setTurbidity(0);
    EXPECT_EQ(sky.turbidity, 1.0f);
    // -0.3 radians is about -17.2 degrees, just past the limit of -0.29 radians where the
    // brightness becomes 0.
    sky.setSunPosition(200, -0.3 / kDeg);
    for (int n = 0; n < 32; ++n) sky.updateRows(image.data());
    for (uint8_t b : image) ASSERT_EQ(b, 0);

    // Put the sun exactly on texel directions, where cos(gamma) rounds past 1:
    // that texel is the brightest of its row, never a dark or undefined dot.
    int finite = 0;
    for (int r = 0; r < 128; r += 3)
        for (int c = 1; c < 127; c += 5) {
            // Half a texel is added to aim at the texel's centre. Row 0 is near the zenith at
            // about 89.65 degrees, and higher rows go down towards the horizon.
            const double elevation = 90.0 - (r + 0.5) * 90.0 / 128.0;
            // Azimuth falls as the column rises: column 1 is at about 265.8 degrees and column 126
            // at about -85.8, so negative azimuths are covered too.
            const double azimuth = 270.0 - (c + 0.5) * 360.0 / 128.0;  // the texel column's angle
            sky.setSunPosition(azimuth, elevation);
            // No image is passed here; the model's values are read through angleToSun and colourAt
            // instead of from bytes.
            sky.updateRows(nullptr);
            const float gamma = sky.angleToSun(r, c);
            ASSERT_TRUE(std::isfinite(gamma)) << r << "," << c;
            // The arc cosine is steep near 1: a cosine one float step below 1 already gives an
            // angle of about 3.5e-4. The bound allows that much but nothing like a real offset.
            ASSERT_LT(gamma, 1e-3f) << r << "," << c;
            SkyColour colour = sky.colourAt(r, c);
            ASSERT_TRUE(std::isfinite(colour.red) && std::isfinite(colour.green) && std::isfinite(colour.blue))
                << r << "," << c;
            ASSERT_GE(colour.red, sky.colourAt(r, c - 1).red) << r << "," << c;
            ASSERT_GE(colour.red, sky.colourAt(r, c + 1).red) << r << "," << c;
            ASSERT_LE(colour.blue, 255.0f);
            ++finite;
        }
    // Guards against loops that never ran, which would let the test pass without checking a texel.
    EXPECT_GT(finite, 0);
}

TEST(SkyDome, Sectors) {
    // Each sector is 135 degrees wide and the centres are 90 degrees apart, at 45, 315, 225 and
    // 135. Neighbours therefore overlap by 45 degrees. For sectors 0 and 1 the start is larger
    // than the end because they run through north.
    const double ends[4][2] = {{337.5, 112.5}, {247.5, 22.5}, {157.5, 292.5}, {67.5, 202.5}};
    for (int i = 0; i < 4; ++i) {
        SkySector s = skyDomeSector(i, 4);
        EXPECT_DOUBLE_EQ(s.start, ends[i][0]) << i;
        EXPECT_DOUBLE_EQ(s.end, ends[i][1]) << i;
    }
    struct Case { double azimuth; bool on[4]; };
    // Azimuths outside 0 to 360 are brought back first, so -10 acts as 350 and 370 as 10. The end
    // of a sector belongs to it: 112.5 is still in sector 0, 112.6 is not.
    const Case cases[] = {{350, {true, true, false, false}}, {100, {true, false, false, true}},
                          {-10, {true, true, false, false}}, {370, {true, true, false, false}},
                          {112.5, {true, false, false, true}}, {112.6, {false, false, false, true}},
                          {180, {false, false, true, true}}, {270, {false, true, true, false}}};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(skyDomeSector(i, 4).contains(c.azimuth), c.on[i]) << c.azimuth << " " << i;
    // Both ends are reduced by whole turns: -22.5 + 360 = 337.5 and 472.5 - 360 = 112.5.
    EXPECT_DOUBLE_EQ(SkySector::make(-22.5, 472.5).start, 337.5);
    EXPECT_DOUBLE_EQ(SkySector::make(-22.5, 472.5).end, 112.5);
}

// ---- Lights --------------------------------------------------------------------------------------------

TEST(SkyLights, SunLightByElevation) {
    struct Case { double el; SkyVec4f ambient, diffuse; };
    // Low sun is warm: at 2 degrees green and blue of the diffuse light are 0.5 and 0.25, and by
    // 10 degrees the light is white. Ambient blue grows from 0.1 at the horizon to 0.2 at 10
    // degrees. Ambient light is still present at 0 but gone at -10.
    const Case cases[] = {
        {0, {0.2f, 0.2f, 0.1f, 1}, {0, 0, 0, 1}},
        {2, {0.2f, 0.2f, 0.12f, 1}, {1, 0.5f, 0.25f, 1}},
        {10, {0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}},
        {45, {0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}},
        {-10, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {-30, {0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SkyLight l = sunLight(30, c.el);
        const float got[8] = {l.ambient.x, l.ambient.y, l.ambient.z, l.ambient.w, l.diffuse.x, l.diffuse.y, l.diffuse.z, l.diffuse.w};
        const float want[8] = {c.ambient.x, c.ambient.y, c.ambient.z, c.ambient.w, c.diffuse.x, c.diffuse.y, c.diffuse.z, c.diffuse.w};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << c.el << " #" << i;
        EXPECT_EQ(l.specular.x, l.diffuse.x);
        // In OpenGL a position with w = 0 is a direction, so the light has parallel rays and no
        // falloff with distance.
        EXPECT_EQ(l.position.w, 0.0f);
        EXPECT_NEAR(l.position.x, std::sin(30 * kDeg) * std::cos(c.el * kDeg), 1e-6);
    }
    SkyVec3d v = sunVectorFrom(sunDirection(90, 0));
    // Azimuth 90 is east, which is +x. The margin for y is wide because a cosine error of about
    // 4e-8, usual in single precision, grows to some 3300 at this distance.
    EXPECT_NEAR(v.x, 7.48e10, 1);
    EXPECT_NEAR(v.y, 0, 1e4);
}

TEST(SkyLights, MoonLight) {
    const SkyVec3d up{0, 0.6, 0.8};
    struct Case { SkyVec3d sun; SkyVec3d moon; double sunEl; SkyVec4f ambient, diffuse; };
    const Case cases[] = {
        // Full moon, sun half a degree down, moon well up: I = 0.5.
        {{0, -0.6e10, -0.8e10}, up, -0.5, {0.21f, 0.21f, 0.25f, 1}, {0.4f, 0.4f, 0.5f, 1}},
        {{0, -0.6e10, -0.8e10}, up, -5, {0.21f, 0.21f, 0.25f, 1}, {0.4f, 0.4f, 0.5f, 1}},
        // Sun above the horizon, or moon below it: only the constant ambient.
        {{0, -0.6e10, -0.8e10}, up, 3, {0.05f, 0.05f, 0.05f, 1}, {0, 0, 0, 1}},
        {{0, 1e10, 0}, {0, 1, -0.1}, -20, {0.05f, 0.05f, 0.05f, 1}, {0, 0, 0, 1}},
        // Quarter moon: half lit, I = 0.25.
        {{1e10, 0, 0}, {0, 0, 1}, -10, {0.13f, 0.13f, 0.15f, 1}, {0.2f, 0.2f, 0.25f, 1}},
    };
    for (const Case& c : cases) {
        SkyLight l = moonLight(c.sun, c.moon, c.sunEl);
        EXPECT_NEAR(l.ambient.x, c.ambient.x, 1e-6) << c.sunEl;
        EXPECT_NEAR(l.ambient.z, c.ambient.z, 1e-6) << c.sunEl;
        EXPECT_NEAR(l.diffuse.x, c.diffuse.x, 1e-6) << c.sunEl;
        EXPECT_NEAR(l.diffuse.z, c.diffuse.z, 1e-6) << c.sunEl;
        EXPECT_EQ(l.position.w, 0.0f);
    }
}

// ---- Placing matrices --------------------------------------------------------------------------------------

TEST(SkyPlacement, StarDirectionsMatchHourAngleAndLatitude) {
    // A star's direction through the star matrix equals the horizon position
    // computed from its hour angle and the latitude.
    struct Case { double lst, latitude, ra, dec; };
    // Includes both poles, a southern latitude and a star within a degree of the celestial pole,
    // where a wrong sign or a swapped axis would show. In the first case the star stands at the
    // zenith.
    const Case cases[] = {{0, 0, 0, 0}, {6, 52.5, 1.2, 0.3}, {18.697, -33.9, 4.873563, 0.676902},
                          {12, 90, 2.0, -0.5}, {23.9, -90, 5.5, 0.9}, {3.3, 10, 0.004691, 1.557952}};
    for (const Case& c : cases) {
        SkyVec3f v = starVertex({"", c.ra, c.dec, 0}, 1.0);
        SkyVec3d d = starMatrix(c.lst, c.latitude).transformPoint({v.x, v.y, v.z});
        const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Sidereal time is in hours and one hour is 15 degrees. In the second case 6 hours is 90
        // degrees, so H is 1.571 - 1.2 = 0.371 radians.
        const double phi = c.latitude * kDeg, H = c.lst * 15 * kDeg - c.ra;
        const double sinAlt = std::sin(c.dec) * std::sin(phi) + std::cos(c.dec) * std::cos(phi) * std::cos(H);
        // East, north components of the horizon direction.
        const double east = -std::cos(c.dec) * std::sin(H);
        const double north = std::sin(c.dec) * std::cos(phi) - std::cos(c.dec) * std::sin(phi) * std::cos(H);
        const double vx = double(v.x), vy = double(v.y), vz = double(v.z);
        // The vertex comes back in floats, so its length is not quite 1. The altitude check below
        // widens its margin by this error, so that it tests the matrix and not the rounding.
        const double unitErr = std::fabs(std::sqrt(vx * vx + vy * vy + vz * vz) - 1.0);  // float rounding of the vertex
        EXPECT_NEAR(d.z / len, sinAlt, 1e-9 + 4 * unitErr + 1e-7) << c.lst << " " << c.latitude;
        EXPECT_NEAR(d.x / len, east, 1e-7) << c.lst << " " << c.latitude;
        EXPECT_NEAR(d.y / len, north, 1e-7) << c.lst << " " << c.latitude;
    }
    // In double precision throughout the agreement is to 1e-9.
    for (const Case& c : cases) {
        const SkyVec3d p{-std::cos(c.dec) * std::sin(c.ra), std::cos(c.dec) * std::cos(c.ra), std::sin(c.dec)};
        SkyVec3d d = starMatrix(c.lst, c.latitude).transformPoint(p);
        const double phi = c.latitude * kDeg, H = c.lst * 15 * kDeg - c.ra;
        const double alt = std::asin(std::sin(c.dec) * std::sin(phi) + std::cos(c.dec) * std::cos(phi) * std::cos(H));
        EXPECT_NEAR(std::asin(d.z), alt, 1e-9);
        // At the zenith the azimuth is undefined; the first case ends up there and is left out of
        // the comparison.
        if (std::cos(alt) > 1e-6) {
            const double az = std::atan2(-std::cos(c.dec) * std::sin(H),
                                         std::sin(c.dec) * std::cos(phi) - std::cos(c.dec) * std::sin(phi) * std::cos(H));
            // The arguments are x, y because azimuth is counted from north (+y) towards east (+x).
            // The remainder folds the difference into half a turn either way, so -179.9 and 180.1
            // degrees count as equal.
            EXPECT_NEAR(std::remainder(std::atan2(d.x, d.y) - az, 2 * kPi), 0.0, 1e-9) << c.lst << " " << c.latitude;
        }
    }
}

TEST(SkyPlacement, PlanetsAndTheMoon) {
    const double D = 403623150.0;
    EXPECT_DOUBLE_EQ(kPlanetPlaceDistanceM, D);
    struct Case { double az, el; SkyVec3d at; };
    // These angles are in radians, unlike the degrees of the light functions. An elevation of pi /
    // 2 must lead straight up whatever the azimuth.
    const Case cases[] = {{0, 0, {0, D, 0}}, {kPi / 2, 0, {D, 0, 0}}, {1.3, kPi / 2, {0, 0, D}},
                          {kPi, 0, {0, -D, 0}}, {0.7, 0.4, {D * std::cos(0.4) * std::sin(0.7), D * std::cos(0.4) * std::cos(0.7), D * std::sin(0.4)}}};
    EphemerisData data{};
    for (const Case& c : cases) {
        for (int index = 2; index <= 8; ++index) {
            CelestialBodyData* records = &data.sun;
            records[index].azimuth = c.az, records[index].elevation = c.el;
            SkyVec3d p = planetMatrix(data, index).transformPoint({0, 0, 0});
            EXPECT_NEAR(p.x, c.at.x, 1e-6 * D) << c.az << " " << c.el;
            EXPECT_NEAR(p.y, c.at.y, 1e-6 * D);
            EXPECT_NEAR(p.z, c.at.z, 1e-6 * D);
        }
        SkyVec3d m = moonMatrix(c.az, c.el).transformPoint({0, 0, 0});
        // Dividing by the planets' distance leaves the bare direction, which is then scaled to the
        // moon's own, shorter distance.
        EXPECT_NEAR(m.x, c.at.x / D * 386314800.0, 1e-6 * D);
        EXPECT_NEAR(m.z, c.at.z / D * 386314800.0, 1e-6 * D);
    }
    // For these indices the matrix must leave a point where it is, so a bad index moves nothing.
    for (int outside : {-1, 10, 12}) {
        SkyVec3d p = planetMatrix(data, outside).transformPoint({1, 2, 3});
        EXPECT_EQ(p.x, 1.0);
        EXPECT_EQ(p.z, 3.0);
    }
    // The sun seen from the moon: in the moon's axes, a sun along the moon's
    // own direction lies along +y (the translation axis).
    SkyMatrix moon = moonMatrix(0.9, 0.3);
    // Transforms a direction, so the moon's translation stays out of it and the result is where
    // the moon's +y axis points.
    SkyVec3d toMoon = moon.transformVector({0, 1, 0});
    SkyVec3f l = moonLightDirection(moon, {toMoon.x * 7.48e10, toMoon.y * 7.48e10, toMoon.z * 7.48e10});
    EXPECT_NEAR(l.x, 0, 1e-6); EXPECT_NEAR(l.y, 1, 1e-6); EXPECT_NEAR(l.z, 0, 1e-6);

    struct Radius { PlanetIndex p; const char* label; const char* file; double radius; };
    const Radius radii[] = {
        {PlanetIndex::Mercury, "Mercury", "SolarSystem/mercury256128.jpg", 20381.71558695652},
        {PlanetIndex::Venus, "Venus", "SolarSystem/venus256128.jpg", 66358.94074285714},
        {PlanetIndex::Mars, "Mars", "SolarSystem/mars256128.jpg", 28353.899543478263},
        {PlanetIndex::Jupiter, "Jupiter", "SolarSystem/jupiter256128.jpg", 46677.50714285715},
        {PlanetIndex::Saturn, "Saturn", "SolarSystem/saturn256128.jpg", 19199.32817083333},
        {PlanetIndex::Uranus, "Uranus", "SolarSystem/pluto256128.jpg", 7701.222437354087},
        {PlanetIndex::Neptune, "Neptune", "SolarSystem/neptune256128.jpg", 2212.2839630232556},
    };
    for (const Radius& r : radii) {
        const PlanetEntry& e = kPlanetTable[int(r.p)];
        EXPECT_STREQ(e.label, r.label);
        EXPECT_STREQ(e.textureFile, r.file);
        // Body records are numbered two ahead of the planet table, so table entry 0 reads record 2
        // and the last of the seven reads record 8.
        EXPECT_EQ(e.recordIndex, int(r.p) + 2);
        EXPECT_DOUBLE_EQ(planetSphereRadius(e), r.radius) << r.label;
    }
}

// ---- Ground plane and fixed values ------------------------------------------------------------------------------

TEST(GroundPlane, FrameAndGrid) {
    GroundFrame f = groundFrame(384403000.0);
    // The argument is half the side of the ground square: the origin lies at minus that value, the
    // size is twice it and the highest lift is a tenth of it.
    EXPECT_EQ(f.altitudeRange.y, 38440300.0f);  // what a white texel lifts to
    EXPECT_EQ(f.altitudeRange.x, 0.0f);
    EXPECT_EQ(f.terrainOrigin.x, -384403000.0f);
    EXPECT_EQ(f.terrainSize.x, 768806000.0f);
    EXPECT_EQ(f.terrainScaleDown.z, 1.0f / 38440300.0f);
    struct Case { unsigned w, h; bool usable; };
    // At least two texels are needed each way, because the spacing divides by width - 1 and height
    // - 1. A size of 1 would divide by zero, so such a grid stays empty.
    const Case cases[] = {{256, 256, true}, {2, 2, true}, {5, 3, true}, {1, 8, false}, {8, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(groundImageUsable(int(c.w), int(c.h)), c.usable);
        GroundGrid g = buildGroundGrid(f, c.w, c.h);
        if (!c.usable) {
            EXPECT_TRUE(g.vertices.empty() && g.strips.empty());
            continue;
        }
        // A strip joins two neighbouring image rows, taking two vertices per column. A 5 by 3
        // image gives 2 strips of 10 vertices, the second starting at 10.
        ASSERT_EQ(g.strips.size(), c.h - 1);
        EXPECT_EQ(g.vertices.size(), size_t(2) * c.w * (c.h - 1));
        for (size_t s = 0; s < g.strips.size(); ++s) {
            EXPECT_EQ(g.strips[s].first, 2 * c.w * s);
            EXPECT_EQ(g.strips[s].count, 2 * c.w);
        }
        for (const SkyVec3f& v : g.vertices) {
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
            // The grid itself is flat; the height is added when it is drawn.
            ASSERT_EQ(v.z, 0.0f);
        }
        // Within a strip the vertices alternate between the two rows: even indices lie one row up,
        // odd ones on the lower row, which for strip 0 is the origin's edge.
        EXPECT_EQ(g.vertices[0].y, f.terrainOrigin.y + f.terrainSize.y / float(c.h - 1));
        EXPECT_EQ(g.vertices[1].y, f.terrainOrigin.y);
        // The upper vertex of the last column must reach the far edge. Floats of this size are 32
        // apart, hence the margin of 100.
        EXPECT_NEAR(g.vertices[2 * (c.w - 1)].x, -f.terrainOrigin.x, 100);
    }
}

TEST(SkyConstants, FixedValuesAndImages) {
    EXPECT_EQ(starFieldRadius, 422843300.00000006);
    EXPECT_STREQ(ephemerisSharedMemoryPath, "/tmp/EphemerisData.shm");
    for (const char* text : {moonVertexShaderSource, moonFragmentShaderSource, starVertexShaderSource,
                             starFragmentShaderSource}) {
        // With the source on one line, a // comment would swallow the rest of the shader, and a
        // preprocessor directive has no line of its own.
        EXPECT_EQ(std::string(text).find('\n'), std::string::npos);
        // GLSL without a version directive is taken as version 1.10, so the shaders have to keep
        // to that language level.
        EXPECT_EQ(std::string(text).find("#version"), std::string::npos);
    }
    struct Alpha { double r; int a; };
    // The disc is opaque out to 43 texels from the centre, then its edge fades to nothing at 63,
    // just inside the 128-texel image.
    for (const Alpha& a : {Alpha{0, 255}, {43, 255}, {45, 229}, {48, 137}, {52, 65}, {56, 23}, {60, 5}, {63, 0}, {90, 0}})
        EXPECT_EQ(sunDiscAlpha(a.r), a.a) << a.r;
    const uint8_t* disc = sunDiscImage();
    // Four bytes a texel and 128 texels a row: row 64, column 64 starts at byte 33024, and its
    // fourth byte is the alpha.
    const uint8_t* centre = disc + (64 * 128 + 64) * 4;
    EXPECT_EQ(centre[0], 255); EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(disc[3], 0); EXPECT_EQ(disc[0], 0);  // the corner is clear and black

    // Lunar maps: south pole first; a flat normal is about (128, 128, 255).
    const uint8_t* surface = moonSurfaceMap();
    const uint8_t* normals = moonNormalMap();
    long sum = 0;
    for (int i = 0; i < kMoonMapWidth * kMoonMapHeight; ++i) sum += surface[i];
    // A mean above 60 shows that the map holds a picture and is not blank or nearly black.
    EXPECT_GT(sum / (kMoonMapWidth * kMoonMapHeight), 60);
    // Row 256, column 512 of a map 1024 texels wide, with three bytes a texel. The surface there
    // need not be quite flat, so the margins below are wide.
    const uint8_t* mid = normals + (256 * 1024 + 512) * 3;
    EXPECT_GT(mid[2], 200);
    EXPECT_NEAR(mid[0], 128, 40);
}
