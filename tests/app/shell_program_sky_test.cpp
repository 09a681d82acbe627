// The running program's pictures of the sky model, the drop shadow and the
// route line: the moon's disc where the sky model's date puts it, at the
// moon scale set and gone with the starry sky switched off; a screen-fixed
// text's shadow shifted by the direction and distance set, none for a text
// that casts none; a route seen from 1 km drawn on the terrain.
// OpenSceneGraph before Xlib, whose macros clash with its names.
#include <osg/Camera>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgTerrain/Layer>
#include <osgTerrain/TerrainTile>
#include <osgViewer/View>

#include "editor/scene_edit_services.h"
#include "geo/imagery_ahead.h"
#include "globe/earth.h"
#include "project/altitude.h"
#include "globe/camera/manipulator.h"
#include "globe/scene.h"
#include "scene/routes/itinerary.h"
#include "scene/text.h"
#include "sky/clouds/cloud_shells.h"
#include "sky/clouds/cloud_shells_internal.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/ephemeris/nodes/sky_nodes.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"

#include "tests/app/shell_program_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "files/project_file.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/route_objects.h"
#include "gui/control.h"
#include "maps/maps.h"
#include "maps/routeline/routeline.h"
#include "project/header_fields.h"
#include "project/project.h"

namespace {

using ShellProgramSky = kst_program_test::ShellProgram;

// One frame of the 3D view as the program draws it (tiles loaded), rows top first, B, G, R.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> bgr;
    int luminance(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return -1;
        const uint8_t* p = &bgr[(size_t(y) * size_t(w) + size_t(x)) * 3];
        return (p[0] + p[1] + p[2]) / 3;
    }
};
Picture grab() {
    Picture p;
    p.w = renderWidth, p.h = renderHeight;
    p.bgr.assign(size_t(p.w) * size_t(p.h) * 3, 0);
    EXPECT_EQ(KST::renderFrameWithCamera(p.bgr.data(), p.w, p.h, 0, 0, true), 1);
    return p;
}

// ---- The moon ---------------------------------------------------------------------------------

osgEphemeris::EphemerisModel* skyModel() {
    return KST::theEarth ? dynamic_cast<osgEphemeris::EphemerisModel*>(KST::theEarth->ephemeris.get()) : nullptr;
}

// The moon's centre as the sky model places it: its azimuth and elevation for
// the model's observer, in that observer's east-north-up frame, at the
// distance the model draws it; earth-centred metres.
osg::Vec3d moonWorldCentre() {
    const EphemerisData* d = skyModel()->getEphemerisData();
    const double az = d->moon.azimuth, el = d->moon.elevation;
    const osg::Vec3d local(std::sin(az) * std::cos(el), std::cos(az) * std::cos(el), std::sin(el));
    osg::Matrixd frame;
    KST::theEarth->ellipsoid->computeLocalToWorldTransformFromLatLongHeight(
        osg::DegreesToRadians(d->latitude), osg::DegreesToRadians(d->longitude), 0.0, frame);
    frame.setTrans(0, 0, 0);
    return frame.preMult(local) * osgEphemeris::kMoonPlaceDistanceM;
}

// Picture pixel (x right, y down) of a world point through the sky camera of the last frame.
osg::Vec3d onPicture(const osg::Vec3d& world, const Picture& p) {
    const osg::Camera* sky = KST::theEarth->skyCamera.get();
    const osg::Matrixd m = sky->getViewMatrix() * sky->getProjectionMatrix() *
                           osg::Matrixd::scale(0.5 * p.w, 0.5 * p.h, 0.5) *
                           osg::Matrixd::translate(0.5 * p.w, 0.5 * p.h, 0.5);
    const osg::Vec3d s = world * m;
    return {s.x(), p.h - 1 - s.y(), s.z()};
}

// Brightest pixel within `radius` of a point, and the share of pixels
// brighter than 60 between radii `inner` and `outer`.
int brightest(const Picture& p, double cx, double cy, double radius) {
    int best = 0;
    for (int y = int(cy - radius); y <= int(cy + radius); ++y)
        for (int x = int(cx - radius); x <= int(cx + radius); ++x)
            if (std::hypot(x - cx, y - cy) <= radius) best = std::max(best, p.luminance(x, y));
    return best;
}
double brightShare(const Picture& p, double cx, double cy, double inner, double outer) {
    int bright = 0, all = 0;
    for (int y = int(cy - outer); y <= int(cy + outer); ++y)
        for (int x = int(cx - outer); x <= int(cx + outer); ++x) {
            const double r = std::hypot(x - cx, y - cy);
            if (r < inner || r > outer || p.luminance(x, y) < 0) continue;
            ++all;
            bright += p.luminance(x, y) > 60;
        }
    return all ? double(bright) / all : 0.0;
}

// The camera (through the program's viewpoint entry) straight above a point
// 20 degrees of longitude from the point facing away from the moon, 21,000 km
// up: the moon stands beside the globe.
void lookPastTheGlobeAtTheMoon() {
    const osg::Vec3d away = -moonWorldCentre();
    double lat = 0, lon = 0, h = 0;
    KST::theEarth->ellipsoid->convertXYZToLatLongHeight(away.x(), away.y(), away.z(), lat, lon, h);
    const double latDeg = osg::RadiansToDegrees(lat), lonDeg = osg::RadiansToDegrees(lon) + 20.0;
    KST::setCameraViewpoint(latDeg, lonDeg, KST::sceneToEditorRange(21.0e6), 0, 0, 0, true);
    // The camera takes the viewpoint (its coordinate system is the globe's map node).
    double v[6] = {};
    KST::getCameraViewpoint(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_NEAR(v[0], latDeg, 1e-6);
    EXPECT_NEAR(v[1], lonDeg, 1e-6);
}

TEST_F(ShellProgramSky, MoonDiscStandsWhereTheSkyModelsDatePutsIt) {
    ASSERT_NE(skyModel(), nullptr) << "the program makes no sky model";
    // Start-up dates the sky today at noon.
    int f[6] = {};
    ASSERT_TRUE(KST::theEarth->getEphemerisDateTime(f[0], f[1], f[2], f[3], f[4], f[5]));
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    EXPECT_EQ(f[0], today.tm_year + 1900);
    EXPECT_EQ(f[3] * 3600 + f[4] * 60 + f[5], 12 * 3600);

    // The sky date as the animation sets it.
    ASSERT_NE(animationServices().setEphemerisDateTime, nullptr);
    ASSERT_TRUE(animationServices().setEphemerisDateTime(2024, 1, 25, 17, 54, 0));
    ASSERT_TRUE(KST::theEarth->getEphemerisDateTime(f[0], f[1], f[2], f[3], f[4], f[5]));
    EXPECT_EQ(f[0] * 10000 + f[1] * 100 + f[2], 20240125);
    starrySky(projectHeader) = 1;
    applyFrameSceneSettings();
    grab();   // the sky model computes the date's places in the frame's update
    lookPastTheGlobeAtTheMoon();
    grab();
    const Picture lit = grab();

    const osg::Vec3d centre = onPicture(moonWorldCentre(), lit);
    ASSERT_GT(centre.z(), 0.0);
    ASSERT_LT(centre.z(), 1.0) << "the moon lies outside the sky camera's depth range";
    const double cx = centre.x(), cy = centre.y();
    ASSERT_TRUE(cx > 40 && cy > 40 && cx < lit.w - 40 && cy < lit.h - 40) << cx << ", " << cy;
    // The disc's radius on the picture at the scale the editor sets (5).
    const osg::Vec3d rim =
        onPicture(moonWorldCentre() + osg::Vec3d(0, 0, 1) * (osgEphemeris::kMoonRadiusM * 5.0), lit);
    const double radius = std::hypot(rim.x() - cx, rim.y() - cy);
    ASSERT_GT(radius, 6.0);
    // The lit part of the disc at its place (the phase darkens a part), dark sky around it.
    EXPECT_GT(brightest(lit, cx, cy, radius * 0.5), 100) << "no moon at its computed place";
    EXPECT_GT(brightShare(lit, cx, cy, 0.0, radius * 0.9), 0.25);
    EXPECT_LT(brightShare(lit, cx, cy, radius * 1.3, radius * 3.0), 0.03) << "the disc is larger than computed";

    // The moon scale acts on the picture: at scale 1 the outer part of the disc is sky.
    KST::theEarth->setMoonScale(1.0f);
    const Picture small = grab();
    EXPECT_GT(brightest(small, cx, cy, radius * 0.2), 60) << "the moon went with the scale";
    EXPECT_LT(brightShare(small, cx, cy, radius * 0.45, radius * 0.9), 0.03) << "the moon scale changes nothing";
    KST::theEarth->setMoonScale(5.0f);

    // The project's starry-sky switch takes the moon away.
    starrySky(projectHeader) = 0;
    applyFrameSceneSettings();
    EXPECT_LT(brightShare(grab(), cx, cy, 0.0, radius * 0.9), 0.03) << "the moon stays with the starry sky off";
    starrySky(projectHeader) = 1;
    applyFrameSceneSettings();

    // Six hours later the moon has moved on: its old place is sky, its new place lit.
    ASSERT_TRUE(animationServices().setEphemerisDateTime(2024, 1, 25, 23, 54, 0));
    grab();
    const Picture later = grab();
    EXPECT_LT(brightShare(later, cx, cy, 0.0, radius * 0.9), 0.03) << "the sky date leaves the moon where it was";
    const osg::Vec3d moved = onPicture(moonWorldCentre(), later);
    EXPECT_GT(std::hypot(moved.x() - cx, moved.y() - cy), 3 * radius);
    const bool inView = moved.x() > radius && moved.y() > radius && moved.x() < later.w - radius &&
                        moved.y() < later.h - radius && moved.z() > 0 && moved.z() < 1;
    if (inView) {
        EXPECT_GT(brightest(later, moved.x(), moved.y(), radius * 0.5), 100) << "no moon at its new place";
    }
}

// ---- The drop shadow ----------------------------------------------------------------------------

// A free text through the program's "new text" button with "Static text"
// chosen, its first line written as the side panel's field does.
KST::Text* addScreenText(const char16_t* content) {
    setChoiceValue(mainWindow, mainControls, 950, 1);
    const int before = projectHeader.freeTextCount;
    dispatchCommand(953);
    EXPECT_EQ(projectHeader.freeTextCount, before + 1);
    auto* text = before < kMaxFreeTexts ? dynamic_cast<KST::Text*>(FreeTextSceneNodes[before]) : nullptr;
    if (!text) return nullptr;
    char16_t* line = reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(&freeTextRecords[before]) + 64);
    copyText16(line, 41, content);
    text->setText(content);
    return text;
}

// The editor's refresh of the 3D view (the scene posed at the current frame,
// the project's scene settings applied), then the picture.
Picture refreshedPicture() {
    invalidatePreview();
    refreshPreviewFrame();
    return grab();
}

// Pixels of b that are darker than in a by more than `by` levels; pixels of b brighter than a.
std::vector<uint8_t> darkened(const Picture& a, const Picture& b, int by) {
    std::vector<uint8_t> m(size_t(a.w) * size_t(a.h), 0);
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) m[size_t(y) * size_t(a.w) + size_t(x)] = b.luminance(x, y) < a.luminance(x, y) - by;
    return m;
}

// The shift (picture pixels, y down) within 8 pixels of (ex, ey) that lays
// the text's pixels best over the darkened ones, and how many it covers. The
// softened shadow is wider than the text: the middle of the best shifts.
struct Shift {
    double dx = 0, dy = 0;
    int covered = 0;
};
Shift bestShift(const std::vector<std::pair<int, int>>& glyphs, const std::vector<uint8_t>& dark, int w, int h,
                double ex, double ey) {
    struct Tried { int dx, dy, covered; };
    std::vector<Tried> tried;
    int most = 0;
    for (int dy = int(std::lround(ey)) - 8; dy <= int(std::lround(ey)) + 8; ++dy)
        for (int dx = int(std::lround(ex)) - 8; dx <= int(std::lround(ex)) + 8; ++dx) {
            int covered = 0;
            for (const auto& [x, y] : glyphs) {
                const int sx = x + dx, sy = y + dy;
                covered += sx >= 0 && sy >= 0 && sx < w && sy < h && dark[size_t(sy) * size_t(w) + size_t(sx)];
            }
            tried.push_back({dx, dy, covered});
            most = std::max(most, covered);
        }
    Shift best;
    int n = 0;
    for (const Tried& t : tried)
        if (t.covered >= most * 0.97) best.dx += t.dx, best.dy += t.dy, ++n;
    best.dx /= std::max(n, 1), best.dy /= std::max(n, 1);
    best.covered = most;
    return best;
}

TEST_F(ShellProgramSky, ScreenTextCastsItsDropShadowAsSet) {
    ASSERT_NE(KST::earthServices.newStaticObjectOffsetCallback, nullptr);
    ProjectHeader& h = projectHeader;
    staticShadows(h) = 1;
    h.staticShadowIntensity = 0;
    const Picture bare = refreshedPicture();
    ASSERT_NE(addScreenText(u"MMMM"), nullptr);
    globeViewServices().setCurrentObject(nullptr);   // in its own colour, not the current object's
    refreshedPicture();
    const Picture plain = refreshedPicture();
    // The text's own pixels: what it changed on the bare picture.
    std::vector<std::pair<int, int>> glyphs;
    int left = plain.w, right = 0, top = plain.h, bottom = 0;
    for (int y = 0; y < plain.h; ++y)
        for (int x = 0; x < plain.w; ++x)
            if (std::abs(plain.luminance(x, y) - bare.luminance(x, y)) > 40) {
                glyphs.emplace_back(x, y);
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
    const int glyphCount = int(glyphs.size());
    ASSERT_GT(glyphCount, 200) << "the text is not on the picture";

    // Direction in degrees (0 up, 90 right) and distance in the project's
    // units (render width / 2880 of a pixel each), the shadow clear of the
    // text so that the text hides none of it.
    const double unit = renderWidth / 2880.0;
    const int d = int(std::lround((std::max(right - left, bottom - top) + 12) / unit));
    const double px = d * unit;
    struct Case {
        int angle;
        double dx, dy;   // expected shift on the picture, y down
    };
    const Case cases[] = {{90, px, 0.0}, {180, 0.0, px}, {135, px * std::sqrt(0.5), px * std::sqrt(0.5)},
                          {270, -px, 0.0}, {0, 0.0, -px}};
    h.staticShadowIntensity = 100;
    h.staticShadowDistance = d;
    for (const Case& c : cases) {
        h.staticShadowAngle = int16_t(c.angle);
        refreshedPicture();
        const Picture shadowed = refreshedPicture();
        const Shift s = bestShift(glyphs, darkened(plain, shadowed, 20), plain.w, plain.h, c.dx, c.dy);
        EXPECT_GT(s.covered, glyphCount / 2) << "angle " << c.angle << ": no shadow of the text's shape";
        EXPECT_NEAR(s.dx, c.dx, 4.0) << "angle " << c.angle;
        EXPECT_NEAR(s.dy, c.dy, 4.0) << "angle " << c.angle;
    }

    // With the project's shadows of screen objects off the text stays out of the pass.
    staticShadows(h) = 0;
    refreshedPicture();
    int dark = 0;
    for (uint8_t m : darkened(plain, refreshedPicture(), 20)) dark += m;
    EXPECT_LT(dark, glyphCount / 20) << "a text without a shadow still darkens the picture";
}

// ---- The route line ---------------------------------------------------------------------------

TEST_F(ShellProgramSky, RouteLineSeenFromOneKilometreLiesOnTheTerrain) {
    ASSERT_NE(pushServices.addWaypointList, nullptr);
    ASSERT_NE(sceneEditServices().drawRouteLine, nullptr);
    ProjectHeader& h = projectHeader;
    freeAllTrackRecords();
    resetTracks();
    h.currentSlot = 0;
    h.routeInUse[0] = 0;
    pushServices.addWaypointList(nullptr, 0, 10.1, 45.5, 0, 1);
    KST::Itinerary* route = currentRouteObject();
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(appendWaypoint(11.0, 45.9, 0, 0, 0), 1);
    // The relief on, as the map manager's Ok leaves it: the map layers set up anew.
    h.terrainEnabled = 1;
    h.terrainOption3000 = 100;
    projectFileServices().removeMapLayers();
    projectFileServices().setupMapLayers();
    // Every line point gets its terrain height (a share each drawing).
    ASSERT_TRUE(turnUntil([&] {
        sceneEditServices().drawRouteLine(0, kTrackLength);
        const RouteLineTable& t = routeLineTables[0];
        return t.count > 0 && t.heightCursor >= t.count;
    })) << "the line points never got their heights";

    // The camera 1 km from a point on the peak's foot (the lift along the
    // earth's radius that the line's instances take is true to well under a
    // metre at a few hundred metres), looking down, as the user leaves it.
    const RouteLineTable& table = routeLineTables[0];
    int focusIndex = 0;
    while (focusIndex + 1 < table.count && table.points[focusIndex].height < 250.0) ++focusIndex;
    const RouteLinePoint& focus = table.points[focusIndex];
    ASSERT_GT(focus.height, 200.0) << "the route crosses no relief";
    KST::theEarth->setViewpoint(focus.latitude, focus.longitude, 1000.0, 0, 30, 0);
    KST::cameraRangeStale = true;
    grab();
    ASSERT_NEAR(KST::getCameraRange(false), 1000.0, 1.0);
    trackTime[0] = kTrackLength;   // the editor shows the whole route
    sceneEditServices().drawRouteLine(0, kTrackLength);
    // Frames until the paging wait ends with every tile the view asks for
    // (on a busy machine one wait can end first, with coarser ground in view).
    for (int waits = 0; waits < 20; ++waits) {
        KST::theEarth->pagingIncomplete = false;
        grab();
        if (!KST::theEarth->pagingIncomplete) break;
    }
    ASSERT_FALSE(KST::theEarth->pagingIncomplete) << "the ground near the camera never finished loading";
    const std::vector<osg::Vec3d>& drawn = route->drawnCurvePoints();
    ASSERT_GT(drawn.size(), 10u);

    // Within 2 km of the focus: every drawn point within a metre of the
    // terrain under it, as the height data gives it and as it is drawn, and
    // the points are the route's own, none skipped.
    const osg::EllipsoidModel* e = KST::theEarth->ellipsoid.get();
    osg::Vec3d focusWorld;
    e->convertLatLongHeightToXYZ(osg::DegreesToRadians(focus.latitude), osg::DegreesToRadians(focus.longitude),
                                 focus.height, focusWorld.x(), focusWorld.y(), focusWorld.z());
    double worst = 0, worstDrawn = 0, longestNear = 0;
    int near = 0, hits = 0;
    const osg::Vec3d* previous = nullptr;
    for (const osg::Vec3d& p : drawn) {
        if ((p - focusWorld).length() > 2000.0) {
            previous = nullptr;
            continue;
        }
        ++near;
        if (previous) longestNear = std::max(longestNear, (p - *previous).length());
        previous = &p;
        double lat = 0, lon = 0, height = 0;
        e->convertXYZToLatLongHeight(p.x(), p.y(), p.z(), lat, lon, height);
        worst = std::max(worst, std::fabs(height - terrainHeightAt(osg::RadiansToDegrees(lon),
                                                                   osg::RadiansToDegrees(lat))));
        osg::Vec3d top, bottom;
        e->convertLatLongHeightToXYZ(lat, lon, height + 500.0, top.x(), top.y(), top.z());
        e->convertLatLongHeightToXYZ(lat, lon, height - 500.0, bottom.x(), bottom.y(), bottom.z());
        osg::ref_ptr<osgUtil::LineSegmentIntersector> hit = new osgUtil::LineSegmentIntersector(top, bottom);
        osgUtil::IntersectionVisitor visitor(hit.get());
        KST::theEarth->mapNode->accept(visitor);
        if (hit->containsIntersections()) {
            ++hits;
            worstDrawn = std::max(worstDrawn, (hit->getFirstIntersection().getWorldIntersectPoint() - p).length());
        }
    }
    EXPECT_GT(near, 20);
    EXPECT_GT(hits, near / 2);
    EXPECT_LT(worst, 1.0) << "the route line floats above the terrain";
    EXPECT_LT(worstDrawn, 1.0) << "the route line floats above the terrain as drawn";
    EXPECT_LT(longestNear, kLongestSegmentMetres + 1.0) << "points near the camera are skipped";
}

// ---- The clouds ---------------------------------------------------------------------------------

// The picture on a cloud shell's first tile; null when it holds none.
const osg::Image* cloudShellPicture(osg::Node* shell) {
    osg::Group* g = shell ? shell->asGroup() : nullptr;
    auto* tile = g && g->getNumChildren() > 0 ? dynamic_cast<osgTerrain::TerrainTile*>(g->getChild(0)) : nullptr;
    auto* layer = tile ? dynamic_cast<osgTerrain::ImageLayer*>(tile->getColorLayer(0)) : nullptr;
    return layer ? layer->getImage() : nullptr;
}

// Both shells shown, and a frame drawn with them.
void drawTheClouds() {
    KST::theEarth->setCloudsVisible(true, 0);
    KST::theEarth->setCloudsBackVisible(true);
    grab();
}

// The weather's picture is decoded for the first frame that draws the clouds,
// not at start-up: the editor's view, all the program shows once it has
// started, hides them. Once drawn, both shells hold the picture, hidden again
// too, and a weather chosen while they are shown comes at once.
TEST_F(ShellProgramSky, TheCloudPictureWaitsForAFrameThatDrawsTheClouds) {
    ASSERT_TRUE(KST::theEarth->clouds.valid() && KST::theEarth->cloudsBack.valid());
    EXPECT_FALSE(KST::theEarth->clouds->getNodeMask() & KST::EarthMaskBits::kDrawn) << "the editor hides the clouds";
    EXPECT_EQ(cloudShellPicture(KST::theEarth->clouds.get()), nullptr);
    EXPECT_EQ(cloudShellPicture(KST::theEarth->cloudsBack.get()), nullptr);
    drawTheClouds();
    const osg::Image* picture = cloudShellPicture(KST::theEarth->clouds.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(picture->s(), 1);
    EXPECT_EQ(cloudShellPicture(KST::theEarth->cloudsBack.get()), picture);
    const int16_t weather = cloudWeather(projectHeader);
    cloudWeather(projectHeader) = int16_t((weather + 1) % 3);
    KST::applyCloudTexture();
    EXPECT_NE(cloudShellPicture(KST::theEarth->clouds.get()), picture) << "the new weather's picture, at once";
    EXPECT_NE(cloudShellPicture(KST::theEarth->clouds.get()), nullptr);
}

// Both cloud shells of the running program draw the weather's image through
// one texture object read isotropically, and again after the weather changes it.
TEST_F(ShellProgramSky, BothCloudShellsDrawOneTexture) {
    ASSERT_TRUE(KST::theEarth->clouds.valid() && KST::theEarth->cloudsBack.valid());
    drawTheClouds();
    const int16_t weather = cloudWeather(projectHeader);
    const osg::Image* shown = nullptr;
    for (int16_t next : {int16_t((weather + 1) % 3), weather}) {
        osg::Texture2D* front = KST::cloudShellTexture(KST::theEarth->clouds.get());
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(KST::cloudShellTexture(KST::theEarth->cloudsBack.get()), front);
        EXPECT_EQ(front->getMaxAnisotropy(), KST::kCloudTextureAnisotropy) << "the tile made again reads it isotropically";
        ASSERT_NE(front->getImage(), nullptr);
        EXPECT_NE(front->getImage(), shown) << "the texture shows the weather's new image";
        shown = front->getImage();
        cloudWeather(projectHeader) = next;
        KST::applyCloudTexture();
        grab();
    }
}

// ---- Work started ahead ---------------------------------------------------------------

// The program starts the first sea's spectra and slope-variance table as it
// starts, long before its scene exists; its ocean takes them, and the water
// the first frames draw comes from them.
TEST_F(ShellProgramSky, TheOceanTookTheFirstSeasTablesStartedAhead) {
    EXPECT_EQ(KST::oceanTablesAheadState(), KST::OceanTablesAhead::Taken);
}

// The water's sky tables too are read as the program starts, and its ocean
// took all three from there (none read again on the way to the first frame).
TEST_F(ShellProgramSky, TheOceanTookTheWaterTablesReadAhead) {
    EXPECT_EQ(KST::waterTablesAheadState(), KST::WaterTablesAhead::Taken);
}

// The water's shader files are read once, as the program starts, for the
// draw made ahead for the driver's cache; its ocean's programs are made of
// the texts read then.
TEST_F(ShellProgramSky, TheOceanTookTheWaterShaderTextsReadAhead) {
    EXPECT_EQ(KST::oceanShadersAheadState(), KST::OceanShadersAhead::Taken);
}

// What the build works out once is read, not worked out again at the start:
// the first sea's tables and the Milky Way's compressed panorama.
TEST_F(ShellProgramSky, TheFirstSeaAndTheMilkyWayComeFromTheBuildsFiles) {
    EXPECT_EQ(KST::oceanTablesAheadState(), KST::OceanTablesAhead::Taken);
    EXPECT_GE(KST::seaTablesRead(), 1u);
    EXPECT_EQ(KST::milkyWayPanoramaEncodes(), 0u);
}

// The running program's water samples the sky's own inscatter table (one
// 16 MB table in the driver, not that and a 16-bit copy of the same file).
TEST_F(ShellProgramSky, TheWaterSamplesTheSkysInscatterTable) {
    auto* ocean = dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get());
    ASSERT_TRUE(ocean && ocean->oceanGeode.valid());
    ASSERT_TRUE(KST::theEarth->inscatterTexture.valid());
    EXPECT_EQ(ocean->oceanGeode->getStateSet()->getTextureAttribute(8, osg::StateAttribute::TEXTURE),
              KST::theEarth->inscatterTexture.get());
}

// The new project's root map tiles are decoded while the program waits for
// the start screen's choice: its first map took every root tile from there
// (none let go, none decoded again on the way to the first frame).
TEST_F(ShellProgramSky, TheFirstMapTookWhatWasReadAhead) {
    const geo::RootImageryAheadCounts ahead = geo::rootImageryAheadCounts();
    EXPECT_TRUE(ahead.read);
    EXPECT_GE(ahead.decoded, 2u) << "the base map's two root tiles at least";
    EXPECT_EQ(ahead.taken, ahead.decoded);
    EXPECT_EQ(ahead.dropped, 0u);
}

}  // namespace
