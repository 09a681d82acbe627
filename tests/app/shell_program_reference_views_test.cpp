// The running program's globe from fixed cameras, drawn through the frame
// render the export uses (renderFrameWithCamera into a buffer of the video
// size), against pictures computed apart from the renderer: the limb where the
// camera's rays leave the WGS84 ellipsoid, space dark beyond the atmosphere's
// rim, land in the base map's colours as the light changes them, water over a
// known sea and none over known land, and no grid over the sea or the high
// latitudes. Each view is saved as "reference_<name>.png" in the build folder.
// OpenSceneGraph before Xlib, whose macros clash with its names.
#include <algorithm>
#include <array>
#include <osg/Camera>
#include <osg/ColorMask>
#include <osg/CoordinateSystemNode>
#include <osg/Geode>
#include <osg/GLExtensions>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osg/Scissor>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include "project/altitude.h"
#include "globe/earth.h"
#include "geo/geo.h"
#include "geo/tile_cull_state.h"
#include "globe/scene.h"

#include "tests/app/shell_program_fixture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <memory>
#include <string>
#include <unistd.h>

#include "animation/animation.h"
#include "export/export_run.h"
#include "editor/layout.h"
#include "editor/scene_edit_services.h"
#include "scene/object3d.h"
#include "maps/map_layers.h"
#include "platform/edition.h"
#include "platform/platform.h"
#include "project/header_fields.h"
#include "tools/demo_data/elevation_store.h"
#include "globe/terrain_functions.h"
#include "globe/cloud_picture.h"
#include "globe/globe_disc_depth.h"
#include "sky/atmosphere/atmosphere_shaders.h"
#include "tests/export/frame_checks.h"
#include "tests/export/reference_view.h"
#include "tests/app/base_map_colour.h"
#include "tests/app/plate_carree_store.h"
#include "sky/atmosphere/horizon_band.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/clouds/cloud_shells.h"
#include "sky/clouds/cloud_shells_internal.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"
#include "tests/sky/ocean_gl_support.h"
#include "tests/globe/per_pixel_haze.h"
#include "tests/sky/tessellated_milky_way.h"
#include "tests/geo/tile_textures.h"
#include "globe/shadow/shadow_map_ex.h"
#include <osgShadow/ShadowedScene>

namespace {

namespace rv = reference_view;
using kst_test::baseMapColour;

constexpr int kWidth = 480, kHeight = 270;   // a 16:9 video frame

// The last of `frames` frames of the export's render into an R, G, B
// picture, top row first, with the camera it was drawn with.
struct View {
    rv::Picture picture;
    rv::Camera camera;
};
View render(const char* name, int frames = 2) {
    View v;
    v.picture.w = kWidth, v.picture.h = kHeight;
    std::vector<uint8_t> bgr(size_t(kWidth) * kHeight * 3);
    for (int i = 0; i < frames; ++i) EXPECT_EQ(KST::renderFrameWithCamera(bgr.data(), kWidth, kHeight, 0, 0, true), 1);
    v.picture.rgb.resize(bgr.size());
    for (size_t k = 0; k < bgr.size(); k += 3)
        v.picture.rgb[k] = bgr[k + 2], v.picture.rgb[k + 1] = bgr[k + 1], v.picture.rgb[k + 2] = bgr[k];
    const osg::Camera* main = KST::theEarth->mainView->getCamera();
    v.camera.view = main->getViewMatrix();
    v.camera.projection = main->getProjectionMatrix();
    v.camera.w = kWidth, v.camera.h = kHeight;
    // Saved for the eye: the build's copy of the view.
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(kWidth, kHeight, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(v.picture.at(0, kHeight - 1 - y), size_t(kWidth) * 3, image->data(0, y));
    const char* bin = std::getenv("KST_BINARY_DIR");
    osgDB::writeImageFile(*image, (std::filesystem::path(bin ? bin : ".") / ("reference_" + std::string(name) + ".png")).string());
    return v;
}

// The camera straight above a point at a scene range, north up.
void lookDown(double latDeg, double lonDeg, double rangeM) {
    KST::setCameraViewpoint(latDeg, lonDeg, KST::sceneToEditorRange(rangeM), 0, -90, 0, true);
}

void printDisc(const char* what, const rv::Disc& d) {
    std::printf("%s: centre (%.2f, %.2f) radius %.2f (%d px)\n", what, d.x, d.y, d.radius, d.pixels);
}

// The part of the picture that the ground's haze changes: the ground itself
// (the sky pass around the globe and space do not read the ground's haze).
bool hazeChanges(const View& hazed, const View& clear, int x, int y) {
    const uint8_t *a = hazed.picture.at(x, y), *b = clear.picture.at(x, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 6;
}
rv::Disc groundDisc(const View& hazed, const View& clear) {
    return rv::discOf(kWidth, kHeight, [&](int x, int y) { return hazeChanges(hazed, clear, x, y); });
}

// Top of the air above the model's ground, as the frame's uniforms set it.
double airTopM() {
    float rt = 0;
    KST::theEarth->rtUniform->get(rt);
    return double(rt) - 6370000.0;
}

// A place's pixel; false when it is not in front of the camera or off the picture.
bool placeOnPicture(const View& v, double latDeg, double lonDeg, int& x, int& y) {
    double fx = 0, fy = 0;
    if (!v.camera.project(rv::onEllipsoid(latDeg, lonDeg), fx, fy)) return false;
    x = int(std::lround(fx)), y = int(std::lround(fy));
    return x >= 2 && y >= 2 && x < kWidth - 2 && y < kHeight - 2;
}

// A regular grid over the ground stands out by several grey levels at one
// frequency; the globe's own detail and the 8-bit steps of smooth colour stay
// below this.
constexpr double kGridAmplitudeLimit = 2.0;

// 32 x 32 patches around places of the view.
void expectNoGrid(const View& v, std::initializer_list<std::pair<double, double>> places) {
    for (auto [lat, lon] : places) {
        int x = 0, y = 0;
        ASSERT_TRUE(placeOnPicture(v, lat, lon, x, y)) << lat << ", " << lon;
        const rv::Periodic peak =
            rv::periodicPeak(v.picture, std::clamp(x - 16, 0, kWidth - 32), std::clamp(y - 16, 0, kHeight - 32), 32);
        std::printf("patch (%g, %g) at %d, %d: strongest period %d px, amplitude %.2f grey levels\n", lat, lon, x, y,
                    peak.periodPx, peak.amplitude);
        EXPECT_LT(peak.amplitude, kGridAmplitudeLimit) << lat << ", " << lon << ": a grid of " << peak.periodPx << " px";
    }
}

// Whether the ocean changes a pixel: the water's colour in place of the ground's.
bool waterAt(const View& wet, const View& dry, int x, int y) {
    const uint8_t *a = wet.picture.at(x, y), *b = dry.picture.at(x, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12;
}

// The water along the limb: for each direction from the disc's centre that
// meets water `insidePx` inside the limb, how far inside the limb the water
// ends (the outermost water pixel on the way out). The sky's rim covers the
// last pixels; ground left between the water and the rim shows as a larger gap.
std::vector<double> waterGapsAtTheRim(const View& wet, const View& dry, const rv::Disc& limb, double insidePx) {
    std::vector<double> gaps;
    for (int k = 0; k < 1440; ++k) {
        const double a = k * M_PI / 720.0, c = std::cos(a), s = std::sin(a);
        double outermost = -1.0;
        for (double r = limb.radius - insidePx; r <= limb.radius + 2.0; r += 0.25) {
            const int x = int(std::lround(limb.x + r * c)), y = int(std::lround(limb.y + r * s));
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) break;
            if (waterAt(wet, dry, x, y)) outermost = r;
            else if (r == limb.radius - insidePx) break;
        }
        if (outermost >= 0.0) gaps.push_back(limb.radius - outermost);
    }
    return gaps;
}

// Of the directions over the sea, the share whose water reaches the limb
// (82 % in the view over Africa; the rest end on land).
constexpr double kWaterToTheRimShare = 0.75;
// Of the directions whose water reaches the limb, the share in which it
// covers the last pixel too (within kLastPixel of the limb): 92.6 % in the
// view over Africa. The ground's last pixels along the limb are drawn when any
// of their samples is covered and take the water at their centre, up to half
// a pixel outside the ground; where the water ended at the limb, the map's own
// sea showed there as a dotted ring of light and dark pixels (83 % with the
// water on a sphere, 73 % on the ellipsoid without reaching beyond the limb).
constexpr double kLastPixel = 0.5, kWaterToTheLastPixelShare = 0.9;

// The glint's centre: of the pixels the ocean changes (the water), the
// brightest.
struct Glint {
    int x = -1, y = -1;
};
Glint glintOnWater(const View& wet, const View& dry) {
    Glint g;
    int brightest = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!waterAt(wet, dry, x, y)) continue;
            const uint8_t* a = wet.picture.at(x, y);
            if (a[0] + a[1] + a[2] > brightest) brightest = a[0] + a[1] + a[2], g = {x, y};
        }
    return g;
}

// The sea under the sun's glint keeps its colour: blue over red by this much,
// no channel above kGlintBrightest (a glint that washed the sea out reached
// 244/243/240 over the Alboran Sea).
constexpr double kGlintBlueOverRed = 12.0, kGlintBrightest = 210.0;

// The bytes in which two pictures of the same size differ by more than the tolerance.
size_t differingBytes(const View& a, const View& b, int tolerance = 0) {
    size_t n = 0;
    for (size_t k = 0; k < a.picture.rgb.size() && k < b.picture.rgb.size(); ++k)
        n += std::abs(int(a.picture.rgb[k]) - int(b.picture.rgb[k])) > tolerance;
    return n;
}

// How far two pictures of the same size lie apart: the largest difference of
// a byte and the mean over all bytes (levels).
struct Difference {
    int most = 0;
    double mean = 0.0;
};
Difference differenceOf(const View& a, const View& b) {
    Difference d;
    double sum = 0;
    const size_t n = std::min(a.picture.rgb.size(), b.picture.rgb.size());
    for (size_t k = 0; k < n; ++k) {
        const int byte = std::abs(int(a.picture.rgb[k]) - int(b.picture.rgb[k]));
        d.most = std::max(d.most, byte);
        sum += byte;
    }
    d.mean = n ? sum / double(n) : 0.0;
    return d;
}

// Counts the passes of a camera (its draws).
struct PassCounter : osg::Camera::DrawCallback {
    void operator()(osg::RenderInfo&) const override { ++passes; }
    mutable std::atomic<int> passes{0};
};

class ReferenceViewsTest : public kst_program_test::ShellProgram {
protected:
    void SetUp() override {
        kst_program_test::ShellProgram::SetUp();
        if (HasFatalFailure() || !KST::theEarth) return;
        beginOffscreenRender(kWidth, kHeight);   // the export run's frame set-up at the video size
        rendering_ = true;
    }
    void TearDown() override {
        if (rendering_) endOffscreenRender();
        kst_program_test::ShellProgram::TearDown();
    }
    bool rendering_ = false;
};

// Mean brightest channel of the kEdgePx columns at the left and the right of a picture.
constexpr int kEdgePx = 20;
std::pair<double, double> edgeGlow(const View& v) {
    double left = 0, right = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kEdgePx; ++x) left += v.picture.brightest(x, y), right += v.picture.brightest(kWidth - 1 - x, y);
    return {left / (kEdgePx * kHeight), right / (kEdgePx * kHeight)};
}

// The faint glow in space at the right of the whole globe (3.5 grey levels
// over the last 20 columns) is the Milky Way's band, fixed in the sky: with
// the camera turned half round it lies at the left edge, and with the Milky
// Way hidden both edges are black (no pass glows into space there).
constexpr double kEdgeBlack = 0.5, kBandGlow = 2.0;

void expectOnlyTheMilkyWayAtTheEdges(const View& seen) {
    const auto [left, right] = edgeGlow(seen);
    KST::setCameraViewpoint(23.0, 10.0, KST::sceneToEditorRange(2.0e7), 180.0, -90, 0, true);
    const auto [turnedLeft, turnedRight] = edgeGlow(render("whole_globe_turned_half_round"));
    const unsigned mask = KST::theEarth->milkyWay->getNodeMask();
    KST::theEarth->milkyWay->setNodeMask(0);
    const auto [darkLeft, darkRight] = edgeGlow(render("whole_globe_turned_without_milky_way"));
    lookDown(23.0, 10.0, 2.0e7);
    const auto [plainLeft, plainRight] = edgeGlow(render("whole_globe_without_milky_way"));
    KST::theEarth->milkyWay->setNodeMask(mask);
    std::printf("edges (left, right): %.2f, %.2f; turned half round %.2f, %.2f; without the Milky Way %.2f, %.2f and "
                "%.2f, %.2f\n", left, right, turnedLeft, turnedRight, plainLeft, plainRight, darkLeft, darkRight);
    EXPECT_GT(right, kBandGlow) << "the Milky Way's band is not at the right";
    EXPECT_GT(turnedLeft, kBandGlow) << "the glow did not turn with the sky";
    EXPECT_NEAR(turnedLeft, right, 1.0) << "the glow did not turn with the sky";
    for (double edge : {plainLeft, plainRight, darkLeft, darkRight}) EXPECT_LT(edge, kEdgeBlack) << "a glow in space";
}

// The sun stands over the Sahara (23 N, 10 E); the camera 20,000 km above it.
// The expected change of a sunlit base-map colour seen from straight above at
// noon: lighting full (the sun at the zenith), the air's extinction over the
// vertical path and the light it scatters in, which together move no channel
// by more than kNoonTolerance; the colour stays the base map's.
constexpr double kNoonTolerance = 25.0;

TEST_F(ReferenceViewsTest, WholeGlobeAtNoonLimbSpaceLandAndNoGrid) {
    ASSERT_TRUE(rendering_);
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 10.0, 2.0e7);
    const View hazed = render("whole_globe");
    KST::theEarth->setGroundAtmosphereStrength(0.0f);
    const View clear = render("whole_globe_clear_air");
    KST::theEarth->setOceanEnabled(false);
    const View clearDry = render("whole_globe_clear_air_without_ocean");
    KST::theEarth->setOceanEnabled(true);
    KST::theEarth->setGroundAtmosphereStrength(1.0f);

    // The camera is where the viewpoint puts it: 20,000 km straight above the point.
    const osg::Vec3d eye = hazed.camera.eye(), below = rv::onEllipsoid(23.0, 10.0);
    EXPECT_NEAR((eye - below).length(), 2.0e7, 2.0e4);
    osg::Vec3d up = below;
    up.normalize();
    EXPECT_GT(-(hazed.camera.ray(kWidth / 2.0 - 0.5, kHeight / 2.0 - 0.5) * up), 0.9999);

    // The limb: the ground's disc where the rays meet the ellipsoid.
    const rv::Disc computed = rv::computedDisc(hazed.camera);
    const rv::Disc ground = groundDisc(hazed, clear);
    printDisc("computed", computed);
    printDisc("ground", ground);
    EXPECT_NEAR(ground.x, computed.x, 2.0);
    EXPECT_NEAR(ground.y, computed.y, 2.0);
    EXPECT_NEAR(ground.radius, computed.radius, 2.0);
    // Lit: the whole disc, and the sky's rim no wider than the air above it.
    const rv::Disc lit = rv::litDisc(hazed.picture, 32);
    const rv::Disc air = rv::computedDisc(hazed.camera, airTopM());
    printDisc("lit", lit);
    printDisc("air", air);
    EXPECT_NEAR(lit.x, computed.x, 2.0);
    EXPECT_NEAR(lit.y, computed.y, 2.0);
    EXPECT_GE(lit.radius, computed.radius - 2.0);
    EXPECT_LE(lit.radius, air.radius + 2.0);

    // Space beyond the rim: black but for the stars.
    const rv::Darkness dark = rv::spaceDarkness(hazed.picture, hazed.camera, airTopM() - rv::kAtmosphereM + 50000.0);
    std::printf("space: mean %.2f, 99th percentile %d over %d px\n", dark.mean, dark.percentile99, dark.pixels);
    EXPECT_GT(dark.pixels, kWidth * kHeight / 3);
    EXPECT_LT(dark.mean, 4.0);
    EXPECT_LT(dark.percentile99, 48);
    // The sun straight behind the camera is not in view: no flare.
    float flare = -1.0f;
    KST::theEarth->flareCamera->getStateSet()->getUniform("intensity")->get(flare);
    EXPECT_EQ(flare, 0.0f) << "a flare of the sun behind the camera";
    expectOnlyTheMilkyWayAtTheEdges(hazed);

    // Land in the base map's colours: the Sahara under the sun, the Nile's desert beside it.
    for (auto [lat, lon] : {std::pair{23.0, 10.0}, {30.0, 30.0}, {25.0, 0.0}}) {
        int x = 0, y = 0;
        ASSERT_TRUE(placeOnPicture(hazed, lat, lon, x, y));
        const rv::Rgb seen = hazed.picture.mean(x, y, 1), map = baseMapColour(lat, lon, 2);
        std::printf("land (%g, %g): seen %.0f %.0f %.0f, base map %.0f %.0f %.0f\n", lat, lon, seen.r, seen.g, seen.b,
                    map.r, map.g, map.b);
        EXPECT_NEAR(seen.r, map.r, kNoonTolerance) << lat << ", " << lon;
        EXPECT_NEAR(seen.g, map.g, kNoonTolerance) << lat << ", " << lon;
        EXPECT_NEAR(seen.b, map.b, kNoonTolerance) << lat << ", " << lon;
    }

    // No grid over open sea (the Atlantic, the Gulf of Guinea, the Indian Ocean).
    expectNoGrid(hazed, {{15.0, -25.0}, {-2.0, 0.0}, {-20.0, 0.0}});

    // The sea out to the limb on every side: where the water covers the
    // ground 12 px inside the limb, it reaches to within 2 px of it (the
    // directions that end on land, the Andes and Labrador here, aside). Ground
    // left along the limb in steps of the ocean grid's 8 px cells shows as
    // gaps of up to 8 px in about half of the directions.
    const std::vector<double> gaps = waterGapsAtTheRim(clear, clearDry, computed, 12.0);
    const double reaching = double(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g < 2.0; }));
    const double lastPixel = double(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g < kLastPixel; }));
    std::printf("water to the rim in %.0f of %zu directions, to its last pixel in %.0f\n", reaching, gaps.size(),
                lastPixel);
    ASSERT_GT(gaps.size(), 600u);
    EXPECT_GE(reaching / double(gaps.size()), kWaterToTheRimShare) << "ground left between the sea and the limb";
    EXPECT_GE(lastPixel / reaching, kWaterToTheLastPixelShare) << "a ring of the map's sea between the water and the rim";
}

// Near land seen from straight above at noon: the camera 200 km and 30 km
// above points of the Sahara, the Libyan desert and the Sahel's savanna, the
// sun at the zenith of the first (8-13 degrees from it at the others). Below
// the camera and beside it, in clear air (the ground's haze at 0) the pixel is
// the base map's colour between its four nearest texels (the deepest level,
// magnified here) times the ground's light, each channel within
// kNoonTolerance. The ground's haze as the program draws it then changes that
// colour as the air does on a short vertical path, the same for every place
// seen from the same height (the 30 km views): in linear light each channel becomes T x colour + S, the
// ground's light dimmed by the path's extinction (T between kHazeLeastT and 1)
// plus the light the air scatters in (S between 0 and kHazeMostS, bluest in
// the blue: blue >= green >= red, as the air's scattering goes). T and S are
// fitted over those places (bright desert and dark savanna) and the fit
// holds each within kHazeFitLevels. Over bright desert the change is a few
// levels, within kNoonTolerance (from 200 km too); over the savanna's dark
// blue channel the same added light is 36 levels.
constexpr double kHazeLeastT = 0.8, kHazeMostS = 0.12, kHazeFitLevels = 4.0;

double linearLight(double level) {
    const double v = level / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double levelOfLight(double light) {
    const double v = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1.0 / 2.4) - 0.055;
    return std::clamp(v, 0.0, 1.0) * 255.0;
}

TEST_F(ReferenceViewsTest, NearLandFromAboveAtNoonInTheBaseMapsColours) {
    ASSERT_TRUE(rendering_);
    KST::theEarth->setSunPosition(23.0, 10.0);
    kst_test::StoreTexels map("BlueMarble");
    const struct {
        const char* name;
        double lat, lon, rangeM;
        bool fitted;   // seen through the same air as the others fitted; else bright desert within kNoonTolerance
    } views[] = {{"sahara_200km", 23.0, 10.0, 2.0e5, false}, {"sahara_30km", 23.0, 10.0, 3.0e4, true},
                 {"libyan_desert_30km", 26.0, 22.0, 3.0e4, true}, {"sahel_30km", 12.5, 15.0, 3.0e4, true}};
    std::vector<std::array<double, 3>> expected, hazedSeen;   // per place: the lit map colour, the hazed pixel
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        lookDown(v.lat, v.lon, v.rangeM);
        const View hazed = render(("near_land_" + std::string(v.name)).c_str());
        KST::theEarth->setGroundAtmosphereStrength(0.0f);
        const View clear = render(("near_land_" + std::string(v.name) + "_clear_air").c_str());
        KST::theEarth->setGroundAtmosphereStrength(1.0f);
        const double step = v.rangeM / 1.0e7;   // degrees: a few dozen pixels apart
        for (auto [dLat, dLon] : {std::pair{0.0, 0.0}, {1.0, -1.0}, {-1.0, 1.0}, {1.0, 1.0}, {-1.0, -1.0}}) {
            const double lat = v.lat + dLat * step, lon = v.lon + dLon * step;
            int x = 0, y = 0;
            ASSERT_TRUE(placeOnPicture(hazed, lat, lon, x, y)) << lat << ", " << lon;
            const double light = kst_test::groundLightLevel(lat, lon, 23.0, 10.0);
            const rv::Rgb m = map.bilinear(1, lat, lon), c = clear.picture.mean(x, y, 0), h = hazed.picture.mean(x, y, 0);
            std::printf("%s (%.3f, %.3f) at %d, %d: base map %.0f %.0f %.0f x light %.2f; clear air %.0f %.0f %.0f, "
                        "hazed %.0f %.0f %.0f\n", v.name, lat, lon, x, y, m.r, m.g, m.b, light, c.r, c.g, c.b, h.r,
                        h.g, h.b);
            EXPECT_NEAR(c.r, m.r * light, kNoonTolerance) << lat << ", " << lon;
            EXPECT_NEAR(c.g, m.g * light, kNoonTolerance) << lat << ", " << lon;
            EXPECT_NEAR(c.b, m.b * light, kNoonTolerance) << lat << ", " << lon;
            if (!v.fitted) {
                EXPECT_NEAR(h.r, m.r * light, kNoonTolerance) << "hazed " << lat << ", " << lon;
                EXPECT_NEAR(h.g, m.g * light, kNoonTolerance) << "hazed " << lat << ", " << lon;
                EXPECT_NEAR(h.b, m.b * light, kNoonTolerance) << "hazed " << lat << ", " << lon;
                continue;
            }
            expected.push_back({m.r * light, m.g * light, m.b * light});
            hazedSeen.push_back({h.r, h.g, h.b});
        }
    }
    // The haze's T and S per channel, fitted in linear light.
    double scattered[3] = {};
    for (int ch = 0; ch < 3; ++ch) {
        double mx = 0, my = 0;
        for (size_t i = 0; i < expected.size(); ++i) mx += linearLight(expected[i][ch]), my += linearLight(hazedSeen[i][ch]);
        mx /= double(expected.size()), my /= double(expected.size());
        double sxy = 0, sxx = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const double dx = linearLight(expected[i][ch]) - mx;
            sxy += dx * (linearLight(hazedSeen[i][ch]) - my), sxx += dx * dx;
        }
        ASSERT_GT(sxx, 0.0) << "the places' colours differ";
        const double t = sxy / sxx, added = my - t * mx;
        double worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::abs(levelOfLight(t * linearLight(expected[i][ch]) + added) - hazedSeen[i][ch]));
        std::printf("haze, channel %d: T %.3f, S %.4f, the fit within %.1f levels\n", ch, t, added, worst);
        EXPECT_GE(t, kHazeLeastT) << "channel " << ch;
        EXPECT_LE(t, 1.0 + 0.02) << "channel " << ch;
        EXPECT_GE(added, 0.0) << "channel " << ch;
        EXPECT_LE(added, kHazeMostS) << "channel " << ch;
        EXPECT_LE(worst, kHazeFitLevels) << "channel " << ch << ": the haze is not the same change everywhere";
        scattered[ch] = added;
    }
    EXPECT_GE(scattered[2], scattered[1]) << "the scattered light is bluest in the blue";
    EXPECT_GE(scattered[1], scattered[0]) << "the scattered light is bluest in the blue";
}

// The high latitudes from 8,000 km above the Norwegian Sea, the sun over the
// Sahara: the ocean, Scandinavia and Greenland's ice without a grid, the frame
// filled, and the sea at the pole like the sea around it. (Nearer the pole the base map's top rows fan out around it: that is
// the plate carree picture, not a pattern of the renderer.)
TEST_F(ReferenceViewsTest, HighLatitudesWithoutGrid) {
    ASSERT_TRUE(rendering_);
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(68.0, 0.0, 8.0e6);
    const View high = render("high_latitudes");
    expectNoGrid(high, {{68.0, 0.0}, {64.0, 20.0}, {72.0, -35.0}, {74.0, 5.0}});
    EXPECT_EQ(frame_checks::firstBlackRow(high.picture.rgb, kWidth, kHeight), -1);
    EXPECT_EQ(frame_checks::firstBlackColumn(high.picture.rgb, kWidth, kHeight), -1);

    // The sea at the pole is the sea around it: the vertices on the pole take
    // their true height for the haze (a height formula dividing by the
    // latitude's cosine put them thousands of kilometres off, and the water
    // around the pole showed as a dark disc of four quadrants).
    lookDown(80.0, 0.0, 8.0e6);
    const View pole = render("north_pole");
    for (double lon : {0.0, 90.0, 180.0, -90.0}) {
        int x = 0, y = 0, ax = 0, ay = 0;
        ASSERT_TRUE(placeOnPicture(pole, 89.0, lon, x, y)) << lon;
        ASSERT_TRUE(placeOnPicture(pole, 84.0, lon, ax, ay)) << lon;
        const rv::Rgb at = pole.picture.mean(x, y, 1), around = pole.picture.mean(ax, ay, 1);
        std::printf("pole water at 89 N %g E: %.0f %.0f %.0f, at 84 N: %.0f %.0f %.0f\n", lon, at.r, at.g, at.b,
                    around.r, around.g, around.b);
        EXPECT_NEAR(at.r, around.r, 12.0) << lon;
        EXPECT_NEAR(at.g, around.g, 12.0) << lon;
        EXPECT_NEAR(at.b, around.b, 12.0) << lon;
    }
}

// The sea where the sea is: 1,200 km above the Strait of Gibraltar, the sun
// high over the Sahara. The ocean's water takes the place of the ground over
// the Atlantic and the Mediterranean and nowhere over Iberia or the Sahara: a
// frame with the ocean against one without it differs over the seas only.
// Without the ocean its reflection pass is skipped and the picture is the same.
// Where the water mirrors the sun, the glint brightens the sea and leaves it
// blue.
TEST_F(ReferenceViewsTest, OceanShowsOverTheSeaAndNotOverLand) {
    ASSERT_TRUE(rendering_);
    ASSERT_NE(KST::theEarth->ocean, nullptr);
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(36.0, -6.0, 1.2e6);
    auto* ocean = dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get());
    ASSERT_TRUE(ocean && ocean->reflectionCamera.valid());
    osg::ref_ptr<PassCounter> reflections = new PassCounter;
    ocean->reflectionCamera->setInitialDrawCallback(reflections.get());
    KST::theEarth->setOceanEnabled(false);
    const View dry = render("gibraltar_without_ocean");
    // Without water the mirrored map is not drawn, and the picture is the one
    // the pass would have left.
    EXPECT_EQ(reflections->passes, 0) << "a reflection pass without water";
    ocean->reflectionCamera->setNodeMask(~0u);
    const View dryWithReflection = render("gibraltar_without_ocean_with_reflection");
    EXPECT_GT(reflections->passes, 0);
    EXPECT_EQ(dry.picture.rgb, dryWithReflection.picture.rgb) << "the reflection pass changed the dry picture";
    KST::theEarth->setOceanEnabled(true);
    const View wet = render("gibraltar");
    ocean->reflectionCamera->setInitialDrawCallback(nullptr);
    struct Place {
        const char* name;
        double lat, lon;
        bool sea;
    };
    const Place places[] = {
        {"Atlantic off Portugal", 38.0, -12.0, true}, {"Gulf of Cadiz", 36.3, -8.0, true},
        {"Alboran Sea", 36.0, -3.5, true},            {"Atlantic off Morocco", 33.6, -10.5, true},
        {"Sierra Morena", 38.2, -4.0, false},               {"Andalusia", 37.5, -5.0, false},
        {"Morocco", 34.0, -5.0, false},               {"Algeria", 34.0, -1.5, false},
    };
    for (const Place& p : places) {
        int x = 0, y = 0;
        ASSERT_TRUE(placeOnPicture(wet, p.lat, p.lon, x, y)) << p.name;
        const rv::Rgb a = dry.picture.mean(x, y, 2), b = wet.picture.mean(x, y, 2);
        const double change = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        std::printf("%s at %d, %d: without the ocean %.0f %.0f %.0f, with it %.0f %.0f %.0f\n", p.name, x, y, a.r, a.g,
                    a.b, b.r, b.g, b.b);
        if (p.sea)
            EXPECT_GT(change, 12.0) << p.name << ": no water";
        else
            EXPECT_LT(change, 3.0) << p.name << ": water over land";
    }

    // The sun's glint on the water: a bounded highlight, the sea under it blue.
    const Glint glint = glintOnWater(wet, dry);
    ASSERT_GE(glint.x, 0) << "no water in view";
    const rv::Rgb under = wet.picture.mean(glint.x, glint.y, 2);
    std::printf("glint at %d, %d: %.0f %.0f %.0f\n", glint.x, glint.y, under.r, under.g, under.b);
    EXPECT_GE(under.b - under.r, kGlintBlueOverRed) << "the glint washes the sea out";
    EXPECT_LE(std::max({under.r, under.g, under.b}), kGlintBrightest) << "the glint washes the sea out";
}

// The water's passes only while sea can be in view: over the Hoggar mountains
// (no lake of the land mask within a cell: the Alps have lakes in the
// mask's intermediate shorelines), the ocean on, neither the water's
// camera nor the reflection draws, and the picture is the one the passes
// would have left; over the Strait of Gibraltar and over Provence with the
// sea at the picture's edge, both draw and the water shows.
TEST_F(ReferenceViewsTest, OceanPassesOnlyWithSeaInView) {
    ASSERT_TRUE(rendering_);
    auto* ocean = dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get());
    ASSERT_TRUE(ocean && ocean->oceanCamera.valid() && ocean->reflectionCamera.valid());
    KST::SeaInView* sea = KST::seaInView(*ocean);
    ASSERT_NE(sea, nullptr);
    ASSERT_TRUE(sea->waitForCells()) << "the program runs without its land mask";
    KST::theEarth->setSunPosition(23.0, 10.0);
    KST::theEarth->setOceanEnabled(true);
    osg::ref_ptr<PassCounter> water = new PassCounter, reflections = new PassCounter;
    ocean->oceanCamera->setInitialDrawCallback(water.get());
    ocean->reflectionCamera->setInitialDrawCallback(reflections.get());
    struct Case {
        const char* name;
        double lat, lon, rangeM;
        bool sea;
    };
    const Case cases[] = {
        {"hoggar", 23.3, 5.6, 4.0e4, false},
        {"gibraltar", 36.0, -5.5, 4.0e5, true},
        {"provence_with_the_sea_at_the_edge", 43.6, 5.2, 1.6e5, true},
    };
    for (const Case& c : cases) {
        lookDown(c.lat, c.lon, c.rangeM);
        water->passes = 0, reflections->passes = 0;
        const View seen = render((std::string("sea_test_") + c.name).c_str());
        std::printf("%s: %d water passes, %d reflection passes\n", c.name, int(water->passes), int(reflections->passes));
        if (!c.sea) {
            EXPECT_EQ(water->passes, 0) << c.name;
            EXPECT_EQ(reflections->passes, 0) << c.name;
            sea->alwaysDraw = true;
            const View forced = render((std::string("sea_test_") + c.name + "_forced").c_str());
            sea->alwaysDraw = false;
            EXPECT_GT(water->passes, 0) << c.name;
            EXPECT_EQ(seen.picture.rgb, forced.picture.rgb) << c.name << ": the water's passes changed the picture";
        } else {
            EXPECT_GT(water->passes, 0) << c.name;
            EXPECT_GT(reflections->passes, 0) << c.name;
            KST::theEarth->setOceanEnabled(false);
            const View dry = render((std::string("sea_test_") + c.name + "_dry").c_str());
            KST::theEarth->setOceanEnabled(true);
            int wet = 0;
            for (size_t k = 0; k + 2 < seen.picture.rgb.size(); k += 3)
                wet += std::abs(seen.picture.rgb[k] - dry.picture.rgb[k]) +
                           std::abs(seen.picture.rgb[k + 1] - dry.picture.rgb[k + 1]) +
                           std::abs(seen.picture.rgb[k + 2] - dry.picture.rgb[k + 2]) > 12;
            std::printf("%s: %d px of water\n", c.name, wet);
            EXPECT_GT(wet, 0) << c.name << ": no water in view";
        }
    }
    ocean->oceanCamera->setInitialDrawCallback(nullptr);
    ocean->reflectionCamera->setInitialDrawCallback(nullptr);
}

// A graphics folder like the program's with some of the ground's files in
// "earth/" written anew; every other file is a link to the program's own.
// While in use the ground's functions are made again from it (and again from
// the program's folder afterwards).
class GroundFolder {
public:
    explicit GroundFolder(const std::map<std::string, std::string>& files) : program_(KST::getGfxFolder()) {
        namespace fs = std::filesystem;
        folder_ = fs::temp_directory_path() / ("kst_ground_gfx_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "earth");
        for (const fs::directory_entry& e : fs::directory_iterator(program_))
            if (e.path().filename() != "earth") fs::create_symlink(fs::absolute(e.path()), folder_ / e.path().filename());
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(program_) / "earth"))
            if (!files.count(e.path().filename().string()))
                fs::create_symlink(fs::absolute(e.path()), folder_ / "earth" / e.path().filename());
        for (const auto& [name, text] : files) std::ofstream(folder_ / "earth" / name) << text;
        use(folder_.string());
    }
    ~GroundFolder() {
        use(program_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

private:
    static void use(const std::string& folder) {
        KST::setGfxFolder(utf8ToUtf16(folder).c_str());
        const float haze = KST::theEarth->groundAtmosphereStrength;
        KST::theEarth->setGroundAtmosphereStrength(haze > 0.0f ? 0.0f : 1.0f);  // the ground's functions made again
        KST::theEarth->setGroundAtmosphereStrength(haze);
    }
    std::string program_;
    std::filesystem::path folder_;
};

// A graphics folder like the program's whose ground reads no shadow map: its
// shadow function lights every point, as the ground's did before it became a
// receiver, and its vertex stage takes no point into the maps.
class UnshadowedGroundFolder : public GroundFolder {
public:
    UnshadowedGroundFolder()
        : GroundFolder({{"vpShadowFragmentShaderSource.glsl",
                         "#version 330 compatibility\n"
                         "float kst_terrainShadowFactor(bool unshadowed)\n{\n    return 1.0;\n}\n"},
                        {"vpShadowVertexShaderSource.glsl",
                         "#version 330 compatibility\nvoid shadow_setup(inout vec4 vertex) {}\n"}}) {}
};

// The clouds' shadow map is drawn only for a receiver: with a graphics folder
// whose ground reads no shadow map, opaque clouds over the whole globe draw
// no clouds' pass and the map takes no memory (one texel where the program's
// context gives it 4096 x 4096), while the clouds show; the picture is byte
// for byte the one with the map drawn every frame. The program's own ground
// reads the map: there the running program draws it, and it darkens the
// ground.
TEST_F(ReferenceViewsTest, CloudsMapIsDrawnOnlyWhenTheGroundReadsIt) {
    ASSERT_TRUE(rendering_);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique && KST::theEarth->clouds.valid());
    EXPECT_TRUE(KST::groundSamplesCloudShadow());
    EXPECT_TRUE(technique->cloudMapRead) << "the program's ground reads the clouds' map";
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 40.0, 1.2e7);
    render("clouds_map_first");   // the technique builds its maps' cameras and targets
    ASSERT_TRUE(technique->cloudsShadowCamera.valid());
    osg::ref_ptr<PassCounter> cloudMaps = new PassCounter;
    technique->cloudsShadowCamera->setInitialDrawCallback(cloudMaps.get());
    {
        UnshadowedGroundFolder unshadowed;
        EXPECT_FALSE(KST::groundSamplesCloudShadow());
        technique->cloudMapRead = KST::groundSamplesCloudShadow();   // as the program sets it
        const View clear = render("clouds_unread_map_clear_sky");
        KST::theEarth->setCloudsVisible(true, 0);
        render("clouds_unread_map_first");
        const View seen = render("clouds_unread_map");
        EXPECT_EQ(cloudMaps->passes, 0) << "the clouds' map drawn for no receiver";
        EXPECT_FALSE(technique->cloudMapMade());
        const osg::Image* texel = technique->cloudsShadowDepthTexture->getImage();
        EXPECT_TRUE(texel && texel->s() * texel->t() == 1) << "the clouds' map took its memory";
        EXPECT_GT(differingBytes(seen, clear, 8), size_t(kWidth) * kHeight / 20) << "no clouds in the view";

        technique->cloudMapRead = true;  // drawn all the same: no pixel of this ground changes
        technique->redrawAlways = true;
        const View drawn = render("clouds_unread_map_drawn");
        EXPECT_GT(cloudMaps->passes, 0);
        EXPECT_TRUE(technique->cloudMapMade());
        std::printf("the clouds' map drawn changes %zu bytes\n", differingBytes(seen, drawn));
        EXPECT_EQ(differingBytes(seen, drawn), 0u);
        technique->redrawAlways = false;
        technique->cloudMapRead = false;
        render("clouds_unread_map_cleared");
    }
    // The program's ground again: the map is drawn and darkens it.
    technique->cloudMapRead = KST::groundSamplesCloudShadow();
    cloudMaps->passes = 0;
    render("clouds_read_map");
    EXPECT_GT(cloudMaps->passes, 0) << "the ground reads the clouds' map and it is not drawn";
    EXPECT_TRUE(technique->cloudMapMade());
    technique->cloudsShadowCamera->setInitialDrawCallback(nullptr);
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->setOceanEnabled(true);
}

// The water turns away what lies well inside land before it is shaded (the
// ground keeps its own colour where the mask says land). Over the whole globe
// and 2,000 km above a coast the ocean's target holds no water over deserts
// far from any sea, while the open sea and the sea off the coast keep theirs;
// the picture is the one the water drawn everywhere gives, and the water
// shades a good deal less of the view. The distances are kept once.
TEST_F(ReferenceViewsTest, WaterTurnsAwayWhatLiesWellInsideLand) {
    ASSERT_TRUE(rendering_);
    auto* ocean = dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get());
    ASSERT_TRUE(ocean && ocean->oceanGeode.valid() && ocean->oceanColorTexture.valid());
    KST::SeaInView* sea = KST::seaInView(*ocean);
    ASSERT_NE(sea, nullptr);
    ASSERT_TRUE(sea->waitForCells()) << "the program runs without its land mask";
    osg::Uniform* inlandUsed = ocean->oceanGeode->getOrCreateStateSet()->getUniform("inlandUsed");
    ASSERT_NE(inlandUsed, nullptr);
    float used = 0.0f;
    inlandUsed->get(used);
    EXPECT_EQ(used, 1.0f) << "the mask's inland distances are not in use";
    // The water's texture reads the distances where the cells keep them, not a second copy of 2 MB.
    const auto* inland = dynamic_cast<const osg::Texture2D*>(ocean->oceanGeode->getOrCreateStateSet()->getTextureAttribute(
        KST::SeaInView::kInlandUnit, osg::StateAttribute::TEXTURE));
    ASSERT_TRUE(inland && inland->getImage() && sea->cells());
    EXPECT_EQ(inland->getImage()->data(), sea->cells()->inlandDistance().data()) << "the inland distances kept twice";
    KST::theEarth->setSunPosition(23.0, 10.0);
    KST::theEarth->setOceanEnabled(true);
    osg::Camera* main = KST::theEarth->mainView->getCamera();
    osg::ref_ptr<osg::Camera::DrawCallback> old = main->getFinalDrawCallback();
    osg::ref_ptr<ocean_test::TextureReadBack> readBack = new ocean_test::TextureReadBack;
    readBack->textures = {ocean->oceanColorTexture.get()};
    main->setFinalDrawCallback(readBack.get());
    // The water in the target (its alpha, rows from the bottom) at a picture's place.
    const auto waterShaded = [&](int x, int y) {
        return readBack->data[0][4 * (size_t(kHeight - 1 - y) * kWidth + x) + 3] >= 0.5f;
    };
    const auto shadedShare = [&] {
        size_t n = 0;
        for (size_t k = 3; k < readBack->data[0].size(); k += 4) n += readBack->data[0][k] >= 0.5f;
        return double(n) / (double(kWidth) * kHeight);
    };
    struct Place {
        const char* name;
        double lat, lon;
        bool water;
    };
    struct Look {
        const char* name;
        double lat, lon, rangeM;
        std::vector<Place> places;
    };
    const Look looks[] = {
        {"inland_globe", 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR,
         {{"Sahara", 23.0, 10.0, false}, {"Chad", 15.0, 22.0, false}, {"Angola and Zambia", -14.0, 22.0, false},
          {"Gulf of Guinea", 0.0, 2.0, true},
          {"South Atlantic", -20.0, -5.0, true}, {"Ionian Sea", 35.0, 18.0, true},
          {"Indian Ocean", -15.0, 60.0, true}}},
        {"inland_namib_coast", -23.0, 15.0, 2.0e6,
         {{"Kalahari", -23.0, 21.0, false}, {"Atlantic off Namibia", -23.0, 12.5, true},
          {"Atlantic beside Walvis Bay", -23.0, 14.2, true}}},
    };
    for (const Look& look : looks) {
        lookDown(look.lat, look.lon, look.rangeM);
        const View seen = render(look.name);
        ASSERT_EQ(readBack->data.size(), 1u);
        ASSERT_EQ(readBack->data[0].size(), size_t(4) * kWidth * kHeight) << look.name;
        const double share = shadedShare();
        for (const Place& p : look.places) {
            int x = 0, y = 0;
            ASSERT_TRUE(placeOnPicture(seen, p.lat, p.lon, x, y)) << look.name << ": " << p.name;
            int shaded = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) shaded += waterShaded(x + dx, y + dy);
            std::printf("%s, %s at %d, %d: water shaded in %d of 25 pixels\n", look.name, p.name, x, y, shaded);
            EXPECT_EQ(shaded, p.water ? 25 : 0) << look.name << ": " << p.name;
        }
        inlandUsed->set(0.0f);
        const View everywhere = render((std::string(look.name) + "_water_everywhere").c_str());
        const double shareEverywhere = shadedShare();
        inlandUsed->set(1.0f);
        std::printf("%s: water shaded over %.1f %% of the view, %.1f %% when drawn everywhere; %zu bytes differ\n",
                    look.name, 100.0 * share, 100.0 * shareEverywhere, differingBytes(seen, everywhere));
        EXPECT_EQ(differingBytes(seen, everywhere), 0u) << look.name << ": the water turned away was shown";
        EXPECT_LT(share, 0.95 * shareEverywhere) << look.name << ": no water turned away";
    }
    main->setFinalDrawCallback(old.get());
}

// The water is shaded over land only along the shore: wherever the land
// mask says land the ground keeps its own colour, and the pixels of a grid's
// cell that straddles the coast which lie as deep inside land as a corner
// turned away are left out before their light is worked out, not only the
// cells all of whose corners lie well inland. In the whole globe and the globe from 8,000 km the water's target
// holds water where the picture shows none over at most a share of what the
// water drawn everywhere shades there (0.69 and 0.50 of it; with the cells'
// corners alone 0.79 and 0.59); a low oblique view over a coast, all of
// whose land lies near the sea, and a view straight down over the sea keep
// theirs. Each picture is byte for byte the one the water drawn everywhere
// gives.
TEST_F(ReferenceViewsTest, WaterIsShadedOverLandOnlyAlongTheShore) {
    ASSERT_TRUE(rendering_);
    auto* ocean = dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get());
    ASSERT_TRUE(ocean && ocean->oceanGeode.valid() && ocean->oceanColorTexture.valid());
    KST::SeaInView* sea = KST::seaInView(*ocean);
    ASSERT_TRUE(sea && sea->waitForCells()) << "the program runs without its land mask";
    osg::Uniform* inlandUsed = ocean->oceanGeode->getOrCreateStateSet()->getUniform("inlandUsed");
    ASSERT_NE(inlandUsed, nullptr);
    KST::theEarth->setSunPosition(23.0, 10.0);
    KST::theEarth->setOceanEnabled(true);
    KST::theEarth->stopClock();  // the same waves in every picture of a view
    osg::Camera* main = KST::theEarth->mainView->getCamera();
    osg::ref_ptr<osg::Camera::DrawCallback> old = main->getFinalDrawCallback();
    osg::ref_ptr<ocean_test::TextureReadBack> readBack = new ocean_test::TextureReadBack;
    readBack->textures = {ocean->oceanColorTexture.get()};
    // The picture, and where the water's target holds water (its alpha, rows top first).
    const auto renderWater = [&](const std::string& name, std::vector<bool>& water) {
        main->setFinalDrawCallback(readBack.get());
        View seen = render(name.c_str());
        main->setFinalDrawCallback(old.get());
        water.assign(size_t(kWidth) * kHeight, false);
        if (readBack->data.size() == 1 && readBack->data[0].size() == size_t(4) * kWidth * kHeight)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    water[size_t(y) * kWidth + x] =
                        readBack->data[0][4 * (size_t(kHeight - 1 - y) * kWidth + x) + 3] >= 0.5f;
        return seen;
    };
    const struct {
        const char* name;
        double latDeg, lonDeg, rangeM, pitchDeg;
        double hiddenShare;  // of the hidden water shaded when drawn everywhere
    } kViews[] = {{"shore_whole_globe", 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, 0.74},
                  {"shore_globe_from_8000_km", 23.0, 10.0, 8.0e6, -90.0, 0.545},
                  {"shore_low_oblique", 39.3, -9.3, 1.0e5, 86.0, 1.0},
                  {"shore_straight_down_over_the_sea", -20.0, -5.0, 2.0e5, -90.0, 1.0}};
    for (const auto& v : kViews) {
        KST::setCameraViewpoint(v.latDeg, v.lonDeg, KST::sceneToEditorRange(v.rangeM), 0.0, v.pitchDeg, 0.0, true);
        std::vector<bool> water, waterEverywhere;
        const View seen = renderWater(v.name, water);
        inlandUsed->set(0.0f);
        const View everywhere = renderWater(std::string(v.name) + "_water_everywhere", waterEverywhere);
        inlandUsed->set(1.0f);
        KST::theEarth->setOceanEnabled(false);
        const View dry = render((std::string(v.name) + "_without_water").c_str());
        KST::theEarth->setOceanEnabled(true);
        EXPECT_EQ(differingBytes(seen, everywhere), 0u) << v.name << ": water left out was shown";
        size_t shaded = 0, shown = 0, hidden = 0, hiddenEverywhere = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t k = size_t(y) * kWidth + x;
                const bool sea = std::memcmp(seen.picture.at(x, y), dry.picture.at(x, y), 3) != 0;
                shaded += water[k], shown += sea;
                hidden += water[k] && !sea, hiddenEverywhere += waterEverywhere[k] && !sea;
            }
        const double all = double(kWidth) * kHeight / 100.0;
        std::printf("%s: water shaded over %.2f %% of the view, shown over %.2f %%, shaded and not shown %.2f %% "
                    "(%.2f %% when drawn everywhere)\n",
                    v.name, shaded / all, shown / all, hidden / all, hiddenEverywhere / all);
        EXPECT_LE(double(hidden), v.hiddenShare * double(hiddenEverywhere)) << v.name << ": water shaded well inland";
    }
    KST::theEarth->startClock();
}

// The programs the water's grid was drawn with, one a frame.
class DrawnPrograms : public osg::Drawable::DrawCallback {
public:
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        const osg::Program::PerContextProgram* p = info.getState()->getLastAppliedProgramObject();
        drawn.push_back(p ? p->getProgram() : nullptr);
        drawable->drawImplementation(info);
    }
    mutable std::vector<const osg::Program*> drawn;
};

// The sun's direction against the camera straight above (latDeg, lonDeg):
// thetaDeg from the direction the camera looks in (0 behind the globe, 90
// beside it, 180 behind the camera), turned towards the bearing (0 north, the
// picture's top, 90 east, its right).
void placeSunFromView(double latDeg, double lonDeg, double thetaDeg, double bearingDeg) {
    const double lat = osg::DegreesToRadians(latDeg), lon = osg::DegreesToRadians(lonDeg);
    const osg::Vec3d up(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    const osg::Vec3d east(-std::sin(lon), std::cos(lon), 0.0), north = up ^ east;
    const double b = osg::DegreesToRadians(bearingDeg), t = osg::DegreesToRadians(thetaDeg);
    const osg::Vec3d sun = -up * std::cos(t) + (north * std::cos(b) + east * std::sin(b)) * std::sin(t);
    KST::theEarth->setSunPosition(osg::RadiansToDegrees(std::asin(sun.z())),
                                  osg::RadiansToDegrees(std::atan2(sun.y(), sun.x())));
}

// The program's water, its grid one drawable with its frame's callback, once
// its land mask's cells are ready; null without them.
KST::Ocean* waterWithItsCells() {
    auto* ocean = dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get());
    if (!ocean || !ocean->oceanGeode.valid() || ocean->oceanGeode->getNumDrawables() == 0 ||
        !KST::oceanNodeCallback(*ocean))
        return nullptr;
    KST::SeaInView* sea = KST::seaInView(*ocean);
    return sea && sea->waitForCells() ? ocean : nullptr;
}

// A view settled (the tiles of the place paged in, the ground's height below
// the camera answered) with the same waves in every picture: the sea's time
// and the wave field's axes (carried over from frame to frame, they turn by
// their rounding) set again before each frame drawn.
View settledWaterView(const std::string& name, KST::Ocean& ocean) {
    KST::OceanNodeCallback* frame = KST::oceanNodeCallback(ocean);
    const auto sameWaves = [&] {
        KST::theEarth->setSimulationTime(12.5);
        if (frame) KST::setOceanWaveDirection(ocean, frame->getWaveDirection());
    };
    View seen;
    for (int k = 0; k < 8; ++k) {
        sameWaves();
        View again = render(name.c_str());
        const bool same = k > 0 && differingBytes(again, seen) == 0;
        seen = std::move(again);
        if (same) break;
    }
    return seen;
}

// The water's program made from `program` with all its light worked out per
// pixel from the tables as they are: without the defines that have the
// vertices work out the sunlight on the water and the finer slopes, and the
// pixels read the inscatter from its table at the water's radius (null when
// `program` has either not).
osg::ref_ptr<osg::Program> lightPerPixel(const osg::Program& program) {
    osg::ref_ptr<osg::Program> made = new osg::Program;
    for (unsigned i = 0; i < program.getNumShaders(); ++i) {
        const osg::Shader* shader = program.getShader(i);
        std::string text = shader->getShaderSource();
        for (const std::string define :
             {std::string(KST::kOceanLightAtVertices), std::string("#define SEA_LEVEL_INSCATTER\n")}) {
            const size_t at = text.find(define);
            if (at == std::string::npos) return nullptr;
            text.erase(at, define.size());
        }
        made->addShader(new osg::Shader(shader->getType(), text));
    }
    return made;
}

// Where the pixels of a view are wider on the water than three texels of the
// finer wave patches, the water is drawn by a program that reads the slopes
// of the coarser patches only, and where the reflection pass only clears its
// target, by one that reads nothing mirrored; the picture is byte for byte
// the one the wave program draws with all four and the mirror: the whole
// globe with no patch and no mirror, the Namib coast from 2,000 km (where
// the mirror moves the coast's mountains) with no patch, the South Atlantic
// from 80 km, the lowest view still without a patch (whose vertices are not
// displaced either), lower with one, two and three patches, and all four
// just above the sea. From the whole globe down to the sea the first frame there
// already draws the waves' slopes and the mirror, and the first frame back
// up leaves them out again. The cells away from the limb are not drawn apart
// here (their sky at the vertices is held to its own program's picture in
// WaterTakesTheSkyAtItsVerticesAwayFromTheLimbWithinTolerance).
TEST_F(ReferenceViewsTest, WaterReadsOnlyTheSlopesItsPixelsCanShow) {
    ASSERT_TRUE(rendering_);
    KST::Ocean* ocean = waterWithItsCells();
    ASSERT_NE(ocean, nullptr) << "no water's grid, or the program runs without its land mask";
    KST::OceanNodeCallback* frame = KST::oceanNodeCallback(*ocean);
    frame->skyAtVertices = false;
    KST::theEarth->setSunPosition(23.0, 10.0);
    KST::theEarth->setOceanEnabled(true);
    KST::theEarth->stopClock();  // the sea's time stands where it is set
    osg::Drawable* grid = ocean->oceanGeode->getDrawable(0);
    osg::ref_ptr<DrawnPrograms> programs = new DrawnPrograms;
    grid->setDrawCallback(programs.get());
    const auto programOf = [&](int patches, bool mirror) -> const osg::Program* {
        if (!mirror) return frame->unmirroredPrograms[patches].get();
        return patches >= 4 ? ocean->waveProgram.get() : frame->fewerPatchPrograms[patches].get();
    };
    // The program of the last frame drawn, and that the frame drew the water once.
    const auto lastDrawn = [&](const char* name) -> const osg::Program* {
        EXPECT_FALSE(programs->drawn.empty()) << name << ": no water drawn";
        return programs->drawn.empty() ? nullptr : programs->drawn.back();
    };
    struct Look {
        const char* name;
        double lat, lon, rangeM;
        int patches;
        bool mirror;
    };
    const Look looks[] = {
        {"patches_globe", 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, 0, false},
        {"patches_namib_coast", -23.0, 15.0, 2.0e6, 0, true},
        {"patches_atlantic_80km", -20.0, -5.0, 8.0e4, 0, true},
        {"patches_atlantic_10km", -20.0, -5.0, 1.0e4, 1, true},
        {"patches_atlantic_3km", -20.0, -5.0, 3000.0, 2, true},
        {"patches_atlantic_1500m", -20.0, -5.0, 1500.0, 3, true},
        {"patches_atlantic_1000m", -20.0, -5.0, 1000.0, 4, true},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        lookDown(look.lat, look.lon, look.rangeM);
        const View seen = settledWaterView(look.name, *ocean);
        const int chosen = frame->wavePatches;
        const bool mirrored = frame->mirrorRead;
        EXPECT_EQ(chosen, look.patches);
        EXPECT_EQ(mirrored, look.mirror);
        EXPECT_EQ(lastDrawn(look.name), programOf(look.patches, look.mirror));
        frame->leastWavePatches = 4;
        const View all = settledWaterView(std::string(look.name) + "_all", *ocean);
        frame->leastWavePatches = 0;
        EXPECT_EQ(lastDrawn(look.name), ocean->waveProgram.get());
        const size_t differing = differingBytes(seen, all);
        std::printf("%s: %d patches drawn, the mirror %s; %zu bytes differ from all four and the mirror\n",
                    look.name, chosen, mirrored ? "read" : "not read", differing);
        EXPECT_EQ(differing, 0u) << "the patches left out showed";
    }
    // Down from the whole globe to 1,000 m over the sea and back, one frame each.
    const struct { double rangeM; int patches; bool mirror; } steps[] = {
        {2.2 * osg::WGS_84_RADIUS_EQUATOR, 0, false}, {1000.0, 4, true}, {2.2 * osg::WGS_84_RADIUS_EQUATOR, 0, false},
        {3000.0, 2, true}};
    std::vector<uint8_t> bgr(size_t(kWidth) * kHeight * 3);
    for (const auto& step : steps) {
        lookDown(-20.0, -5.0, step.rangeM);
        programs->drawn.clear();
        ASSERT_EQ(KST::renderFrameWithCamera(bgr.data(), kWidth, kHeight, 0, 0, true), 1);
        ASSERT_EQ(programs->drawn.size(), 1u) << step.rangeM << " m: the water drawn once";
        EXPECT_EQ(programs->drawn[0], programOf(step.patches, step.mirror)) << step.rangeM << " m: the first frame there";
    }
    grid->setDrawCallback(nullptr);
    frame->skyAtVertices = true;
    KST::theEarth->startClock();
}

// The water's vertices work out the sunlight on the water (the sun's light
// through the air, which depends on the ellipsoid's up alone) and the slopes
// finer than a pixel (from its footprint), the pixels take what lies between
// and read the sky they mirror from the inscatter table at the water's radius
// (two dimensions, four texels a read): in every view the running program's
// frame draws the water with a program that does, and the picture stays within
// a level of the one lit per pixel but at a few bytes, and a few thousandths of
// a level on average. So over the whole globe under a high sun, under a low one
// (the terminator across the sea) and with the sun behind it (its light grazing
// the limb), the whole Pacific with its limb, the Namib coast from 2,000 km,
// the South Atlantic from 80 km down to 1,000 m (no wave patch to all four) and
// the Pacific seen obliquely towards its horizon from 1,500 km.
TEST_F(ReferenceViewsTest, WaterTakesTheLightFallingOnItAtItsVerticesWithinTolerance) {
    constexpr int kLevels = 1;
    constexpr size_t kBytesFurther = 12;
    constexpr double kMeanLevels = 0.005;
    ASSERT_TRUE(rendering_);
    KST::Ocean* ocean = waterWithItsCells();
    ASSERT_NE(ocean, nullptr) << "no water's grid, or the program runs without its land mask";
    KST::OceanNodeCallback* frame = KST::oceanNodeCallback(*ocean);
    KST::theEarth->setOceanEnabled(true);
    KST::theEarth->stopClock();
    osg::Drawable* grid = ocean->oceanGeode->getDrawable(0);
    osg::ref_ptr<DrawnPrograms> programs = new DrawnPrograms;
    grid->setDrawCallback(programs.get());
    osg::StateSet* water = ocean->oceanGeode->getStateSet();
    struct Look {
        const char* name;
        double sunLat, sunLon;  // or, with sunThetaDeg >= 0, placed from the view (placeSunFromView)
        double lat, lon, rangeM, pitchDeg;
        int patches;
        double sunThetaDeg = -1.0, sunBearingDeg = 0.0;
    };
    const Look looks[] = {
        {"globe_high_sun", 23.0, 10.0, 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, 0},
        {"globe_sun_behind_top_right", 0.0, 0.0, 45.0, 10.0, 2.0e7, -90.0, 0, 35.0, 45.0},
        {"globe_low_sun", 10.0, 95.0, 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, 0},
        {"globe_pacific", -10.0, -150.0, 0.0, -160.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, 0},
        {"namib_coast", 23.0, 10.0, -23.0, 15.0, 2.0e6, -90.0, 0},
        {"atlantic_80km", 23.0, 10.0, -20.0, -5.0, 8.0e4, -90.0, 0},
        {"atlantic_10km", 23.0, 10.0, -20.0, -5.0, 1.0e4, -90.0, 1},
        {"atlantic_3km", 23.0, 10.0, -20.0, -5.0, 3000.0, -90.0, 2},
        {"atlantic_1000m", 23.0, 10.0, -20.0, -5.0, 1000.0, -90.0, 4},
        {"pacific_oblique", -5.0, -140.0, 0.0, -160.0, 1.5e6, -25.0, 0},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        if (look.sunThetaDeg >= 0.0)
            placeSunFromView(look.lat, look.lon, look.sunThetaDeg, look.sunBearingDeg);
        else
            KST::theEarth->setSunPosition(look.sunLat, look.sunLon);
        KST::setCameraViewpoint(look.lat, look.lon, KST::sceneToEditorRange(look.rangeM), 0.0, look.pitchDeg, 0.0,
                                true);
        const std::string name = std::string("water_light_") + look.name;
        const View chosen = settledWaterView(name, *ocean);
        EXPECT_EQ(frame->wavePatches, look.patches);
        ASSERT_FALSE(programs->drawn.empty()) << "no water drawn";
        const osg::ref_ptr<osg::Program> own = const_cast<osg::Program*>(programs->drawn.back());
        const osg::ref_ptr<osg::Program> perPixelProgram = lightPerPixel(*own);
        ASSERT_TRUE(perPixelProgram) << "the water's light is not worked out at its vertices from the sea's table";
        water->setAttributeAndModes(perPixelProgram.get(), osg::StateAttribute::ON);
        const View perPixel = settledWaterView(name + "_per_pixel", *ocean);
        water->setAttributeAndModes(own.get(), osg::StateAttribute::ON);
        const Difference apart = differenceOf(chosen, perPixel);
        const size_t further = differingBytes(chosen, perPixel, kLevels);
        std::printf("%s: %d patches; %zu bytes differ, %zu by more than %d, by at most %d, %.4f levels on average\n",
                    look.name, frame->wavePatches, differingBytes(chosen, perPixel), further, kLevels, apart.most,
                    apart.mean);
        EXPECT_LE(further, kBytesFurther);
        EXPECT_LE(apart.mean, kMeanLevels);
    }
    grid->setDrawCallback(nullptr);
    KST::theEarth->startClock();
}

// Where the water's pixels read no slope (no wave patch shown), the grid's
// cells whose corners all lie away from the limb are drawn apart by a twin of
// the water's program that works out the sky mirrored and the sky's light on
// the water at the vertices, where the pixels worked them out (their
// inscatter and irradiance reads); the cells along the limb, across which
// the sky mirrored at a grazing angle changes by tens of levels, stay with the
// water's own program. The picture stays within kLevels of the one the
// water's program draws alone but for kBytesFurther bytes, kMeanLevels on
// average: over the whole globe under a high sun, a low one and with the sun
// behind it, the whole Pacific with its glint, the Namib coast from 2,000 km,
// the South Atlantic from 80 km and the Pacific seen obliquely to its
// horizon. With wave patches shown nothing is drawn apart.
TEST_F(ReferenceViewsTest, WaterTakesTheSkyAtItsVerticesAwayFromTheLimbWithinTolerance) {
    constexpr int kLevels = 1;
    constexpr size_t kBytesFurther = 12;
    constexpr double kMeanLevels = 0.01;
    ASSERT_TRUE(rendering_);
    KST::Ocean* ocean = waterWithItsCells();
    ASSERT_NE(ocean, nullptr) << "no water's grid, or the program runs without its land mask";
    KST::OceanNodeCallback* frame = KST::oceanNodeCallback(*ocean);
    osg::Geometry* away = KST::skyAtVerticesGridOf(*ocean);
    ASSERT_NE(away, nullptr) << "the water's geode has no geometry for the cells away from the limb";
    KST::theEarth->setOceanEnabled(true);
    KST::theEarth->stopClock();
    struct Look {
        const char* name;
        double sunLat, sunLon;  // or, with sunThetaDeg >= 0, placed from the view (placeSunFromView)
        double lat, lon, rangeM, pitchDeg;
        bool apart;
        double sunThetaDeg = -1.0, sunBearingDeg = 0.0;
    };
    const Look looks[] = {
        {"globe_high_sun", 23.0, 10.0, 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, true},
        {"globe_sun_behind_top_right", 0.0, 0.0, 45.0, 10.0, 2.0e7, -90.0, true, 35.0, 45.0},
        {"globe_low_sun", 10.0, 95.0, 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, true},
        {"globe_pacific", -10.0, -150.0, 0.0, -160.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, true},
        {"namib_coast", 23.0, 10.0, -23.0, 15.0, 2.0e6, -90.0, true},
        {"atlantic_80km", 23.0, 10.0, -20.0, -5.0, 8.0e4, -90.0, true},
        {"atlantic_10km", 23.0, 10.0, -20.0, -5.0, 1.0e4, -90.0, false},
        {"pacific_oblique", -5.0, -140.0, 0.0, -160.0, 1.5e6, -25.0, true},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        if (look.sunThetaDeg >= 0.0)
            placeSunFromView(look.lat, look.lon, look.sunThetaDeg, look.sunBearingDeg);
        else
            KST::theEarth->setSunPosition(look.sunLat, look.sunLon);
        KST::setCameraViewpoint(look.lat, look.lon, KST::sceneToEditorRange(look.rangeM), 0.0, look.pitchDeg, 0.0,
                                true);
        const std::string name = std::string("water_sky_") + look.name;
        frame->skyAtVertices = true;
        const View apart = settledWaterView(name, *ocean);
        const size_t awayIndices = away->getNumPrimitiveSets() ? away->getPrimitiveSet(0)->getNumIndices() : 0;
        const size_t nearIndices = KST::screenGridOf(*ocean)->getPrimitiveSet(0)->getNumIndices();
        frame->skyAtVertices = false;
        const View alone = settledWaterView(name + "_one_program", *ocean);
        frame->skyAtVertices = true;
        const Difference apartFromIt = differenceOf(apart, alone);
        const size_t further = differingBytes(apart, alone, kLevels);
        std::printf("%s: %zu of %zu cells apart; %zu bytes differ, %zu by more than %d, by at most %d, %.4f levels "
                    "on average\n",
                    look.name, awayIndices / 6, (awayIndices + nearIndices) / 6, differingBytes(apart, alone), further,
                    kLevels, apartFromIt.most, apartFromIt.mean);
        EXPECT_EQ(awayIndices > 0, look.apart);
        EXPECT_LE(further, kBytesFurther);
        EXPECT_LE(apartFromIt.mean, kMeanLevels);
    }
    KST::theEarth->startClock();
}

// The waves are made only in frames whose water reads them: at the whole
// globe, whose water shows no wave patch, no frame makes them however the
// sea's time moves; the first frame down at the sea makes the waves of its
// own time, the same to the bit as a frame at that time that makes them
// again, and the first frame back up makes none. So with the Earth's time
// and with the sea's own clock (time 0), which moves on in the frames that
// make nothing.
TEST_F(ReferenceViewsTest, WavesAreMadeOnlyInFramesThatReadThem) {
    ASSERT_TRUE(rendering_);
    auto* ocean = dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get());
    ASSERT_TRUE(ocean && ocean->oceanGeode.valid());
    KST::OceanWaveMaker* maker = KST::oceanWaveMaker(*ocean);
    ASSERT_NE(maker, nullptr);
    KST::theEarth->setSunPosition(23.0, 10.0);
    KST::theEarth->setOceanEnabled(true);
    KST::theEarth->stopClock();
    // The five wave textures' images, every level.
    const auto waves = [&] {
        std::vector<uint8_t> bytes;
        for (unsigned unit = 0; unit < 5; ++unit) {
            const auto* t = dynamic_cast<const osg::Texture*>(
                ocean->oceanGeode->getStateSet()->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
            const osg::Image* image = t ? t->getImage(0) : nullptr;
            if (image) bytes.insert(bytes.end(), image->data(), image->data() + image->getTotalSizeInBytesIncludingMipmaps());
        }
        return bytes;
    };
    std::vector<uint8_t> bgr(size_t(kWidth) * kHeight * 3);
    const auto frame = [&] { ASSERT_EQ(KST::renderFrameWithCamera(bgr.data(), kWidth, kHeight, 0, 0, true), 1); };
    const double globeM = 2.2 * osg::WGS_84_RADIUS_EQUATOR, seaM = 1000.0;
    for (const bool ownClock : {false, true}) {
        SCOPED_TRACE(ownClock ? "the sea's own clock" : "the Earth's time");
        // The sea's time of the next frame: the Earth's, or the clock moved on as each frame moves it.
        double clock = KST::advanceOceanClock(), time = 40.0;
        const auto nextTime = [&] {
            if (ownClock) {
                KST::theEarth->setSimulationTime(0.0);
                return clock += 0.02;
            }
            KST::theEarth->setSimulationTime(time += 1.0);
            return time;
        };
        const struct { double rangeM; bool made; } steps[] = {
            {globeM, false}, {globeM, false}, {seaM, true}, {globeM, false}, {seaM, true}};
        for (const auto& step : steps) {
            lookDown(-20.0, -5.0, step.rangeM);
            const double seaTime = nextTime();
            const int before = maker->made;
            frame();
            EXPECT_EQ(maker->made - before, step.made ? 1 : 0) << step.rangeM << " m, " << seaTime << " s";
            if (!step.made) continue;
            const std::vector<uint8_t> made = waves();
            // The same time made again (the Earth's time stands at it while the frame is drawn).
            KST::theEarth->setSimulationTime(seaTime);
            maker->alwaysMake = true;
            frame();
            maker->alwaysMake = false;
            EXPECT_TRUE(made == waves()) << step.rangeM << " m: the waves made are not those of the frame's time";
        }
    }
    KST::theEarth->setSimulationTime(0.0);
    KST::theEarth->startClock();
}

// Clouds too thin to darken a pixel by half a grey level cast no shadow
// pass (with a receiver that samples the clouds' map): the whole globe under
// the normal weather's clouds has the clouds' map in use while they are
// opaque or at 1 % opacity (a bit over one level at most), and draws no pass
// at 0.2 %; there the picture stays within one grey level of a frame with the
// pass forced on.
TEST_F(ReferenceViewsTest, ThinCloudsCastNoShadowPass) {
    ASSERT_TRUE(rendering_);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique && KST::theEarth->clouds.valid());
    technique->cloudMapRead = true;  // as a receiver that samples the map would have it
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 10.0, 2.0e7);
    KST::theEarth->setCloudsVisible(true, 0);
    render("clouds_warm_up");
    ASSERT_TRUE(technique->cloudsShadowCamera.valid());
    osg::ref_ptr<PassCounter> cloudMaps = new PassCounter;
    technique->cloudsShadowCamera->setInitialDrawCallback(cloudMaps.get());
    struct Case {
        const char* name;
        float opacity;
        bool pass;
    };
    const Case cases[] = {{"opaque", 1.0f, true}, {"one_percent", 0.01f, true}, {"thin", 0.002f, false}};
    for (const Case& c : cases) {
        KST::theEarth->setCloudsAlpha(c.opacity);
        render((std::string("clouds_") + c.name + "_settle").c_str());  // a map that stops is cleared once
        cloudMaps->passes = 0;
        const View seen = render((std::string("clouds_") + c.name).c_str());
        std::printf("%s clouds: %d cloud shadow passes\n", c.name, int(cloudMaps->passes));
        if (c.pass) {   // drawn when they changed, kept while they stay
            EXPECT_FALSE(technique->cloudMapCleared) << c.name;
            EXPECT_TRUE(technique->cloudMapMade()) << c.name;
            continue;
        }
        EXPECT_EQ(cloudMaps->passes, 0) << c.name;
        KST::theEarth->clouds->setNodeMask(KST::EarthMaskBits::kCloudShadow | KST::EarthMaskBits::kDrawn);
        const View forced = render((std::string("clouds_") + c.name + "_forced").c_str());
        EXPECT_GT(cloudMaps->passes, 0) << c.name;
        int most = 0;
        for (size_t k = 0; k < seen.picture.rgb.size(); ++k)
            most = std::max(most, std::abs(int(seen.picture.rgb[k]) - int(forced.picture.rgb[k])));
        std::printf("%s clouds: the forced shadow pass changes a channel by %d at most\n", c.name, most);
        EXPECT_LE(most, 1) << c.name;
    }
    technique->cloudsShadowCamera->setInitialDrawCallback(nullptr);
    technique->cloudMapRead = false;
    KST::theEarth->setCloudsAlpha(1.0f);
    KST::theEarth->setCloudsVisible(false, 0);
}

// The bytes by which `shaded` is darker than `lit`, pixel by pixel (the sum
// over the three channels), and where the darker pixels lie.
struct Darkening {
    int pixels = 0;       // darker by more than `tolerance` in sum
    int brighter = 0;     // brighter by more than `tolerance` in sum
    int deepest = 0;      // the largest sum
    double x = 0, y = 0;  // centroid of the darker pixels
    int farOff = 0;       // darker pixels farther than `radius` from (cx, cy)
};
// A place on the picture where the ground may darken: within `radius` of (x, y).
struct Spot {
    double x = 0, y = 0, radius = 0;
};
// `farOff` counts the darker pixels outside every spot (none without spots).
Darkening darkening(const View& shaded, const View& lit, int tolerance, const std::vector<Spot>& spots) {
    Darkening d;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t *a = shaded.picture.at(x, y), *b = lit.picture.at(x, y);
            const int drop = (b[0] - a[0]) + (b[1] - a[1]) + (b[2] - a[2]);
            if (drop < -tolerance) ++d.brighter;
            if (drop <= tolerance) continue;
            ++d.pixels;
            d.deepest = std::max(d.deepest, drop);
            d.x += x, d.y += y;
            const bool inSpot = std::any_of(spots.begin(), spots.end(),
                                            [&](const Spot& s) { return std::hypot(x - s.x, y - s.y) <= s.radius; });
            if (!spots.empty() && !inSpot) ++d.farOff;
        }
    if (d.pixels > 0) d.x /= d.pixels, d.y /= d.pixels;
    return d;
}
Darkening darkening(const View& shaded, const View& lit, int tolerance, double cx = 0, double cy = 0,
                    double radius = 1e9) {
    return darkening(shaded, lit, tolerance, std::vector<Spot>{{cx, cy, radius}});
}

// A box of `sideM` floating `heightM` over a place, a caster of the shadow
// technique (its bounds bit 0x80 and a cast bit) and drawn, under the
// program's objects.
osg::ref_ptr<osg::MatrixTransform> floatingCaster(double latDeg, double lonDeg, double heightM, double sideM) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    osg::ref_ptr<osg::ShapeDrawable> box = new osg::ShapeDrawable(new osg::Box(osg::Vec3(), float(sideM)));
    box->setColor(osg::Vec4(0.8f, 0.2f, 0.2f, 1.0f));
    geode->addDrawable(box.get());
    osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(osg::Matrixd::translate(rv::onEllipsoid(latDeg, lonDeg, heightM)));
    at->addChild(geode.get());
    at->setNodeMask(KST::EarthMaskBits::kDrawn | KST::EarthMaskBits::kShadowBounds | KST::NodeMaskBits::kCastsShadowObject);
    KST::theEarth->objectsGroup->addChild(at.get());
    return at;
}

// A sun straight over (lat, lon), named for the pictures.
struct Sun {
    const char* name;
    double lat, lon;
};

// A drawable that draws nothing itself, put under a node a pass draws, to ask
// the driver from within that pass what it draws into.
// The driver's glGetFramebufferAttachmentParameteriv (null without one).
using AttachmentParameter = void(GL_APIENTRY*)(GLenum, GLenum, GLenum, GLint*);
AttachmentParameter framebufferAttachmentParameter() {
    static const auto query =
        AttachmentParameter(osg::getGLExtensionFuncPtr("glGetFramebufferAttachmentParameteriv"));
    return query;
}

class PassProbe : public osg::Geometry {
protected:
    explicit PassProbe(osg::Camera* pass) : pass_(pass) {
        setUseDisplayList(false);
        setCullingActive(false);
    }
    bool inPass(osg::RenderInfo& info) const { return info.getCurrentCamera() == pass_.get(); }

private:
    osg::observer_ptr<osg::Camera> pass_;
};

// The colour channels a pass may write, as the driver reports them from
// within the pass.
class PassColourWrites : public PassProbe {
public:
    explicit PassColourWrites(osg::Camera* pass) : PassProbe(pass) {}
    void drawImplementation(osg::RenderInfo& info) const override {
        if (!inPass(info)) return;
        GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        channels = 0;
        for (GLboolean m : mask) channels += m ? 1 : 0;
        ++draws;
    }
    mutable int channels = -1, draws = 0;
};

// What a pass draws into, as the driver reports it from within the pass:
// the kind of object on the framebuffer's first colour attachment (GL_NONE
// for none), the colour buffer drawn, and the depth attachment's texture.
class PassFramebuffer : public PassProbe {
public:
    explicit PassFramebuffer(osg::Camera* pass) : PassProbe(pass) {}
    void drawImplementation(osg::RenderInfo& info) const override {
        if (!inPass(info)) return;
        const AttachmentParameter attachment = framebufferAttachmentParameter();
        const osg::GLExtensions* gl = info.getState()->get<osg::GLExtensions>();
        GLint framebuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        if (!gl || !attachment || framebuffer == 0) return;
        colourKind = depthKind = depthName = -1;
        attachment(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &colourKind);
        attachment(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthKind);
        attachment(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthName);
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        complete = gl->glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE_EXT;
        contextId = info.getContextID();
        ++draws;
    }
    mutable GLint colourKind = -1, depthKind = -1, depthName = -1, drawBuffer = -1;
    mutable unsigned contextId = 0;
    mutable bool complete = false;
    mutable int draws = 0;
};

// Where the sun's ray through a point meets the ground (the ellipsoid's
// sphere at that place): the sun stands straight over (sunLat, sunLon).
osg::Vec3d groundUnderTheSun(const osg::Vec3d& point, double sunLatDeg, double sunLonDeg, double latDeg,
                             double lonDeg) {
    osg::Vec3d towardsSun = rv::onEllipsoid(sunLatDeg, sunLonDeg);
    towardsSun.normalize();
    const double r = rv::onEllipsoid(latDeg, lonDeg).length();
    // |point - t s| = r, the nearer root.
    const double b = point * towardsSun, c = point.length2() - r * r;
    const double t = b - std::sqrt(std::max(0.0, b * b - c));
    return point - towardsSun * t;
}

// The depth texture's texels, read after the frame (as the receivers sampled them).
class DepthReadBack : public osg::Camera::DrawCallback {
public:
    explicit DepthReadBack(osg::Texture2D* depth) : depth_(depth) {}
    void operator()(osg::RenderInfo& info) const override {
        texels.clear();
        osg::Texture::TextureObject* object = depth_->getTextureObject(info.getContextID());
        if (!object) return;
        texels.assign(size_t(depth_->getTextureWidth()) * size_t(depth_->getTextureHeight()), 0.0f);
        glBindTexture(GL_TEXTURE_2D, object->id());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    mutable std::vector<float> texels;

private:
    osg::ref_ptr<osg::Texture2D> depth_;
};

// The casters' shadow pass writes their depth alone, the only thing its
// receivers read of it: the driver reports, from within the running
// program's pass, no colour channel written and a complete framebuffer that
// holds the depth texture and no colour attachment, drawing no colour buffer
// (on the old code the colour texture at the map's size, 64 MB at 4096 x
// 4096, which nothing wrote or read); the colour texture the receivers are
// given stays one texel. Against the pass drawn as it was, into a framebuffer
// with a colour texture of the map's size that it writes and clears, the
// depth map is the same texel for texel and the ground under a floating
// box's shadow byte for byte, under a high and a low sun.
TEST_F(ReferenceViewsTest, CastersPassWritesTheirDepthAlone) {
    ASSERT_TRUE(rendering_);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique);
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    const double lat = 23.0, lon = 40.0;
    osg::ref_ptr<osg::MatrixTransform> caster = floatingCaster(lat, lon, 60000.0, 40000.0);
    lookDown(lat, lon, 9.0e5);
    render("casters_depth_alone_warm_up");
    ASSERT_TRUE(technique->shadowCamera.valid() && technique->casterMapMade());
    osg::Camera* pass = technique->shadowCamera.get();
    osg::ref_ptr<osg::Geode> probe = new osg::Geode;
    osg::ref_ptr<PassColourWrites> writes = new PassColourWrites(pass);
    osg::ref_ptr<PassFramebuffer> framebuffer = new PassFramebuffer(pass);
    probe->addDrawable(writes.get());
    probe->addDrawable(framebuffer.get());
    caster->addChild(probe.get());
    osg::Camera* main = KST::theEarth->mainView->getCamera();
    const osg::ref_ptr<osg::Camera::DrawCallback> oldFinal = main->getFinalDrawCallback();
    osg::ref_ptr<DepthReadBack> depth = new DepthReadBack(technique->shadowDepthTexture.get());
    main->setFinalDrawCallback(depth.get());
    technique->redrawAlways = true;
    // What the pass drew under each sun: the picture, the depth map, and what
    // the driver reported from within the pass.
    struct Drawn {
        View view;
        std::vector<float> texels;
        int draws = 0, channels = -1;
        GLint colourKind = -1;
    };
    const auto draw = [&](const Sun& sun, const std::string& name) {
        KST::theEarth->setSunPosition(sun.lat, sun.lon);
        writes->draws = framebuffer->draws = 0;
        Drawn d;
        d.view = render(name.c_str());
        d.texels = depth->texels;
        d.draws = writes->draws;
        d.channels = writes->channels;
        d.colourKind = framebuffer->colourKind;
        return d;
    };
    const Sun suns[] = {{"high_sun", 23.0, 10.0}, {"low_sun", 23.0, -20.0}};
    std::vector<Drawn> depthAlone;
    for (const auto& sun : suns) {
        depthAlone.push_back(draw(sun, std::string("casters_depth_alone_") + sun.name));
        EXPECT_GT(framebuffer->draws, 0) << sun.name << ": the casters' pass drew nothing";
        EXPECT_TRUE(framebuffer->complete) << sun.name;
        EXPECT_EQ(framebuffer->colourKind, GLint(GL_NONE)) << sun.name << ": a colour target in the casters' pass";
        EXPECT_EQ(framebuffer->drawBuffer, GLint(GL_NONE)) << sun.name;
        EXPECT_EQ(framebuffer->depthKind, GLint(GL_TEXTURE)) << sun.name;
        const osg::Texture::TextureObject* depthObject =
            technique->shadowDepthTexture->getTextureObject(framebuffer->contextId);
        ASSERT_TRUE(depthObject) << sun.name;
        EXPECT_EQ(GLuint(framebuffer->depthName), depthObject->id()) << sun.name << ": not the receivers' depth";
        EXPECT_EQ(technique->shadowDepthTexture->getTextureWidth(), technique->getTextureSize().x()) << sun.name;
        const osg::Texture2D* colour = technique->shadowColorTexture.get();
        EXPECT_EQ(colour->getTextureWidth() * colour->getTextureHeight(), 1) << sun.name << ": the colour target sized";
    }
    // The pass as it was: a colour texture of the map's size attached, every
    // channel written and cleared.
    osg::ref_ptr<osg::Texture2D> oldColour = new osg::Texture2D;
    oldColour->setTextureSize(technique->getTextureSize().x(), technique->getTextureSize().y());
    oldColour->setInternalFormat(GL_RGBA);
    pass->attach(osg::Camera::COLOR_BUFFER, oldColour.get());
    pass->dirtyAttachmentMap();
    osg::StateSet* state = pass->getStateSet();
    osg::ref_ptr<osg::StateAttribute> mask = state->getAttribute(osg::StateAttribute::COLORMASK);
    const GLbitfield clear = pass->getClearMask();
    state->removeAttribute(osg::StateAttribute::COLORMASK);
    pass->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (size_t k = 0; k < std::size(suns); ++k) {
        const Sun& sun = suns[k];
        const Drawn withColour = draw(sun, std::string("casters_depth_alone_") + sun.name + "_with_colour");
        const Drawn& alone = depthAlone[k];
        size_t covered = 0, texelsDiffer = 0;
        for (size_t i = 0; i < alone.texels.size() && i < withColour.texels.size(); ++i) {
            covered += alone.texels[i] < 1.0f ? 1 : 0;
            texelsDiffer += alone.texels[i] != withColour.texels[i] ? 1 : 0;
        }
        const size_t bytes = differingBytes(alone.view, withColour.view);
        std::printf("%s: the casters' pass writes %d colour channels (with colour %d), %zu depth texels covered, %zu "
                    "differ, the pictures in %zu bytes\n", sun.name, alone.channels, withColour.channels, covered,
                    texelsDiffer, bytes);
        EXPECT_GT(alone.draws, 0) << sun.name << ": the casters' pass drew nothing";
        EXPECT_EQ(alone.channels, 0) << sun.name << ": the casters' pass writes colour";
        EXPECT_EQ(withColour.channels, 4) << sun.name << ": the colour written is not asked";
        EXPECT_EQ(withColour.colourKind, GLint(GL_TEXTURE)) << sun.name << ": the pass as it was had no colour target";
        ASSERT_EQ(alone.texels.size(), withColour.texels.size()) << sun.name;
        EXPECT_GT(covered, 0u) << sun.name << ": nothing cast into the depth map";
        EXPECT_EQ(texelsDiffer, 0u) << sun.name;
        EXPECT_EQ(bytes, 0u) << sun.name;
    }
    pass->setClearMask(clear);
    if (mask.valid()) state->setAttribute(mask.get(), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    pass->detach(osg::Camera::COLOR_BUFFER);
    pass->dirtyAttachmentMap();
    technique->redrawAlways = false;
    main->setFinalDrawCallback(oldFinal.get());
    caster->removeChild(probe.get());
    KST::theEarth->objectsGroup->removeChild(caster.get());
    KST::theEarth->setOceanEnabled(true);
}

// A box floating over the Arabian desert in the morning sun (the sun 30
// degrees from the zenith) casts its shadow on the ground where the sun's ray
// through it meets the ground, and nowhere else: against the same frame with
// the box drawn but casting nothing, the darker pixels gather there and none
// lie far from it, and no pixel is brighter. The shadow darkness knob, as the
// program's settings set it (Earth::setShadowAmbient), makes the patch darker
// or lighter and leaves the lit ground as it is.
TEST_F(ReferenceViewsTest, AnObjectCastsItsShadowOnTheGroundWhereTheSunsRayMeetsIt) {
    ASSERT_TRUE(rendering_);
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    const double sunLat = 23.0, sunLon = 10.0, lat = 23.0, lon = 40.0, heightM = 60000.0, sideM = 40000.0;
    KST::theEarth->setSunPosition(sunLat, sunLon);
    lookDown(lat, lon, 9.0e5);
    osg::ref_ptr<osg::MatrixTransform> caster = floatingCaster(lat, lon, heightM, sideM);
    const View warm = render("caster_warm_up");
    const osg::Vec3d ground = groundUnderTheSun(rv::onEllipsoid(lat, lon, heightM), sunLat, sunLon, lat, lon);
    double gx = 0, gy = 0;
    ASSERT_TRUE(warm.camera.project(ground, gx, gy));
    double bx = 0, by = 0;
    ASSERT_TRUE(warm.camera.project(rv::onEllipsoid(lat, lon, heightM), bx, by));
    std::printf("box at (%.1f, %.1f), its shadow expected at (%.1f, %.1f)\n", bx, by, gx, gy);
    ASSERT_GT(std::hypot(gx - bx, gy - by), 10.0) << "the shadow would lie under the box";

    struct Knob {
        const char* name;
        float ambient;   // as the program's settings pass it
    };
    const Knob knobs[] = {{"half", 0.5f}, {"dark", 0.1f}, {"light", 0.9f}};
    caster->setNodeMask(KST::EarthMaskBits::kDrawn);   // drawn, casting nothing
    const View unshadowed = render("caster_casting_nothing");
    caster->setNodeMask(KST::EarthMaskBits::kDrawn | KST::EarthMaskBits::kShadowBounds | KST::NodeMaskBits::kCastsShadowObject);
    const double patchPx = 0.5 * sideM / 9.0e5 * kWidth + 8.0;   // generous: the box's half side and the filter
    std::map<std::string, Darkening> seen;
    for (const Knob& k : knobs) {
        KST::theEarth->setShadowAmbient(k.ambient);
        EXPECT_FLOAT_EQ(KST::theEarth->getShadowAmbient(), k.ambient) << k.name;
        const View shadowed = render((std::string("caster_shadow_") + k.name).c_str());
        const Darkening d = darkening(shadowed, unshadowed, 3, gx, gy, patchPx * 2.0);
        std::printf("%s: %d darker pixels (deepest %d) centred on (%.1f, %.1f), %d far off, %d brighter\n", k.name,
                    d.pixels, d.deepest, d.x, d.y, d.farOff, d.brighter);
        EXPECT_GT(d.pixels, 20) << k.name << ": no shadow";
        EXPECT_LT(std::hypot(d.x - gx, d.y - gy), patchPx) << k.name << ": the shadow is not where the sun's ray meets the ground";
        EXPECT_EQ(d.farOff, 0) << k.name << ": darker pixels away from the shadow";
        EXPECT_EQ(d.brighter, 0) << k.name;
        seen[k.name] = d;
    }
    EXPECT_GT(seen["dark"].deepest, seen["half"].deepest + 20) << "a darker knob, no darker shadow";
    EXPECT_LT(seen["light"].deepest + 20, seen["half"].deepest) << "a lighter knob, no lighter shadow";
    KST::theEarth->objectsGroup->removeChild(caster.get());
    KST::theEarth->setOceanEnabled(true);
}

// Casters spread over a wide square, as a route's models from Greenland to the
// Black Sea make it, darken the ground only where the sun's rays through them
// meet it: against the same frame with them drawn but casting nothing, no
// darker pixel lies away from their shadows. The map's square ends over the
// desert in both views (North Africa seen from far out, and the Sahara from
// straight above); a border of the map that read as shadow showed its four
// edges there as dotted lines, one pixel every few along each edge.
TEST_F(ReferenceViewsTest, WideCastersDarkenTheGroundOnlyUnderTheirShadows) {
    ASSERT_TRUE(rendering_);
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    const double sunLat = 23.0, sunLon = 10.0, heightM = 60000.0, sideM = 50000.0;
    KST::theEarth->setSunPosition(sunLat, sunLon);
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> casters;   // latitude, longitude
        double lat, lon, range, pitch;                    // the camera, north up
    };
    const Case cases[] = {{"route", {{72.0, -40.0}, {62.0, 8.0}, {60.0, 50.0}, {43.0, 32.0}}, 43.5, 31.0, 1.2e7, -56},
                          {"sahara", {{20.0, 2.0}, {28.0, 14.0}}, 24.0, 8.0, 3.4e6, -90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KST::setCameraViewpoint(c.lat, c.lon, KST::sceneToEditorRange(c.range), 0, c.pitch, 0, true);
        std::vector<osg::ref_ptr<osg::MatrixTransform>> casters;
        for (auto [lat, lon] : c.casters) casters.push_back(floatingCaster(lat, lon, heightM, sideM));
        render((std::string("wide_casters_") + c.name + "_warm_up").c_str());
        const View shadowed = render((std::string("wide_casters_") + c.name).c_str());
        // Each shadow's spot: twice the box's side on the picture around the
        // point where the sun's ray through its centre meets the ground, and
        // the filter's few pixels.
        std::vector<Spot> spots;
        for (auto [lat, lon] : c.casters) {
            const osg::Vec3d centre = rv::onEllipsoid(lat, lon, heightM);
            const osg::Vec3d ground = groundUnderTheSun(centre, sunLat, sunLon, lat, lon);
            const double sideDeg = sideM / 111000.0;
            double gx = 0, gy = 0, nx = 0, ny = 0, ex = 0, ey = 0;
            if (!shadowed.camera.project(ground, gx, gy) ||
                !shadowed.camera.project(rv::onEllipsoid(lat + sideDeg, lon), nx, ny) ||
                !shadowed.camera.project(rv::onEllipsoid(lat, lon + sideDeg / std::cos(osg::DegreesToRadians(lat))), ex, ey))
                continue;
            const double sidePx = std::max(std::hypot(nx - gx, ny - gy), std::hypot(ex - gx, ey - gy));
            spots.push_back({gx, gy, 2.0 * sidePx + 6.0});
        }
        for (auto& caster : casters) caster->setNodeMask(KST::EarthMaskBits::kDrawn);   // drawn, casting nothing
        const View unshadowed = render((std::string("wide_casters_") + c.name + "_casting_nothing").c_str());
        for (auto& caster : casters) KST::theEarth->objectsGroup->removeChild(caster.get());
        const Darkening d = darkening(shadowed, unshadowed, 3, spots);
        std::printf("%s: %d darker pixels (deepest %d) in %zu shadows, %d far off, %d brighter\n", c.name, d.pixels,
                    d.deepest, spots.size(), d.farOff, d.brighter);
        EXPECT_GT(d.pixels, 0) << "no shadow";
        EXPECT_EQ(d.farOff, 0) << "darker pixels away from the casters' shadows";
        EXPECT_EQ(d.brighter, 0);
    }
    KST::theEarth->setOceanEnabled(true);
}

// Skips the node's children in every traversal but the clouds' shadow pass:
// the clouds cast their shadow without hiding the ground under it.
struct OnlyInTheCloudsPass : osg::NodeCallback {
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        if (nv->getTraversalMask() == KST::kCloudShadowBit) traverse(node, nv);
    }
};

// Opaque clouds over western Europe under a low sun (60 degrees from the
// zenith, in the west) darken the ground where their shadows fall: against
// the same frame with the clouds' map cleared, many ground pixels are darker
// and none is brighter; with the clouds casting but not drawn in the view,
// the ground in their shadow loses up to half its light (the darkness knob
// at its middle); with them drawn, the shadows show between them.
TEST_F(ReferenceViewsTest, OpaqueCloudsUnderALowSunShadeTheGround) {
    ASSERT_TRUE(rendering_);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique && KST::theEarth->clouds.valid());
    ASSERT_TRUE(technique->cloudMapRead);
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    KST::theEarth->setSunPosition(45.0, -60.0);
    lookDown(45.0, 0.0, 3.0e6);
    KST::theEarth->setCloudsVisible(true, 0);
    KST::theEarth->setCloudsAlpha(1.0f);
    struct Case {
        const char* name;
        bool drawn;       // the clouds in the view as well as in their map
        int pixels;       // darker pixels, at least
        int deepest;      // the deepest darkening (sum of the channels), at least
    };
    const Case cases[] = {{"drawn", true, kWidth * kHeight / 10, 25},
                          {"casting_only", false, kWidth * kHeight / 4, 100}};
    osg::ref_ptr<OnlyInTheCloudsPass> hide = new OnlyInTheCloudsPass;
    for (const Case& c : cases) {
        if (!c.drawn) KST::theEarth->clouds->addCullCallback(hide.get());
        technique->cloudMapRead = true;
        render((std::string("cloud_shadows_") + c.name + "_warm_up").c_str());
        const View shaded = render((std::string("cloud_shadows_") + c.name).c_str());
        technique->cloudMapRead = false;   // the clouds' map cleared: every point outside it
        const View cleared = render((std::string("cloud_shadows_") + c.name + "_map_cleared").c_str());
        technique->cloudMapRead = true;
        const View again = render((std::string("cloud_shadows_") + c.name + "_again").c_str());
        if (!c.drawn) KST::theEarth->clouds->removeCullCallback(hide.get());
        const Darkening d = darkening(shaded, cleared, 3);
        std::printf("cloud shadows, %s: %d darker pixels (deepest %d), %d brighter\n", c.name, d.pixels, d.deepest,
                    d.brighter);
        EXPECT_GT(d.pixels, c.pixels) << c.name << ": too little of the ground in the clouds' shadow";
        EXPECT_GT(d.deepest, c.deepest) << c.name << ": the clouds' shadows are faint";
        EXPECT_EQ(d.brighter, 0) << c.name;
        EXPECT_EQ(differingBytes(shaded, again), 0u) << c.name << ": the map drawn again is not the same shadow";
    }
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->setOceanEnabled(true);
}

// The text of the ground's lighting stage as the program made it on the map
// node (empty without one).
std::string groundLightingStage() {
    const geo::VirtualProgram* vp = geo::VirtualProgram::get(KST::theEarth->mapNode->getStateSet());
    if (!vp) return std::string();
    std::map<std::string, geo::VirtualProgram::Entry> entries;
    vp->copyEntriesInto(entries);
    const auto apply = entries.find("atmo_apply");
    return apply == entries.end() ? std::string() : apply->second.source;
}

// Whether the ground's lighting stage takes its point into a shadow map
// itself (a matrix product a pixel).
bool lightingStageTransformsIntoTheMaps() {
    const std::string text = groundLightingStage();
    return text.empty() || text.find("shadow_transform") != std::string::npos;
}

// The ground takes its point in the shadow maps at its vertices, the
// fragment stage divides and reads: under the clouds' shadows at a low sun
// and under a floating box's shadow, the running program's picture stays
// within a level of the one with the point taken into both maps at every
// pixel, in a few bytes only (the same products in another order round
// apart; over all the reference views 94 pixels of 43 million differed, by
// one level each).
TEST_F(ReferenceViewsTest, GroundTakesItsPointInTheShadowMapsAtItsVerticesWithinTolerance) {
    constexpr int kLevels = 1;
    constexpr size_t kBytes = 40;
    ASSERT_TRUE(rendering_);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique && KST::theEarth->clouds.valid());
    EXPECT_FALSE(lightingStageTransformsIntoTheMaps()) << "the ground's lighting stage takes its point into the maps";
    // The point taken into the maps at every pixel: the program's texts with
    // the eye-space position handed on and transformed in the fragment stage.
    const std::string gfx = KST::getGfxFolder();
    std::string perPixel = KST::readShaderSource(gfx + "earth/vpShadowFragmentShaderSource.glsl");
    const std::pair<std::string, std::string> edits[] = {
        {"in vec4 kst_castersMapPosition;", "uniform mat4 shadow_transform;\nin vec4 kst_shadowEyePosition;"},
        {"in vec4 kst_cloudsMapPosition;", "uniform mat4 clouds_shadow_transform;"},
        {"kst_castersMapPosition", "(shadow_transform * kst_shadowEyePosition)"},
        {"kst_cloudsMapPosition", "(clouds_shadow_transform * kst_shadowEyePosition)"}};
    for (const auto& [from, to] : edits) {
        const size_t at = perPixel.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        perPixel.replace(at, from.size(), to);
    }
    const std::string eyeOut = "#version 330 compatibility\nout vec4 kst_shadowEyePosition;\n"
                               "void shadow_setup(inout vec4 vertex)\n{\n    kst_shadowEyePosition = vertex;\n}\n";
    geo::VirtualProgram* vp = geo::VirtualProgram::getOrCreate(KST::theEarth->mapNode->getOrCreateStateSet());
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    osg::ref_ptr<osg::MatrixTransform> caster = floatingCaster(23.0, 40.0, 60000.0, 40000.0);
    struct Case {
        const char* name;
        double sunLat, sunLon, lat, lon, rangeM;
        bool clouds;
    };
    const Case cases[] = {{"clouds_low_sun", 45.0, -60.0, 45.0, 0.0, 3.0e6, true},
                          {"floating_box", 23.0, 10.0, 23.0, 40.0, 9.0e5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KST::theEarth->setSunPosition(c.sunLat, c.sunLon);
        KST::theEarth->setCloudsVisible(c.clouds, 0);
        if (c.clouds) KST::theEarth->setCloudsAlpha(1.0f);
        technique->cloudMapRead = c.clouds;
        lookDown(c.lat, c.lon, c.rangeM);
        const std::string name = std::string("map_point_") + c.name;
        render((name + "_warm_up").c_str());
        const View atVertices = render(name.c_str());
        View atPixels;
        {
            GroundFolder folder({{"vpShadowFragmentShaderSource.glsl", perPixel}});
            vp->setFunction("shadow_setup", eyeOut, geo::ShaderComp::LOCATION_VERTEX_VIEW, 1.0f);
            EXPECT_TRUE(lightingStageTransformsIntoTheMaps());
            render((name + "_per_pixel_warm_up").c_str());
            atPixels = render((name + "_per_pixel").c_str());
        }
        vp->setFunction("shadow_setup", KST::readShaderSource(gfx + "earth/vpShadowVertexShaderSource.glsl"),
                        geo::ShaderComp::LOCATION_VERTEX_VIEW, 1.0f);
        const Difference apart = differenceOf(atVertices, atPixels);
        const size_t differing = differingBytes(atVertices, atPixels);
        std::printf("%s: %zu bytes differ from the point taken into the maps at every pixel, by at most %d\n", c.name,
                    differing, apart.most);
        EXPECT_LE(apart.most, kLevels);
        EXPECT_LE(differing, kBytes);
    }
    technique->cloudMapRead = true;
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->objectsGroup->removeChild(caster.get());
    KST::theEarth->setOceanEnabled(true);
}

// With nothing casting (no object, clouds hidden) the ground that reads the
// shadow maps is byte for byte the ground that reads none, over the whole
// globe by day, a coast low towards the horizon with the sea, and at dusk.
TEST_F(ReferenceViewsTest, WithNothingCastingTheShadowedGroundIsTheUnshadowedOne) {
    ASSERT_TRUE(rendering_);
    struct Case {
        const char* name;
        double sunLat, sunLon, lat, lon, range, heading, pitch;
    };
    const Case cases[] = {{"whole_globe", 23.0, 10.0, 23.0, 10.0, 2.0e7, 0, -90},
                          {"coast", 23.0, 10.0, 36.0, 14.0, 4.0e5, 30, -20},
                          {"dusk", 0.0, -70.0, 10.0, 20.0, 1.5e7, 0, -90}};
    for (const Case& c : cases) {
        KST::theEarth->setSunPosition(c.sunLat, c.sunLon);
        KST::setCameraViewpoint(c.lat, c.lon, KST::sceneToEditorRange(c.range), c.heading, c.pitch, 0, true);
        KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
        const View shadowed = render((std::string("unshadowed_") + c.name).c_str());
        View plain;
        {
            UnshadowedGroundFolder unshadowed;
            plain = render((std::string("unshadowed_") + c.name + "_plain").c_str());
        }
        EXPECT_EQ(differingBytes(shadowed, plain), 0u) << c.name;
    }
    KST::theEarth->setOceanEnabled(true);
}

// The ground reads a shadow map only in the frames in which it holds
// something, from the first of them on. A model of the program (a house, made
// 20 km tall, floating 60 km over the Arabian desert) shows its shadow in
// the very frame in which it starts to cast, where the sun's ray through it
// meets the ground, and the next frame is that frame again; the frame in
// which it stops casting and the one after it is deleted are the ground
// before, byte for byte. The same for the opaque clouds' shadows under a low
// sun (against the clouds with their map cleared) as they are shown and
// hidden; with both casting the ground reads both maps.
TEST_F(ReferenceViewsTest, GroundReadsEachShadowMapFromTheFirstFrameItHoldsSomething) {
    ASSERT_TRUE(rendering_);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique && KST::theEarth->clouds.valid() && technique->cloudMapRead);
    ASSERT_NE(sceneEditServices().removeAndDeleteObject, nullptr);
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    const double sunLat = 23.0, sunLon = 10.0, lat = 23.0, lon = 40.0, heightM = 60000.0, sideM = 20000.0;
    KST::theEarth->setSunPosition(sunLat, sunLon);
    lookDown(lat, lon, 9.0e5);
    struct Reads {
        bool casters, clouds;
    };
    auto expectReads = [&](const char* step, Reads expected) {
        EXPECT_EQ(technique->receiversReadCasters(), expected.casters) << step << ": the casters' map";
        EXPECT_EQ(technique->receiversReadClouds(), expected.clouds) << step << ": the clouds' map";
    };
    const View before = render("map_reads_nothing");
    expectReads("nothing casting", {false, false});

    const char* bin = std::getenv("KST_BINARY_DIR");
    const std::string model =
        (std::filesystem::path(bin ? bin : ".") / "data/3dpool/objects/buildings/house_blue/house_blue.clw").string();
    auto* house = new KST::Object3D(KST::theEarth, utf8ToUtf16(model).c_str(), true, true, false, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(house->buildNode());
    house->setLatitude(lat);
    house->setLongitude(lon);
    house->setAltitude(heightM);
    house->setScale(sideM / std::max(1.0f, 2.0f * house->node->getBound().radius()));
    house->setCastsShadow(false);
    KST::theEarth->addObject(house);
    const View houseOnly = render("map_reads_house_casting_nothing");
    expectReads("a house casting nothing", {false, false});
    EXPECT_GT(differingBytes(houseOnly, before, 8), 30u) << "the house is not in the view";

    double gx = 0, gy = 0;
    ASSERT_TRUE(houseOnly.camera.project(
        groundUnderTheSun(rv::onEllipsoid(lat, lon, heightM), sunLat, sunLon, lat, lon), gx, gy));
    const double patchPx = 0.5 * sideM / 9.0e5 * kWidth + 8.0;
    house->setCastsShadow(true);
    const View first = render("map_reads_house_first_frame", 1);
    expectReads("the house's first frame as a caster", {true, false});
    const Darkening d = darkening(first, houseOnly, 3, gx, gy, patchPx * 2.0);
    std::printf("the house's first frame as a caster: %d darker pixels centred on (%.1f, %.1f), shadow expected at "
                "(%.1f, %.1f), %d far off\n", d.pixels, d.x, d.y, gx, gy, d.farOff);
    EXPECT_GT(d.pixels, 10) << "no shadow in the frame in which the house starts to cast";
    EXPECT_LT(std::hypot(d.x - gx, d.y - gy), patchPx) << "the shadow is not where the sun's ray meets the ground";
    EXPECT_EQ(d.farOff, 0);
    EXPECT_EQ(differingBytes(render("map_reads_house_second_frame", 1), first), 0u) << "the first frame is not the next";
    house->setCastsShadow(false);
    EXPECT_EQ(differingBytes(render("map_reads_house_stops_casting", 1), houseOnly), 0u);
    expectReads("the house no longer casting", {false, false});
    house->setCastsShadow(true);
    render("map_reads_house_casting_again", 1);
    expectReads("the house casting again", {true, false});
    sceneEditServices().removeAndDeleteObject(house);
    EXPECT_EQ(differingBytes(render("map_reads_house_deleted", 1), before), 0u);
    expectReads("the house deleted", {false, false});

    KST::theEarth->setSunPosition(45.0, -60.0);
    lookDown(45.0, 0.0, 3.0e6);
    const View clear = render("map_reads_clear_sky");
    expectReads("a clear sky", {false, false});
    KST::theEarth->setCloudsAlpha(1.0f);
    technique->cloudMapRead = false;   // the clouds' map cleared: every point outside it
    KST::theEarth->setCloudsVisible(true, 0);
    const View unshaded = render("map_reads_clouds_map_cleared");
    expectReads("the clouds' map cleared", {false, false});
    technique->cloudMapRead = KST::groundSamplesCloudShadow();   // as the program sets it
    const View shaded = render("map_reads_clouds_first_frame", 1);
    expectReads("the clouds' first frame", {false, true});
    const Darkening c = darkening(shaded, unshaded, 3);
    std::printf("the clouds' first frame: %d darker pixels, %d brighter\n", c.pixels, c.brighter);
    EXPECT_GT(c.pixels, kWidth * kHeight / 10) << "no clouds' shadow in their first frame";
    EXPECT_EQ(c.brighter, 0);
    KST::theEarth->setCloudsVisible(false, 0);
    EXPECT_EQ(differingBytes(render("map_reads_clouds_hidden", 1), clear), 0u);
    expectReads("the clouds hidden", {false, false});
    KST::theEarth->setCloudsVisible(true, 0);
    osg::ref_ptr<osg::MatrixTransform> box = floatingCaster(45.0, 0.0, heightM, 4.0 * sideM);
    render("map_reads_both", 1);
    expectReads("the clouds and a box casting", {true, true});
    KST::theEarth->objectsGroup->removeChild(box.get());
    KST::theEarth->setCloudsVisible(false, 0);
    render("map_reads_none_again", 1);
    expectReads("neither casting again", {false, false});
    KST::theEarth->setOceanEnabled(true);
}

// The row of the first ground pixel of each column (kHeight when the column
// has none): where the camera's rays first meet the ellipsoid, or where the
// ground's haze first changes the picture.
template <class Ground>
std::vector<int> horizonRows(Ground ground) {
    std::vector<int> rows(kWidth, kHeight);
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y)
            if (ground(x, y)) {
                rows[x] = y;
                break;
            }
    return rows;
}

// The daylight sky seen level: blue over red by at least kSkyBlueOverRed at
// the top of the view (Rayleigh scattering, about 110 here), that difference
// smaller by kSkyWhiterAtTheHorizon just above the horizon (about 100 here),
// and each row of it within kSkyRowSpread grey levels (8 here; the sun is
// behind the camera).
constexpr double kSkyBlueOverRed = 50.0, kSkyWhiterAtTheHorizon = 30.0, kSkyRowSpread = 14.0;

// The sea across the terminator (luminance, grey levels): at most kNightLevel
// by night (1 measured), at least kDayLevel with the sun 10-15 degrees up (62
// measured), rising by at most kTerminatorStep per degree (7 measured: the
// light fades over the twilight's degrees, not at a line), never falling by
// more than kTerminatorNoise, and halfway with the sun within
// kTerminatorReachDeg of the horizon (at -1 degree measured: the twilight's
// sky light).
constexpr double kNightLevel = 6.0, kDayLevel = 40.0, kTerminatorStep = 12.0, kTerminatorNoise = 2.0,
                 kTerminatorReachDeg = 4.0;

// Luminance of a pixel in grey levels.
double luminance(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// The base map's image layers (the land masks aside) drawn at an opacity.
void setBaseMapOpacity(float opacity) {
    for (const osg::ref_ptr<geo::ImageLayer>& layer : KST::theEarth->map->getImageLayers())
        if (std::find(std::begin(KST::theEarth->landMaskLayers), std::end(KST::theEarth->landMaskLayers), layer) ==
            std::end(KST::theEarth->landMaskLayers))
            layer->setOpacity(opacity);
}

// Largest channel difference of two colours.
double colourChange(const rv::Rgb& a, const rv::Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The water of the low view over Portugal, near (25 km from the camera) and
// far out (90 to 120 km, where the rays meet the sea a few degrees below the
// horizon): the ocean's colour in place of the ground over the Atlantic and
// none over the land; and the ocean's own colour, not the map's: with the
// base map drawn at half its opacity the land changes, the water by at most
// kWaterKeepsItsColour (the mirrored map leaves the sea's own ground out; it
// mixed the map's navy into the distant water, which the mirror weighs most
// at grazing angles: 13 levels at 25 km, 29 at 93 km).
constexpr double kWaterKeepsItsColour = 4.0;


// Near the camera (the lowest fifth of the picture, 25-35 km away) the water
// lies where the land mask says sea and nowhere on its land: each point's
// mask value between its four nearest texels of the deepest level, as the
// terrain's linear filter mixes them; kMaskEdgeMargin on either side of the
// half-way line, where the coast runs, is left out. Patches of the map (the
// mirrored map once showed land through the sea in tile-sized rectangles)
// count as points without water, and so does sea whose colour the base
// map's opacity changes (the map seen in the water).
constexpr double kMaskEdgeMargin = 0.25;

void expectNearSeaFollowsTheMask(const View& wet, const View& dry, const View& faded) {
    kst_test::StoreTexels mask("LandMask");
    ASSERT_TRUE(mask.valid());
    osg::EllipsoidModel wgs84;
    const osg::Vec3d eye = wet.camera.eye();
    int sea = 0, land = 0, drySea = 0, wetLand = 0;
    for (int y = kHeight * 4 / 5; y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2) {
            const osg::Vec3d d = wet.camera.ray(x, y);
            const double t = rv::rayMeetsEllipsoid(eye, d);
            ASSERT_GT(t, 0.0) << x << ", " << y;
            const osg::Vec3d p = eye + d * t;
            double lat = 0, lon = 0, h = 0;
            wgs84.convertXYZToLatLongHeight(p.x(), p.y(), p.z(), lat, lon, h);
            const double m = mask.bilinear(mask.maxLevel(), lat * 180.0 / M_PI, lon * 180.0 / M_PI).r / 255.0;
            const bool water = waterAt(wet, dry, x, y);
            const bool mapInTheWater = colourChange(wet.picture.mean(x, y, 0), faded.picture.mean(x, y, 0)) > kWaterKeepsItsColour;
            if (m < 0.5 - kMaskEdgeMargin) {
                ++sea;
                if (!water || mapInTheWater)
                    ++drySea, ADD_FAILURE() << (water ? "the map in the water" : "no water on the sea") << " at " << x
                                            << ", " << y;
            } else if (m > 0.5 + kMaskEdgeMargin) {
                ++land;
                if (water) ++wetLand, ADD_FAILURE() << "water on the land at " << x << ", " << y;
            }
            if (drySea + wetLand > 10) return;
        }
    std::printf("near the camera: %d sea points (%d without water), %d land points (%d with water)\n", sea, drySea,
                land, wetLand);
    EXPECT_GT(sea, 500) << "the near view shows too little sea";
    EXPECT_GT(land, 500) << "the near view shows too little land";
}
void expectWaterNearAndFar(const View& wet) {
    KST::theEarth->setOceanEnabled(false);
    const View dry = render("low_oblique_without_ocean");
    KST::theEarth->setOceanEnabled(true);
    setBaseMapOpacity(0.5f);
    const View faded = render("low_oblique_base_map_at_half_opacity");
    setBaseMapOpacity(1.0f);
    expectNearSeaFollowsTheMask(wet, dry, faded);
    struct Place {
        const char* name;
        double lat, lon;
        bool sea;
    };
    const Place places[] = {
        {"Atlantic off Caparica", 38.62, -9.3, true}, {"Atlantic off Ericeira", 39.2, -9.6, true},
        {"Atlantic off Peniche", 39.4, -9.8, true},  {"Ribatejo", 39.0, -9.0, false},
        {"Oeste", 39.2, -9.0, false},
    };
    const osg::Vec3d eye = wet.camera.eye();
    for (const Place& p : places) {
        int x = 0, y = 0;
        ASSERT_TRUE(placeOnPicture(wet, p.lat, p.lon, x, y)) << p.name;
        const rv::Rgb d = dry.picture.mean(x, y, 2), w = wet.picture.mean(x, y, 2), f = faded.picture.mean(x, y, 2);
        std::printf("%s (%.0f km) at %d, %d: without the ocean %.0f %.0f %.0f, with it %.0f %.0f %.0f, base map at "
                    "half opacity %.0f %.0f %.0f\n",
                    p.name, (rv::onEllipsoid(p.lat, p.lon) - eye).length() / 1000.0, x, y, d.r, d.g, d.b, w.r, w.g,
                    w.b, f.r, f.g, f.b);
        const double water = std::abs(d.r - w.r) + std::abs(d.g - w.g) + std::abs(d.b - w.b);
        if (p.sea) {
            EXPECT_GT(water, 12.0) << p.name << ": no water";
            EXPECT_LE(colourChange(w, f), kWaterKeepsItsColour) << p.name << ": the map shows in the water";
        } else {
            EXPECT_LT(water, 3.0) << p.name << ": water over land";
            EXPECT_GT(colourChange(w, f), 10.0) << p.name << ": the faded map left the land as it was";
        }
    }
}

// The land seen low over Portugal in the base map's colours as the light
// changes them (kst_test::groundLightLevel): with the sun over the Sahara the
// cosine of its zenith angle is 0.92 here, the light full, so in clear air (the ground's haze at 0)
// the land shows the base map's own colour, each channel within
// kObliqueLandTolerance (the map's texels mixed at the grazing view). The
// haze then works in linear light: the ground's colour times the air's
// transmittance along the 25-70 km to the camera plus the light the air
// scatters in, which is blue: it may dim the land and brighten it towards the
// sky, but never makes it redder (blue over red at least as in clear air) and
// moves no channel by more than kObliqueHazeReach (the blue rises by 85-94
// levels here: a far field turns the sky's blue-grey).
constexpr double kObliqueLandTolerance = 25.0, kObliqueHazeReach = 110.0;

void expectObliqueLandColours(const View& hazed, const View& clear) {
    for (auto [lat, lon] : {std::pair{39.0, -9.0}, {39.2, -9.0}, {39.4, -8.8}}) {
        const double lightLevel = kst_test::groundLightLevel(lat, lon, 23.0, 10.0);
        int x = 0, y = 0;
        ASSERT_TRUE(placeOnPicture(clear, lat, lon, x, y)) << lat << ", " << lon;
        const rv::Rgb c = clear.picture.mean(x, y, 1), h = hazed.picture.mean(x, y, 1), map = baseMapColour(lat, lon, 1);
        std::printf("oblique land (%g, %g) at %d, %d: light %.2f, base map %.0f %.0f %.0f, clear air %.0f %.0f %.0f, "
                    "hazed %.0f %.0f %.0f\n", lat, lon, x, y, lightLevel, map.r, map.g, map.b, c.r, c.g, c.b, h.r, h.g, h.b);
        EXPECT_NEAR(c.r, map.r * lightLevel, kObliqueLandTolerance) << lat << ", " << lon;
        EXPECT_NEAR(c.g, map.g * lightLevel, kObliqueLandTolerance) << lat << ", " << lon;
        EXPECT_NEAR(c.b, map.b * lightLevel, kObliqueLandTolerance) << lat << ", " << lon;
        EXPECT_GE(h.b - h.r, c.b - c.r - 1.0) << lat << ", " << lon << ": the haze reddens the land";
        EXPECT_LE(colourChange(h, c), kObliqueHazeReach) << lat << ", " << lon << ": the haze washes the land out";
    }
}

// The near land in clear air, 35-40 km from the camera, where the base map's
// texels are magnified: the base map's colour between its four nearest
// texels, as the light changes it, within kObliqueLandTolerance.
void expectNearLandColours(const View& clear) {
    kst_test::StoreTexels map("BlueMarble");
    for (auto [lat, lon] : {std::pair{38.76, -9.25}, {38.74, -9.30}}) {
        const double lightLevel = kst_test::groundLightLevel(lat, lon, 23.0, 10.0);
        int x = 0, y = 0;
        ASSERT_TRUE(placeOnPicture(clear, lat, lon, x, y)) << lat << ", " << lon;
        const rv::Rgb c = clear.picture.mean(x, y, 0), m = map.bilinear(1, lat, lon);
        std::printf("near land (%g, %g) at %d, %d: base map %.0f %.0f %.0f, clear air %.0f %.0f %.0f\n", lat, lon, x,
                    y, m.r, m.g, m.b, c.r, c.g, c.b);
        EXPECT_NEAR(c.r, m.r * lightLevel, kObliqueLandTolerance) << lat << ", " << lon;
        EXPECT_NEAR(c.g, m.g * lightLevel, kObliqueLandTolerance) << lat << ", " << lon;
        EXPECT_NEAR(c.b, m.b * lightLevel, kObliqueLandTolerance) << lat << ", " << lon;
    }
}

// A camera low over the coast of Portugal: 6 km above Cabo Espichel, looking
// north along the coast 4 degrees down (the point looked at 100 km away), the
// sun high in the south east behind it. The sea's horizon (the left quarter
// of the picture, where the rays skim the Atlantic) lies where the rays leave
// the ellipsoid; above it the sky is blue, whiter and brighter towards the
// horizon (the air's longer path there), each row even (no streak of haze
// across it); no grid over the sea or the sky; the frame filled.
TEST_F(ReferenceViewsTest, LowObliqueOverACoastSkyAboveTheHorizon) {
    ASSERT_TRUE(rendering_);
    KST::theEarth->setSunPosition(23.0, 10.0);
    KST::setCameraViewpoint(39.3, -9.3, KST::sceneToEditorRange(1.0e5), 0.0, 86.0, 0.0, true);   // pitch 90: level
    const View hazed = render("low_oblique");
    KST::theEarth->setGroundAtmosphereStrength(0.0f);
    const View clear = render("low_oblique_clear_air");
    KST::theEarth->setGroundAtmosphereStrength(1.0f);

    const osg::Vec3d eye = hazed.camera.eye();
    const std::vector<int> computed = horizonRows(
        [&](int x, int y) { return rv::rayMeetsEllipsoid(eye, hazed.camera.ray(x, y)) > 0.0; });
    const std::vector<int> seen = horizonRows([&](int x, int y) { return hazeChanges(hazed, clear, x, y); });
    const int horizon = computed[kWidth / 2];
    std::printf("horizon at row %d in the middle\n", horizon);
    ASSERT_GT(horizon, kHeight / 4) << "the view shows too little sky";
    ASSERT_LT(horizon, kHeight * 3 / 4) << "the view shows too little ground";
    for (int x = 0; x < kWidth / 4; ++x) EXPECT_NEAR(seen[x], computed[x], 2) << "column " << x;

    // The sky: its top row and the row just above the horizon's highest point.
    const auto rowMean = [&](int y) {
        rv::Rgb m;
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = hazed.picture.at(x, y);
            m.r += p[0], m.g += p[1], m.b += p[2];
        }
        m.r /= kWidth, m.g /= kWidth, m.b /= kWidth;
        return m;
    };
    const int low = *std::min_element(computed.begin(), computed.end()) - 3;
    const rv::Rgb high = rowMean(0), near = rowMean(low);
    std::printf("sky at the top %.0f %.0f %.0f, above the horizon %.0f %.0f %.0f\n", high.r, high.g, high.b, near.r,
                near.g, near.b);
    EXPECT_GE(high.b - high.r, kSkyBlueOverRed) << "the sky above is not blue";
    EXPECT_GE(high.b, high.g);
    EXPECT_GT(near.r + near.g + near.b, high.r + high.g + high.b) << "the sky darkens towards the horizon";
    EXPECT_LE(near.b - near.r, high.b - high.r - kSkyWhiterAtTheHorizon) << "the sky is not whiter at the horizon";
    double widest = 0;
    for (int y = 0; y <= low; ++y) {
        double lo = 255, hi = 0;
        for (int x = 0; x < kWidth; ++x) {
            const double l = luminance(hazed.picture.at(x, y));
            lo = std::min(lo, l), hi = std::max(hi, l);
        }
        widest = std::max(widest, hi - lo);
    }
    std::printf("sky rows: luminance spread at most %.1f grey levels\n", widest);
    EXPECT_LE(widest, kSkyRowSpread) << "a streak across the sky";
    // No grid over the sky or the sea near the camera (the lower left corner).
    for (const auto& [x, y] : {std::pair{kWidth / 2 - 16, std::max(0, low / 2 - 16)}, {8, kHeight - 40}}) {
        const rv::Periodic peak = rv::periodicPeak(hazed.picture, x, y, 32);
        std::printf("patch at %d, %d: strongest period %d px, amplitude %.2f grey levels\n", x, y, peak.periodPx,
                    peak.amplitude);
        EXPECT_LT(peak.amplitude, kGridAmplitudeLimit) << "a grid of " << peak.periodPx << " px at " << x << ", " << y;
    }
    EXPECT_EQ(frame_checks::firstBlackRow(hazed.picture.rgb, kWidth, kHeight), -1);
    EXPECT_EQ(frame_checks::firstBlackColumn(hazed.picture.rgb, kWidth, kHeight), -1);
    expectObliqueLandColours(hazed, clear);
    expectNearLandColours(clear);
    expectWaterNearAndFar(hazed);
}

// The sea out to the horizon seen from high latitudes towards the equator,
// where the ground's horizon lies on a larger radius of the ellipsoid than
// the ground below the camera: the water is the ellipsoid too, so it covers
// the sea's last rows. (On a sphere of the radius below the camera its
// horizon lay inside the ground's, and a dark line of the map's own sea,
// 192 to 296 px of these bands, ran between the water and the sky.)
constexpr int kHorizonBandRows = 12, kDryBelowTheHorizonPx = 12;

TEST_F(ReferenceViewsTest, SeaReachesTheHorizonTowardsTheEquator) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    earth.setSunPosition(40.0, -20.0);
    earth.setGroundAtmosphereStrength(0.0f);
    // The camera above the open Atlantic, looking south: eye at 56 N, 630 km;
    // at 54 N, 180 km; at 57 N, 1,340 km.
    const struct { double lat, lon, range, pitch; } views[] = {
        {40.0, -25.0, 2.0e6, 80.0}, {45.0, -25.0, 1.0e6, 84.0}, {35.0, -35.0, 3.0e6, 75.0}};
    for (const auto& v : views) {
        KST::setCameraViewpoint(v.lat, v.lon, KST::sceneToEditorRange(v.range), 180.0, v.pitch, 0.0, true);
        const std::string name = "horizon_south_of_" + std::to_string(int(v.lat)) + "n";
        const View wet = render(name.c_str());
        earth.setOceanEnabled(false);
        const View dry = render((name + "_without_ocean").c_str());
        earth.setOceanEnabled(true);
        const osg::Vec3d eye = wet.camera.eye();
        const std::vector<int> horizon =
            horizonRows([&](int x, int y) { return rv::rayMeetsEllipsoid(eye, wet.camera.ray(x, y)) > 0.0; });
        ASSERT_GT(horizon[kWidth / 2], kHeight / 4) << name;
        ASSERT_LT(horizon[kWidth / 2], kHeight * 3 / 4) << name;
        int dryPx = 0;
        for (int x = 0; x < kWidth; ++x)
            for (int y = horizon[x]; y < std::min(kHeight, horizon[x] + kHorizonBandRows); ++y)
                dryPx += !waterAt(wet, dry, x, y);
        std::printf("%s: horizon at row %d; %d px of the %d rows below it without water\n", name.c_str(),
                    horizon[kWidth / 2], dryPx, kHorizonBandRows);
        EXPECT_LE(dryPx, kDryBelowTheHorizonPx) << name << ": the map's sea between the water and the horizon";
    }
    earth.setGroundAtmosphereStrength(1.0f);
}

// Along a direction from the disc's centre: the farthest point inside the
// picture (0.25 px steps) where `inside` holds, -1 when none does.
template <class Inside>
double outermost(const rv::Disc& centre, double angle, Inside inside) {
    double last = -1.0;
    for (double r = 0.0;; r += 0.25) {
        const int x = int(std::lround(centre.x + r * std::cos(angle))), y = int(std::lround(centre.y + r * std::sin(angle)));
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return last;
        if (inside(x, y)) last = r;
    }
}

// The sunset view's day side: the limb where the camera's rays leave the
// ellipsoid (the night side's limb is dark ground against space, so the
// limb is followed where the sun stands high over it: within 40 degrees of
// the sun's direction on the picture), the ground's edge found by its haze
// within kLimbReachPx; the open sea on the lit side (the Pacific 20 degrees
// east of the dateline) shows water, and Hawaii's Big Island, lit, does not.
constexpr double kLimbReachPx = 2.0;

void expectSunsetLimbAndSea(const View& dusk) {
    KST::theEarth->setGroundAtmosphereStrength(0.0f);
    const View clear = render("sunset_clear_air");
    KST::theEarth->setGroundAtmosphereStrength(1.0f);
    KST::theEarth->setOceanEnabled(false);
    const View dry = render("sunset_without_ocean");
    KST::theEarth->setOceanEnabled(true);
    const osg::Vec3d eye = dusk.camera.eye();
    const rv::Disc centre = rv::computedDisc(dusk.camera);
    int sx = 0, sy = 0;
    ASSERT_TRUE(placeOnPicture(dusk, 0.0, -140.0, sx, sy));   // towards the sun
    const double towardsSun = std::atan2(sy - centre.y, sx - centre.x);
    int followed = 0;
    for (double a = -40.0; a <= 40.0; a += 1.0) {
        const double angle = towardsSun + a * M_PI / 180.0;
        const double computed = outermost(centre, angle, [&](int x, int y) {
            return rv::rayMeetsEllipsoid(eye, dusk.camera.ray(x, y)) > 0.0;
        });
        const double seen = outermost(centre, angle, [&](int x, int y) { return hazeChanges(dusk, clear, x, y); });
        const int x = int(std::lround(centre.x + (computed + 3.0) * std::cos(angle)));
        const int y = int(std::lround(centre.y + (computed + 3.0) * std::sin(angle)));
        if (computed < 0.0 || x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;   // the limb off the picture
        ++followed;
        EXPECT_NEAR(seen, computed, kLimbReachPx) << "the day side's limb at " << a << " degrees from the sun";
    }
    std::printf("sunset: the day side's limb followed in %d directions\n", followed);
    EXPECT_GE(followed, 40) << "the day side's limb is not in view";

    struct Place {
        const char* name;
        double lat, lon;
        bool sea;
    };
    const Place places[] = {{"the Pacific east of the dateline", 5.0, -170.0, true},
                            {"the Pacific south of Hawaii", 12.0, -157.0, true},
                            {"Hawaii's Big Island", 19.6, -155.5, false}};
    for (const Place& p : places) {
        int x = 0, y = 0;
        ASSERT_TRUE(placeOnPicture(dusk, p.lat, p.lon, x, y)) << p.name;
        const rv::Rgb w = dusk.picture.mean(x, y, p.sea ? 2 : 0), d = dry.picture.mean(x, y, p.sea ? 2 : 0);
        const double change = std::abs(w.r - d.r) + std::abs(w.g - d.g) + std::abs(w.b - d.b);
        std::printf("sunset, %s at %d, %d: without the ocean %.0f %.0f %.0f, with it %.0f %.0f %.0f\n", p.name, x, y,
                    d.r, d.g, d.b, w.r, w.g, w.b);
        if (p.sea)
            EXPECT_GT(change, 12.0) << p.name << ": no water";
        else
            EXPECT_LT(change, 3.0) << p.name << ": water over land";
    }
}

// The terminator from 10,000 km above the Pacific, the sun over the equator
// at 100 W, 90 degrees east of the point below the camera. Along the equator
// (open sea from 140 E to 160 W) the sea brightens steadily from the night
// to the day: no step brighter than kTerminatorStep between 1-degree samples,
// none darker by more than kTerminatorNoise, black at night (the sun 12
// degrees or more below the horizon), lit by day (10 to 15 degrees up; beyond
// lies the sun's glint), and halfway between the two where the sun stands on
// the horizon, within kTerminatorReachDeg. Space beyond the rim stays black
// but for the stars.
TEST_F(ReferenceViewsTest, SunsetTerminatorIsAGradient) {
    ASSERT_TRUE(rendering_);
    KST::theEarth->setSunPosition(0.0, -100.0);
    lookDown(0.0, 170.0, 1.0e7);
    const View dusk = render("sunset");
    struct Sample {
        double sunDeg, level;
    };
    std::vector<Sample> samples;   // from the night to the day
    for (double lon = 140.0; lon <= 185.0; lon += 1.0) {
        int x = 0, y = 0;
        ASSERT_TRUE(placeOnPicture(dusk, 0.0, lon > 180.0 ? lon - 360.0 : lon, x, y)) << lon;
        const rv::Rgb c = dusk.picture.mean(x, y, 1);
        samples.push_back({lon - 170.0, 0.299 * c.r + 0.587 * c.g + 0.114 * c.b});
        std::printf("equator %g E (sun %+.0f deg) at %d, %d: %.0f %.0f %.0f\n", lon, lon - 170.0, x, y, c.r, c.g, c.b);
    }
    double night = 0, day = 1e9, halfwayDeg = 1e9;
    for (const Sample& s : samples) {
        if (s.sunDeg <= -12.0) night = std::max(night, s.level);
        if (s.sunDeg >= 10.0) day = std::min(day, s.level);
    }
    EXPECT_LE(night, kNightLevel) << "the night side is lit";
    EXPECT_GE(day, kDayLevel) << "the day side is dark";
    for (size_t k = 1; k < samples.size(); ++k) {
        const double step = samples[k].level - samples[k - 1].level;
        EXPECT_LE(step, kTerminatorStep) << "a hard edge at " << samples[k].sunDeg << " degrees";
        EXPECT_GE(step, -kTerminatorNoise) << "darker towards the day at " << samples[k].sunDeg << " degrees";
        if (halfwayDeg > 1e8 && samples[k].level >= (night + day) / 2.0) halfwayDeg = samples[k].sunDeg;
    }
    std::printf("night %.1f, day %.1f, halfway with the sun at %+.0f degrees\n", night, day, halfwayDeg);
    EXPECT_NEAR(halfwayDeg, 0.0, kTerminatorReachDeg) << "the terminator is not where the sun sets";

    const rv::Darkness dark = rv::spaceDarkness(dusk.picture, dusk.camera, airTopM() - rv::kAtmosphereM + 50000.0);
    std::printf("space: mean %.2f, 99th percentile %d over %d px\n", dark.mean, dark.percentile99, dark.pixels);
    EXPECT_GT(dark.pixels, kWidth * kHeight / 20);
    EXPECT_LT(dark.mean, 10.0);
    EXPECT_LT(dark.percentile99, 48);
    expectSunsetLimbAndSea(dusk);
}

// The second field of an interlaced frame uses the first one's shadow maps:
// while the program's export target keeps them, the clouds' map is not drawn
// again and the whole globe's picture is byte-identical to the frame before.
TEST_F(ReferenceViewsTest, KeptShadowMapsDrawNoPassAndKeepThePicture) {
    ASSERT_TRUE(rendering_);
    ASSERT_NE(exportRenderTarget(), nullptr);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique);
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 10.0, 2.0e7);
    KST::theEarth->setCloudsVisible(true, 0);
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    technique->cloudMapRead = true;  // as a receiver that samples the map would have it
    technique->redrawAlways = true;   // the same scene again: keeping is what leaves the maps out
    render("kept_maps_warm_up");
    ASSERT_TRUE(technique->shadowCamera.valid() && technique->cloudsShadowCamera.valid());
    osg::ref_ptr<PassCounter> maps = new PassCounter;
    technique->shadowCamera->setInitialDrawCallback(maps.get());
    technique->cloudsShadowCamera->setInitialDrawCallback(maps.get());
    const View drawn = render("kept_maps_drawn");
    EXPECT_GT(maps->passes, 0);
    maps->passes = 0;
    exportRenderTarget()->keepShadowMaps(true);
    const View kept = render("kept_maps_kept");
    exportRenderTarget()->keepShadowMaps(false);
    EXPECT_EQ(maps->passes, 0) << "a shadow map drawn while kept";
    EXPECT_EQ(drawn.picture.rgb, kept.picture.rgb) << "the kept maps changed the picture";
    render("kept_maps_again");
    EXPECT_GT(maps->passes, 0) << "no shadow map after keeping them";
    technique->redrawAlways = false;
    technique->cloudMapRead = false;
    technique->shadowCamera->setInitialDrawCallback(nullptr);
    technique->cloudsShadowCamera->setInitialDrawCallback(nullptr);
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->setOceanEnabled(true);
}

// The caster the export's fields pose below: each field puts it 0.05 degrees
// further east, as an object moving along its route.
osg::MatrixTransform* fieldCaster = nullptr;
void poseFieldCaster(int fieldIndex, int) {
    if (fieldCaster)
        fieldCaster->setMatrix(osg::Matrixd::translate(rv::onEllipsoid(23.0, 40.0 + 0.05 * fieldIndex, 60000.0)));
}

// The export's own render of a frame's fields, each field posing a moving
// caster anew: the casters' shadow map is drawn once for each progressive
// frame and once for both fields of an interlaced frame in either field
// order (the second field keeps the first one's map), never for a frame's
// waits for its map tiles; each frame's first field draws it again. With
// the caster standing still, no frame after the first draws it.
TEST_F(ReferenceViewsTest, ExportDrawsTheCastersMapOncePerFrame) {
    ASSERT_TRUE(rendering_);
    ExportRenderTarget* target = exportRenderTarget();
    ASSERT_NE(target, nullptr);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique);
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    KST::theEarth->setSunPosition(23.0, 10.0);
    osg::ref_ptr<osg::MatrixTransform> caster = floatingCaster(23.0, 40.0, 60000.0, 40000.0);
    fieldCaster = caster.get();
    lookDown(23.0, 40.0, 9.0e5);
    render("export_casters_map_warm_up");
    ASSERT_TRUE(technique->shadowCamera.valid() && technique->casterMapMade());
    osg::ref_ptr<PassCounter> maps = new PassCounter;
    technique->shadowCamera->setInitialDrawCallback(maps.get());
    ExportFrameBuffer frame;
    ASSERT_TRUE(frame.allocate(kWidth, kHeight));
    const struct {
        const char* name;
        int fieldOrder;
        FieldPoser pose;
        int passes;  // a frame, after the first
    } kCases[] = {{"progressive", 0, poseFieldCaster, 1},
                  {"upper field first", 2, poseFieldCaster, 1},
                  {"lower field first", 1, poseFieldCaster, 1},
                  {"progressive, the caster still", 0, nullptr, 0},
                  {"upper field first, the caster still", 2, nullptr, 0}};
    int fieldIndex = 2;
    for (const auto& c : kCases) {
        for (int f = 0; f < 3; ++f, fieldIndex += 2) {
            maps->passes = 0;
            renderExportFields(*target, frame, fieldIndex, 25.0, c.fieldOrder, c.pose);
            if (f > 0) EXPECT_EQ(maps->passes, c.passes) << c.name << ", frame " << f << ": casters' maps drawn";
        }
    }
    technique->shadowCamera->setInitialDrawCallback(nullptr);
    fieldCaster = nullptr;
    KST::theEarth->objectsGroup->removeChild(caster.get());
    KST::theEarth->setOceanEnabled(true);
}

// The shadow maps of the running program: in the empty project nothing casts,
// so neither map draws a pass or takes the memory of its size (each target
// stays one texel); with the clouds on, the clouds' map is made and drawn,
// and then kept while nothing changes: a camera move draws no map again, and
// its picture is byte-identical to the frame with the maps drawn again
// anyway; the sun moving draws the clouds' map again.
TEST_F(ReferenceViewsTest, ShadowMapsOnlyWhenSomethingCastsAndChanged) {
    ASSERT_TRUE(rendering_);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique);
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    technique->cloudMapRead = true;  // as a receiver that samples the map would have it
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 10.0, 2.0e7);
    render("shadow_maps_first");   // the technique builds its maps' cameras and targets
    ASSERT_TRUE(technique->shadowCamera.valid() && technique->cloudsShadowCamera.valid());
    osg::ref_ptr<PassCounter> casterMaps = new PassCounter, cloudMaps = new PassCounter;
    technique->shadowCamera->setInitialDrawCallback(casterMaps.get());
    technique->cloudsShadowCamera->setInitialDrawCallback(cloudMaps.get());
    render("shadow_maps_empty");
    EXPECT_EQ(casterMaps->passes + cloudMaps->passes, 0) << "a map drawn with nothing to cast";
    EXPECT_FALSE(technique->casterMapMade());
    EXPECT_FALSE(technique->cloudMapMade());
    for (const osg::Texture2D* t : {technique->shadowColorTexture.get(), technique->shadowDepthTexture.get(),
                                    technique->cloudsShadowColorTexture.get(),
                                    technique->cloudsShadowDepthTexture.get()}) {
        ASSERT_TRUE(t->getImage());
        EXPECT_EQ(t->getImage()->s() * t->getImage()->t(), 1) << "a map's memory taken with nothing to cast";
    }

    KST::theEarth->setCloudsVisible(true, 0);
    render("shadow_maps_clouds");
    EXPECT_GT(cloudMaps->passes, 0);
    EXPECT_TRUE(technique->cloudMapMade());
    EXPECT_EQ(technique->cloudsShadowColorTexture->getTextureWidth(), technique->getTextureSize().x());
    EXPECT_FALSE(technique->casterMapMade()) << "the clouds alone make no casters' map";

    cloudMaps->passes = 0;
    lookDown(40.0, 30.0, 1.5e7);
    const View kept = render("shadow_maps_moved");
    std::printf("camera moved: %d cloud shadow passes\n", int(cloudMaps->passes));
    EXPECT_EQ(cloudMaps->passes, 0) << "a camera move drew the clouds' map again";
    technique->redrawAlways = true;
    const View drawn = render("shadow_maps_moved_drawn");
    technique->redrawAlways = false;
    EXPECT_GT(cloudMaps->passes, 0);
    EXPECT_EQ(kept.picture.rgb, drawn.picture.rgb) << "the kept map is not the one a pass draws";

    cloudMaps->passes = 0;
    render("shadow_maps_settled");
    EXPECT_EQ(cloudMaps->passes, 0);
    KST::theEarth->setSunPosition(20.0, 10.0);
    render("shadow_maps_sun_moved");
    EXPECT_GT(cloudMaps->passes, 0) << "the sun moved and the clouds' map stayed";

    technique->shadowCamera->setInitialDrawCallback(nullptr);
    technique->cloudsShadowCamera->setInitialDrawCallback(nullptr);
    technique->cloudMapRead = false;
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->setOceanEnabled(true);
}

// ---- Drifting clouds ------------------------------------------------------------------------

// The running program's clouds turning about the pole as the wind drifts
// them, a step a frame that moves their equator by `texels` of their map as
// the map was last fitted; the clouds' map counted as it is drawn. Everything
// as it was again at the end of the scope.
struct DriftingClouds {
    explicit DriftingClouds(double texels)
        : technique(dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique())),
          shell(dynamic_cast<osg::MatrixTransform*>(KST::theEarth->clouds.get())) {
        if (!ready()) return;
        KST::theEarth->getCloudsRotation(x, y, z);
        turn = z;
        // Turning the shells writes their whole matrix: the scale they were
        // made with, not the Earth's 1 until a project sets it.
        scale = KST::theEarth->cloudsScale;
        matrix = shell->getMatrix();
        KST::theEarth->setCloudsScale(osg::Vec3d(matrix(0, 0), matrix(0, 1), matrix(0, 2)).length());
        KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
        KST::theEarth->setCloudsVisible(true, 0);
        technique->cloudMapRead = true;          // as a receiver that samples the map would have it
        technique->cloudsShadowCamera->setInitialDrawCallback(maps.get());
        this->texels = texels;
    }
    ~DriftingClouds() {
        if (!ready()) return;
        technique->cloudsShadowCamera->setInitialDrawCallback(nullptr);
        technique->redrawAlways = false;
        KST::theEarth->setCloudsRotation(x, y, z);
        KST::theEarth->cloudsScale = scale;
        for (osg::Node* s : {KST::theEarth->clouds.get(), KST::theEarth->cloudsBack.get()})
            if (auto* t = dynamic_cast<osg::MatrixTransform*>(s)) t->setMatrix(matrix);
        technique->cloudMapRead = KST::groundSamplesCloudShadow();
        KST::theEarth->setCloudsVisible(false, 0);
        KST::theEarth->setOceanEnabled(true);
    }
    bool ready() const { return technique && shell && technique->cloudsShadowCamera.valid(); }
    // One texel of the map as last fitted (the sun's map is orthographic), metres.
    double texelM() const {
        const osg::Matrixd& p = technique->cloudsShadowCamera->getProjectionMatrix();
        return 2.0 / (std::abs(p(0, 0)) * technique->getTextureSize().x());
    }
    // The shell's equator, metres from the centre.
    double equatorM() const {
        const osg::Matrixd& m = shell->getMatrix();
        return osg::WGS_84_RADIUS_EQUATOR * osg::Vec3d(m(0, 0), m(0, 1), m(0, 2)).length();
    }
    // The map drawn for the clouds as they are now, as a frame of its own.
    void drawMapNow(const char* name) {
        technique->redrawAlways = true;
        render(name, 1);
        technique->redrawAlways = false;
        step = texels * texelM() / equatorM();
    }
    void turnTo(int frame) { KST::theEarth->setCloudsRotation(x, y, float(turn + step * frame)); }
    // The clouds a step further (frame `frame` after the map drawn last by
    // drawMapNow), one frame; whether it drew the clouds' map.
    bool driftedFrame(const std::string& name, int frame, View* seen = nullptr) {
        turnTo(frame);
        maps->passes = 0;
        View v = render(name.c_str(), 1);
        if (seen) *seen = std::move(v);
        return maps->passes > 0;
    }
    osgShadow::ShadowMapEx* technique;
    osg::MatrixTransform* shell;
    osg::ref_ptr<PassCounter> maps = new PassCounter;
    float x = 0, y = 0, z = 0;
    double turn = 0, step = 0, texels = 0, scale = 1;
    osg::Matrixd matrix;
};

// Clouds drifting in the wind draw their map again only once they have moved
// by half a texel of it since it was drawn: drifting 0.4 texels a frame,
// every second frame draws it. Whatever else changes draws it at once: the
// sun moving (every frame), the clouds' height, the weather's image and the
// map's size, however little the clouds turned.
TEST_F(ReferenceViewsTest, DriftingCloudsDrawTheirMapOnlyOnceTheyMovedHalfATexel) {
    ASSERT_TRUE(rendering_);
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 10.0, 2.0e7);
    render("drifting_clouds_first");  // the technique builds its maps' cameras and targets
    DriftingClouds drift(0.4);
    ASSERT_TRUE(drift.ready());
    EXPECT_EQ(drift.technique->cloudDriftTexels, 0.5);
    const double scale = drift.equatorM() / osg::WGS_84_RADIUS_EQUATOR;
    const int16_t weather = cloudWeather(projectHeader);
    const osg::Vec2s size = drift.technique->getTextureSize();
    const struct {
        const char* name;
        std::function<void(int frame)> change;  // besides the drift, before the frame
        const char* drawn;                      // '#' a frame that draws the map, '.' one that keeps it
    } kCases[] = {
        {"drift alone", nullptr, ".#.#.#.#"},
        {"the sun moving", [](int f) { KST::theEarth->setSunPosition(23.0, 10.0 + 0.25 * (f + 1)); }, "########"},
        {"the clouds' height", [&](int f) { if (f == 2) KST::theEarth->setCloudsScale(scale * (1.0 + 1e-6)); },
         ".##.#.#."},
        {"the weather", [&](int f) {
             if (f != 2) return;
             cloudWeather(projectHeader) = int16_t((weather + 1) % 3);
             KST::applyCloudTexture();
         }, ".##.#.#."},
        {"the map's size", [&](int f) {
             if (f != 2) return;
             // Texels twice as wide: the drift after it takes five frames to reach half a texel.
             drift.technique->setTextureSize(osg::Vec2s(size.x() / 2, size.y() / 2));
             drift.technique->init();  // what the next traversal would do: new cameras, counted again
             drift.technique->cloudsShadowCamera->setInitialDrawCallback(drift.maps.get());
         }, ".##..#.."},
    };
    for (const auto& c : kCases) {
        drift.turnTo(0);
        drift.drawMapNow("drifting_clouds_drawn");
        std::string drawn;
        for (int f = 0; f < int(std::strlen(c.drawn)); ++f) {
            if (c.change) c.change(f);
            drawn += drift.driftedFrame("drifting_clouds", f + 1) ? '#' : '.';
        }
        EXPECT_EQ(drawn, c.drawn) << c.name << ": the frames that drew the clouds' map";
        KST::theEarth->setSunPosition(23.0, 10.0);
        KST::theEarth->setCloudsScale(scale);
        cloudWeather(projectHeader) = weather;
        KST::applyCloudTexture();
        if (drift.technique->getTextureSize() != size) {
            drift.technique->setTextureSize(size);
            drift.technique->init();
            drift.technique->cloudsShadowCamera->setInitialDrawCallback(drift.maps.get());
        }
    }
}

// Drifting clouds' shadows from a map kept while they moved less than half a
// texel of it: on the ground under opaque clouds and a low sun, drawn in the
// view and casting only (the ground's shadows bare), each frame of a drift of
// 0.45 texels a frame lies within a level or two, in few pixels, of the frame
// with the map drawn for the clouds as they are (the shadows lag by the drift
// since the map, never more, and never shift against the map), and a frame
// that draws the map is the same to the byte.
TEST_F(ReferenceViewsTest, DriftingCloudsShadowsStayWithinTheToleranceOfAMapDrawnEveryFrame) {
    ASSERT_TRUE(rendering_);
    KST::theEarth->setSunPosition(45.0, -60.0);
    lookDown(45.0, 0.0, 3.0e6);
    render("drifting_shadows_first");
    DriftingClouds drift(0.45);
    ASSERT_TRUE(drift.ready());
    const float alpha = KST::theEarth->getCloudsAlpha();
    KST::theEarth->setCloudsAlpha(1.0f);
    constexpr int kFrames = 8;
    osg::ref_ptr<OnlyInTheCloudsPass> hide = new OnlyInTheCloudsPass;
    for (const bool castingOnly : {false, true}) {
        const std::string name = castingOnly ? "drifting_shadows_casting_only" : "drifting_shadows";
        if (castingOnly) KST::theEarth->clouds->addCullCallback(hide.get());
        std::vector<View> everyFrame(kFrames), kept(kFrames);
        std::string drawn;
        drift.turnTo(0);
        drift.drawMapNow((name + "_drawn").c_str());
        drift.technique->redrawAlways = true;
        for (int f = 0; f < kFrames; ++f)
            drift.driftedFrame(name + "_every_frame_" + std::to_string(f), f + 1, &everyFrame[f]);
        drift.technique->redrawAlways = false;
        drift.turnTo(0);
        drift.drawMapNow((name + "_drawn_again").c_str());
        for (int f = 0; f < kFrames; ++f)
            drawn += drift.driftedFrame(name + "_kept_" + std::to_string(f), f + 1, &kept[f]) ? '#' : '.';
        if (castingOnly) KST::theEarth->clouds->removeCullCallback(hide.get());
        EXPECT_EQ(drawn, ".#.#.#.#") << name << ": the frames that drew the clouds' map";
        int most = 0;
        size_t beyondALevel = 0;
        for (int f = 0; f < kFrames; ++f) {
            size_t apart = 0, far = 0;
            int pixelMost = 0;
            for (size_t k = 0; k < kept[f].picture.rgb.size(); k += 3) {
                int pixel = 0;
                for (size_t c = k; c < k + 3; ++c)
                    pixel = std::max(pixel, std::abs(kept[f].picture.rgb[c] - everyFrame[f].picture.rgb[c]));
                apart += pixel > 0;
                far += pixel > 1;
                pixelMost = std::max(pixelMost, pixel);
            }
            std::printf("%s, frame %d (%c): %zu pixels apart (%zu by more than a level), by %d levels at most\n",
                        name.c_str(), f + 1, drawn.size() > size_t(f) ? drawn[f] : '?', apart, far, pixelMost);
            if (drawn.size() > size_t(f) && drawn[f] == '#')
                EXPECT_EQ(apart, 0u) << name << ", frame " << f + 1 << ": the map drawn is not the one drawn every frame";
            most = std::max(most, pixelMost);
            beyondALevel = std::max(beyondALevel, far);
        }
        EXPECT_LE(most, 4) << name << ": the kept map's shadows lie too far from the clouds";
        EXPECT_LT(beyondALevel, size_t(kWidth) * kHeight / 100) << name << ": the kept map's shadows lie too far";
    }
    KST::theEarth->setCloudsAlpha(alpha);
}

// The clouds' map through the program's frames: a still view draws it in no
// frame after the first, the whole globe's view turned about draws it in none
// either (its fit takes in the clouds whole, seen from anywhere), while the
// sun moved, the clouds turned past the drift tolerance and the weather's
// picture changed each draw it in their next frame, and the frames after it
// are still again. From 2,000 km the map is fitted to the clouds in view, so
// a camera move there draws it again.
TEST_F(ReferenceViewsTest, CloudsMapDrawnOnlyForTheSunTheirTurnOrTheirPicture) {
    ASSERT_TRUE(rendering_);
    lookDown(23.0, 10.0, 2.0e7);
    render("clouds_map_warm_up");   // the technique builds its maps' cameras and targets
    DriftingClouds clouds(0.0);
    ASSERT_TRUE(clouds.ready());
    const std::string picture = KST::theEarth->cloudTexturePath;
    KST::theEarth->setSunPosition(23.0, 10.0);
    const auto passes = [&](const char* name, int frames) {
        clouds.maps->passes = 0;
        render(name, frames);
        return int(clouds.maps->passes);
    };
    const auto weather = [](int w) { KST::theEarth->setCloudsTexture(utf8ToUtf16(KST::cloudImagePath(w)).c_str()); };
    const struct {
        const char* name;
        std::function<void()> change;
        bool drawn;
    } kChanges[] = {
        {"whole globe, nothing changed", [] {}, false},
        {"whole globe, the camera turned", [] { lookDown(40.0, 30.0, 1.5e7); }, false},
        {"the sun moved", [] { KST::theEarth->setSunPosition(20.0, 10.0); }, true},
        {"the clouds turned by a degree", [&] { KST::theEarth->setCloudsRotation(clouds.x, clouds.y, clouds.z + 0.0175f); }, true},
        {"the weather's picture changed", [&] { weather(2); }, true},
        {"2,000 km, settled", [] { lookDown(45.0, 10.0, 2.0e6); }, true},
        {"2,000 km, the camera moved", [] { lookDown(45.5, 10.0, 2.0e6); }, true},
    };
    lookDown(23.0, 10.0, 2.0e7);
    EXPECT_GT(passes("clouds_map_first", 2), 0) << "the clouds' map never drawn";
    for (const auto& c : kChanges) {
        c.change();
        const int next = passes(c.name, 1);
        const int still = passes((std::string(c.name) + ", still").c_str(), 3);
        std::printf("%s: %d passes in the next frame, %d in the three still frames after it\n", c.name, next, still);
        if (c.drawn)
            EXPECT_GT(next, 0) << c.name;
        else
            EXPECT_EQ(next, 0) << c.name;
        EXPECT_EQ(still, 0) << c.name << ": the still frames after it";
    }
    KST::theEarth->setCloudsTexture(utf8ToUtf16(picture).c_str());
}

// The running program under opaque clouds, the sea off (its waves run on a
// clock of their own), with the clouds' map drawn in every frame at 1024 x
// 1024 (the read-backs stay small) and the textures named in readBack read
// after each frame; all as it was again at the end of the scope.
struct CloudsMapRedrawn {
    CloudsMapRedrawn()
        : technique(dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique())),
          main(KST::theEarth->mainView->getCamera()), old(main->getFinalDrawCallback()) {
        if (!technique) return;
        size = technique->getTextureSize();
        technique->setTextureSize(osg::Vec2s(1024, 1024));
        technique->redrawAlways = true;
        KST::theEarth->setOceanEnabled(false);
        KST::theEarth->setCloudsVisible(true, 0);
        KST::theEarth->setCloudsAlpha(1.0f);
        main->setFinalDrawCallback(readBack.get());
    }
    ~CloudsMapRedrawn() {
        if (!technique) return;
        technique->redrawAlways = false;
        main->setFinalDrawCallback(old.get());
        technique->setTextureSize(size);
        KST::theEarth->setCloudsVisible(false, 0);
        KST::theEarth->setOceanEnabled(true);
    }
    // A program with the clouds and a map the ground reads.
    bool ready() const { return technique && KST::theEarth->clouds.valid() && technique->cloudMapRead; }
    // Under the sun at (lat, lon), the whole globe from 20,000 km drawn once
    // (the picture name + "_warm_up"), which makes the map; the next picture
    // reads the map back. False when no map was made.
    bool warmUp(double lat, double lon, const std::string& name) {
        KST::theEarth->setSunPosition(lat, lon);
        lookDown(23.0, 10.0, 2.0e7);
        render((name + "_warm_up").c_str());
        if (!technique->cloudsShadowCamera.valid() || !technique->cloudMapMade()) return false;
        readBack->textures = {technique->cloudsShadowColorTexture.get()};
        return true;
    }
    osgShadow::ShadowMapEx* technique;
    osg::Camera* main;
    osg::ref_ptr<osg::Camera::DrawCallback> old;
    osg::ref_ptr<ocean_test::TextureReadBack> readBack = new ocean_test::TextureReadBack;
    osg::Vec2s size;
};

// The clouds' shadow pass works out the clouds' cover alone, which is all
// the ground reads of the map: over the whole globe under opaque clouds the
// running program's map is black with the cover in its alpha, that alpha is
// bit for bit the one the front shell's own program (lit, with the glare)
// draws into the map, and so is the picture. Under a high and a low sun.
TEST_F(ReferenceViewsTest, CloudsMapHoldsTheCoverAsTheShellsOwnProgramDrawsIt) {
    ASSERT_TRUE(rendering_);
    CloudsMapRedrawn maps;
    ASSERT_TRUE(maps.ready());
    const Sun suns[] = {{"high_sun", 23.0, 10.0}, {"low_sun", 23.0, -50.0}};
    for (const Sun& sun : suns) {
        const std::string name = std::string("clouds_cover_") + sun.name;
        ASSERT_TRUE(maps.warmUp(sun.lat, sun.lon, name)) << sun.name;
        const View cover = render(name.c_str());
        ASSERT_EQ(maps.readBack->data.size(), 1u);
        const std::vector<float> coverMap = maps.readBack->data[0];
        ASSERT_EQ(coverMap.size(), size_t(4) * 1024 * 1024) << sun.name;
        // The shell's own program in the pass.
        osg::StateSet* pass = maps.technique->cloudsShadowCamera->getStateSet();
        osg::ref_ptr<osg::StateAttribute> program = pass->getAttribute(osg::StateAttribute::PROGRAM);
        pass->removeAttribute(osg::StateAttribute::PROGRAM);
        const View own = render((name + "_own_program").c_str());
        const std::vector<float> ownMap = maps.readBack->data[0];
        if (program.valid())
            pass->setAttributeAndModes(program.get(), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
        ASSERT_EQ(ownMap.size(), coverMap.size());
        size_t covered = 0, coloured = 0, ownColoured = 0, alphaDiffers = 0;
        for (size_t k = 0; k < coverMap.size(); k += 4) {
            covered += coverMap[k + 3] > 0.1f;
            coloured += coverMap[k] + coverMap[k + 1] + coverMap[k + 2] > 0.0f;
            ownColoured += ownMap[k] + ownMap[k + 1] + ownMap[k + 2] > 0.0f;
            alphaDiffers += coverMap[k + 3] != ownMap[k + 3];
        }
        std::printf("%s: %zu texels covered; coloured %zu, with the shell's own program %zu; alpha differs in %zu; "
                    "the pictures in %zu bytes\n", sun.name, covered, coloured, ownColoured, alphaDiffers,
                    differingBytes(cover, own));
        EXPECT_GT(covered, coverMap.size() / 4 / 50) << sun.name << ": no clouds in the map";
        EXPECT_GT(ownColoured, covered / 2) << sun.name << ": the shell's own program draws no light";
        EXPECT_EQ(coloured, 0u) << sun.name << ": the clouds' pass works out their light";
        EXPECT_EQ(alphaDiffers, 0u) << sun.name << ": the cover differs from the shell's own";
        EXPECT_EQ(differingBytes(cover, own), 0u) << sun.name;
    }
}

// Reads, from within a pass, whether the framebuffer the pass draws into has
// a depth buffer: a probe under the clouds' front shell.
class PassDepthBits : public PassProbe {
public:
    explicit PassDepthBits(osg::Camera* pass) : PassProbe(pass) {}
    void drawImplementation(osg::RenderInfo& info) const override {
        if (!inPass(info)) return;
        const AttachmentParameter query = framebufferAttachmentParameter();
        GLint framebuffer = 0, type = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        if (query) query(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        depthBits = framebuffer == 0 || type == -1 ? -1 : type == GL_NONE ? 0 : 1;
        ++draws;
    }
    // 0 while the pass's framebuffer has no depth attachment, 1 with one, -1 unknown.
    mutable int depthBits = -1, draws = 0;
};

// The clouds' shadow pass draws into a framebuffer without a depth buffer (at
// 4096 x 4096 clearing and testing one costs the software renderer in every
// redrawn map), and its map is bit for bit the one drawn with a depth buffer:
// the front shell's fragments never meet in a texel. Under a high, a low and a
// grazing sun, with the picture the same too.
TEST_F(ReferenceViewsTest, CloudsMapIsTheSameWithoutADepthBuffer) {
    ASSERT_TRUE(rendering_);
    CloudsMapRedrawn maps;
    ASSERT_TRUE(maps.ready());
    const Sun suns[] = {{"high_sun", 23.0, 10.0}, {"low_sun", 23.0, -50.0}, {"grazing_sun", -23.0, 95.0}};
    for (const Sun& sun : suns) {
        const std::string name = std::string("clouds_depthless_") + sun.name;
        ASSERT_TRUE(maps.warmUp(sun.lat, sun.lon, name)) << sun.name;
        osg::Camera* pass = maps.technique->cloudsShadowCamera.get();
        osg::ref_ptr<osg::Geode> probe = new osg::Geode;
        osg::ref_ptr<PassDepthBits> bits = new PassDepthBits(pass);
        probe->addDrawable(bits.get());
        osg::Group* shell = KST::theEarth->clouds->asGroup();
        ASSERT_TRUE(shell);
        shell->addChild(probe.get());
        const View depthless = render(name.c_str());
        const int depthlessBits = bits->depthBits, depthlessDraws = bits->draws;
        ASSERT_EQ(maps.readBack->data.size(), 1u);
        const std::vector<float> depthlessMap = maps.readBack->data[0];
        pass->attach(osg::Camera::DEPTH_BUFFER, GL_DEPTH_COMPONENT24);
        pass->dirtyAttachmentMap();
        const View depthful = render((name + "_depth_buffer").c_str());
        const std::vector<float> depthfulMap = maps.readBack->data[0];
        const int depthfulBits = bits->depthBits;
        pass->detach(osg::Camera::DEPTH_BUFFER);
        pass->dirtyAttachmentMap();
        shell->removeChild(probe.get());
        ASSERT_EQ(depthlessMap.size(), size_t(4) * 1024 * 1024) << sun.name;
        ASSERT_EQ(depthfulMap.size(), depthlessMap.size()) << sun.name;
        size_t covered = 0, differs = 0;
        for (size_t k = 0; k < depthlessMap.size(); ++k) {
            covered += k % 4 == 3 && depthlessMap[k] > 0.1f;
            differs += depthlessMap[k] != depthfulMap[k];
        }
        std::printf("%s: depth attachment %d (with one attached %d), %zu texels covered, %zu values differ, the pictures "
                    "in %zu bytes\n", sun.name, depthlessBits, depthfulBits, covered, differs,
                    differingBytes(depthless, depthful));
        EXPECT_GT(depthlessDraws, 0) << sun.name << ": the pass drew no map";
        EXPECT_EQ(depthlessBits, 0) << sun.name << ": the clouds' pass has a depth buffer";
        EXPECT_GT(depthfulBits, 0) << sun.name << ": the depth buffer attached is not read";
        EXPECT_GT(covered, depthlessMap.size() / 4 / 50) << sun.name << ": no clouds in the map";
        EXPECT_EQ(differs, 0u) << sun.name << ": the map depends on a depth buffer";
        EXPECT_EQ(differingBytes(depthless, depthful), 0u) << sun.name;
    }
}

// What the driver reports, from within the running program's draws, of the
// clouds' map: in the clouds' pass, the colour target the pass draws into;
// in the main camera's pass, the texture bound on the clouds' depth unit for
// the receivers. A probe under the front shell.
class CloudsMapTargets : public PassProbe {
public:
    CloudsMapTargets(osg::Camera* pass, osg::Camera* main) : PassProbe(pass), main_(main) {}
    struct Level {
        GLint width = -1, height = -1, internalFormat = -1, alphaBits = -1, redBits = -1, alphaType = -1, depthBits = -1;
    };
    void drawImplementation(osg::RenderInfo& info) const override {
        using Active = void(GL_APIENTRY*)(GLenum);
        const AttachmentParameter attachment = framebufferAttachmentParameter();
        static const auto active = Active(osg::getGLExtensionFuncPtr("glActiveTexture"));
        if (!attachment || !active) return;
        if (inPass(info)) {
            GLint type = GL_NONE, name = 0;
            attachment(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            attachment(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
            if (type == GL_TEXTURE) colour = levelOf(GLuint(name), active, 0);
            ++passDraws;
        } else if (info.getCurrentCamera() == main_.get()) {
            GLint name = 0, unit = GL_TEXTURE0;
            glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
            active(GL_TEXTURE0 + 9);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
            active(GLenum(unit));
            if (name != 0) depthUnit = levelOf(GLuint(name), active, 9);
        }
    }
    mutable Level colour, depthUnit;  // -1: not reported
    mutable int passDraws = 0;

private:
    // Level 0 of a texture, bound on `unit` for the asking and the binding put back.
    static Level levelOf(GLuint name, void(GL_APIENTRY* active)(GLenum), int unit) {
        GLint was = GL_TEXTURE0, bound = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &was);
        active(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, name);
        Level l;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &l.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &l.height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &l.internalFormat);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &l.alphaBits);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &l.redBits);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_TYPE, &l.alphaType);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_DEPTH_SIZE, &l.depthBits);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        active(GLenum(was));
        return l;
    }
    osg::observer_ptr<osg::Camera> main_;
};

// The clouds' map at the running program's own size, as the driver makes it:
// the pass draws into a target of 8 bits a channel (the receivers read its
// cover, an alpha of 0..1, in one byte of the picture), at the size the
// program gives it for the samples of its context (4096 x 4096 with a sample
// buffer, 1024 x 1024 without); the depth texture the receivers have on the
// clouds' depth unit is one texel, as nothing draws into it or reads it.
TEST_F(ReferenceViewsTest, CloudsMapTakesEightBitsAChannelAtTheProgramsSize) {
    ASSERT_TRUE(rendering_);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique && KST::theEarth->clouds.valid() && technique->cloudMapRead);
    const osg::GraphicsContext::Traits* traits = KST::theEarth->mainView->getCamera()->getGraphicsContext()->getTraits();
    ASSERT_TRUE(traits);
    const int side = KST::shadowTextureSize(traits->sampleBuffers);
    EXPECT_EQ(technique->getTextureSize(), osg::Vec2s(short(side), short(side)));
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    KST::theEarth->setCloudsVisible(true, 0);
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 10.0, 2.0e7);
    render("clouds_map_targets_warm_up");
    ASSERT_TRUE(technique->cloudsShadowCamera.valid() && technique->cloudMapMade());
    osg::ref_ptr<osg::Geode> probe = new osg::Geode;
    osg::ref_ptr<CloudsMapTargets> targets =
        new CloudsMapTargets(technique->cloudsShadowCamera.get(), KST::theEarth->mainView->getCamera());
    probe->addDrawable(targets.get());
    osg::Group* shell = KST::theEarth->clouds->asGroup();
    ASSERT_TRUE(shell);
    shell->addChild(probe.get());
    technique->redrawAlways = true;
    render("clouds_map_targets");
    technique->redrawAlways = false;
    shell->removeChild(probe.get());
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->setOceanEnabled(true);
    const CloudsMapTargets::Level& c = targets->colour;
    const CloudsMapTargets::Level& d = targets->depthUnit;
    std::printf("samples %d (sample buffers %d): the clouds' colour target %d x %d, format 0x%x, red %d and alpha %d "
                "bits of type 0x%x; on the depth unit %d x %d, format 0x%x, %d depth bits\n",
                int(traits->samples), int(traits->sampleBuffers), c.width, c.height, unsigned(c.internalFormat),
                c.redBits, c.alphaBits, unsigned(c.alphaType), d.width, d.height, unsigned(d.internalFormat),
                d.depthBits);
    ASSERT_GT(targets->passDraws, 0) << "the pass drew no map";
    EXPECT_EQ(c.width, side);
    EXPECT_EQ(c.height, side);
    EXPECT_EQ(c.alphaBits, 8);
    EXPECT_EQ(c.redBits, 8);
    EXPECT_EQ(c.alphaType, GL_UNSIGNED_NORMALIZED);
    EXPECT_GT(d.depthBits, 0) << "no depth texture on the clouds' depth unit";
    EXPECT_EQ(d.width, 1);
    EXPECT_EQ(d.height, 1);
}

// Before each drawing of the clouds' pass, fills every channel of its map
// with `value`: 1, full cover in colour too, which the pass's own program
// never writes (it draws the cover in alpha alone), so that what the pass
// leaves uncleared stands out; 0, the map cleared whole.
struct FillClouds : osg::Camera::DrawCallback {
    FillClouds(osg::Texture2D* map, float value) : map(map), value(value) {}
    void operator()(osg::RenderInfo& info) const override {
        using Clear = void(GL_APIENTRY*)(GLuint, GLint, GLenum, GLenum, const void*);
        static const auto clear = Clear(osg::getGLExtensionFuncPtr("glClearTexImage"));
        osg::Texture::TextureObject* object = map->getTextureObject(info.getContextID());
        if (!clear || !object) return;
        const float fill[4] = {value, value, value, value};
        clear(object->id(), 0, GL_RGBA, GL_FLOAT, fill);
        ++fills;
    }
    osg::ref_ptr<osg::Texture2D> map;
    float value;
    mutable int fills = 0;
};

// The clouds' pass clears only the rectangle of its map around the light's
// view of its casters, where everything it draws lies: with the map filled
// with full cover before each pass, the texels beyond that rectangle keep it
// (at the whole globe a fifth to a half of the map), every other texel is the
// map a whole clear gives, and the picture is byte for byte the one with the
// map cleared whole, so no receiver reads beyond it. Under a high, a low and
// a grazing sun over the whole globe, and from 8,000 km.
TEST_F(ReferenceViewsTest, CloudsPassClearsOnlyWhereItDraws) {
    ASSERT_TRUE(rendering_);
    CloudsMapRedrawn maps;
    ASSERT_TRUE(maps.ready());
    struct Case {
        const char* name;
        double sunLat, sunLon, range;
        bool wholeGlobe;
    };
    const Case cases[] = {{"high_sun", 23.0, 10.0, 2.0e7, true},
                          {"low_sun", 23.0, -50.0, 2.0e7, true},
                          {"grazing_sun", -23.0, 95.0, 2.0e7, true},
                          {"from_8000_km", 23.0, -20.0, 8.0e6, false}};
    for (const Case& c : cases) {
        const std::string name = std::string("clouds_clear_area_") + c.name;
        ASSERT_TRUE(maps.warmUp(c.sunLat, c.sunLon, name)) << c.name;
        lookDown(23.0, 10.0, c.range);
        osg::Camera* pass = maps.technique->cloudsShadowCamera.get();
        osg::Texture2D* map = maps.technique->cloudsShadowColorTexture.get();
        osg::ref_ptr<FillClouds> mark = new FillClouds(map, 1.0f), zero = new FillClouds(map, 0.0f);
        pass->setInitialDrawCallback(mark.get());
        const View marked = render(name.c_str());
        const std::vector<float> markedMap = maps.readBack->data[0];
        pass->setInitialDrawCallback(zero.get());
        const View whole = render((name + "_whole_clear").c_str());
        const std::vector<float> wholeMap = maps.readBack->data[0];
        pass->setInitialDrawCallback(nullptr);
        ASSERT_GT(mark->fills, 0) << c.name << ": the map was not marked";
        ASSERT_GT(zero->fills, 0) << c.name << ": the map was not cleared";
        ASSERT_EQ(markedMap.size(), size_t(4) * 1024 * 1024) << c.name;
        ASSERT_EQ(wholeMap.size(), markedMap.size()) << c.name;
        size_t kept = 0, differs = 0, covered = 0;
        for (size_t k = 0; k < markedMap.size(); k += 4) {
            const bool markLeft = markedMap[k] == 1.0f;  // the pass writes no colour
            kept += markLeft;
            covered += wholeMap[k + 3] > 0.1f;
            for (int i = 0; i < 4; ++i) differs += !markLeft && markedMap[k + i] != wholeMap[k + i];
            if (markLeft) differs += wholeMap[k + 3] != 0.0f;
        }
        std::printf("%s: %zu of %zu texels left uncleared, %zu covered; %zu values differ from the map cleared whole, "
                    "the pictures in %zu bytes\n", c.name, kept, markedMap.size() / 4, covered, differs,
                    differingBytes(marked, whole));
        EXPECT_GT(covered, markedMap.size() / 4 / 50) << c.name << ": no clouds in the map";
        if (c.wholeGlobe) EXPECT_GT(kept, markedMap.size() / 4 / 8) << c.name << ": the pass clears its whole map";
        EXPECT_EQ(differs, 0u) << c.name << ": the map is not the one a whole clear gives";
        EXPECT_EQ(differingBytes(marked, whole), 0u) << c.name << ": a receiver reads beyond the cleared rectangle";
    }
}

// The program's ground under its root, which blends and alpha-tests for the
// see-through objects: the opaque ground draws with neither, and the whole
// globe with sea, clouds and haze is byte for byte the picture of the ground
// blended and tested as the root would have it.
TEST_F(ReferenceViewsTest, OpaqueGroundDrawsUnblendedWithTheSamePicture) {
    ASSERT_TRUE(rendering_);
    ASSERT_TRUE(KST::theEarth->mapNode.valid());
    osg::StateSet* ground = KST::theEarth->mapNode->getTerrainEngine()->getOrCreateStateSet();
    EXPECT_EQ(ground->getMode(GL_BLEND), osg::StateAttribute::OFF);
    EXPECT_EQ(ground->getMode(GL_ALPHA_TEST), osg::StateAttribute::OFF);
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    KST::theEarth->setCloudsVisible(true, 0);
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 10.0, 2.0e7);
    const View unblended = render("ground_unblended");
    for (GLenum mode : {GLenum(GL_BLEND), GLenum(GL_ALPHA_TEST)}) ground->setMode(mode, osg::StateAttribute::ON);
    const View blended = render("ground_blended");
    for (GLenum mode : {GLenum(GL_BLEND), GLenum(GL_ALPHA_TEST)}) ground->setMode(mode, osg::StateAttribute::OFF);
    EXPECT_EQ(differingBytes(unblended, blended), 0u) << "bytes that blending and the alpha test of the ground change";
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->setOceanEnabled(true);
}

// The Milky Way is drawn at the far depth, after the sky camera's depth of
// the globe's disc (a sphere inside the ground), so the renderer reads the
// panorama off the globe alone: the pictures with and without the disc are
// the same within 1 level in views of the whole globe by day and by night,
// the high latitudes and the horizon from low over a coast by night, each with the
// Milky Way in it (hiding it changes the picture), with still water and clouds.
// With the Milky Way hidden the disc is drawn all the same, for the ground's
// sake, and the pictures with and without it are the same to the byte.
// Counts the draws of a drawable.
struct DrawCounter : osg::Drawable::DrawCallback {
    explicit DrawCounter(osg::Drawable::DrawCallback* own = nullptr) : own_(own) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        ++draws;
        if (own_) own_->drawImplementation(info, drawable);
        else drawable->drawImplementation(info);
    }
    osg::ref_ptr<osg::Drawable::DrawCallback> own_;
    mutable std::atomic<int> draws{0};
};

TEST_F(ReferenceViewsTest, GlobeDiscKeepsTheSkyAndTheGround) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    osg::Camera* disc = KST::globeDiscDepth(earth);
    ASSERT_NE(disc, nullptr);
    ASSERT_TRUE(earth.milkyWay.valid());
    osg::Drawable* sphere = KST::globeDiscDrawable(earth);
    ASSERT_NE(sphere, nullptr);
    osg::ref_ptr<osg::Drawable::DrawCallback> own = sphere->getDrawCallback();
    osg::ref_ptr<DrawCounter> discDraws = new DrawCounter(own.get());
    sphere->setDrawCallback(discDraws.get());
    earth.setOceanWavesEnabled(false);
    earth.setCloudsVisible(true, 0);
    const struct {
        const char* name;
        double lat, lon, rangeM, heading, pitch, sunLat, sunLon;
    } kViews[] = {{"disc_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0},
                  {"disc_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0},
                  {"disc_high_latitudes", 68.0, 0.0, 8.0e6, 0.0, -90.0, 23.0, 10.0},
                  {"disc_low_oblique_night", 39.3, -9.3, 1.0e5, 0.0, 86.0, -20.0, 170.0}};
    for (const auto& v : kViews) {
        earth.setSunPosition(v.sunLat, v.sunLon);
        KST::setCameraViewpoint(v.lat, v.lon, KST::sceneToEditorRange(v.rangeM), v.heading, v.pitch, 0, true);
        discDraws->draws = 0;
        const View withDisc = render(v.name);
        EXPECT_GT(discDraws->draws, 0) << v.name << ": the globe's disc is not drawn";
        const unsigned mask = disc->getNodeMask();
        disc->setNodeMask(0);
        const View without = render((std::string(v.name) + "_without").c_str());
        disc->setNodeMask(mask);
        earth.setMilkyWayVisible(false);
        discDraws->draws = 0;
        const View noMilkyWay = render((std::string(v.name) + "_no_milky_way").c_str());
        const int discDrawsWithoutMilkyWay = discDraws->draws;
        disc->setNodeMask(0);
        const View noMilkyWayNorDisc = render((std::string(v.name) + "_no_milky_way_without").c_str());
        disc->setNodeMask(mask);
        earth.setMilkyWayVisible(true);
        // Without the Milky Way the disc still spares the ground's draws, and
        // with nothing at the far depth to keep off the globe it changes no byte.
        EXPECT_GT(discDrawsWithoutMilkyWay, 0) << v.name << ": the globe's disc is not drawn without the Milky Way";
        EXPECT_EQ(differingBytes(noMilkyWay, noMilkyWayNorDisc), 0u)
            << v.name << ": bytes the disc changes without the Milky Way";
        std::printf("%s: the disc changes %zu bytes (%zu by more than 1 level); the Milky Way %zu bytes\n", v.name,
                    differingBytes(withDisc, without), differingBytes(withDisc, without, 1),
                    differingBytes(without, noMilkyWay));
        EXPECT_GT(differingBytes(without, noMilkyWay), 0u) << v.name << ": no Milky Way in the view";
        EXPECT_EQ(differingBytes(withDisc, without, 1), 0u) << v.name;
    }
    sphere->setDrawCallback(own.get());
    earth.setCloudsVisible(false, 0);
    earth.setOceanWavesEnabled(true);
}

// The driver's pipeline statistics (ARB_pipeline_statistics_query) a draw can be counted by.
constexpr GLenum kPrimitivesSubmitted = 0x82EF;
constexpr GLenum kVertexShaderInvocations = 0x82F0;
constexpr GLenum kFragmentShaderInvocations = 0x82F4;

// The fragments the renderer shades in a drawable's draws by the main camera
// (its pipeline statistics; or another of its counts) and the samples of
// them that pass, the drawable's own draw kept.
struct ShadedFragments : osg::Drawable::DrawCallback {
    ShadedFragments(osg::Drawable::DrawCallback* own, const osg::Camera* main,
                    GLenum counted = kFragmentShaderInvocations)
        : own_(own), main_(main), counted_(counted) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        using Gen = void (*)(GLsizei, GLuint*);
        using Begin = void (*)(GLenum, GLuint);
        using End = void (*)(GLenum);
        using Result = void (*)(GLuint, GLenum, GLuint64*);
        static const auto gen = Gen(osg::getGLExtensionFuncPtr("glGenQueries"));
        static const auto begin = Begin(osg::getGLExtensionFuncPtr("glBeginQuery"));
        static const auto end = End(osg::getGLExtensionFuncPtr("glEndQuery"));
        static const auto result = Result(osg::getGLExtensionFuncPtr("glGetQueryObjectui64v"));
        const bool counted = gen && begin && end && result && info.getCurrentCamera() == main_;
        if (counted && !query_) gen(1, &query_), gen(1, &passedQuery_);
        if (counted) begin(counted_, query_), begin(GL_SAMPLES_PASSED_ARB, passedQuery_);
        if (own_) own_->drawImplementation(info, drawable);
        else drawable->drawImplementation(info);
        if (!counted) return;
        end(GL_SAMPLES_PASSED_ARB);
        end(counted_);
        GLuint64 n = 0, samples = 0;
        result(query_, GL_QUERY_RESULT, &n);
        result(passedQuery_, GL_QUERY_RESULT, &samples);
        // The last frame's alone: a frame waiting for tiles draws more before it.
        const unsigned frame = info.getState()->getFrameStamp() ? info.getState()->getFrameStamp()->getFrameNumber() : 0;
        if (frame != frame_) fragments = 0, passed = 0, frame_ = frame;
        fragments += n;
        passed += samples;
    }
    mutable unsigned frame_ = ~0u;
    osg::ref_ptr<osg::Drawable::DrawCallback> own_;
    const osg::Camera* main_;
    const GLenum counted_;
    mutable GLuint query_ = 0, passedQuery_ = 0;
    mutable std::atomic<unsigned long long> fragments{0}, passed{0};
};

// Gives every drawable under a node one Callback, made from the drawable's own
// draw callback (null when it has none), which it keeps as own_ and draws
// through; a drawable already given one keeps it. restore() gives every
// drawable its own callback back.
template <class Callback>
struct CallbackGiver : osg::NodeVisitor {
    using Make = std::function<osg::ref_ptr<Callback>(osg::Drawable::DrawCallback* own)>;
    explicit CallbackGiver(Make make) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), make_(std::move(make)) {}
    void apply(osg::Drawable& drawable) override {
        if (dynamic_cast<Callback*>(drawable.getDrawCallback())) return;
        given.emplace_back(&drawable, make_(drawable.getDrawCallback()));
        drawable.setDrawCallback(given.back().second.get());
    }
    void restore() {
        for (const auto& g : given) g.first->setDrawCallback(g.second->own_.get());
        given.clear();
    }
    std::vector<std::pair<osg::ref_ptr<osg::Drawable>, osg::ref_ptr<Callback>>> given;

private:
    const Make make_;
};

// The drawables below a node with the shading counted, their draws kept.
struct ShadedFragmentsGiver : CallbackGiver<ShadedFragments> {
    explicit ShadedFragmentsGiver(const osg::Camera* main, GLenum counted = kFragmentShaderInvocations)
        : CallbackGiver([main, counted](osg::Drawable::DrawCallback* own) {
              return new ShadedFragments(own, main, counted);
          }) {}
    unsigned long long fragments() const {
        unsigned long long n = 0;
        for (const auto& g : given) n += g.second->fragments;
        return n;
    }
    unsigned long long passedSamples() const {
        unsigned long long n = 0;
        for (const auto& g : given) n += g.second->passed;
        return n;
    }
    void reset() {
        for (const auto& g : given) g.second->fragments = 0, g.second->passed = 0;
    }
};

// A view of the globe with a pass drawn behind its disc, and the most share
// of its fragments the pass may shade cut against drawn whole.
struct BehindDiscView {
    const char* name;
    double lat, lon, rangeM, heading, pitch, sunLat, sunLon;
    double mostShare;
};

// The view's sun and camera, drawn once (its tiles in).
void lookBehindDisc(const BehindDiscView& v) {
    KST::theEarth->setSunPosition(v.sunLat, v.sunLon);
    KST::setCameraViewpoint(v.lat, v.lon, KST::sceneToEditorRange(v.rangeM), v.heading, v.pitch, 0, true);
    render(v.name, 1);
}

// A picture and the fragments the counted drawables shaded in it.
struct CountedView {
    View view;
    unsigned long long shaded = 0;
};
CountedView countedRender(const std::string& name, ShadedFragmentsGiver& counters) {
    counters.reset();
    View view = render(name.c_str());
    return {std::move(view), counters.fragments()};
}

// The pass cut shades at most the view's share of what it shades drawn whole,
// and the pictures are the same to the byte.
void expectCutKeepsThePicture(const BehindDiscView& v, const char* pass, const CountedView& cut,
                              const CountedView& whole) {
    const double share = whole.shaded ? double(cut.shaded) / double(whole.shaded) : 1.0;
    const size_t differing = differingBytes(cut.view, whole.view);
    std::printf("%s: %s shades %llu fragments against %llu drawn whole (%.3f); %zu bytes differ\n", v.name, pass,
                cut.shaded, whole.shaded, share, differing);
    EXPECT_GT(whole.shaded, 0u) << v.name;
    EXPECT_LE(share, v.mostShare) << v.name;
    EXPECT_EQ(differing, 0u) << v.name;
}

// Behind the globe's disc the Milky Way shades no fragment in the rows of the
// view the disc covered in depth: the program's four-sample target makes the
// renderer shade every block of fragments it rasterizes, whether a sample
// passes the depth test or not. Each picture, with both cloud shells, is byte
// for byte the one of the Milky Way drawn over the whole view (a scissor over
// the whole screen on the main camera, which the drawing around the rows
// leaves alone), and with the globe in view it shades less of it.
TEST_F(ReferenceViewsTest, MilkyWayShadesNoneOfTheGlobesDisc) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    std::printf("the program's view draws with %d samples\n", int(earth.numSamples));
    EXPECT_EQ(earth.numSamples, 4) << "the program's four-sample visual";
    ASSERT_TRUE(earth.milkyWay.valid());
    osg::Camera* main = earth.mainView->getCamera();
    osg::ref_ptr<osg::StateSet> mainState = main->getOrCreateStateSet();
    osg::ref_ptr<osg::StateSet> wholeScreen = new osg::StateSet;
    wholeScreen->setAttributeAndModes(new osg::Scissor(0, 0, 1 << 14, 1 << 14),
                                      osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    earth.setOceanWavesEnabled(false);
    const bool backVisible = earth.getCloudsBackVisible();
    earth.setCloudsVisible(true, 0);
    earth.setCloudsBackVisible(true);
    const BehindDiscView kViews[] = {{"behind_disc_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.85},
                  {"behind_disc_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.85},
                  {"behind_disc_globe_aside", 10.0, 40.0, 3.0e7, 30.0, -70.0, 23.0, 10.0, 0.9},
                  {"behind_disc_high_latitudes", 68.0, 0.0, 8.0e6, 0.0, -90.0, 23.0, 10.0, 0.4},
                  {"behind_disc_low_oblique", 39.3, -9.3, 1.0e5, 0.0, 86.0, 23.0, -20.0, 1.0},
                  {"behind_disc_low_oblique_night", 39.3, -9.3, 1.0e5, 0.0, 86.0, -20.0, 170.0, 1.0}};
    ShadedFragmentsGiver counters(main);
    for (const BehindDiscView& v : kViews) {
        lookBehindDisc(v);
        earth.milkyWay->traverse(counters);
        const CountedView around = countedRender(v.name, counters);
        mainState->merge(*wholeScreen);
        const CountedView whole = countedRender(std::string(v.name) + "_whole_view", counters);
        mainState->removeAttribute(osg::StateAttribute::SCISSOR);
        mainState->removeMode(GL_SCISSOR_TEST);
        expectCutKeepsThePicture(v, "the Milky Way", around, whole);
    }
    counters.restore();
    earth.setCloudsBackVisible(backVisible);
    earth.setCloudsVisible(false, 0);
    earth.setOceanWavesEnabled(true);
}

// The Milky Way shades little more than the pixels it draws in: behind the
// globe's disc, in the program's four-sample target, it is drawn only beside
// the rows of blocks the disc covers, which follow the disc's round outline,
// so what it shades inside the outline is a seam along it (in this small
// view about as much again as the blocks the renderer shades along the
// pieces' edges and the quad's diagonal). Each picture is byte for byte the
// one of the Milky Way drawn over the whole view.
TEST_F(ReferenceViewsTest, MilkyWayShadesLittleMoreThanItDraws) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    EXPECT_EQ(earth.numSamples, 4) << "the program's four-sample visual";
    ASSERT_TRUE(earth.milkyWay.valid());
    osg::Camera* main = earth.mainView->getCamera();
    osg::ref_ptr<osg::StateSet> mainState = main->getOrCreateStateSet();
    earth.setOceanWavesEnabled(false);
    const struct {
        BehindDiscView view;
        double mostOver;   // the share of the pixels it draws in that it may shade more
    } kViews[] = {{{"drawn_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 1.0}, 0.28},
                  {{"drawn_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 1.0}, 0.28},
                  {{"drawn_globe_aside", 10.0, 40.0, 3.0e7, 30.0, -70.0, 23.0, 10.0, 1.0}, 0.25},
                  {{"drawn_high_latitudes", 68.0, 0.0, 8.0e6, 0.0, -90.0, 23.0, 10.0, 1.0}, 2.5}};
    ShadedFragmentsGiver counters(main);
    for (const auto& c : kViews) {
        const BehindDiscView& v = c.view;
        lookBehindDisc(v);
        earth.milkyWay->traverse(counters);
        const CountedView cut = countedRender(v.name, counters);
        const double drawn = double(counters.passedSamples()) / std::max(1, int(earth.numSamples));
        mainState->setAttributeAndModes(new osg::Scissor(0, 0, 1 << 14, 1 << 14),
                                        osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
        const CountedView whole = countedRender(std::string(v.name) + "_whole_view", counters);
        mainState->removeAttribute(osg::StateAttribute::SCISSOR);
        mainState->removeMode(GL_SCISSOR_TEST);
        std::printf("%s: the Milky Way draws in %.0f pixels and shades %llu fragments (%llu drawn whole)\n",
                    v.name, drawn, cut.shaded, whole.shaded);
        EXPECT_GT(drawn, 0.0) << v.name;
        EXPECT_LE(double(cut.shaded), drawn * (1.0 + c.mostOver)) << v.name;
        EXPECT_EQ(differingBytes(cut.view, whole.view), 0u) << v.name;
    }
    counters.restore();
    earth.setOceanWavesEnabled(true);
}

// What the frames around the globe's disc work out: the rows the disc
// covers, the pieces of the view the Milky Way is drawn in around them and
// the back cloud shell's faces in sight, each counted where it is made.
struct DiscFrameWork {
    unsigned long long rows, pieces, backShellSorts, skyPassTriangles;
    static DiscFrameWork now() {
        const KST::GlobeDiscWork disc = KST::globeDiscWork(*KST::theEarth);
        return {disc.rows, disc.pieces, KST::backShellFaceSorts, KST::skyPassTrianglesMade(*KST::theEarth)};
    }
    DiscFrameWork since(const DiscFrameWork& before) const {
        return {rows - before.rows, pieces - before.pieces, backShellSorts - before.backShellSorts,
                skyPassTriangles - before.skyPassTriangles};
    }
};

// A still view works out the disc's rows, the Milky Way's pieces around
// them, the sky pass's triangles around the disc's outline and the back
// shell's faces in sight in its first frame and in none
// after it; a view, a projection or a shell matrix that changes has them
// worked out again in its next frame, and the frames after it are still
// again. Each frame is drawn through the program's frame render, with both
// cloud shells and the Milky Way in view of the whole globe.
TEST_F(ReferenceViewsTest, StillViewWorksOutTheDiscsRowsPiecesAndBackShellFacesOnce) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    ASSERT_TRUE(earth.milkyWay.valid() && earth.cloudsBack.valid());
    earth.setOceanWavesEnabled(false);
    const bool backVisible = earth.getCloudsBackVisible();
    earth.setCloudsVisible(true, 0);
    earth.setCloudsBackVisible(true);
    KST::backShellDrawnAsRing = false;  // the faces in sight are what is sorted
    earth.stopClock();
    osg::Camera* main = earth.mainView->getCamera();
    const osg::Matrixd projection = main->getProjectionMatrix();
    std::vector<uint8_t> bgr(size_t(kWidth) * kHeight * 3);
    const auto frames = [&](int n) {
        const DiscFrameWork before = DiscFrameWork::now();
        // Every frame waits for the pager: a tile paged in late is new geometry to sort.
        for (int i = 0; i < n; ++i) EXPECT_EQ(KST::renderFrameWithCamera(bgr.data(), kWidth, kHeight, 0, 0, true), 1);
        return DiscFrameWork::now().since(before);
    };
    const BehindDiscView start{"still_whole_globe", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 1.0};
    lookBehindDisc(start);
    frames(2);  // the view's tiles in
    const auto moveShell = [&] {
        auto* shell = dynamic_cast<osg::MatrixTransform*>(earth.cloudsBack.get());
        ASSERT_NE(shell, nullptr);
        shell->setMatrix(osg::Matrixd::rotate(0.01, osg::Z_AXIS) * shell->getMatrix());
    };
    const auto narrowerView = [&] {
        double fovy = 30, aspect = 1, zNear = 1, zFar = 10000;
        main->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
        main->setProjectionMatrixAsPerspective(fovy * 0.9, aspect, zNear, zFar);
    };
    const struct {
        const char* change;
        std::function<void()> make;
        bool disc;   // the disc's rows and the Milky Way's pieces follow it
    } kChanges[] = {
        {"the camera turned", [] { KST::setCameraViewpoint(23.0, 12.0, KST::sceneToEditorRange(2.0e7), 0.0, -90.0, 0, true); }, true},
        {"the back shell turned", moveShell, false},
        {"the field of view narrowed", narrowerView, true},
    };
    const DiscFrameWork still = frames(3);
    EXPECT_EQ(still.rows, 0u) << "the disc's rows worked out again in a still view";
    EXPECT_EQ(still.pieces, 0u) << "the Milky Way's pieces worked out again in a still view";
    EXPECT_EQ(still.backShellSorts, 0u) << "the back shell's faces sorted again in a still view";
    EXPECT_EQ(still.skyPassTriangles, 0u) << "the sky pass's triangles worked out again in a still view";
    for (const auto& c : kChanges) {
        c.make();
        const DiscFrameWork changed = frames(1);
        std::printf("%s: rows %llu, pieces %llu, sky pass triangles %llu, back shell sorts %llu\n", c.change,
                    changed.rows, changed.pieces, changed.skyPassTriangles, changed.backShellSorts);
        if (c.disc) {
            EXPECT_GE(changed.rows, 1u) << c.change;
            EXPECT_GE(changed.pieces, 1u) << c.change;
            EXPECT_GE(changed.skyPassTriangles, 1u) << c.change;
        } else {
            EXPECT_EQ(changed.rows, 0u) << c.change;
            EXPECT_EQ(changed.pieces, 0u) << c.change;
            EXPECT_EQ(changed.skyPassTriangles, 0u) << c.change;
        }
        EXPECT_GE(changed.backShellSorts, 1u) << c.change;
        const DiscFrameWork after = frames(3);
        EXPECT_EQ(after.rows, 0u) << c.change << ": the still frames after it";
        EXPECT_EQ(after.pieces, 0u) << c.change << ": the still frames after it";
        EXPECT_EQ(after.backShellSorts, 0u) << c.change << ": the still frames after it";
        EXPECT_EQ(after.skyPassTriangles, 0u) << c.change << ": the still frames after it";
    }
    main->setProjectionMatrix(projection);
    KST::backShellDrawnAsRing = true;
    earth.startClock();
    earth.setCloudsBackVisible(backVisible);
    earth.setCloudsVisible(false, 0);
    earth.setOceanWavesEnabled(true);
}

// The least share of its viewport that the scissor lets a drawable draw in,
// over its draws since the last reset (1 without a scissor).
struct ScissorShare : osg::Drawable::DrawCallback {
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        GLint viewport[4] = {0, 0, 0, 0}, box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        double share = 1.0;
        if (glIsEnabled(GL_SCISSOR_TEST) && viewport[2] > 0 && viewport[3] > 0) {
            glGetIntegerv(GL_SCISSOR_BOX, box);
            const int w = std::min(box[0] + box[2], viewport[0] + viewport[2]) - std::max(box[0], viewport[0]);
            const int h = std::min(box[1] + box[3], viewport[1] + viewport[3]) - std::max(box[1], viewport[1]);
            share = double(std::max(w, 0)) * std::max(h, 0) / (double(viewport[2]) * viewport[3]);
        }
        least = std::min(least.load(), share);
        drawable->drawImplementation(info);
    }
    mutable std::atomic<double> least{2.0};
};

// The sky pass draws only where its rays meet the top of the air: elsewhere
// its colour is black with alpha 0 and leaves the pixels as they were. From
// far out the main camera draws it within the box of that sphere on the
// screen, about half of a whole globe's view, and each picture is byte for
// byte the one of the pass drawn over the whole screen; from within the air
// it covers the screen.
TEST_F(ReferenceViewsTest, SkyPassDrawsOnlyWhereItsRaysMeetTheAir) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    osg::Group* pass = earth.atmosphereNode.valid() ? earth.atmosphereNode->asGroup() : nullptr;
    osg::Camera* passCamera = pass && pass->getNumChildren() ? pass->getChild(0)->asCamera() : nullptr;
    osg::Drawable* sky = passCamera && passCamera->getNumChildren() ? passCamera->getChild(0)->asDrawable() : nullptr;
    ASSERT_TRUE(sky) << "no sky pass";
    osg::ref_ptr<ScissorShare> shares = new ScissorShare;
    sky->setDrawCallback(shares.get());
    // The whole screen for every drawable below the main camera.
    osg::ref_ptr<osg::StateSet> wholeScreen = new osg::StateSet;
    wholeScreen->setAttributeAndModes(new osg::Scissor(0, 0, 1 << 14, 1 << 14),
                                      osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    osg::Camera* main = earth.mainView->getCamera();
    osg::ref_ptr<osg::StateSet> mainState = main->getOrCreateStateSet();
    earth.setOceanWavesEnabled(false);
    const struct {
        const char* name;
        double lat, lon, rangeM, heading, pitch, sunLat, sunLon;
        double leastShare, mostShare;  // of the main view the pass draws in
    } kViews[] = {{"sky_box_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.3, 0.6},
                  {"sky_box_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.3, 0.6},
                  {"sky_box_globe_aside", 10.0, 40.0, 3.0e7, 30.0, -70.0, 23.0, 10.0, 0.05, 0.6},
                  {"sky_box_high_latitudes", 68.0, 0.0, 8.0e6, 0.0, -90.0, 23.0, 10.0, 0.3, 1.0},
                  {"sky_box_low_oblique", 39.3, -9.3, 1.0e5, 0.0, 86.0, 23.0, -20.0, 1.0, 1.0}};
    for (const auto& v : kViews) {
        earth.setSunPosition(v.sunLat, v.sunLon);
        KST::setCameraViewpoint(v.lat, v.lon, KST::sceneToEditorRange(v.rangeM), v.heading, v.pitch, 0, true);
        shares->least = 2.0;
        const View boxed = render(v.name);
        const double share = shares->least;
        mainState->merge(*wholeScreen);
        const View whole = render((std::string(v.name) + "_whole_screen").c_str());
        mainState->removeAttribute(osg::StateAttribute::SCISSOR);
        mainState->removeMode(GL_SCISSOR_TEST);
        std::printf("%s: the sky pass draws in %.3f of the view; %zu bytes differ from the whole screen's\n", v.name,
                    share, differingBytes(boxed, whole));
        EXPECT_LE(share, v.mostShare) << v.name;
        EXPECT_GE(share, v.leastShare) << v.name;
        EXPECT_EQ(differingBytes(boxed, whole), 0u) << v.name;
    }
    sky->setDrawCallback(nullptr);
    earth.setOceanWavesEnabled(true);
}

// Behind the globe's disc the sky pass shades little: in the main view it is
// drawn as triangles around the outline of the ball the disc drew in depth,
// inside which every sample of it fails the depth test, where the program's
// four-sample target makes the renderer shade every block of fragments it
// rasterizes, whether a sample passes or not. With the globe inside the air's
// box on the screen it shades at most a share of what the pass drawn as its
// one triangle over the screen shades, and seen from within the air, where
// the disc is not drawn, all of it. Each picture, with both cloud shells,
// lies within two levels of the one of the one triangle, in at most a
// two-thousandth of its bytes: the triangles' rays, interpolated from other
// corners, round a few pixels of the air about the limb the other way (56
// bytes here, one of them by 2 levels); a hole reaching a tenth past the
// disc's ball changes 17,000 bytes by up to 254 levels.
TEST_F(ReferenceViewsTest, SkyPassShadesLittleBehindTheGlobesDisc) {
    constexpr size_t kMostDifferingBytes = size_t(kWidth) * kHeight * 3 / 2000;
    constexpr int kMostLevels = 2;
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    EXPECT_EQ(earth.numSamples, 4) << "the program's four-sample visual";
    ASSERT_TRUE(earth.atmosphereNode.valid()) << "no sky pass";
    osg::Camera* main = earth.mainView->getCamera();
    earth.setOceanWavesEnabled(false);
    const bool backVisible = earth.getCloudsBackVisible();
    earth.setCloudsVisible(true, 0);
    earth.setCloudsBackVisible(true);
    const BehindDiscView kViews[] = {{"sky_pass_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.75},
                  {"sky_pass_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.75},
                  {"sky_pass_globe_aside", 10.0, 40.0, 3.0e7, 30.0, -70.0, 23.0, 10.0, 0.78},
                  {"sky_pass_high_latitudes", 68.0, 0.0, 8.0e6, 0.0, -90.0, 23.0, 10.0, 0.2},
                  {"sky_pass_low_oblique", 39.3, -9.3, 1.0e5, 0.0, 86.0, 23.0, -20.0, 1.0}};
    ShadedFragmentsGiver counters(main);
    for (const BehindDiscView& v : kViews) {
        lookBehindDisc(v);
        earth.atmosphereNode->traverse(counters);
        const CountedView cut = countedRender(v.name, counters);
        KST::setSkyPassAroundGlobeDisc(earth, false);
        const CountedView whole = countedRender(std::string(v.name) + "_whole", counters);
        KST::setSkyPassAroundGlobeDisc(earth, true);
        const double share = whole.shaded ? double(cut.shaded) / double(whole.shaded) : 1.0;
        const size_t differing = differingBytes(cut.view, whole.view);
        std::printf("%s: the sky pass shades %llu fragments against %llu drawn whole (%.3f); %zu bytes differ, "
                    "by at most %d levels\n",
                    v.name, cut.shaded, whole.shaded, share, differing, differenceOf(cut.view, whole.view).most);
        EXPECT_GT(whole.shaded, 0u) << v.name;
        EXPECT_LE(share, v.mostShare) << v.name;
        EXPECT_EQ(differingBytes(cut.view, whole.view, kMostLevels), 0u) << v.name;
        EXPECT_LE(differing, kMostDifferingBytes) << v.name;
    }
    counters.restore();
    earth.setCloudsBackVisible(backVisible);
    earth.setCloudsVisible(false, 0);
    earth.setOceanWavesEnabled(true);
}

// Nothing gives the sky pass a glare image (its unit holds a black one): its
// program is made without the glare's read, and its pictures are byte for
// byte those of the program that reads the black image, by day and by night
// around the whole globe, with the globe aside and low over a coast towards
// the sun, where half the sky lies within a right angle of the sun.
TEST_F(ReferenceViewsTest, SkyPassWithoutTheGlaresReadKeepsThePicture) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    osg::StateSet* pass = earth.atmosphereNode.valid() ? earth.atmosphereNode->getStateSet() : nullptr;
    ASSERT_NE(pass, nullptr) << "no sky pass";
    osg::ref_ptr<osg::Program> own = dynamic_cast<osg::Program*>(pass->getAttribute(osg::StateAttribute::PROGRAM));
    ASSERT_TRUE(own.valid());
    const KST::ShaderTexts texts = KST::buildShaderTexts(std::string(KST::atmosphereHeadSource) +
                                                             KST::atmosphereModelSource +
                                                             KST::atmosphereScatteringSource + KST::skyPassSource,
                                                         false, "");
    osg::ref_ptr<osg::Program> withGlare = new osg::Program;
    withGlare->addShader(new osg::Shader(osg::Shader::VERTEX, texts.vertex));
    withGlare->addShader(new osg::Shader(osg::Shader::FRAGMENT, texts.fragment));
    earth.setOceanWavesEnabled(false);
    const struct {
        const char* name;
        double lat, lon, rangeM, heading, pitch, sunLat, sunLon;
    } kViews[] = {{"sky_glare_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0},
                  {"sky_glare_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0},
                  {"sky_glare_globe_aside", 10.0, 40.0, 3.0e7, 30.0, -70.0, 23.0, 10.0},
                  {"sky_glare_low_oblique_towards_the_sun", 39.3, -9.3, 1.0e5, 270.0, 86.0, 30.0, -40.0}};
    for (const auto& v : kViews) {
        earth.setSunPosition(v.sunLat, v.sunLon);
        KST::setCameraViewpoint(v.lat, v.lon, KST::sceneToEditorRange(v.rangeM), v.heading, v.pitch, 0, true);
        const View without = render(v.name);
        pass->setAttributeAndModes(withGlare.get(), osg::StateAttribute::ON);
        const View with = render((std::string(v.name) + "_read").c_str());
        pass->setAttributeAndModes(own.get(), osg::StateAttribute::ON);
        const Difference d = differenceOf(without, with);
        std::printf("%s: %zu bytes differ from the glare's read, by at most %d levels\n", v.name,
                    differingBytes(without, with), d.most);
        EXPECT_EQ(differingBytes(without, with), 0u) << v.name;
    }
    earth.setOceanWavesEnabled(true);
}

// A still view's Milky Way is kept from its second frame on and read back in
// the frames after it: each picture is byte for byte the one the panorama
// draws (the kept picture has the view's samples, so the rays are
// interpolated as the view's own), by day and by night around the whole
// globe with both cloud shells, with the globe aside, from high latitudes and
// low over a coast. The picture is kept once for each still view: the sun
// moved with the camera where it was keeps none (the Milky Way does not
// follow the sun), a view turned a little in every frame keeps none, and the
// view held still again keeps one.
TEST_F(ReferenceViewsTest, MilkyWayKeptWhileStillKeepsThePicture) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    ASSERT_TRUE(earth.milkyWay.valid());
    earth.setOceanWavesEnabled(false);
    const bool backVisible = earth.getCloudsBackVisible();
    earth.setCloudsVisible(true, 0);
    earth.setCloudsBackVisible(true);
    const struct {
        BehindDiscView view;
        unsigned long long keeps;
    } kViews[] = {{{"kept_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 1.0}, 1},
                  {{"kept_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 1.0}, 1},
                  {{"kept_globe_aside", 10.0, 40.0, 3.0e7, 30.0, -70.0, 23.0, 10.0, 1.0}, 1},
                  {{"kept_high_latitudes", 68.0, 0.0, 8.0e6, 0.0, -90.0, 23.0, 10.0, 1.0}, 1},
                  {{"kept_low_oblique", 39.3, -9.3, 1.0e5, 0.0, 86.0, 23.0, -20.0, 1.0}, 1},
                  {{"kept_low_oblique_night", 39.3, -9.3, 1.0e5, 0.0, 86.0, -20.0, 170.0, 1.0}, 0}};
    for (const auto& c : kViews) {
        const BehindDiscView& v = c.view;
        KST::setMilkyWayKeptWhileStill(earth, false);
        lookBehindDisc(v);
        const View drawn = render(v.name, 3);
        KST::setMilkyWayKeptWhileStill(earth, true);
        const unsigned long long before = KST::milkyWayPicturesKept(earth);
        const View kept = render((std::string(v.name) + "_kept").c_str(), 3);
        const Difference d = differenceOf(drawn, kept);
        std::printf("%s: %zu bytes differ from the panorama's drawing, by at most %d levels\n", v.name,
                    differingBytes(drawn, kept), d.most);
        EXPECT_EQ(KST::milkyWayPicturesKept(earth) - before, c.keeps) << v.name;
        EXPECT_EQ(differingBytes(drawn, kept), 0u) << v.name;
    }
    // Turned a little in every frame (one frame each), then held still.
    lookBehindDisc(kViews[0].view);
    const unsigned long long beforeTurns = KST::milkyWayPicturesKept(earth);
    std::vector<uint8_t> turning(size_t(kWidth) * kHeight * 3);
    for (int i = 1; i <= 4; ++i) {
        KST::setCameraViewpoint(23.0, 10.0, KST::sceneToEditorRange(2.0e7), 0.5 * i, -90.0, 0, true);
        KST::renderFrameWithCamera(turning.data(), kWidth, kHeight, 0, 0, false);
    }
    EXPECT_EQ(KST::milkyWayPicturesKept(earth), beforeTurns) << "a turning view kept the Milky Way";
    render("kept_turned", 3);
    EXPECT_EQ(KST::milkyWayPicturesKept(earth) - beforeTurns, 1u) << "the view held still again";
    earth.setCloudsBackVisible(backVisible);
    earth.setCloudsVisible(false, 0);
    earth.setOceanWavesEnabled(true);
}

// Whether the terrain's lighting stage, as the program made it on the map
// node, works out the ground's aerial perspective.
bool terrainWorksOutHaze() { return groundLightingStage().find("inScattering(") != std::string::npos; }

// The whole globe at noon from 20,000 km above the sun's point (23 N, 10 E),
// without the ocean, whose waves run on a clock of their own.
void lookAtTheWholeGlobeWithoutWaves() {
    KST::theEarth->setOceanEnabled(false);
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 10.0, 2.0e7);
}

// Without haze (the ground's strength 0, as Easy Assist sets it) the ground
// works none out: the terrain's program is made without the aerial
// perspective (not a branch on the strength, whose body a software
// rasterizer runs anyway), and its picture is byte for byte the one of the
// haze worked out for every pixel and mixed in at strength 0.
TEST_F(ReferenceViewsTest, GroundWithoutHazeWorksNoneOutAndKeepsThePicture) {
    ASSERT_TRUE(rendering_);
    ASSERT_TRUE(KST::theEarth->mapNode.valid());
    lookAtTheWholeGlobeWithoutWaves();
    EXPECT_TRUE(terrainWorksOutHaze());
    KST::theEarth->setGroundAtmosphereStrength(0.0f);
    EXPECT_FALSE(terrainWorksOutHaze()) << "the ground's program at strength 0 still works out the haze";
    const View skipped = render("no_haze");
    kst_test::usePerPixelHaze(*KST::theEarth, true);
    const View mixed = render("no_haze_mixed_at_zero");
    kst_test::usePerPixelHaze(*KST::theEarth, false);
    KST::theEarth->setGroundAtmosphereStrength(1.0f);
    EXPECT_TRUE(terrainWorksOutHaze());
    const View hazed = render("no_haze_hazed");
    EXPECT_EQ(differingBytes(skipped, mixed), 0u) << "bytes the skipped haze changes";
    EXPECT_GT(differingBytes(skipped, hazed), skipped.picture.rgb.size() / 10) << "the haze at strength 1 shows too little";
    KST::theEarth->setOceanEnabled(true);
}

// The ground's program leaves out the aerial perspective's horizon band for
// the tiles none of whose rays comes into it (chosen in each frame's cull),
// and keeps it for the others: in each view the running program's choice,
// the haze of every tile worked out at its pixels, draws byte for byte the
// picture of every tile with the band, with tiles drawn without it where the
// view's tiles are small enough to lie wholly inside the band's ring and,
// where the view shows the globe's limb or the horizon, some with it. The
// views follow each other as a flight down and back would.
struct BandView {
    const char* name;
    double latDeg, lonDeg, rangeM, pitchDeg;
    bool someWithout, horizonShown;
};
const BandView kBandViews[] = {
    {"band_whole_globe", 23.0, 10.0, 2.0e7, -90.0, false, true},
    {"band_globe_from_8000_km", 23.0, 10.0, 8.0e6, -90.0, true, true},
    {"band_low_oblique", 39.3, -9.3, 1.0e5, 86.0, true, true},
    {"band_straight_down", 39.3, -9.3, 2.0e5, -90.0, true, false},
    {"band_whole_globe_again", 23.0, 10.0, 2.0e7, -90.0, false, true},
};

TEST_F(ReferenceViewsTest, GroundLeavesOutTheHorizonBandOnlyWhereNoRayComesIntoIt) {
    ASSERT_TRUE(rendering_);
    ASSERT_TRUE(KST::theEarth->mapNode.valid());
    geo::QuadtreeTerrainEngine& engine = *KST::theEarth->mapNode->getTerrainEngine();
    const geo::TileCullState chosen = geo::tileCullState(engine);
    ASSERT_TRUE(chosen) << "the ground chooses no state per tile";
    KST::theEarth->setOceanEnabled(false);
    KST::theEarth->setSunPosition(23.0, 10.0);
    auto without = std::make_shared<std::atomic<int>>(0), with = std::make_shared<std::atomic<int>>(0);
    // The band left out and nothing else: the chosen tiles' haze at their pixels.
    osg::ref_ptr<osg::StateSet> bandOnly = new osg::StateSet;
    bandOnly->setDefine(KST::kNoHorizonBandDefine);
    const geo::TileCullState counted = [chosen, without, with, bandOnly](osgUtil::CullVisitor& cv,
                                                                         const geo::TileCullInfo& t) {
        osg::StateSet* state = chosen(cv, t);
        ++*(state ? without : with);
        return state ? bandOnly.get() : nullptr;
    };
    for (const BandView& v : kBandViews) {
        KST::setCameraViewpoint(v.latDeg, v.lonDeg, KST::sceneToEditorRange(v.rangeM), 0.0, v.pitchDeg, 0.0, true);
        geo::setTileCullState(engine, counted);
        *without = 0, *with = 0;
        const View chosenView = render(v.name);
        const int leftOut = *without, kept = *with;
        geo::setTileCullState(engine, {});
        const View banded = render((std::string(v.name) + "_every_tile_with_the_band").c_str());
        std::printf("%s: %d tiles without the band, %d with it\n", v.name, leftOut, kept);
        EXPECT_EQ(differingBytes(chosenView, banded), 0u) << v.name;
        if (v.someWithout) EXPECT_GT(leftOut, 0) << v.name << ": every tile kept the band";
        if (v.horizonShown) EXPECT_GT(kept, 0) << v.name << ": no tile kept the band";
    }
    geo::setTileCullState(engine, chosen);
    KST::theEarth->setOceanEnabled(true);
}

// The tiles clear of the band take their haze at their vertices: in the
// band's views, under a sun above the view and under one low over it (the
// terminator in view, where the haze changes fastest along the ground), the
// running program's frame draws tiles with the program that works the haze
// out per vertex, and its picture stays within two levels of the one with
// every tile working it out per pixel but at a few seams between tiles,
// where a pixel of a skirt shows (over all the views of these tests such
// single pixels differed by up to 24 levels, every other byte by 2 at most),
// and within a fortieth of a level on average: the patches of the tiles the
// band reaches that lie clear of it take their haze at their vertices too
// (0.019 levels on average from 8,000 km under the low sun, where the tiles
// alone gave less than 0.01).
TEST_F(ReferenceViewsTest, GroundClearOfTheBandTakesItsHazeAtItsVerticesWithinTolerance) {
    constexpr int kLevels = 2;
    constexpr size_t kSeamBytes = 12;
    constexpr double kMeanLevels = 0.025;
    ASSERT_TRUE(rendering_);
    ASSERT_TRUE(KST::theEarth->mapNode.valid());
    geo::QuadtreeTerrainEngine& engine = *KST::theEarth->mapNode->getTerrainEngine();
    const geo::TileCullState chosen = geo::tileCullState(engine);
    ASSERT_TRUE(chosen) << "the ground chooses no state per tile";
    auto atVertices = std::make_shared<std::atomic<int>>(0);
    const geo::TileCullState counted = [chosen, atVertices](osgUtil::CullVisitor& cv, const geo::TileCullInfo& t) {
        osg::StateSet* state = chosen(cv, t);
        if (state && state->getDefinePair(KST::kGroundHazeAtVerticesDefine)) ++*atVertices;
        return state;
    };
    const Sun suns[] = {{"overhead", 23.0, 10.0}, {"low", 10.0, 95.0}};
    KST::theEarth->setOceanEnabled(false);
    for (const Sun& sun : suns) {
        KST::theEarth->setSunPosition(sun.lat, sun.lon);
        for (const BandView& v : kBandViews) {
            const std::string name = std::string("vertex_haze_") + v.name + "_" + sun.name;
            KST::setCameraViewpoint(v.latDeg, v.lonDeg, KST::sceneToEditorRange(v.rangeM), 0.0, v.pitchDeg, 0.0, true);
            geo::setTileCullState(engine, counted);
            *atVertices = 0;
            const View chosenView = render(name.c_str());
            const int tiles = *atVertices;
            geo::setTileCullState(engine, {});
            const View perPixel = render((name + "_per_pixel").c_str());
            const Difference apart = differenceOf(chosenView, perPixel);
            std::printf("%s: %d tiles hazed at their vertices; %zu bytes differ, by at most %d, %.4f levels on "
                        "average\n", name.c_str(), tiles, differingBytes(chosenView, perPixel), apart.most, apart.mean);
            if (v.someWithout) EXPECT_GT(tiles, 0) << name << ": no tile hazed at its vertices";
            EXPECT_LE(differingBytes(chosenView, perPixel, kLevels), kSeamBytes) << name;
            EXPECT_LE(apart.mean, kMeanLevels) << name;
        }
    }
    geo::setTileCullState(engine, chosen);
    KST::theEarth->setOceanEnabled(true);
}

// A tile the horizon band reaches, large in the view, is drawn in patches
// where some of them lie clear of it: those take their haze at their
// vertices as the tiles clear of the band do, the rest keeps it at its
// pixels with the band. In the band's views that show the limb or the
// horizon, under a sun above the view and under one low over it, the picture
// stays within the tolerance of the tiles clear of the band against the one
// with every such tile drawn whole with the band (at most a few seam bytes
// beyond two levels, a fortieth of a level on average), and with the whole
// globe in view it differs from it. Every patch of such a tile drawn under
// one patch's choice, those the band reaches with their haze at their
// vertices too, goes far beyond (from 8,000 km, 291 bytes beyond two levels,
// by up to 43).
TEST_F(ReferenceViewsTest, BandTilesDrawTheirPatchesClearOfTheBandApartWithinTolerance) {
    constexpr int kLevels = 2;
    constexpr size_t kSeamBytes = 12;
    constexpr double kMeanLevels = 0.025;
    ASSERT_TRUE(rendering_);
    ASSERT_TRUE(KST::theEarth->mapNode.valid());
    geo::QuadtreeTerrainEngine& engine = *KST::theEarth->mapNode->getTerrainEngine();
    const Sun suns[] = {{"overhead", 23.0, 10.0}, {"low", 10.0, 95.0}};
    KST::theEarth->setOceanEnabled(false);
    for (const Sun& sun : suns) {
        KST::theEarth->setSunPosition(sun.lat, sun.lon);
        for (const BandView& v : kBandViews) {
            if (!v.horizonShown) continue;
            const std::string name = std::string("band_patches_") + v.name + "_" + sun.name;
            KST::setCameraViewpoint(v.latDeg, v.lonDeg, KST::sceneToEditorRange(v.rangeM), 0.0, v.pitchDeg, 0.0, true);
            const View apart = render(name.c_str());
            geo::setTilePatchesChosenApart(engine, false);
            const View whole = render((name + "_whole").c_str());
            geo::setTilePatchesChosenApart(engine, true);
            const Difference d = differenceOf(apart, whole);
            std::printf("%s: %zu bytes differ, %zu by more than %d, by at most %d, %.4f levels on average\n",
                        name.c_str(), differingBytes(apart, whole), differingBytes(apart, whole, kLevels), kLevels,
                        d.most, d.mean);
            if (v.rangeM >= 8.0e6) EXPECT_GT(differingBytes(apart, whole), 0u) << name << ": no patch drawn apart";
            EXPECT_LE(differingBytes(apart, whole, kLevels), kSeamBytes) << name;
            EXPECT_LE(d.mean, kMeanLevels) << name;
        }
    }
    KST::theEarth->setOceanEnabled(true);
}

// The front cloud shell's fragment program, which the shell's tile carries.
osg::Shader* cloudFragment(osg::Node* node) {
    auto* shell = node ? node->asGroup() : nullptr;
    osg::Node* tile = shell && shell->getNumChildren() > 0 ? shell->getChild(0) : nullptr;
    auto* program = tile && tile->getStateSet()
                        ? dynamic_cast<osg::Program*>(tile->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM))
                        : nullptr;
    return program && program->getNumShaders() > 1 ? program->getShader(1) : nullptr;
}

osg::Shader* frontCloudFragment() { return cloudFragment(KST::theEarth->clouds.get()); }

// Behind the globe's disc the back cloud shell is cut away by a clip plane in
// the main view, and its faces all of whose corners lie behind the ball
// inside the disc are left out of the draw: it is drawn behind the disc, so
// there every sample of it fails the depth test, but in the program's
// four-sample target the renderer shades every block of fragments it
// rasterizes, the shell's haze with them (the plane alone, which keeps a
// face's length of them before it, left 0.34 of them shaded in the whole
// globe's views and 0.12 from 8,000 km). Both shells are made without the
// read of their black glare. Each picture is byte for byte the one of the
// back shell drawn whole and both shells reading their glare, and with the
// globe in view the back shell shades far less.
TEST_F(ReferenceViewsTest, BackCloudShellShadesLittleBehindTheGlobesDisc) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    EXPECT_EQ(earth.numSamples, 4) << "the program's four-sample visual";
    osg::Camera* main = earth.mainView->getCamera();
    earth.setOceanWavesEnabled(false);
    const bool backVisible = earth.getCloudsBackVisible();
    earth.setCloudsVisible(true, 0);
    earth.setCloudsBackVisible(true);
    render("back_shell_first", 1);
    osg::Shader* const shells[2] = {cloudFragment(earth.clouds.get()), cloudFragment(earth.cloudsBack.get())};
    ASSERT_NE(shells[0], nullptr);
    ASSERT_NE(shells[1], nullptr);
    const std::string define = "#define CLOUDS_WITHOUT_GLARE\n";
    std::string made[2], reading[2];
    for (int i = 0; i < 2; ++i) {
        made[i] = reading[i] = shells[i]->getShaderSource();
        const size_t at = made[i].find(define);
        EXPECT_NE(at, std::string::npos) << (i ? "the back" : "the front") << " shell reads its black glare";
        if (at != std::string::npos) reading[i].erase(at, define.size());
    }
    const BehindDiscView kViews[] = {{"back_shell_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.3},
                  {"back_shell_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.3},
                  {"back_shell_globe_aside", 10.0, 40.0, 3.0e7, 30.0, -70.0, 23.0, 10.0, 0.33},
                  {"back_shell_8000km", 68.0, 0.0, 8.0e6, 0.0, -90.0, 23.0, 10.0, 0.1},
                  {"back_shell_across_the_limb", 39.3, -9.3, 2.0e6, 0.0, -20.0, 23.0, -20.0, 0.1}};
    ShadedFragmentsGiver counters(main);
    KST::backShellDrawnAsRing = false;  // the faces' own cut
    for (const BehindDiscView& v : kViews) {
        lookBehindDisc(v);
        earth.cloudsBack->traverse(counters);
        const CountedView cut = countedRender(v.name, counters);
        // Drawn whole: the back shell's own draw left out, the glare read.
        std::vector<osg::ref_ptr<osg::Drawable::DrawCallback>> own;
        for (auto& g : counters.given) own.push_back(g.second->own_), g.second->own_ = nullptr;
        for (int i = 0; i < 2; ++i) shells[i]->setShaderSource(reading[i]);
        const CountedView whole = countedRender(std::string(v.name) + "_whole", counters);
        for (size_t i = 0; i < own.size(); ++i) counters.given[i].second->own_ = own[i];
        for (int i = 0; i < 2; ++i) shells[i]->setShaderSource(made[i]);
        expectCutKeepsThePicture(v, "the back shell", cut, whole);
    }
    KST::backShellDrawnAsRing = true;
    counters.restore();
    earth.setCloudsBackVisible(backVisible);
    earth.setCloudsVisible(false, 0);
    earth.setOceanWavesEnabled(true);
}

// Seen from outside, the main view draws the back cloud shell as the ring
// about the globe's disc whose pixels find their point of the shell along
// their ray. Against the shell's faces (backShellDrawnAsRing off), in the
// program's four-sample visual, each picture stays within kMostLevels of a
// byte and kMeanLevels on average (the bytes apart lie along the shell's
// outline, where the faces' chords give way to the outline itself: at most
// 37 levels and 0.019 measured), and the shell shades at most the view's
// share of the fragments its faces shade.
TEST_F(ReferenceViewsTest, BackCloudShellAsARingKeepsThePictureWithinTolerance) {
    constexpr int kMostLevels = 48;
    constexpr double kMeanLevels = 0.05;
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    EXPECT_EQ(earth.numSamples, 4) << "the program's four-sample visual";
    osg::Camera* main = earth.mainView->getCamera();
    earth.setOceanWavesEnabled(false);
    const bool backVisible = earth.getCloudsBackVisible();
    earth.setCloudsVisible(true, 0);
    earth.setCloudsBackVisible(true);
    render("back_ring_first", 1);
    const BehindDiscView kViews[] = {{"back_ring_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.2},
                  {"back_ring_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 0.2},
                  {"back_ring_globe_aside", 10.0, 40.0, 3.0e7, 30.0, -70.0, 23.0, 10.0, 0.2},
                  {"back_ring_8000km", 68.0, 0.0, 8.0e6, 0.0, -90.0, 23.0, 10.0, 0.15}};
    ShadedFragmentsGiver counters(main);
    for (const BehindDiscView& v : kViews) {
        lookBehindDisc(v);
        earth.cloudsBack->traverse(counters);
        const CountedView ring = countedRender(v.name, counters);
        KST::backShellDrawnAsRing = false;
        const CountedView faces = countedRender(std::string(v.name) + "_faces", counters);
        KST::backShellDrawnAsRing = true;
        const Difference apart = differenceOf(ring.view, faces.view);
        const double share = faces.shaded ? double(ring.shaded) / double(faces.shaded) : 1.0;
        std::printf("%s: the back shell shades %llu fragments against %llu as its faces (%.3f); %zu bytes differ "
                    "(%zu by more than 2), by at most %d, %.3f levels on average\n", v.name, ring.shaded,
                    faces.shaded, share, differingBytes(ring.view, faces.view), differingBytes(ring.view, faces.view, 2),
                    apart.most, apart.mean);
        EXPECT_GT(faces.shaded, 0u) << v.name;
        EXPECT_LE(share, v.mostShare) << v.name;
        EXPECT_LE(apart.most, kMostLevels) << v.name;
        EXPECT_LE(apart.mean, kMeanLevels) << v.name;
    }
    counters.restore();
    earth.setCloudsBackVisible(backVisible);
    earth.setCloudsVisible(false, 0);
    earth.setOceanWavesEnabled(true);
}

// The water's vertex shaders, each as made and without the clip distance.
struct WaterVertexShaders {
    explicit WaterVertexShaders(KST::Ocean& ocean) {
        std::vector<osg::Program*> programs = {ocean.waveProgram.get(), ocean.flatProgram.get()};
        if (KST::OceanNodeCallback* frame = KST::oceanNodeCallback(ocean)) {
            for (auto& p : frame->fewerPatchPrograms) programs.push_back(p.get());
            for (auto& p : frame->unmirroredPrograms) programs.push_back(p.get());
        }
        for (osg::Program* program : programs)
            for (unsigned i = 0; program && i < program->getNumShaders(); ++i)
                if (osg::Shader* shader = program->getShader(i); shader->getType() == osg::Shader::VERTEX)
                    shaders.push_back({shader, shader->getShaderSource()});
    }
    // False when a shader has no clip distance to leave out.
    bool cut(bool on) {
        bool found = true;
        for (auto& [shader, made] : shaders) {
            std::string source = made;
            const size_t at = source.find(kClip);
            found = found && at != std::string::npos;
            if (!on && at != std::string::npos) source.erase(at, std::strlen(kClip));
            if (shader->getShaderSource() != source) shader->setShaderSource(source);
        }
        return found && !shaders.empty();
    }
    static constexpr const char* kClip = "gl_ClipDistance[0] = -inlandSlack;";
    std::vector<std::pair<osg::ref_ptr<osg::Shader>, std::string>> shaders;
};

// The water's program made from `program` with its grid's points where the
// grid has them, not moved onto the renderer's pixel blocks (null when
// `program` does not move them).
osg::ref_ptr<osg::Program> gridOffPixelBlocks(const osg::Program& program) {
    osg::ref_ptr<osg::Program> made = new osg::Program;
    bool found = false;
    for (unsigned i = 0; i < program.getNumShaders(); ++i) {
        const osg::Shader* shader = program.getShader(i);
        std::string text = shader->getShaderSource();
        const std::string define = KST::kOceanGridOnPixelBlocks;
        const size_t at = text.find(define);
        if (at != std::string::npos) text.erase(at, define.size()), found = true;
        made->addShader(new osg::Shader(shader->getType(), text));
    }
    return found ? made : nullptr;
}

// The water's vertex program moves its grid's points onto the corners of the
// software renderer's 4 x 4 pixel blocks, by 2 pixels at most: the renderer
// shades a whole block for each triangle that touches it, and the cells, a
// little over 8 pixels apart, ran across the blocks. In the running
// program's frames the water's program runs for at most kMostShare of the
// fragments it runs for with the grid's points where the grid has them,
// wherever its vertices are not displaced by waves. The points of the cells
// along the limb are not moved (moved, the limb's ring of water changed by
// up to 49 levels in thousands of bytes). Over still water the picture stays
// within a level of that one but at a few bytes (the interpolation between
// the water's vertices and the light at them moved with them), a hundredth
// of a level on average; where the waves displace the vertices, the grid
// reads their heights up to 2 pixels elsewhere and the facets of the drawn
// waves move: within kWaveLevels, at most a thousandth of the bytes by more
// than 2 levels, a tenth of a level on average (4 patches from 1,000 m: 6
// levels, 190 bytes of 388,800, 0.053). So over the whole globe under a
// high sun, a low one (the terminator across the sea) and with the sun
// behind it, the whole Pacific with its limb, the Namib coast from 2,000 km,
// the South Atlantic from 80 km, and from 10 km and 1,000 m with waves, and
// the Pacific seen obliquely to its horizon.
TEST_F(ReferenceViewsTest, WaterGridOnThePixelBlocksShadesLessAndKeepsThePictureWithinTolerance) {
    constexpr int kStillLevels = 1, kWaveLevels = 8;
    constexpr size_t kStillBytesFurther = 12, kWaveBytesOver2 = size_t(kWidth) * kHeight * 3 / 1000;
    constexpr double kStillMeanLevels = 0.02, kWaveMeanLevels = 0.1;
    constexpr double kMostShare = 0.8;
    ASSERT_TRUE(rendering_);
    KST::Ocean* ocean = waterWithItsCells();
    ASSERT_NE(ocean, nullptr) << "no water's grid, or the program runs without its land mask";
    KST::OceanNodeCallback* frame = KST::oceanNodeCallback(*ocean);
    KST::theEarth->setOceanEnabled(true);
    KST::theEarth->stopClock();
    osg::Drawable* grid = ocean->oceanGeode->getDrawable(0);
    osg::ref_ptr<DrawnPrograms> programs = new DrawnPrograms;
    grid->setDrawCallback(programs.get());
    ShadedFragmentsGiver counters(ocean->oceanCamera.get());
    ocean->oceanGeode->accept(counters);
    osg::StateSet* water = ocean->oceanGeode->getStateSet();
    struct Look {
        const char* name;
        double sunLat, sunLon;  // or, with sunThetaDeg >= 0, placed from the view (placeSunFromView)
        double lat, lon, rangeM, pitchDeg;
        bool waves;
        double sunThetaDeg = -1.0, sunBearingDeg = 0.0;
    };
    const Look looks[] = {
        {"globe_high_sun", 23.0, 10.0, 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, false},
        {"globe_sun_behind_top_right", 0.0, 0.0, 45.0, 10.0, 2.0e7, -90.0, false, 35.0, 45.0},
        {"globe_low_sun", 10.0, 95.0, 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, false},
        {"globe_pacific", -10.0, -150.0, 0.0, -160.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, -90.0, false},
        {"namib_coast", 23.0, 10.0, -23.0, 15.0, 2.0e6, -90.0, false},
        {"atlantic_80km", 23.0, 10.0, -20.0, -5.0, 8.0e4, -90.0, false},
        {"atlantic_10km", 23.0, 10.0, -20.0, -5.0, 1.0e4, -90.0, true},
        {"atlantic_1000m", 23.0, 10.0, -20.0, -5.0, 1000.0, -90.0, true},
        {"pacific_oblique", -5.0, -140.0, 0.0, -160.0, 1.5e6, -25.0, false},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        if (look.sunThetaDeg >= 0.0)
            placeSunFromView(look.lat, look.lon, look.sunThetaDeg, look.sunBearingDeg);
        else
            KST::theEarth->setSunPosition(look.sunLat, look.sunLon);
        KST::setCameraViewpoint(look.lat, look.lon, KST::sceneToEditorRange(look.rangeM), 0.0, look.pitchDeg, 0.0,
                                true);
        const std::string name = std::string("water_blocks_") + look.name;
        counters.reset();
        const View onBlocks = settledWaterView(name, *ocean);
        const unsigned long long shadedOnBlocks = counters.fragments();
        EXPECT_EQ(frame->wavesRead(), look.waves);
        ASSERT_FALSE(programs->drawn.empty()) << "no water drawn";
        const osg::ref_ptr<osg::Program> own = const_cast<osg::Program*>(programs->drawn.back());
        const osg::ref_ptr<osg::Program> offBlocks = gridOffPixelBlocks(*own);
        ASSERT_TRUE(offBlocks) << "the water's grid is not moved onto the renderer's pixel blocks";
        water->setAttributeAndModes(offBlocks.get(), osg::StateAttribute::ON);
        counters.reset();
        const View asBuilt = settledWaterView(name + "_off_blocks", *ocean);
        const unsigned long long shadedAsBuilt = counters.fragments();
        water->setAttributeAndModes(own.get(), osg::StateAttribute::ON);
        const Difference apart = differenceOf(onBlocks, asBuilt);
        const size_t overOne = differingBytes(onBlocks, asBuilt, 1), overTwo = differingBytes(onBlocks, asBuilt, 2);
        const double share = shadedAsBuilt ? double(shadedOnBlocks) / double(shadedAsBuilt) : 1.0;
        std::printf("%s: the water shades %llu fragments against %llu (%.3f); %zu bytes differ, %zu by more than 1, "
                    "%zu by more than 2, by at most %d, %.4f levels on average\n",
                    look.name, shadedOnBlocks, shadedAsBuilt, share, differingBytes(onBlocks, asBuilt), overOne,
                    overTwo, apart.most, apart.mean);
        EXPECT_GT(shadedAsBuilt, 0u);
        if (look.waves) {
            EXPECT_LE(apart.most, kWaveLevels);
            EXPECT_LE(overTwo, kWaveBytesOver2);
            EXPECT_LE(apart.mean, kWaveMeanLevels);
        } else {
            EXPECT_LE(share, kMostShare);
            EXPECT_LE(differingBytes(onBlocks, asBuilt, kStillLevels), kStillBytesFurther);
            EXPECT_LE(apart.mean, kStillMeanLevels);
        }
    }
    counters.restore();
    grid->setDrawCallback(nullptr);
    KST::theEarth->startClock();
}

// The water's cells well inside land are cut away before they are
// rasterized: the vertices hand their margin beyond being well inland on as a
// clip distance, so the clipper drops the triangles all of whose corners are
// well inland and cuts those straddling the coast along the line where the
// interpolated margin is 0, past which the fragment program discards its
// pixels (where the land mask says land the ground keeps its own colour) but
// which the renderer shaded all the same: it runs the whole program for the
// pixels a discard kills. Each picture, in the program's four-sample visual,
// is byte for byte the one of the water's vertex programs without the clip
// distance (and its whole grid, which leaves out no cell well inland on the
// processor either), and the water's program runs for at most a share of the
// fragments it runs for then.
TEST_F(ReferenceViewsTest, WaterCutsItsCellsWellInlandBeforeTheyAreShaded) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    EXPECT_EQ(earth.numSamples, 4) << "the program's four-sample visual";
    auto* ocean = dynamic_cast<KST::Ocean*>(earth.ocean.get());
    ASSERT_TRUE(ocean && ocean->oceanGeode.valid() && ocean->oceanCamera.valid());
    KST::SeaInView* sea = KST::seaInView(*ocean);
    ASSERT_TRUE(sea && sea->waitForCells()) << "the program runs without its land mask";
    WaterVertexShaders vertex(*ocean);
    EXPECT_TRUE(vertex.cut(true)) << "a water program without the clip distance";
    KST::OceanNodeCallback* water = KST::oceanNodeCallback(*ocean);
    ASSERT_NE(water, nullptr);
    earth.setOceanEnabled(true);
    earth.stopClock();  // the same waves in every picture of a view
    const BehindDiscView kViews[] = {
        {"water_cut_whole_globe", 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, 0.0, -90.0, 23.0, 10.0, 0.92},
        {"water_cut_globe_from_8000_km", 23.0, 10.0, 8.0e6, 0.0, -90.0, 23.0, 10.0, 0.75},
        {"water_cut_whole_globe_over_east_asia", 40.0, 120.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, 0.0, -90.0, 23.0,
         10.0, 0.998},
        {"water_cut_oblique_from_2000_km", 20.0, 120.0, 2.0e6, 0.0, 45.0, 23.0, 10.0, 0.97}};
    ShadedFragmentsGiver counters(ocean->oceanCamera.get());
    ocean->oceanGeode->accept(counters);
    for (const BehindDiscView& v : kViews) {
        lookBehindDisc(v);
        const CountedView cut = countedRender(v.name, counters);
        vertex.cut(false);
        water->cutGridToWater = false;
        const CountedView whole = countedRender(std::string(v.name) + "_uncut", counters);
        vertex.cut(true);
        water->cutGridToWater = true;
        expectCutKeepsThePicture(v, "the water", cut, whole);
    }
    counters.restore();
    earth.startClock();
}

// The cells of the water's screen grid (rows outer, 8 pixels a side) that
// reach into the screen rectangle around the globe's disc, widened by two
// cells each way; all of them where a point of the globe's outline lies
// behind the camera.
size_t gridCellsNearTheDisc(const osg::Geometry& grid, const osg::Camera& camera) {
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(grid.getVertexArray());
    if (!vertices || vertices->size() < 4) return 0;
    size_t nx = 0;
    while (nx < vertices->size() && (*vertices)[nx].y() == (*vertices)[0].y()) ++nx;
    const size_t ny = vertices->size() / nx;
    // The outline: where the rays from the eye graze a sphere a little above the equator's radius.
    const osg::Vec3d eye = osg::Vec3d(0, 0, 0) * camera.getInverseViewMatrix();
    const double r = osg::WGS_84_RADIUS_EQUATOR * 1.001, d = eye.length();
    const osg::Matrixd toScreen = camera.getViewMatrix() * camera.getProjectionMatrix();
    const osg::Vec3d axis = eye / d;
    osg::Vec3d u = axis ^ osg::Vec3d(0, 0, 1);
    if (u.length() < 1e-6) u = axis ^ osg::Vec3d(1, 0, 0);
    u.normalize();
    const osg::Vec3d v = axis ^ u;
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int k = 0; k < 720; ++k) {
        const double a = k * M_PI / 360.0;
        const osg::Vec3d p = axis * (r * r / d) + (u * std::cos(a) + v * std::sin(a)) * r * std::sqrt(1.0 - r * r / (d * d));
        const osg::Vec4d s = osg::Vec4d(p, 1.0) * toScreen;
        if (s.w() <= 0.0) return (nx - 1) * (ny - 1);
        x0 = std::min(x0, s.x() / s.w()), x1 = std::max(x1, s.x() / s.w());
        y0 = std::min(y0, s.y() / s.w()), y1 = std::max(y1, s.y() / s.w());
    }
    const double cellX = (*vertices)[1].x() - (*vertices)[0].x(), cellY = (*vertices)[nx].y() - (*vertices)[0].y();
    x0 -= 2 * cellX, x1 += 2 * cellX, y0 -= 2 * cellY, y1 += 2 * cellY;
    size_t near = 0;
    for (size_t row = 0; row + 1 < ny; ++row)
        for (size_t col = 0; col + 1 < nx; ++col) {
            const osg::Vec3f& a = (*vertices)[row * nx + col];
            near += a.x() + cellX >= x0 && a.x() <= x1 && a.y() + cellY >= y0 && a.y() <= y1;
        }
    return near;
}

// The water's screen grid draws only its cells that can show water: a cell
// all of whose corners' rays miss the globe's water (the sky around a whole
// globe, above a low view's horizon) is taken by the vertex program onto
// the limb, lifted a pixel beyond the ground's outline, where the water is
// never shown, and a cell all of whose corners lie well inland is clipped
// away whole; each of their vertices ran the whole vertex program. In the
// running program the water's draw submits no cell beyond the rectangle of
// the globe's disc on the screen (widened by two cells), runs its vertex
// program for at most a share of the vertices it runs for with the whole
// grid (over the Sahara, the cells inland left out, a third of them; over
// the whole globe a little over half, as the points along the edge between
// the cells away from the limb, drawn apart, and the others run in both
// draws), and each picture is byte for byte the one of the whole grid.
TEST_F(ReferenceViewsTest, WaterDrawsNoCellOfItsGridOffTheGlobe) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    auto* ocean = dynamic_cast<KST::Ocean*>(earth.ocean.get());
    ASSERT_TRUE(ocean && ocean->oceanGeode.valid() && ocean->oceanCamera.valid());
    KST::OceanNodeCallback* water = KST::oceanNodeCallback(*ocean);
    ASSERT_NE(water, nullptr);
    osg::Geometry* grid = ocean->oceanGeode->getDrawable(0)->asGeometry();
    ASSERT_NE(grid, nullptr);
    earth.setOceanEnabled(true);
    earth.stopClock();  // the same waves in every picture of a view
    const BehindDiscView kViews[] = {
        {"water_grid_whole_globe", 5.0, 15.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, 0.0, -90.0, 23.0, 10.0, 0.53},
        {"water_grid_whole_globe_over_east_asia", 40.0, 120.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, 0.0, -90.0, 23.0,
         10.0, 0.53},
        {"water_grid_globe_from_8000_km", 23.0, 10.0, 8.0e6, 0.0, -90.0, 23.0, 10.0, 0.85},
        {"water_grid_oblique_from_2000_km", 20.0, 120.0, 2.0e6, 0.0, 45.0, 23.0, 10.0, 0.99},
        {"water_grid_over_the_sahara", 20.0, 15.0, 4.0e6, 0.0, -90.0, 23.0, 10.0, 0.5}};
    // A view drawn with one of the driver's counts on the water's draw.
    const auto counted = [&](GLenum count, const std::string& name) {
        ShadedFragmentsGiver counter(ocean->oceanCamera.get(), count);
        ocean->oceanGeode->accept(counter);
        CountedView seen = countedRender(name, counter);
        counter.restore();
        return seen;
    };
    for (const BehindDiscView& v : kViews) {
        lookBehindDisc(v);
        const CountedView cut = counted(kPrimitivesSubmitted, v.name);
        const unsigned long long cutVertices = counted(kVertexShaderInvocations, v.name).shaded;
        const size_t near = gridCellsNearTheDisc(*grid, *earth.mainView->getCamera());
        water->cutGridToWater = false;
        const CountedView whole = counted(kPrimitivesSubmitted, std::string(v.name) + "_whole_grid");
        const unsigned long long wholeVertices =
            counted(kVertexShaderInvocations, std::string(v.name) + "_whole_grid").shaded;
        water->cutGridToWater = true;
        const double share = wholeVertices ? double(cutVertices) / double(wholeVertices) : 1.0;
        std::printf("%s: the water's grid submits %llu triangles (%llu whole; %zu cells near the disc), its "
                    "vertex program runs %llu times against %llu (%.3f); %zu bytes differ\n",
                    v.name, cut.shaded, whole.shaded, near, cutVertices, wholeVertices, share,
                    differingBytes(cut.view, whole.view));
        EXPECT_GT(cut.shaded, 0u) << v.name;
        EXPECT_LE(cut.shaded, 2 * near) << v.name << ": triangles off the globe's disc";
        EXPECT_LE(share, v.mostShare) << v.name;
        EXPECT_EQ(differingBytes(cut.view, whole.view), 0u) << v.name;
    }
    earth.startClock();
}

// With the map's boundaries, city names and city lights all off, the ground
// reads none of their layer, and the front cloud shell, never hazed, works no
// haze out: both programs are made without those parts (not with branches on
// uniforms, whose bodies a software rasterizer runs anyway), and the picture
// is byte for byte the one of the branching programs.
TEST_F(ReferenceViewsTest, UnshownMapLightsAndUnhazedCloudsWorkNoneOutAndKeepThePicture) {
    ASSERT_TRUE(rendering_);
    ASSERT_TRUE(KST::theEarth->mapNode.valid());
    lookAtTheWholeGlobeWithoutWaves();
    const View clear = render("variants_without_clouds");
    KST::theEarth->setCloudsVisible(true, 0);
    osg::Shader* clouds = frontCloudFragment();
    ASSERT_NE(clouds, nullptr);
    const std::string variant = clouds->getShaderSource();
    const std::string define = "#define CLOUDS_WITHOUT_HAZE\n";
    ASSERT_NE(variant.find(define), std::string::npos) << "the front shell is made with its haze";
    // A project without boundaries, city names and city lights.
    KST::Earth& earth = *KST::theEarth;
    const int shown[3] = {earth.getBoundariesLayer(), earth.getCitynamesLayer(), earth.getCitylightsLayer()};
    const auto readsLights = [&] {
        std::map<std::string, geo::VirtualProgram::Entry> entries;
        geo::VirtualProgram::get(earth.mapNode->getStateSet())->copyEntriesInto(entries);
        return entries.at("CitiesBoundariesLights_apply").source.find("texture(") != std::string::npos;
    };
    const bool readBefore = readsLights();
    std::printf("layers of the lights: boundaries %d, city names %d, city lights %d (%s)\n", shown[0], shown[1],
                shown[2], readBefore ? "read" : "not read");
    earth.setBoundariesLayer(16), earth.setCitynamesLayer(16), earth.setCitylightsLayer(16);
    EXPECT_FALSE(readsLights()) << "the ground reads the lights layer with nothing shown";
    const View variants = render("variants");

    geo::VirtualProgram* engine =
        geo::VirtualProgram::getOrCreate(KST::theEarth->mapNode->getTerrainEngine()->getOrCreateStateSet());
    engine->setFunction("CitiesBoundariesLights_apply",
                        KST::readShaderSource(KST::getGfxFolder() + "earth/vpCitiesBoundariesLightsFragmentShaderSource.glsl"),
                        geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f);
    std::string branchingClouds = variant;
    branchingClouds.erase(branchingClouds.find(define), define.size());
    clouds->setShaderSource(branchingClouds);
    const View branching = render("variants_branching");
    engine->removeShader("CitiesBoundariesLights_apply");
    clouds->setShaderSource(variant);
    earth.setBoundariesLayer(shown[0]), earth.setCitynamesLayer(shown[1]), earth.setCitylightsLayer(shown[2]);
    EXPECT_EQ(readsLights(), readBefore) << "the lights layer back";
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->setOceanEnabled(true);
    std::printf("clouds change %zu bytes; the variants %zu\n", differingBytes(variants, clear),
                differingBytes(variants, branching));
    EXPECT_GT(differingBytes(variants, clear), clear.picture.rgb.size() / 20) << "too few clouds to compare";
    EXPECT_EQ(differingBytes(variants, branching), 0u) << "bytes the programs without the branches change";
}

// The cloud shells read their image isotropically: against the same views
// with the library's 16x anisotropic filtering (the shells, and the clouds'
// shadow map the ground reads, drawn again with it), the pictures differ only
// in the clouds seen edge-on and their shadows, by at most kMostLevels in a
// byte and kMeanLevels over the picture.
TEST_F(ReferenceViewsTest, CloudsReadIsotropicallyKeepThePictureWithinTolerance) {
    constexpr int kMostLevels = 32;
    constexpr double kMeanLevels = 0.2;
    ASSERT_TRUE(rendering_);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(KST::theEarth->shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique && KST::theEarth->clouds.valid());
    struct Look {
        const char* name;
        double lat, lon, range, pitch;
    };
    const Look looks[] = {{"whole_globe", 23.0, 10.0, 2.0e7, -90.0}, {"low_oblique", 39.3, -9.3, 1.0e5, 86.0}};
    KST::theEarth->setOceanEnabled(false);
    KST::theEarth->setSunPosition(23.0, 10.0);
    technique->redrawAlways = true;  // the map drawn with the texture of the frame
    for (const Look& look : looks) {
        KST::setCameraViewpoint(look.lat, look.lon, KST::sceneToEditorRange(look.range), 0.0, look.pitch, 0.0, true);
        const View clear = render((std::string("isotropic_clouds_") + look.name + "_without").c_str());
        KST::theEarth->setCloudsVisible(true, 0);
        render((std::string("isotropic_clouds_") + look.name + "_warm_up").c_str());
        osg::Texture2D* texture = KST::cloudShellTexture(KST::theEarth->clouds.get());
        ASSERT_NE(texture, nullptr);
        const float anisotropy = texture->getMaxAnisotropy();
        const View isotropic = render((std::string("isotropic_clouds_") + look.name).c_str());
        // Made again with the filtering: the driver keeps a bound texture's parameters until it binds it anew.
        const auto filterWith = [&](float most) {
            texture->setMaxAnisotropy(most);
            texture->dirtyTextureObject();
        };
        filterWith(16.0f);
        const View anisotropic = render((std::string("isotropic_clouds_") + look.name + "_anisotropic").c_str());
        filterWith(anisotropy);
        KST::theEarth->setCloudsVisible(false, 0);
        const Difference apart = differenceOf(isotropic, anisotropic);
        std::printf("%s: clouds change %zu bytes; read isotropically %zu bytes differ, by at most %d, %.3f levels "
                    "on average\n", look.name, differingBytes(isotropic, clear), differingBytes(isotropic, anisotropic),
                    apart.most, apart.mean);
        EXPECT_GT(differingBytes(isotropic, clear), clear.picture.rgb.size() / 20) << look.name << ": too few clouds";
        EXPECT_LE(apart.most, kMostLevels) << look.name;
        EXPECT_LE(apart.mean, kMeanLevels) << look.name;
    }
    technique->redrawAlways = false;
    KST::theEarth->setOceanEnabled(true);
}

// The cloud shells draw the weather's picture (4096 x 2048) from its level
// twice as coarse: the program's shells show a picture 2048 texels wide, and
// against the same views drawn from the picture as read (the shells, and the
// clouds' shadow map the ground reads, drawn again with it) the pictures
// differ by at most kMostLevels in a byte and kMeanLevels over the picture,
// from the whole globe down to a low oblique view.
TEST_F(ReferenceViewsTest, CloudsFromTheirCoarserLevelKeepThePictureWithinTolerance) {
    constexpr int kMostLevels = 8;
    constexpr double kMeanLevels = 0.6;
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(earth.shadowedScene->getShadowTechnique());
    ASSERT_TRUE(technique && earth.clouds.valid());
    const osg::ref_ptr<osg::Image> read = osgDB::readRefImageFile(earth.cloudTexturePath);
    ASSERT_TRUE(read.valid()) << earth.cloudTexturePath;
    EXPECT_EQ(read->s(), 4096) << "the weather's picture";
    struct Look {
        const char* name;
        double lat, lon, range, pitch;
    };
    const Look looks[] = {{"whole_globe", 23.0, 10.0, 2.0e7, -90.0}, {"8000km", 40.0, 10.0, 8.0e6, -90.0},
                          {"2000km_oblique", 39.3, -9.3, 2.0e6, -20.0}, {"low_oblique", 39.3, -9.3, 1.0e5, 86.0}};
    earth.setOceanEnabled(false);
    earth.setSunPosition(23.0, 10.0);
    technique->redrawAlways = true;  // the map drawn with the texture of the frame
    for (const Look& look : looks) {
        KST::setCameraViewpoint(look.lat, look.lon, KST::sceneToEditorRange(look.range), 0.0, look.pitch, 0.0, true);
        const std::string name = std::string("coarser_clouds_") + look.name;
        const View clear = render((name + "_without").c_str());
        earth.setCloudsVisible(true, 0);
        render((name + "_warm_up").c_str());
        osg::Texture2D* texture = KST::cloudShellTexture(earth.clouds.get());
        ASSERT_NE(texture, nullptr);
        const osg::ref_ptr<osg::Image> drawn = texture->getImage();
        ASSERT_TRUE(drawn.valid());
        EXPECT_EQ(drawn->s(), KST::kCloudPictureMostWidth) << look.name;
        EXPECT_EQ(drawn->t(), read->t() * KST::kCloudPictureMostWidth / read->s()) << look.name;
        const View coarser = render(name.c_str());
        texture->setImage(read.get());
        const View finest = render((name + "_finest").c_str());
        texture->setImage(drawn.get());
        earth.setCloudsVisible(false, 0);
        const Difference apart = differenceOf(coarser, finest);
        std::printf("%s: clouds change %zu bytes; from the coarser level %zu bytes differ (%zu by more than 2), "
                    "by at most %d, %.3f levels on average\n", look.name, differingBytes(coarser, clear),
                    differingBytes(coarser, finest), differingBytes(coarser, finest, 2), apart.most, apart.mean);
        EXPECT_GT(differingBytes(coarser, clear), clear.picture.rgb.size() / 20) << look.name << ": too few clouds";
        EXPECT_LE(apart.most, kMostLevels) << look.name;
        EXPECT_LE(apart.mean, kMeanLevels) << look.name;
    }
    technique->redrawAlways = false;
    earth.setOceanEnabled(true);
}

// What the reflection camera drew in its last pass: its texture's RGBA,
// bottom row first, read back after the main camera's draw.
struct ReflectionGrab : osg::Camera::DrawCallback {
    explicit ReflectionGrab(osg::Texture2D* texture) : texture(texture) {}
    void operator()(osg::RenderInfo& info) const override {
        osg::State& state = *info.getState();
        state.setActiveTextureUnit(0);
        texture->apply(state);
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->readImageFromCurrentTexture(info.getContextID(), false, GL_UNSIGNED_BYTE);
        state.haveAppliedTextureAttribute(0, texture.get());
        w = image->s(), h = image->t();
        rgba.assign(image->data(), image->data() + size_t(w) * h * 4);
    }
    osg::ref_ptr<osg::Texture2D> texture;
    // Whether the map lies in the mirror at a pixel of the picture (top row first).
    bool covers(int x, int y) const {
        if (w != kWidth || h != kHeight) return false;
        return rgba[(size_t(kHeight - 1 - y) * kWidth + x) * 4 + 3] > 127;
    }
    // Saved for the eye beside the views, as "reference_<name>.png".
    void save(const char* name) const {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        std::copy(rgba.begin(), rgba.end(), image->data());
        const char* bin = std::getenv("KST_BINARY_DIR");
        const std::string file = "reference_" + std::string(name) + ".png";
        osgDB::writeImageFile(*image, (std::filesystem::path(bin ? bin : ".") / file).string());
    }
    mutable std::vector<uint8_t> rgba;
    mutable int w = 0, h = 0;
};

// The fixture's coast: a ridge on the Landes coast (the land mask's straight
// shore near 1.31 W), 2,500 m high, its crest 1.12 W running north-south
// and its flanks falling to 0 m over 0.18 degrees of longitude, its ends
// tapering between 0.12 and 0.3 degrees of latitude from 44.15 N. The sea
// west of it lies at 0 m.
// The mirror's lower edge against the computed one: the terrain's tiles at
// this distance and the coast's pixel.
constexpr double kMirrorEdgePx = 3.0;
constexpr double kRidgeLat = 44.15, kRidgeCrestLon = -1.12, kRidgeHalfWidthDeg = 0.18, kRidgeM = 2500.0;
double ridgeHeightM(double lonDeg, double latDeg) {
    const double across = std::abs(lonDeg - kRidgeCrestLon) / kRidgeHalfWidthDeg;
    const double along = std::clamp((std::abs(latDeg - kRidgeLat) - 0.12) / 0.18, 0.0, 1.0);
    if (across >= 1.0 || along >= 1.0) return 0.0;
    const double c = std::cos(across * M_PI / 2.0), e = std::cos(along * M_PI / 2.0);
    return kRidgeM * c * c * e * e;
}

// The map set up with the relief of that ridge through the program's own map
// layers: the edition's height set is read from a store of the ridge, which a
// registry of its own names in place of the installed heights. The
// program's registry and relief come back on destruction.
class RidgeAtTheCoast {
public:
    explicit RidgeAtTheCoast(const std::filesystem::path& folder) : registry_(std::getenv("KST_REGISTRY")) {
        const EditionInfo& ed = currentEdition();
        const std::u16string name(ed.elevationDataSet);
        const std::filesystem::path dir = folder / "ridge" / nativePath(name);
        written_ = demo_terrain::writeElevationStore(dir / nativePath(name + u".mbtiles"), name,
                                                     {ed.elevationMaxLevel}, {-1.6, 43.7, -0.7, 44.6}, ridgeHeightM);
        // The first section of a name is the one read: the ridge's goes in front.
        const std::filesystem::path ini = folder / "ridge_registry.ini";
        std::ofstream out(ini);
        out << "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\" << utf16ToUtf8(name) << "]\nMapDir=" << dir.string()
            << "/\n"
            << std::ifstream(registry_).rdbuf();
        out.close();
        setenv("KST_REGISTRY", ini.c_str(), 1);
        // A new map node loads all its tiles: the frames wait for them however long they take.
        waitS_ = KST::theEarth->pagingWaitMaxSeconds;
        KST::theEarth->pagingWaitMaxSeconds = 900.0;
        relief_ = projectHeader.terrainEnabled, scale_ = projectHeader.terrainOption3000;
        projectHeader.terrainEnabled = 1;
        projectHeader.terrainOption3000 = 100;
        projectFileServices().removeMapLayers();
        projectFileServices().setupMapLayers();
    }
    ~RidgeAtTheCoast() {
        setenv("KST_REGISTRY", registry_.c_str(), 1);
        projectHeader.terrainEnabled = relief_, projectHeader.terrainOption3000 = scale_;
        projectFileServices().removeMapLayers();
        projectFileServices().setupMapLayers();
        KST::theEarth->pagingWaitMaxSeconds = waitS_;
    }
    bool written() const { return written_; }

private:
    std::string registry_;
    bool written_ = false;
    uint8_t relief_ = 0;
    uint16_t scale_ = 0;
    double waitS_ = 0;
};

// The ridge's coast for a look at the water's mirror: the ridge's relief,
// the sun in the west (the ridge's sea side lit), still water (the same
// picture every frame) and the reflection texture read back after each
// frame; all back as they were on destruction.
class MirrorScene {
public:
    explicit MirrorScene(const std::filesystem::path& folder)
        : ocean(dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get())), ridge_(folder) {
        if (!ocean || !ocean->reflectionCamera.valid() || !ridge_.written()) return;
        KST::theEarth->setSunPosition(20.0, -40.0);
        KST::theEarth->setOceanWavesEnabled(false);
        osg::Camera* main = KST::theEarth->mainView->getCamera();
        grab = new ReflectionGrab(ocean->reflectionTexture.get());
        finalDraw_ = main->getFinalDrawCallback();
        main->setFinalDrawCallback(grab.get());
        // What the mirror draws is looked at in every view, the whole
        // globe's too, where the program leaves the mirror's scene out.
        reach_ = KST::mirrorReach(*ocean);
        if (reach_) reach_->alwaysDraw = true;
    }
    ~MirrorScene() {
        if (!grab) return;
        if (reach_) reach_->alwaysDraw = false;
        KST::theEarth->mainView->getCamera()->setFinalDrawCallback(finalDraw_.get());
        KST::theEarth->setOceanWavesEnabled(true);
    }
    bool ready() const { return grab.valid(); }
    KST::Ocean* const ocean;
    osg::ref_ptr<ReflectionGrab> grab;

private:
    RidgeAtTheCoast ridge_;
    osg::ref_ptr<osg::Camera::DrawCallback> finalDraw_;
    KST::MirrorReachCullCallback* reach_ = nullptr;
};

// The water mirrors what stands above it: from 1.4 km above the sea, 20 km
// off the ridge's coast and looking east at it, the ridge stands above the
// coastline and its mirror image hangs below it in the water, upside down:
// in each column the mirror ends where the ridge's ground mirrored about the
// sea projects (its crest about the lowest edge), within kMirrorEdgePx. The
// unmirrored map (the reflection switched off, as the terrain was drawn
// before the mirror) puts the ridge in the reflection where it stands in the
// view, above the coast, and nothing below it. The final frame's water shows
// the mirror.
TEST_F(ReferenceViewsTest, WaterMirrorsARidgeBelowItsCoast) {
    ASSERT_TRUE(rendering_);
    const MirrorScene scene(home_);
    ASSERT_TRUE(scene.ready());
    ASSERT_TRUE(mapLayerRefs.elevationLayer.valid()) << "no height layer for the relief";
    KST::Earth& earth = *KST::theEarth;
    KST::setCameraViewpoint(kRidgeLat, -1.31, KST::sceneToEditorRange(2.0e4), 90.0, 86.0, 0.0, true);
    const View mirrored = render("ridge_mirrored");
    const ReflectionGrab mirror = *scene.grab;
    earth.setMapReflection(false);
    const View unmirrored = render("ridge_unmirrored");
    const ReflectionGrab plain = *scene.grab;
    earth.setMapReflection(true);
    earth.setOceanEnabled(false);
    const View dry = render("ridge_dry");
    earth.setOceanEnabled(true);
    ASSERT_EQ(mirror.w, kWidth) << "the reflection is the view's size";
    mirror.save("ridge_reflection_mirrored");
    plain.save("ridge_reflection_unmirrored");

    // Where the mirror must end below each column: the lowest row of the
    // ridge's ground mirrored about the sea (every point at minus its height).
    std::vector<double> lowest(kWidth, -1.0);
    for (double lat = kRidgeLat - 0.35; lat <= kRidgeLat + 0.35; lat += 0.002)
        for (double lon = kRidgeCrestLon - kRidgeHalfWidthDeg; lon <= kRidgeCrestLon + kRidgeHalfWidthDeg;
             lon += 0.002) {
            double fx = 0, fy = 0;
            if (!mirrored.camera.project(rv::onEllipsoid(lat, lon, -ridgeHeightM(lon, lat)), fx, fy)) continue;
            const int x = int(std::lround(fx));
            if (x >= 0 && x < kWidth) lowest[x] = std::max(lowest[x], fy);
        }
    // Per column of the middle half: the coastline (the top of the water),
    // and the mirror's depth below it (the mirrored map over the water).
    int columns = 0, onEdge = 0;
    double depthSum = 0, expectedSum = 0;
    size_t plainBelow = 0, band = 0, bandChanged = 0;
    for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x) {
        int coast = kHeight;
        while (coast > 0 && waterAt(mirrored, dry, x, coast - 1)) --coast;
        if (coast == kHeight || coast == 0 || lowest[x] < 0.0) continue;
        int depth = 0;
        while (coast + depth < kHeight && mirror.covers(x, coast + depth)) ++depth;
        for (int y = coast; y < kHeight; ++y) plainBelow += plain.covers(x, y);
        for (int y = coast; y < coast + depth; ++y, ++band) bandChanged += waterAt(mirrored, unmirrored, x, y);
        ++columns;
        depthSum += depth, expectedSum += lowest[x] + 1.0 - coast;
        onEdge += std::abs(coast + depth - 1 - lowest[x]) <= kMirrorEdgePx;
    }
    std::printf("%d columns: the mirror %.1f px below the coast, %.1f px computed, its edge within %g px in %d; the "
                "unmirrored map covers %zu px below the coast; the mirror changes %zu of its %zu water px\n",
                columns, depthSum / std::max(columns, 1), expectedSum / std::max(columns, 1), kMirrorEdgePx, onEdge,
                plainBelow, bandChanged, band);
    ASSERT_GT(columns, kWidth / 3) << "no coastline across the view";
    ASSERT_GT(expectedSum / columns, 10.0) << "the ridge's mirror would hardly show below the coast";
    EXPECT_GT(onEdge, columns * 9 / 10) << "the mirror does not end where the ridge's crest is mirrored";
    EXPECT_LT(plainBelow, size_t(columns)) << "the unmirrored map lies over the water";
    EXPECT_GT(bandChanged, band / 2) << "the mirror does not show in the water";
}

// The mirror draws the terrain without its boundaries, city names and city
// lights, which the water, mixing the mirror in only at grazing angles near
// coasts, does not show: against the mirror drawn with the map's own
// function, the ridge's coast from low over the sea and the whole globe by
// day are the same pictures byte for byte, with the same cover of the mirror.
TEST_F(ReferenceViewsTest, MirrorWithoutLayerLightsKeepsThePicture) {
    ASSERT_TRUE(rendering_);
    const MirrorScene scene(home_);
    ASSERT_TRUE(scene.ready());
    osg::StateSet* mirrorState = KST::terrainMirrorState(KST::theEarth->mapNode->getTerrainEngine());
    ASSERT_NE(mirrorState, nullptr);
    geo::VirtualProgram* mirrorProgram = geo::VirtualProgram::getOrCreate(mirrorState);
    const char* const kCheaper[] = {"CitiesBoundariesLights_apply"};
    for (const char* name : kCheaper) EXPECT_TRUE(mirrorProgram->hasFunction(name)) << name;
    struct Case {
        const char* name;
        double lat, lon, rangeM, heading, pitch;
    };
    const Case cases[] = {{"ridge_coast", kRidgeLat, -1.31, 2.0e4, 90.0, 86.0},
                          {"whole_globe_atlantic", 30.0, -20.0, 2.0e7, 0.0, -90.0}};
    for (const Case& c : cases) {
        KST::setCameraViewpoint(c.lat, c.lon, KST::sceneToEditorRange(c.rangeM), c.heading, c.pitch, 0.0, true);
        const View cheap = render((std::string("cheap_mirror_") + c.name).c_str());
        const ReflectionGrab cheapMirror = *scene.grab;
        for (const char* name : kCheaper) mirrorProgram->removeShader(name);   // the map's own functions
        const View full = render((std::string("full_mirror_") + c.name).c_str());
        const ReflectionGrab fullMirror = *scene.grab;
        KST::setMirrorTerrainFunctions(*mirrorProgram);
        int most = 0;
        size_t changed = 0, coverDiffers = 0;
        for (size_t k = 0; k < cheap.picture.rgb.size(); ++k) {
            const int d = std::abs(int(cheap.picture.rgb[k]) - int(full.picture.rgb[k]));
            most = std::max(most, d), changed += d > 0;
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) coverDiffers += cheapMirror.covers(x, y) != fullMirror.covers(x, y);
        std::printf("%s: the cheaper mirror changes %zu bytes, by %d levels at most; its cover differs at %zu px\n",
                    c.name, changed, most, coverDiffers);
        EXPECT_EQ(changed, 0u) << c.name;
        EXPECT_EQ(coverDiffers, 0u) << c.name;
    }
}

// Views along coasts where pixels hold water and land: grazing over the
// ridge's coast and the Riviera, steeply over the Gulf of Lion, the whole
// globe over the Atlantic.
struct CoastView {
    const char* name;
    double lat, lon, rangeM, heading, pitch;
};
const CoastView kCoastViews[] = {{"ridge_coast_grazing", kRidgeLat, -1.31, 2.0e4, 90.0, 86.0},
                                 {"riviera_grazing", 43.3, 7.0, 3.0e4, 0.0, 80.0},
                                 {"gulf_of_lion_steep", 42.8, 4.0, 3.0e5, 0.0, -60.0},
                                 {"whole_globe_atlantic", 30.0, -20.0, 2.0e7, 0.0, -90.0}};

// The mirror draws the terrain in two passes, the layers' colours and the
// ground's haze only in the second, for the land left in front: against the
// mirror drawn in one pass with them on every fragment (the first pass with
// the mirror's program as it is, none of its own functions, the second
// drawing nothing), the reflection and the final frame are the same byte for
// byte, from low over the sea at grazing angles (the ridge's coast, the
// Riviera) and from high above at steep ones (the Gulf of Lion, the whole
// globe over the Atlantic), each with land in the mirror and clear sea.
TEST_F(ReferenceViewsTest, MirrorInTwoPassesKeepsThePicture) {
    ASSERT_TRUE(rendering_);
    const MirrorScene scene(home_);
    ASSERT_TRUE(scene.ready());
    osg::Node* engine = KST::theEarth->mapNode->getTerrainEngine();
    osg::StateSet* depthPass = KST::terrainMirrorPassState(engine, 0);
    osg::StateSet* landPass = KST::terrainMirrorPassState(engine, 1);
    ASSERT_TRUE(depthPass && landPass);
    const osg::ref_ptr<geo::VirtualProgram> depthProgram = geo::VirtualProgram::getOrCreate(depthPass);
    for (const char* name : {"atmo_apply", "oe_terrain_imagery"})
        ASSERT_TRUE(depthProgram->hasFunction(name)) << "the first pass has its own " << name;
    const osg::ref_ptr<geo::VirtualProgram> mirrorsOwn = new geo::VirtualProgram;
    for (const CoastView& c : kCoastViews) {
        KST::setCameraViewpoint(c.lat, c.lon, KST::sceneToEditorRange(c.rangeM), c.heading, c.pitch, 0.0, true);
        const View two = render((std::string("mirror_two_passes_") + c.name).c_str());
        const ReflectionGrab twoMirror = *scene.grab;
        depthPass->setAttribute(mirrorsOwn.get(), osg::StateAttribute::ON);
        landPass->setAttributeAndModes(new osg::ColorMask(false, false, false, false),
                                       osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
        const View one = render((std::string("mirror_one_pass_") + c.name).c_str());
        const ReflectionGrab oneMirror = *scene.grab;
        landPass->removeAttribute(osg::StateAttribute::COLORMASK);
        depthPass->setAttribute(depthProgram.get(), osg::StateAttribute::ON);
        int frameMost = 0, mirrorMost = 0;
        double frameSum = 0;
        size_t mirrorChanged = 0, land = 0, clearSea = 0;
        for (size_t k = 0; k < two.picture.rgb.size(); ++k) {
            const int d = std::abs(int(two.picture.rgb[k]) - int(one.picture.rgb[k]));
            frameMost = std::max(frameMost, d), frameSum += d;
        }
        for (size_t k = 0; k < twoMirror.rgba.size() && k < oneMirror.rgba.size(); ++k) {
            const int d = std::abs(int(twoMirror.rgba[k]) - int(oneMirror.rgba[k]));
            mirrorMost = std::max(mirrorMost, d), mirrorChanged += d > 0;
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) (oneMirror.covers(x, y) ? land : clearSea) += 1;
        std::printf("%s: the frame differs by %d levels at most, %.4f on average; the mirror in %zu bytes, by %d "
                    "levels at most; land covers %zu px of the mirror, %zu px clear\n",
                    c.name, frameMost, frameSum / std::max<size_t>(two.picture.rgb.size(), 1), mirrorChanged,
                    mirrorMost, land, clearSea);
        EXPECT_EQ(frameMost, 0) << c.name;
        EXPECT_EQ(mirrorChanged, 0u) << c.name;
        EXPECT_GT(land, 0u) << c.name << ": no land in the mirror";
        EXPECT_GT(clearSea, 0u) << c.name << ": no clear sea in the mirror";
    }
}

// Where a pass draws its colour and what it holds on unit 12, as the driver
// reports it from within the pass: the colour attachments of its framebuffer,
// the draw buffers it draws into, and the name of the texture bound on unit
// 12 (2D or multisampled; 0 for none).
class PassColourTargets : public PassProbe {
public:
    explicit PassColourTargets(osg::Camera* pass) : PassProbe(pass) {}
    void drawImplementation(osg::RenderInfo& info) const override {
        if (!inPass(info)) return;
        const AttachmentParameter attachment = framebufferAttachmentParameter();
        const osg::GLExtensions* gl = info.getState()->get<osg::GLExtensions>();
        if (!gl || !attachment) return;
        GLint framebuffer = 0, attachments = 0, buffers = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
        glGetIntegerv(GL_MAX_DRAW_BUFFERS, &buffers);
        colourAttachments = drawBuffers = 0;
        for (GLint i = 0; framebuffer != 0 && i < attachments; ++i) {
            GLint kind = GL_NONE;
            attachment(GL_DRAW_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                       &kind);
            colourAttachments += kind != GL_NONE;
        }
        for (GLint i = 0; i < buffers; ++i) {
            GLint drawn = GL_NONE;
            glGetIntegerv(GLenum(GL_DRAW_BUFFER0 + i), &drawn);
            drawBuffers += drawn != GL_NONE;
        }
        GLint active = GL_TEXTURE0, plain = 0, multisample = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        gl->glActiveTexture(GL_TEXTURE0 + 12);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &plain);
        glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &multisample);
        gl->glActiveTexture(GLenum(active));
        unit12 = plain ? plain : multisample;
        ++draws;
    }
    mutable int colourAttachments = -1, drawBuffers = -1, draws = 0;
    mutable GLint unit12 = -1;
};

// Which of the given samplers the program a drawable is drawn with uses, as
// the driver reports it from within each pass (an unread sampler is no
// active uniform of the linked program), by the pass's camera.
class SamplersInUse : public osg::Drawable::DrawCallback {
public:
    SamplersInUse(osg::Drawable::DrawCallback* own, std::vector<std::string> names)
        : own_(own), names_(std::move(names)) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        const osg::Program::PerContextProgram* p = info.getState()->getLastAppliedProgramObject();
        const osg::GLExtensions* gl = info.getState()->get<osg::GLExtensions>();
        if (p && gl) {
            std::set<std::string>& used = used_[info.getCurrentCamera()];
            for (const std::string& name : names_)
                if (gl->glGetUniformLocation(p->getHandle(), name.c_str()) >= 0) used.insert(name);
            ++draws_[info.getCurrentCamera()];
        }
        if (own_)
            own_->drawImplementation(info, drawable);
        else
            drawable->drawImplementation(info);
    }
    osg::ref_ptr<osg::Drawable::DrawCallback> own_;
    const std::vector<std::string> names_;
    mutable std::map<const osg::Camera*, std::set<std::string>> used_;
    mutable std::map<const osg::Camera*, int> draws_;
};

// Gives every drawable under a node one SamplersInUse and takes them back.
struct SamplersInUseGiver : CallbackGiver<SamplersInUse> {
    explicit SamplersInUseGiver(const std::vector<std::string>& names)
        : CallbackGiver([names](osg::Drawable::DrawCallback* own) { return new SamplersInUse(own, names); }) {}
    // What the drawables' programs used, by camera, and how often each camera drew one.
    std::map<const osg::Camera*, std::set<std::string>> used() const {
        std::map<const osg::Camera*, std::set<std::string>> all;
        for (const auto& g : given)
            for (const auto& [camera, names] : g.second->used_) all[camera].insert(names.begin(), names.end());
        return all;
    }
    int draws(const osg::Camera* camera) const {
        int n = 0;
        for (const auto& g : given) {
            const auto found = g.second->draws_.find(camera);
            n += found == g.second->draws_.end() ? 0 : found->second;
        }
        return n;
    }
};

// The ground reads the water's colour target only where it composites the
// water's colour: on the main camera in frames that draw the water; the
// water's camera draws into that one colour target and no other (the
// colour's alpha says where water was drawn), and the main camera binds
// nothing on unit 12, where the water's second target was. In the
// water's mirror, which draws the sea's ground clear, its program reads
// neither (the old program branched on a uniform around the composite, and
// the software renderer ran the branch's reads for every pixel of the
// mirror); with no sea in view, where the water's passes are left out and
// their targets hold an older frame's water, the main camera's reads neither
// nor the land mask, and the picture is byte for byte the one of the water's
// passes drawn and composited. From low over the ridge's coast at grazing
// angles and from high above the Atlantic, the mirror drawn in both, and
// over the Hoggar with no sea in view.
TEST_F(ReferenceViewsTest, GroundReadsTheWatersTargetsOnlyWhereItCompositesThem) {
    ASSERT_TRUE(rendering_);
    const MirrorScene scene(home_);
    ASSERT_TRUE(scene.ready());
    KST::SeaInView* sea = KST::seaInView(*scene.ocean);
    ASSERT_TRUE(sea && sea->waitForCells()) << "the program runs without its land mask";
    const osg::Camera* main = KST::theEarth->mainView->getCamera();
    const osg::Camera* mirror = scene.ocean->reflectionCamera.get();
    const std::vector<std::string> targets = {"oceanTexture", "oceanDispTexture"};
    const std::string mask = "landMaskTexture0";
    std::vector<std::string> samplers = targets;
    samplers.push_back(mask);
    struct Case {
        const char* name;
        double lat, lon, rangeM, heading, pitch;
        bool sea;
    };
    const Case cases[] = {{"ridge_coast", kRidgeLat, -1.31, 2.0e4, 90.0, 86.0, true},
                          {"whole_globe_atlantic", 30.0, -20.0, 2.0e7, 0.0, -90.0, true},
                          {"hoggar", 23.3, 5.6, 4.0e4, 0.0, -90.0, false}};
    // What the ground's program in each pass read in one frame of the view.
    // Asked from within the water's pass and the main camera's.
    osg::ref_ptr<PassColourTargets> waterTargets = new PassColourTargets(scene.ocean->oceanCamera.get());
    osg::ref_ptr<PassColourTargets> mainTargets = new PassColourTargets(KST::theEarth->mainView->getCamera());
    osg::ref_ptr<osg::Geode> waterProbe = new osg::Geode, mainProbe = new osg::Geode;
    waterProbe->addDrawable(waterTargets.get());
    mainProbe->addDrawable(mainTargets.get());
    osg::Group* mainScene = KST::theEarth->mainView->getSceneData()->asGroup();
    ASSERT_NE(mainScene, nullptr);
    scene.ocean->oceanCamera->addChild(waterProbe.get());
    mainScene->addChild(mainProbe.get());
    const auto framesReads = [&](const std::string& name, int& mainDraws, int& mirrorDraws) {
        waterTargets->draws = mainTargets->draws = 0;
        SamplersInUseGiver giver(samplers);
        KST::theEarth->mapNode->getTerrainEngine()->accept(giver);
        View seen = render(name.c_str(), 1);
        auto used = giver.used();
        mainDraws = giver.draws(main), mirrorDraws = giver.draws(mirror);
        giver.restore();
        return std::make_pair(std::move(seen), std::make_pair(used[main], used[mirror]));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KST::setCameraViewpoint(c.lat, c.lon, KST::sceneToEditorRange(c.rangeM), c.heading, c.pitch, 0.0, true);
        render((std::string("ground_reads_") + c.name).c_str());   // the view's tiles paged in
        int mainDraws = 0, mirrorDraws = 0;
        const auto [seen, reads] = framesReads(std::string("ground_reads_") + c.name, mainDraws, mirrorDraws);
        const auto& [mainReads, mirrorReads] = reads;
        std::printf("%s: the main pass's ground drawn %d times, reading %zu of the water's targets and %s the mask; "
                    "the mirror's drawn %d times, reading %zu and %s the mask\n",
                    c.name, mainDraws, std::count_if(targets.begin(), targets.end(),
                                                     [&](const std::string& t) { return mainReads.count(t) > 0; }),
                    mainReads.count(mask) ? "reading" : "not reading", mirrorDraws,
                    std::count_if(targets.begin(), targets.end(),
                                  [&](const std::string& t) { return mirrorReads.count(t) > 0; }),
                    mirrorReads.count(mask) ? "reading" : "not reading");
        ASSERT_GT(mainDraws, 0) << "no ground drawn";
        for (const std::string& t : targets) {
            EXPECT_EQ(mainReads.count(t) > 0, c.sea && t == "oceanTexture") << "main " << t;
            EXPECT_EQ(mirrorReads.count(t), 0u) << "mirror " << t;
        }
        EXPECT_EQ(mainReads.count(mask) > 0, c.sea) << "main " << mask;
        std::printf("%s: unit 12 of the main pass holds texture %d\n", c.name, int(mainTargets->unit12));
        ASSERT_GT(mainTargets->draws, 0) << "the main pass asked nothing";
        EXPECT_EQ(mainTargets->unit12, 0) << "a texture on unit 12 of the main pass";
        if (c.sea) {
            std::printf("%s: the water's pass draws into %d colour attachments and %d draw buffers\n", c.name,
                        waterTargets->colourAttachments, waterTargets->drawBuffers);
            ASSERT_GT(waterTargets->draws, 0) << "the water's pass asked nothing";
            EXPECT_EQ(waterTargets->colourAttachments, 1) << "the water's colour targets";
            EXPECT_EQ(waterTargets->drawBuffers, 1) << "the water's draw buffers";
            ASSERT_GT(mirrorDraws, 0) << "no ground drawn in the mirror";
            EXPECT_EQ(mirrorReads.count(mask), 1u) << "mirror " << mask;
            continue;
        }
        EXPECT_EQ(mirrorDraws, 0) << "the mirror drawn with no sea in view";
        sea->alwaysDraw = true;
        const auto [forced, forcedReads] = framesReads(std::string("ground_reads_") + c.name + "_water_drawn",
                                                       mainDraws, mirrorDraws);
        sea->alwaysDraw = false;
        for (const std::string& t : targets)
            EXPECT_EQ(forcedReads.first.count(t), t == "oceanTexture" ? 1u : 0u) << "main " << t << ", water drawn";
        EXPECT_EQ(differingBytes(seen, forced), 0u) << "the picture without the composite";
    }
    scene.ocean->oceanCamera->removeChild(waterProbe.get());
    mainScene->removeChild(mainProbe.get());
}

// The water's second target as the water's camera had it before the ground
// told the water's pixels by the colour's alpha: 16-bit floats without
// alpha, of the colour's size and samples, whose x every program of the
// water's writes 0 (the clear leaves 1), on unit 12 of the main camera as
// "oceanDispTexture". All back as it was on destruction.
class SecondWaterTarget {
public:
    explicit SecondWaterTarget(KST::Ocean& ocean) : ocean_(ocean) {
        osg::Camera* camera = ocean.oceanCamera.get();
        KST::OceanNodeCallback* frame = KST::oceanNodeCallback(ocean);
        if (!camera || !frame || !ocean.oceanColorTexture) return;
        const auto colour = camera->getBufferAttachmentMap().find(osg::Camera::COLOR_BUFFER0);
        if (colour == camera->getBufferAttachmentMap().end()) return;
        std::vector<osg::Program*> programs = {ocean.waveProgram.get(), ocean.flatProgram.get()};
        for (const auto& p : frame->fewerPatchPrograms) programs.push_back(p.get());
        for (const auto& p : frame->unmirroredPrograms) programs.push_back(p.get());
        for (osg::Program* program : programs)
            for (unsigned i = 0; program && i < program->getNumShaders(); ++i) {
                osg::Shader* shader = program->getShader(i);
                if (shader->getType() != osg::Shader::FRAGMENT || texts_.count(shader)) continue;
                std::string text = shader->getShaderSource();
                const size_t end = text.rfind('}');
                if (text.find("gl_FragData[0]") == std::string::npos || end == std::string::npos) return;
                texts_[shader] = text;
                text.insert(end, "    gl_FragData[1] = vec4(0.0, 0.0, 0.0, 1.0);\n");
                shader->setShaderSource(text);
            }
        target_ = new osg::Texture2D;
        target_->setTextureSize(ocean.oceanColorTexture->getTextureWidth(), ocean.oceanColorTexture->getTextureHeight());
        target_->setInternalFormat(0x881B);  // GL_RGB16F_ARB
        target_->setSourceFormat(GL_RGBA);
        target_->setSourceType(GL_FLOAT);
        target_->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
        target_->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
        target_->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
        target_->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);
        camera->attach(osg::Camera::COLOR_BUFFER1, target_.get(), 0, 0, false, colour->second._multisampleSamples,
                       colour->second._multisampleColorSamples);
        camera->dirtyAttachmentMap();
        osg::StateSet* main = KST::theEarth->mainView->getCamera()->getOrCreateStateSet();
        main->addUniform(new osg::Uniform("oceanDispTexture", 12));
        main->setTextureAttributeAndModes(12, target_.get(), osg::StateAttribute::ON);
    }
    ~SecondWaterTarget() {
        for (const auto& [shader, text] : texts_) shader->setShaderSource(text);
        if (!target_) return;
        ocean_.oceanCamera->detach(osg::Camera::COLOR_BUFFER1);
        ocean_.oceanCamera->dirtyAttachmentMap();
        osg::StateSet* main = KST::theEarth->mainView->getCamera()->getOrCreateStateSet();
        main->removeUniform("oceanDispTexture");
        main->removeTextureAttribute(12, osg::StateAttribute::TEXTURE);
    }
    bool ready() const { return target_.valid(); }

private:
    KST::Ocean& ocean_;
    std::map<osg::ref_ptr<osg::Shader>, std::string> texts_;
    osg::ref_ptr<osg::Texture2D> target_;
};

// The ground tells the water's pixels by the alpha of the water's colour
// target, the share of the pixel's samples that drew water, where it read the
// second target's x, the share that did not: one read of one target for two,
// and the water's camera draws no second target. The picture is byte for
// byte the one of the water drawing its second target again and the ground
// reading both, in the program's four samples, along the coasts of
// kCoastViews.
TEST_F(ReferenceViewsTest, GroundTellsTheWatersPixelsByTheColoursAlpha) {
    ASSERT_TRUE(rendering_);
    const MirrorScene scene(home_);
    ASSERT_TRUE(scene.ready());
    KST::SeaInView* sea = KST::seaInView(*scene.ocean);
    ASSERT_TRUE(sea && sea->waitForCells()) << "the program runs without its land mask";
    const std::string file = "vpAtmoFragmentShaderSource.glsl";
    std::string bothTargets = KST::readShaderSource(KST::getGfxFolder() + "earth/" + file);
    const std::pair<std::string, std::string> edits[] = {
        {"uniform sampler2D oceanTexture;\n", "uniform sampler2D oceanTexture;\nuniform sampler2D oceanDispTexture;\n"},
        {"    vec4 water = texelFetch(oceanTexture, texel, 0);\n    if (water.a < 0.5)\n        return;\n"
         "    color.rgb = water.rgb;",
         "    if (texelFetch(oceanDispTexture, texel, 0).x > 0.5)\n        return;\n"
         "    color.rgb = texelFetch(oceanTexture, texel, 0).rgb;"}};
    for (const auto& [from, to] : edits) {
        const size_t at = bothTargets.find(from);
        ASSERT_NE(at, std::string::npos) << "the ground reads the water's two targets";
        bothTargets.replace(at, from.size(), to);
    }
    for (const CoastView& c : kCoastViews) {
        SCOPED_TRACE(c.name);
        KST::setCameraViewpoint(c.lat, c.lon, KST::sceneToEditorRange(c.rangeM), c.heading, c.pitch, 0.0, true);
        const std::string name = std::string("water_by_alpha_") + c.name;
        const View byAlpha = render(name.c_str());
        View byBoth;
        {
            SecondWaterTarget second(*scene.ocean);
            ASSERT_TRUE(second.ready()) << "the water's programs write no colour target";
            GroundFolder folder(std::map<std::string, std::string>{{file, bothTargets}});
            byBoth = render((name + "_both_targets").c_str());
        }
        const size_t differing = differingBytes(byAlpha, byBoth);
        std::printf("%s: %zu bytes differ from the ground reading both targets\n", c.name, differing);
        EXPECT_EQ(differing, 0u);
    }
}

// The faces a pass culls, as the driver reports them from within it: GL_BACK,
// GL_FRONT or GL_FRONT_AND_BACK, GL_NONE while culling is off.
class PassFaceCulling : public PassProbe {
public:
    explicit PassFaceCulling(osg::Camera* pass) : PassProbe(pass) {}
    void drawImplementation(osg::RenderInfo& info) const override {
        if (!inPass(info)) return;
        GLint mode = GL_NONE;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        culled = glIsEnabled(GL_CULL_FACE) ? GLenum(mode) : GLenum(GL_NONE);
        ++draws;
    }
    mutable GLenum culled = GL_INVALID_ENUM;
    mutable int draws = 0;
};

// The ground culls its back faces in the view: in the program's four-sample
// target the renderer shades every block of fragments it rasterizes, so the
// far side of the globe and the far flanks of the relief, hidden behind the
// near ones, cost in full. The driver reports from within the main camera's
// pass, under the terrain, the back faces culled, and from within the water's
// mirror both faces drawn (its vertices go down along their own normals).
// Over the ridge's coast, by day and by night, from out in space down to low
// over the sea and across the crest, the relief as it is and four times as
// high, each picture is the one of the ground drawn with both faces but for
// at most kFarFacePx pixels at the limb or the horizon, where a far face
// showed through a gap between tiles finer than a pixel (a speck lit as the
// back of the ground), and the ground shades fewer fragments in it.
constexpr size_t kFarFacePx = 26;  // 0.02 % of the view
size_t differingPixels(const View& a, const View& b) {
    size_t n = 0;
    for (size_t k = 0; k + 2 < a.picture.rgb.size() && k + 2 < b.picture.rgb.size(); k += 3)
        n += std::memcmp(&a.picture.rgb[k], &b.picture.rgb[k], 3) != 0;
    return n;
}
TEST_F(ReferenceViewsTest, GroundCullsTheBackFacesItHides) {
    ASSERT_TRUE(rendering_);
    const MirrorScene scene(home_);
    ASSERT_TRUE(scene.ready());
    KST::Earth& earth = *KST::theEarth;
    EXPECT_EQ(earth.numSamples, 4) << "the program's four-sample visual";
    geo::QuadtreeTerrainEngine* engine = earth.mapNode->getTerrainEngine();
    osg::StateSet* ground = engine->getOrCreateStateSet();
    osg::Camera* main = earth.mainView->getCamera();
    osg::ref_ptr<PassFaceCulling> inView = new PassFaceCulling(main);
    osg::ref_ptr<PassFaceCulling> inMirror = new PassFaceCulling(scene.ocean->reflectionCamera.get());
    osg::ref_ptr<osg::Geode> probe = new osg::Geode;
    probe->addDrawable(inView.get());
    probe->addDrawable(inMirror.get());
    engine->addChild(probe.get());
    const float scale = earth.getVerticalScale();
    const struct {
        const char* name;
        double lat, lon, rangeM, heading, pitch, sunLat, sunLon;
        float verticalScale;
        double mostShare;  // of the fragments shaded with both faces
    } kViews[] = {{"whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 1.0f, 0.6},
                  {"whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0, 1.0f, 0.6},
                  {"globe_aside", 10.0, 40.0, 3.0e7, 30.0, -70.0, 23.0, 10.0, 1.0f, 0.6},
                  {"ridge_coast_grazing", kRidgeLat, -1.31, 2.0e4, 90.0, 86.0, 20.0, -40.0, 1.0f, 0.8},
                  {"ridge_across_the_crest", kRidgeLat, -0.8, 3.0e4, 270.0, 80.0, 20.0, -40.0, 1.0f, 0.8},
                  {"ridge_four_times_as_high", kRidgeLat, -0.8, 3.0e4, 270.0, 80.0, 20.0, -40.0, 4.0f, 0.8},
                  {"ridge_from_above_at_dusk", kRidgeLat, -1.1, 2.0e5, 0.0, -60.0, 0.0, -95.0, 4.0f, 0.8}};
    ShadedFragmentsGiver counters(main);
    int mirrorDraws = 0;
    for (const auto& v : kViews) {
        earth.setSunPosition(v.sunLat, v.sunLon);
        earth.setVerticalScale(v.verticalScale);
        KST::setCameraViewpoint(v.lat, v.lon, KST::sceneToEditorRange(v.rangeM), v.heading, v.pitch, 0, true);
        render((std::string("back_faces_") + v.name + "_warm_up").c_str());
        // The tiles drawn now, those the warm-up paged in among them.
        engine->accept(counters);
        counters.reset();
        inView->draws = inMirror->draws = 0;
        const View culled = render((std::string("back_faces_") + v.name).c_str());
        const unsigned long long shadedCulled = counters.fragments();
        const GLenum viewCulls = inView->culled, mirrorCulls = inMirror->culled;
        const int viewDraws = inView->draws, mirrorDrawn = inMirror->draws;
        mirrorDraws += mirrorDrawn;
        const osg::StateAttribute::GLModeValue culling = ground->getMode(GL_CULL_FACE);
        ground->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
        engine->accept(counters);
        counters.reset();
        const View both = render((std::string("back_faces_") + v.name + "_both_faces").c_str());
        const unsigned long long shadedBoth = counters.fragments();
        if (culling == osg::StateAttribute::INHERIT)
            ground->removeMode(GL_CULL_FACE);
        else
            ground->setMode(GL_CULL_FACE, culling);
        const double share = shadedBoth ? double(shadedCulled) / double(shadedBoth) : 1.0;
        const size_t differing = differingPixels(culled, both);
        std::printf("%s: the ground shades %llu fragments against %llu with both faces (%.3f); %zu pixels differ; "
                    "the view culls 0x%x, the mirror 0x%x in %d draws\n",
                    v.name, shadedCulled, shadedBoth, share, differing, unsigned(viewCulls), unsigned(mirrorCulls),
                    mirrorDrawn);
        EXPECT_GT(viewDraws, 0) << v.name;
        EXPECT_EQ(viewCulls, GLenum(GL_BACK)) << v.name << ": the view's ground culls other faces";
        if (mirrorDrawn) {
            EXPECT_EQ(mirrorCulls, GLenum(GL_NONE)) << v.name << ": the mirror culls faces";
        }
        EXPECT_LE(differing, kFarFacePx) << v.name;
        EXPECT_GT(shadedBoth, 0u) << v.name;
        EXPECT_LE(share, v.mostShare) << v.name;
    }
    EXPECT_GT(mirrorDraws, 0) << "the mirror never drew the ground";
    counters.restore();
    engine->removeChild(probe.get());
    earth.setVerticalScale(scale);
}

// The ground's haze reads the air's tables once for both sides of its
// branches (the extinction upwards or downwards, the ray or the rays about
// the horizon): its picture is the one of the aerial perspective written with
// each side reading them itself, every byte within 1 level (the same sums in
// another order round apart), in views with the limb, the horizon and the
// high latitudes.
TEST_F(ReferenceViewsTest, GroundHazeReadsTheTablesOnceWithTheBranchingPicture) {
    ASSERT_TRUE(rendering_);
    ASSERT_TRUE(KST::theEarth->mapNode.valid());
    ASSERT_NE(kst_test::branchingScatteringText(), KST::earthServices.atmosphereTransmittanceShader)
        << "no aerial perspective to replace in the scattering text";
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    KST::theEarth->setSunPosition(23.0, 10.0);
    const struct {
        const char* name;
        double lat, lon, rangeM, pitch;
    } kViews[] = {{"haze_reads_whole_globe", 23.0, 10.0, 2.0e7, -90.0},
                  {"haze_reads_high_latitudes", 68.0, 0.0, 8.0e6, -90.0},
                  {"haze_reads_low_oblique", 39.3, -9.3, 1.0e5, 86.0}};
    for (const auto& v : kViews) {
        KST::setCameraViewpoint(v.lat, v.lon, KST::sceneToEditorRange(v.rangeM), 0, v.pitch, 0, true);
        const View once = render(v.name);
        kst_test::usePerPixelHaze(*KST::theEarth, true, true);
        const View branching = render((std::string(v.name) + "_branching").c_str());
        kst_test::usePerPixelHaze(*KST::theEarth, false);
        std::printf("%s: %zu bytes differ\n", v.name, differingBytes(once, branching));
        EXPECT_EQ(differingBytes(once, branching, 1), 0u) << v.name;
    }
    KST::theEarth->setOceanEnabled(true);
}

// How much a picture changes from pixel to pixel in the middle half of the
// frame: the mean absolute step to the right and downwards, in grey levels.
double pixelSteps(const View& v) {
    double sum = 0;
    int n = 0;
    for (int y = kHeight / 4; y < kHeight * 3 / 4; ++y)
        for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x, ++n)
            sum += std::abs(luminance(v.picture.at(x + 1, y)) - luminance(v.picture.at(x, y))) +
                   std::abs(luminance(v.picture.at(x, y + 1)) - luminance(v.picture.at(x, y)));
    return sum / n;
}

// Depth of field, set through the program's own setter (the Optical FX
// knobs' and the undo's): the whole globe with its focus on the ground below
// the camera keeps its detail, and with the focus a tenth of the way there
// the same ground is blurred, far smoother. Without depth of field the blur
// passes would only copy: the vertical one draws no pass and the picture is
// byte for byte the one of all three passes copying (depth of field on at
// strength 0).
TEST_F(ReferenceViewsTest, DepthOfFieldBlursOutOfFocusAndWithoutItDrawsNoBlurPass) {
    ASSERT_TRUE(rendering_);
    const auto setDof = undoServices().setDof;
    ASSERT_TRUE(setDof);
    ASSERT_TRUE(KST::theEarth->blurCamera.valid());
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    KST::theEarth->setSunPosition(23.0, 10.0);
    lookDown(23.0, 10.0, 2.0e7);
    osg::ref_ptr<PassCounter> blurs = new PassCounter;
    KST::theEarth->blurCamera->setInitialDrawCallback(blurs.get());
    setDof(0, 0);
    const View off = render("dof_off");
    EXPECT_EQ(blurs->passes, 0) << "a blur pass drawn without depth of field";
    setDof(0, 1);
    setDof(1, 0);
    const View copied = render("dof_strength_zero");
    EXPECT_GT(blurs->passes, 0) << "depth of field on without its blur pass";
    EXPECT_EQ(differingBytes(off, copied), 0u) << "bytes that the left-out blur pass changes";

    setDof(1, 100);
    setDof(2, 50);  // the focus at the camera's range: the ground below
    const View focused = render("dof_focused");
    setDof(2, 5);
    const View blurred = render("dof_out_of_focus");
    setDof(0, 0);
    setDof(1, 50);
    setDof(2, 50);
    KST::theEarth->blurCamera->setInitialDrawCallback(nullptr);
    KST::theEarth->setOceanEnabled(true);
    const double sharp = pixelSteps(off), inFocus = pixelSteps(focused), outOfFocus = pixelSteps(blurred);
    std::printf("steps between pixels: without depth of field %.3f, in focus %.3f, out of focus %.3f\n", sharp,
                inFocus, outOfFocus);
    ASSERT_GT(sharp, 0.5) << "no detail to blur";
    EXPECT_GT(inFocus, 0.8 * sharp) << "the ground in focus blurred";
    EXPECT_LT(outOfFocus, 0.6 * inFocus) << "the ground out of focus is not smoother";
}

// Counts the cull traversals that reach a node (a pass quad reached is drawn).
struct CullCounter : osg::NodeCallback {
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        if (nv && nv->asCullVisitor()) ++culls;
        traverse(node, nv);
    }
    std::atomic<int> culls{0};
};

// Without depth of field the main image goes to the window in one pass: the
// resolve into a texture of its own and the copy of that texture would draw
// the same bytes, so the resolve pass's quad is not drawn and the last pass
// reads the main target. The picture is byte for byte the one of the resolve
// and both blur passes copying (depth of field on at strength 0). The
// resolve's texture is made in the first frame that blurs: before it the
// context holds none (one of four bytes a pixel of the view on the old code).
TEST_F(ReferenceViewsTest, WithoutDepthOfFieldTheMainImageReachesTheWindowInOnePass) {
    ASSERT_TRUE(rendering_);
    const auto setDof = undoServices().setDof;
    ASSERT_TRUE(setDof);
    KST::Earth& earth = *KST::theEarth;
    osg::Group* passes = earth.postView->getSceneData()->asGroup();
    ASSERT_TRUE(passes && passes->getNumChildren() > 0 && passes->getChild(0)->asGeode());
    osg::Node* resolveQuad = passes->getChild(0);
    const unsigned last = passes->getChildIndex(earth.blurCamera.get()) + 1;
    ASSERT_LT(last, passes->getNumChildren());
    osg::Camera* lastPass = passes->getChild(last)->asCamera();
    ASSERT_TRUE(lastPass);
    ASSERT_TRUE(earth.blurCamera->getNumChildren() > 0 && earth.blurCamera->getChild(0)->getStateSet());
    const auto* resolved = dynamic_cast<const osg::Texture*>(
        earth.blurCamera->getChild(0)->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(resolved, nullptr);
    const unsigned context = earth.mainView->getCamera()->getGraphicsContext()->getState()->getContextID();
    osg::ref_ptr<CullCounter> resolves = new CullCounter;
    osg::ref_ptr<PassCounter> lasts = new PassCounter;
    resolveQuad->addCullCallback(resolves.get());
    lastPass->setInitialDrawCallback(lasts.get());
    lookAtTheWholeGlobeWithoutWaves();
    const struct {
        const char* name;
        int dofOn, strength;
        bool resolvePass;
    } kCases[] = {{"one_pass_dof_off", 0, 50, false}, {"one_pass_dof_strength_zero", 1, 0, true},
                  {"one_pass_dof_off_again", 0, 50, false}};
    std::vector<View> views;
    for (const auto& c : kCases) {
        setDof(0, c.dofOn);
        setDof(1, c.strength);
        resolves->culls = 0, lasts->passes = 0;
        views.push_back(render(c.name));
        std::printf("%s: the resolve pass's quad drawn in %d frames, the last pass in %d\n", c.name,
                    int(resolves->culls), int(lasts->passes));
        EXPECT_EQ(resolves->culls > 0, c.resolvePass) << c.name;
        // Made by the first frame that blurs, and kept after it.
        const bool made = resolved->getTextureObject(context) != nullptr;
        std::printf("%s: the resolve's texture %s\n", c.name, made ? "made" : "not made");
        EXPECT_EQ(made, &c != kCases) << c.name;
        EXPECT_GT(lasts->passes, 0) << c.name << ": nothing drawn into the window";
        EXPECT_EQ(differingBytes(views.front(), views.back()), 0u) << c.name;
    }
    setDof(0, 0);
    setDof(1, 50);
    resolveQuad->removeCullCallback(resolves.get());
    lastPass->setInitialDrawCallback(nullptr);
    KST::theEarth->setOceanEnabled(true);
}

// The program's tile textures let their pictures go once uploaded: the
// globe seen again after a close look elsewhere (other tiles loaded, the
// first ones drawn again) and after the context lost the tiles' texture
// objects (every tile decoded and uploaded again) is byte for byte the first
// picture.
TEST_F(ReferenceViewsTest, TilesDrawnAgainAfterTheirPicturesWentKeepThePicture) {
    ASSERT_TRUE(rendering_);
    ASSERT_TRUE(KST::theEarth->mapNode.valid());
    KST::theEarth->setOceanEnabled(false);  // its waves run on a clock of their own
    KST::theEarth->setSunPosition(23.0, 10.0);
    // The view drawn until its tiles have all arrived.
    const auto settled = [](const char* name) {
        View v = render(name);
        for (int i = 0; i < 30; ++i) {
            View next = render(name);
            const bool same = next.picture.rgb == v.picture.rgb;
            v = std::move(next);
            if (same && !(shellServices.sceneNeedsFrames && shellServices.sceneNeedsFrames())) break;
        }
        return v;
    };
    lookDown(23.0, 10.0, 2.0e7);
    const View first = settled("tiles_first");
    osg::GraphicsContext* gc = KST::theEarth->mainView->getCamera()->getGraphicsContext();
    ASSERT_NE(gc, nullptr);
    const unsigned context = gc->getState()->getContextID();
    osg::Node* terrain = KST::theEarth->mapNode->getTerrainEngine();
    kst_test::TileTextures uploaded(context);
    terrain->accept(uploaded);
    ASSERT_GT(uploaded.uploaded, 0) << "tile textures the program's map drew";
    EXPECT_EQ(uploaded.uploadedWithPicture, 0) << "tile textures holding their picture after the upload";
    const auto differingBytes = [&first](const View& v) {
        size_t differing = 0;
        for (size_t k = 0; k < first.picture.rgb.size(); ++k) differing += first.picture.rgb[k] != v.picture.rgb[k];
        return differing;
    };

    lookDown(48.85, 2.35, 2.0e5);
    settled("tiles_close");
    lookDown(23.0, 10.0, 2.0e7);
    EXPECT_EQ(differingBytes(settled("tiles_again")), 0u) << "bytes the tiles drawn again change";

    kst_test::TileTextures lost(context, gc->getState());
    terrain->accept(lost);
    EXPECT_EQ(differingBytes(render("tiles_uploaded_again")), 0u) << "bytes the tiles uploaded again change";
    kst_test::TileTextures again(context);
    terrain->accept(again);
    EXPECT_GT(again.uploaded, 0) << "tile textures drawn again";
    EXPECT_EQ(again.uploadedWithPicture, 0) << "pictures decoded again and kept after the second upload";
    KST::theEarth->setOceanEnabled(true);
}


// A lights layer as the program binds one ("VADI": shared and hidden, sampled
// as "textureCitiesBoundariesLightsLayer" through "vadiMat", its blue channel
// the city lights), made for the test in the build folder: a plate carree
// picture of 2048 x 1024 texels, dark but for a lit disc of kCityRadiusDeg
// around each place.
constexpr double kCityRadiusDeg = 1.5;

osg::ref_ptr<geo::ImageLayer> lightsLayerWithCities(std::initializer_list<std::pair<double, double>> cities) {
    constexpr int w = 2048, h = 1024;
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);   // B, G, R, A, rows from the north
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double lat = 90.0 - (y + 0.5) * 180.0 / h, lon = -180.0 + (x + 0.5) * 360.0 / w;
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            p[3] = 255;
            for (auto [cityLat, cityLon] : cities)
                if (std::hypot(lat - cityLat, (lon - cityLon) * std::cos(cityLat * M_PI / 180.0)) < kCityRadiusDeg)
                    p[0] = 255;
        }
    const char* bin = std::getenv("KST_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(bin ? bin : ".") / "reference_lights_layer";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(kst_test::writePlateCarreeStore(folder / "VADI.mbtiles", u"VADI", pixels, w, h));
    geo::MBTilesTileSourceOptions store;
    store.url() = (folder / "VADI.mbtiles").string();
    store.format() = std::string("JXL");
    geo::ImageLayerOptions options("VADI", store);
    options.shared() = true;
    options.visible() = false;
    options.shareTexUniformName() = std::string("textureCitiesBoundariesLightsLayer");
    options.shareTexMatUniformName() = std::string("vadiMat");
    return new geo::ImageLayer(options);
}

// The city lights shine on the night side only. The sun over the Sahara
// (23 N, 10 E), the camera above the evening terminator (23 N, 100 E): a city
// 50 degrees from the sun's point (its sun 40 degrees high) and one 130
// degrees from it (40 degrees below the horizon), both lit in the layer. By
// day the lights add nothing: the city's pixels are those of the picture with
// the lights off, each byte within 1 level; by night the city shows its lights.
constexpr double kNightLightsRise = 60.0;   // mean grey levels the lit disc gains at night, at least

TEST_F(ReferenceViewsTest, CityLightsShineOnTheNightSideOnly) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    const std::pair<double, double> day{23.0, 60.0}, night{23.0, 140.0};
    osg::ref_ptr<geo::ImageLayer> lights = lightsLayerWithCities({day, night});
    const int shownBefore = earth.getCitylightsLayer();
    earth.addImageLayer(lights.get());
    earth.setCitylightsLayer(int(earth.map->getImageLayers().size()) - 1);
    earth.setOceanEnabled(false);
    earth.setSunPosition(23.0, 10.0);
    lookDown(23.0, 100.0, 2.0e7);
    const View on = render("city_lights");
    earth.setCitylightsLayer(-1);
    const View off = render("city_lights_off");
    earth.removeImageLayer(lights.get());
    earth.setCitylightsLayer(shownBefore);
    earth.setOceanEnabled(true);

    const auto discPixels = [&](std::pair<double, double> city, const View& v) {
        std::vector<std::pair<int, int>> pixels;
        int cx = 0, cy = 0;
        EXPECT_TRUE(placeOnPicture(v, city.first, city.second, cx, cy)) << city.first << ", " << city.second;
        for (int y = std::max(0, cy - 8); y <= std::min(kHeight - 1, cy + 8); ++y)
            for (int x = std::max(0, cx - 8); x <= std::min(kWidth - 1, cx + 8); ++x) pixels.push_back({x, y});
        return pixels;
    };
    int dayWorst = 0;
    for (auto [x, y] : discPixels(day, on))
        for (int c = 0; c < 3; ++c) dayWorst = std::max(dayWorst, std::abs(on.picture.at(x, y)[c] - off.picture.at(x, y)[c]));
    int nx = 0, ny = 0;
    ASSERT_TRUE(placeOnPicture(on, night.first, night.second, nx, ny));
    const rv::Rgb lit = on.picture.mean(nx, ny, 1), dark = off.picture.mean(nx, ny, 1);
    std::printf("city by day: at most %d levels from the lights off; by night %.0f %.0f %.0f (lights off %.0f %.0f %.0f)\n",
                dayWorst, lit.r, lit.g, lit.b, dark.r, dark.g, dark.b);
    EXPECT_LE(dayWorst, 1) << "the city lights shine by day";
    EXPECT_GE((lit.r + lit.g + lit.b - dark.r - dark.g - dark.b) / 3.0, kNightLightsRise) << "no city lights at night";
}

// The program's own project in a build without the lights store: the project
// switches the city lights on and the map set-up gives them the index the
// lights layer would have had, but no layer is there, so nothing is bound to
// the lights' sampler. The ground's program is made without the lights
// function's body (it would read an unbound texture), and the night side is
// the picture with the lights switched off, byte for byte.
TEST_F(ReferenceViewsTest, NoLightsStoreLeavesTheLightsOut) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    ASSERT_FALSE(mapLayerRefs.lightsLayers[0].valid()) << "this build has a lights store";
    const int shown = earth.getCitylightsLayer();
    std::printf("the project's city lights: %d, layer index %d\n", int(projectHeader.mapOption3782), shown);
    ASSERT_NE(projectHeader.mapOption3782, 0) << "the project does not switch the lights on";
    ASSERT_TRUE(shown >= 0 && shown < 16) << "the map set-up gave the lights no index";
    std::map<std::string, geo::VirtualProgram::Entry> entries;
    geo::VirtualProgram::get(earth.mapNode->getStateSet())->copyEntriesInto(entries);
    EXPECT_EQ(entries.at("CitiesBoundariesLights_apply").source.find("textureCitiesBoundariesLightsLayer"),
              std::string::npos) << "the ground samples the lights of a layer that is not there";
    earth.setSunPosition(23.0, 10.0);
    lookDown(23.0, 100.0, 2.0e7);   // the evening terminator, the night side at the left
    const View set = render("no_lights_store");
    earth.setCitylightsLayer(-1);
    const View off = render("no_lights_store_lights_off");
    earth.setCitylightsLayer(shown);
    EXPECT_EQ(differingBytes(set, off), 0u);
}

// The sea's edge near the limb over the Arctic, the whole globe seen from
// above central Europe as a new project shows it: the pixels whose ground
// lies north of 60 N within kLimbBandPx of the limb have water where the land
// mask (its deepest level, between its four nearest texels) says sea and none
// where it says land, kMaskEdgeMargin either side of the coast left out. The
// mask read at the level of the pixel's longer side on it (the filter's own
// choice at these grazing angles) drew the sea's edge in blocks several
// pixels wide along the coasts: 5.0 % of the sea without water and 6.5 % of
// the land with water; the shorter side's level gave 2.4 % and 2.6 %, and the
// mask read at its tile's own texels gives 1.7 % and 1.5 %.
constexpr double kLimbBandPx = 40.0, kArcticMaskMismatchShare = 0.025;

TEST_F(ReferenceViewsTest, ArcticCoastsNearTheLimbFollowTheMask) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    earth.setSunPosition(60.0, 15.0);
    lookDown(50.0, 15.0, 2.0e7);
    earth.setGroundAtmosphereStrength(0.0f);
    const View wet = render("arctic_limb");
    earth.setOceanEnabled(false);
    const View dry = render("arctic_limb_without_ocean");
    earth.setOceanEnabled(true);
    earth.setGroundAtmosphereStrength(1.0f);
    kst_test::StoreTexels mask("LandMask");
    ASSERT_TRUE(mask.valid());
    osg::EllipsoidModel wgs84;
    const osg::Vec3d eye = wet.camera.eye();
    const rv::Disc limb = rv::computedDisc(wet.camera);
    int sea = 0, land = 0, drySea = 0, wetLand = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double inside = limb.radius - std::hypot(x - limb.x, y - limb.y);
            if (inside < 1.5 || inside > kLimbBandPx) continue;
            const osg::Vec3d d = wet.camera.ray(x, y);
            const double t = rv::rayMeetsEllipsoid(eye, d);
            if (t <= 0.0) continue;
            const osg::Vec3d p = eye + d * t;
            double lat = 0, lon = 0, h = 0;
            wgs84.convertXYZToLatLongHeight(p.x(), p.y(), p.z(), lat, lon, h);
            if (lat * 180.0 / M_PI < 60.0) continue;
            const double m = mask.bilinear(mask.maxLevel(), lat * 180.0 / M_PI, lon * 180.0 / M_PI).r / 255.0;
            const bool water = waterAt(wet, dry, x, y);
            if (m < 0.5 - kMaskEdgeMargin) ++sea, drySea += !water;
            else if (m > 0.5 + kMaskEdgeMargin) ++land, wetLand += water;
        }
    std::printf("Arctic near the limb: %d sea pixels (%d without water), %d land pixels (%d with water)\n", sea,
                drySea, land, wetLand);
    ASSERT_GT(sea, 1000);
    ASSERT_GT(land, 1000);
    EXPECT_LE(drySea, kArcticMaskMismatchShare * sea) << "sea without water near the limb";
    EXPECT_LE(wetLand, kArcticMaskMismatchShare * land) << "water on land near the limb";
}


// The ground's lighting stage as it read the land mask before: at the level
// of the pixel's shorter side on the mask, worked out per pixel from the
// mask's derivatives (empty when the program's text is not the one edited).
std::string groundWithShorterSideLandMask(const std::string& text) {
    const std::string read = "textureLod(landMaskTexture0, kst_landMaskUv, ";
    const std::string isLand = "bool kst_isLand()";
    const std::string apply = "#if defined(KST_MIRROR_PASS) || defined(KST_OCEAN_COMPOSITE)\n";
    std::string edited = text;
    const size_t at = edited.find(read);
    const size_t level = at == std::string::npos ? at : at + read.size();
    const size_t close = level == std::string::npos ? level : edited.find(')', level);
    if (close == std::string::npos || edited.find(isLand) == std::string::npos ||
        edited.find(apply, edited.find("void atmo_apply")) == std::string::npos)
        return std::string();
    edited.replace(level, close - level, "kst_landMaskLod");
    edited.insert(edited.find(isLand),
                  "float kst_landMaskLod = 0.0;\n"
                  "void kst_chooseLandMaskLod()\n{\n"
                  "    vec2 size = vec2(textureSize(landMaskTexture0, 0));\n"
                  "    vec2 dx = dFdx(kst_landMaskUv) * size, dy = dFdy(kst_landMaskUv) * size;\n"
                  "    float longer = max(length(dx), length(dy));\n"
                  "    float shorter = abs(dx.x * dy.y - dx.y * dy.x) / max(longer, 1e-6);\n"
                  "    kst_landMaskLod = log2(max(shorter, 1e-6));\n}\n");
    const size_t body = edited.find(apply, edited.find("void atmo_apply")) + apply.size();
    edited.insert(body, "    if (landMaskUsed.x > 0.5)\n        kst_chooseLandMaskLod();\n");
    return edited;
}

// The ground reads the land mask at its tile's own texels, with no level of
// detail worked out per pixel. Against the level of the pixel's shorter side
// on the mask, worked out per pixel from the mask's derivatives as the ground
// did before, the pictures (with the water and the haze) differ only in some
// of the sea's edge pixels, by the water's colour against the land's: 417,
// 274 and 166 pixels of 921,600 in the whole globe's views (there the tiles
// stop refining with two or three texels to a pixel and the shorter side's
// level was 1 to 1.5; the edge at the tile's texels follows the mask's
// deepest level more closely, see ArcticCoastsNearTheLimbFollowTheMask), none
// over a coast seen from above or low towards the horizon. The mask read a
// level and a half coarser gives 396 and 2,538 pixels there.
constexpr size_t kGlobeLandMaskPixels = 800, kCoastLandMaskPixels = 40;

TEST_F(ReferenceViewsTest, GroundReadsTheLandMaskAtItsTilesTexelsWithinTolerance) {
    ASSERT_TRUE(rendering_);
    KST::Ocean* ocean = waterWithItsCells();
    ASSERT_NE(ocean, nullptr) << "the program runs without its land mask";
    const std::string program = KST::readShaderSource(KST::getGfxFolder() + "earth/vpAtmoFragmentShaderSource.glsl");
    const std::string shorterSide = groundWithShorterSideLandMask(program);
    ASSERT_FALSE(shorterSide.empty()) << "the ground's text reads the mask otherwise";
    EXPECT_EQ(groundLightingStage().find("dFd"), std::string::npos) << "the ground works out derivatives per pixel";
    struct Look {
        const char* name;
        double sunLat, sunLon, lat, lon, rangeM, pitch;
        size_t pixels;  // at most this many differ
    };
    const Look looks[] = {{"mask_arctic_limb", 60.0, 15.0, 50.0, 15.0, 2.0e7, -90.0, kGlobeLandMaskPixels},
                          {"mask_whole_globe", 23.0, 10.0, 23.0, 10.0, 2.0e7, -90.0, kGlobeLandMaskPixels},
                          {"mask_globe_from_8000_km", 23.0, 10.0, 23.0, 10.0, 8.0e6, -90.0, kGlobeLandMaskPixels},
                          {"mask_coast_from_above", 23.0, 10.0, 39.3, -9.3, 2.0e5, -90.0, kCoastLandMaskPixels},
                          {"mask_coast_low_oblique", 23.0, 10.0, 39.3, -9.3, 1.0e5, 86.0, kCoastLandMaskPixels}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        KST::theEarth->setSunPosition(look.sunLat, look.sunLon);
        KST::setCameraViewpoint(look.lat, look.lon, KST::sceneToEditorRange(look.rangeM), 0.0, look.pitch, 0.0, true);
        render((std::string(look.name) + "_warm_up").c_str());
        const View own = settledWaterView(look.name, *ocean);
        View perPixel;
        {
            GroundFolder folder({{"vpAtmoFragmentShaderSource.glsl", shorterSide}});
            EXPECT_NE(groundLightingStage().find("dFdx"), std::string::npos);
            render((std::string(look.name) + "_shorter_side_warm_up").c_str());
            perPixel = settledWaterView(std::string(look.name) + "_shorter_side", *ocean);
        }
        const size_t pixels = differingPixels(own, perPixel);
        const Difference apart = differenceOf(own, perPixel);
        std::printf("%s: %zu pixels differ from the mask read at the pixel's shorter side, by at most %d levels\n",
                    look.name, pixels, apart.most);
        EXPECT_LE(pixels, look.pixels);
    }
}

}  // namespace

// Space in rings beyond the air's rim on the picture (from `fromPx` to `toPx`
// pixels outside the disc of the air's top), the rays that miss the air alone.
rv::Darkness spaceBeyondTheRim(const View& v, double fromPx, double toPx) {
    const rv::Disc air = rv::computedDisc(v.camera, airTopM());
    const osg::Vec3d eye = v.camera.eye();
    std::vector<int> levels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double r = std::hypot(x - air.x, y - air.y) - air.radius;
            if (r >= fromPx && r < toPx && rv::rayMeetsEllipsoid(eye, v.camera.ray(x, y), airTopM() + 50000.0) < 0.0)
                levels.push_back(v.picture.brightest(x, y));
        }
    rv::Darkness d;
    d.pixels = int(levels.size());
    if (levels.empty()) return d;
    std::sort(levels.begin(), levels.end());
    d.mean = std::accumulate(levels.begin(), levels.end(), 0.0) / double(levels.size());
    d.percentile99 = levels[std::min(levels.size() - 1, size_t(double(levels.size()) * 0.99))];
    return d;
}

float flareIntensity() {
    float flare = -1.0f;
    KST::theEarth->flareCamera->getStateSet()->getUniform("intensity")->get(flare);
    return flare;
}

// The whole globe from 20,000 km above northern Italy with the sun placed
// about the view: behind the globe, beside it, just outside the frame and
// behind the camera (seen by a user as the lit face of a new project's globe).
// The flare belongs to a sun in view; with the sun out of view its strength
// is 0 and space beyond the air's rim, the Milky Way hidden, is black in
// every ring out from the rim (mean below kNoHazeMean, 99th percentile at
// most kNoHazePercentile99; 0 and 0 measured). With the sun behind the camera
// the cull's pixel size of it is negative and its window place mirrored, and
// the flare was lit at full strength (1.0) whenever that place fell off the
// picture, as it does for the lit face of a new project's globe. A sun in
// view at the top right keeps its flare.
constexpr double kNoHazeMean = 0.5;
constexpr int kNoHazePercentile99 = 1;

TEST_F(ReferenceViewsTest, SpaceStaysBlackWithTheSunOutOfView) {
    ASSERT_TRUE(rendering_);
    const unsigned mask = KST::theEarth->milkyWay->getNodeMask();
    KST::theEarth->milkyWay->setNodeMask(0);
    struct Placement {
        const char* name;
        double thetaDeg, bearingDeg;
    };
    const Placement placements[] = {
        {"behind_the_globe", 0.0, 45.0},
        {"off_the_top_right", 35.0, 45.0},
        {"beside_the_globe", 90.0, 45.0},
        {"behind_the_camera_top_right", 120.0, 45.0},
        {"behind_the_camera_right", 140.0, 60.0},
        {"behind_the_camera_far_right", 110.0, 90.0},
        {"straight_behind_the_camera", 180.0, 0.0},
    };
    for (const Placement& p : placements) {
        placeSunFromView(45.0, 10.0, p.thetaDeg, p.bearingDeg);
        lookDown(45.0, 10.0, 2.0e7);
        const View v = render(("sun_" + std::string(p.name)).c_str());
        const float flare = flareIntensity();
        EXPECT_EQ(flare, 0.0f) << p.name << ": a flare of a sun out of view";
        for (auto [from, to] : {std::pair{2.0, 10.0}, {10.0, 30.0}, {30.0, 80.0}, {80.0, 1000.0}}) {
            const rv::Darkness d = spaceBeyondTheRim(v, from, to);
            std::printf("sun %s (flare %.2f), space %g-%g px beyond the rim: mean %.2f, 99th percentile %d over %d px\n",
                        p.name, flare, from, to, d.mean, d.percentile99, d.pixels);
            EXPECT_GT(d.pixels, 1000) << p.name << ", " << from << " px";
            EXPECT_LT(d.mean, kNoHazeMean) << p.name << ", " << from << "-" << to << " px: haze over space";
            EXPECT_LE(d.percentile99, kNoHazePercentile99) << p.name << ", " << from << "-" << to << " px: haze over space";
        }
    }
    placeSunFromView(45.0, 10.0, 20.0, 45.0);
    lookDown(45.0, 10.0, 2.0e7);
    render("sun_in_view_top_right");
    EXPECT_GT(flareIntensity(), 0.0f) << "no flare of the sun in view";
    KST::theEarth->milkyWay->setNodeMask(mask);
}

namespace {

// The direction of the galactic centre (right ascension 266.405, declination
// -28.936 degrees) on the Milky Way's sphere: the panorama's column runs
// against the right ascension around the sphere's z axis, its rows with the
// declination, and the sphere turns with the node's matrix.
osg::Vec3d galacticCentre() {
    const double a = osg::DegreesToRadians(360.0 - 266.405), dec = osg::DegreesToRadians(-28.936);
    const osg::Vec3d local(std::cos(dec) * std::cos(a), std::cos(dec) * std::sin(a), std::sin(dec));
    const auto* node = dynamic_cast<osg::MatrixTransform*>(KST::theEarth->milkyWay.get());
    osg::Vec3d g = node ? osg::Matrixd::transform3x3(local, node->getMatrix()) : local;
    g.normalize();
    return g;
}

}  // namespace

// The Milky Way's bulge beside the globe, as it stands beside the sun in
// December (the haze a user saw on the sun's side of a new project's movie):
// the whole globe from 20,000 km with the galactic centre straight behind it
// and 18 degrees from the view's middle on two sides, the sun behind the
// camera. Space beyond the air's rim shows the band as a faint glow with its
// stars: mean below kBulgeMean, 99th percentile below kBulgePercentile99
// (6.6-7.8 and 18-19 measured; the panorama's glow ten times brighter gave
// 16.5-18.6 and 36-44, a grey haze over the frame around the globe), the
// brightest star at least kStarContrast above that percentile (16-19
// measured), and black with the Milky Way hidden.
constexpr double kBulgeMean = 10.0;
constexpr int kBulgePercentile99 = 28, kStarContrast = 10;

TEST_F(ReferenceViewsTest, MilkyWayBesideTheGlobeIsAFaintBand) {
    ASSERT_TRUE(rendering_);
    const osg::Vec3d centre = galacticCentre();
    osg::Vec3d aside = centre ^ osg::Z_AXIS;
    aside.normalize();
    const unsigned mask = KST::theEarth->milkyWay->getNodeMask();
    struct Pose {
        const char* name;
        double offDeg, turnDeg;
    };
    for (const Pose& p : {Pose{"behind", 0.0, 0.0}, Pose{"beside", 18.0, 0.0}, Pose{"beside_turned", 18.0, 90.0}}) {
        const osg::Vec3d axis = osg::Quat(osg::DegreesToRadians(p.turnDeg), centre) * aside;
        const osg::Vec3d below = osg::Quat(osg::DegreesToRadians(p.offDeg), axis) * (-centre);
        const double lat = osg::RadiansToDegrees(std::asin(below.z())), lon = osg::RadiansToDegrees(std::atan2(below.y(), below.x()));
        placeSunFromView(lat, lon, 160.0, 45.0);
        lookDown(lat, lon, 2.0e7);
        const View seen = render(("milky_way_bulge_" + std::string(p.name)).c_str());
        const rv::Darkness d = spaceBeyondTheRim(seen, 2.0, 1000.0);
        const osg::Vec3d eye = seen.camera.eye();
        int brightest = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (rv::rayMeetsEllipsoid(eye, seen.camera.ray(x, y), airTopM() + 50000.0) < 0.0)
                    brightest = std::max(brightest, seen.picture.brightest(x, y));
        KST::theEarth->milkyWay->setNodeMask(0);
        const rv::Darkness hidden = spaceBeyondTheRim(render(("milky_way_bulge_" + std::string(p.name) + "_hidden").c_str()), 2.0, 1000.0);
        KST::theEarth->milkyWay->setNodeMask(mask);
        std::printf("bulge %s (below %.1f, %.1f): space mean %.2f, 99th percentile %d, brightest %d over %d px; hidden "
                    "mean %.2f, 99th percentile %d\n", p.name, lat, lon, d.mean, d.percentile99, brightest, d.pixels,
                    hidden.mean, hidden.percentile99);
        EXPECT_GT(d.pixels, kWidth * kHeight / 3) << p.name;
        EXPECT_LT(d.mean, kBulgeMean) << p.name << ": the Milky Way as a haze over space";
        EXPECT_LT(d.percentile99, kBulgePercentile99) << p.name << ": the Milky Way as a haze over space";
        EXPECT_GE(brightest - d.percentile99, kStarContrast) << p.name << ": no stars over the band";
        EXPECT_LT(hidden.mean, kNoHazeMean) << p.name << ": a glow in space without the Milky Way";
        EXPECT_LE(hidden.percentile99, kNoHazePercentile99) << p.name << ": a glow in space without the Milky Way";
    }
}

constexpr double kPerPixelMean = 0.15;

// The Milky Way is worked out per pixel over one quad, not drawn as a sphere
// of 160,400 vertices (nearly all of them off the view or facing away, at
// 1280 x 720 some 20 ms of processor time a frame): its picture is the
// tessellated sphere's within the facets' own error, in the whole globe by
// day and by night, the high latitudes, low over a coast towards the horizon
// by night (the stars over the upper half of the frame) and the galactic
// centre behind the globe: a mean below kPerPixelMean and at most one byte in
// 10,000 more than 8 levels off (measured: means 0.0001-0.084, at most 9
// levels, in one byte, a star low over the horizon).
TEST_F(ReferenceViewsTest, MilkyWayPerPixelIsTheTessellatedSphere) {
    ASSERT_TRUE(rendering_);
    KST::Earth& earth = *KST::theEarth;
    ASSERT_TRUE(earth.milkyWay.valid() && earth.milkyWay->asGroup() && earth.milkyWay->asGroup()->getNumChildren());
    osg::Geode* geode = earth.milkyWay->asGroup()->getChild(0)->asGeode();
    ASSERT_TRUE(geode && geode->getNumDrawables() == 1);
    osg::ref_ptr<osg::Drawable> own = geode->getDrawable(0);
    auto* vertices = own->asGeometry() ? own->asGeometry()->getVertexArray() : nullptr;
    ASSERT_NE(vertices, nullptr);
    EXPECT_LE(vertices->getNumElements(), 4u) << "the Milky Way drawn through a sphere's vertices";
    auto* panorama = dynamic_cast<osg::Texture*>(
        own->getStateSet() ? own->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE) : nullptr);
    ASSERT_NE(panorama, nullptr);
    const osg::ref_ptr<osg::ShapeDrawable> sphere = kst_test::tessellatedMilkyWay(panorama);
    earth.setOceanEnabled(false);  // its waves run on a clock of their own
    const osg::Vec3d centre = galacticCentre();
    const double centreLat = osg::RadiansToDegrees(std::asin(-centre.z()));
    const double centreLon = osg::RadiansToDegrees(std::atan2(-centre.y(), -centre.x()));
    const struct {
        const char* name;
        double lat, lon, rangeM, heading, pitch, sunLat, sunLon;
    } kViews[] = {{"per_pixel_whole_globe_day", 23.0, 10.0, 2.0e7, 0.0, -90.0, 23.0, 10.0},
                  {"per_pixel_high_latitudes", 68.0, 0.0, 8.0e6, 0.0, -90.0, 23.0, 10.0},
                  {"per_pixel_low_oblique_night", 39.3, -9.3, 1.0e5, 0.0, 86.0, -20.0, 170.0},
                  {"per_pixel_galactic_centre", centreLat, centreLon, 2.0e7, 0.0, -90.0, -centreLat, centreLon + 160.0},
                  {"per_pixel_whole_globe_night", -23.0, -170.0, 2.0e7, 0.0, -90.0, 23.0, 10.0}};
    for (const auto& v : kViews) {
        earth.setSunPosition(v.sunLat, v.sunLon);
        KST::setCameraViewpoint(v.lat, v.lon, KST::sceneToEditorRange(v.rangeM), v.heading, v.pitch, 0, true);
        const View perPixel = render(v.name);
        geode->setDrawable(0, sphere.get());
        const View tessellated = render((std::string(v.name) + "_tessellated").c_str());
        geode->setDrawable(0, own.get());
        earth.setMilkyWayVisible(false);
        const View none = render((std::string(v.name) + "_no_milky_way").c_str());
        earth.setMilkyWayVisible(true);
        double sum = 0;
        int worst = 0;
        size_t over8 = 0;
        for (size_t k = 0; k < perPixel.picture.rgb.size(); ++k) {
            const int d = std::abs(int(perPixel.picture.rgb[k]) - int(tessellated.picture.rgb[k]));
            sum += d, worst = std::max(worst, d), over8 += d > 8;
        }
        const double mean = sum / double(perPixel.picture.rgb.size());
        std::printf("%s: the Milky Way changes %zu bytes; per pixel against the sphere: mean %.4f, most %d, %zu bytes "
                    "by more than 8\n", v.name, differingBytes(tessellated, none), mean, worst, over8);
        EXPECT_GT(differingBytes(tessellated, none), 0u) << v.name << ": no Milky Way in the view";
        EXPECT_LT(mean, kPerPixelMean) << v.name;
        EXPECT_LE(over8, perPixel.picture.rgb.size() / 10000) << v.name;
    }
    earth.setOceanEnabled(true);
}
