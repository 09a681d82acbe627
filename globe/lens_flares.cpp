// Lens flares: 23 textured elements on the line from the sun's screen
// position through the screen centre, placed each frame by the flare
// camera's cull callback, fading at the screen edges and the globe's limb and
// hidden when terrain blocks the sun.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <osg/AutoTransform>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LightSource>
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgUtil/CullVisitor>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include "globe/earth.h"
#include "globe/scene.h"
#include "globe/scene_internal.h"
#include "platform/platform.h"

namespace KST {

namespace {

constexpr double kSunRadiusM = 696342000.0;
constexpr double kEquatorRadiusM = 6378137.0;
constexpr double kPolarFlattening = 1.0033640898281078;  // WGS 84 semi-major / semi-minor axis

// One element of the flare: its parameter on the flare axis (-1 at the sun,
// 0 at the centre, 1 at the mirror point) and its size in sun radii.
class FlareTransform : public osg::AutoTransform {
public:
    double position = 0.0;
    // The quad reaches one unit from its centre, so this is half the element's width: 0.5 draws a
    // square one sun radius wide.
    double size = 1.0;
};

struct FlareElementRow {
    const char16_t* file;
    double position, size;
    float red, green, blue, alpha;
};

// The order matters: showLensFlares addresses elements by their index here, leaving row 0 alone
// and giving row 3 its own alpha. The first four rows lie on the sun itself; parameters beyond -1
// or 1 lie past the sun or past its mirror point.
const FlareElementRow kFlareElements[] = {
    {u"gfx/flares/sun.png", -1, 0.9375, 1.8984375f, 1.2421875f, 0.1875f, 0.3f},
    {u"gfx/flares/aura.png", -1, 1.953125, 1.9140625f, 1.9140625f, 1.9140625f, 0.3f},
    {u"gfx/flares/starring.png", -1, 4.4921875, 0.75f, 0.296875f, 0.3359375f, 0.3f},
    {u"gfx/flares/star.png", -1, 12.5, 0.75f, 0.4609375f, 0.5f, 0.6f},
    {u"gfx/flares/star.png", 0.6699, 0.675, 0.0f, 0.21875f, 1.765625f, 0.3f},
    {u"gfx/flares/star.png", 0.2692, 0.25, 1.40625f, 2.828125f, 2.21875f, 0.3f},
    {u"gfx/flares/star.png", -0.0112, 0.125, 0.875f, 2.1875f, 1.65625f, 0.3f},
    {u"gfx/flares/pearl.png", 0.649, 0.775, 0.140625f, 0.453125f, 0.296875f, 0.3f},
    {u"gfx/flares/pearl.png", 0.4696, 0.375, 0.375f, 0.21875f, 0.0f, 0.3f},
    {u"gfx/flares/pearl.png", 0.4087, 0.925, 0.375f, 0.21875f, 0.0f, 0.3f},
    {u"gfx/flares/pearl.png", -0.2003, 0.55, 0.65625f, 0.296875f, 0.0f, 0.3f},
    {u"gfx/flares/pearl.png", -0.4103, 0.625, 0.0f, 0.140625f, 0.265625f, 0.3f},
    {u"gfx/flares/pearl.png", -0.4503, 1.45, 0.0f, 0.0625f, 0.15625f, 0.3f},
    {u"gfx/flares/pearl.png", -0.5112, 0.425, 0.078125f, 0.078125f, 0.21875f, 0.3f},
    {u"gfx/flares/pearl.png", -1.496, 0.5, 0.140625f, 0.0625f, 0.0f, 0.3f},
    {u"gfx/flares/pearl.png", -1.496, 1.25, 0.140625f, 0.0625f, 0.0f, 0.3f},
    {u"gfx/flares/extend.png", 0.4487, 1.875, 0.53125f, 0.296875f, 0.0f, 0.3f},
    {u"gfx/flares/extend.png", 1, 2.5, 0.21875f, 0.40625f, 0.0f, 0.3f},
    {u"gfx/flares/extend.png", -1.301, 0.975, 0.15625f, 0.390625f, 0.203125f, 0.3f},
    {u"gfx/flares/ring.png", 1.309, 0.475, 0.140625f, 0.0f, 0.265625f, 0.3f},
    {u"gfx/flares/ring.png", 1.309, 4.875, 0.140625f, 0.25f, 0.078125f, 0.3f},
    {u"gfx/flares/ring.png", 1.309, 5, 0.265625f, 0.0625f, 0.0f, 0.3f},
    {u"gfx/flares/ring.png", -1.301, 0.95, 0.265625f, 0.0625f, 0.0f, 0.3f},
};
constexpr unsigned kFlareElementCount = sizeof(kFlareElements) / sizeof(kFlareElements[0]);
static_assert(kFlareElementCount == 23, "the flare has 23 elements");

}  // namespace

// A relative file is looked for beside the program's data folder ("gfx/..."
// under the parent of the graphics folder) and then in the program's folder,
// so the program finds its flares from any working folder.
std::string resolveDataFile(const std::string& name) {
    const std::filesystem::path p(name);
    if (p.is_absolute()) return name;
    std::vector<std::filesystem::path> bases;
    const std::string gfx = getGfxFolder();
    // The first parent_path removes just the trailing slash and the second the folder:
    // "/data/gfx/" becomes "/data/gfx", then "/data", to which "gfx/flares/sun.png" is joined.
    // Without that slash the result would be one level too high.
    if (!gfx.empty()) bases.push_back(std::filesystem::path(gfx).parent_path().parent_path());  // "<data>/gfx/"
    bases.push_back(programFolder());
    std::error_code ec;
    for (const auto& base : bases)
        if (std::filesystem::exists(base / p, ec)) return (base / p).string();
    // Found in neither place, the name goes back unchanged, so the reader still tries it by its
    // own rules and reports the failure.
    return name;
}

namespace {

// Follows the chain that addFlareElement builds, transform to geode to geometry, and gives null as
// soon as a link is absent or of another type.
osg::Geometry* flareGeometry(osg::Node* child) {
    auto* t = dynamic_cast<FlareTransform*>(child);
    if (!t || t->getNumChildren() == 0) return nullptr;
    auto* geode = dynamic_cast<osg::Geode*>(t->getChild(0));
    if (!geode || geode->getNumDrawables() == 0) return nullptr;
    return dynamic_cast<osg::Geometry*>(geode->getDrawable(0));
}

}  // namespace

// Fades the flare over one sun radius either side of the viewport's edge. The place is in pixels
// from the viewport's own corner, not the window's.
double flareEdgeIntensity(double sx, double sy, double viewportWidth, double viewportHeight, double sunRadiusPx) {
    // A sun behind the eye is not in view: the cull's pixel size of it is
    // negative there and its window place is mirrored through the centre, so
    // a sun well off the mirrored edge counted as inside and the flare was
    // lit at full strength for a sun behind the camera.
    if (!(sunRadiusPx > 0.0)) return 0.0;
    // Distance to the nearest edge in sun radii, negative outside. With a radius of 10 pixels, a
    // sun 5 pixels inside gives m = 0.5 and intensity 0.75; on the edge it is 0.5, and from 10
    // pixels outside it is 0.
    const double m = std::min(std::min(sx, viewportWidth - sx) / sunRadiusPx, std::min(sy, viewportHeight - sy) / sunRadiusPx);
    return std::clamp(0.5 + 0.5 * m, 0.0, 1.0);
}

// Stretching z by the axis ratio turns the ellipsoid into a sphere of the equatorial radius, so
// the limb becomes a plain cone around the direction to the centre. The factor is 1 with the sun's
// disc clear of that cone, 0.5 with its centre on the limb and 0 with the disc wholly behind.
double flareLimbFactor(const osg::Vec3d& eye, const osg::Vec3d& sun, double sunRadiusM) {
    const osg::Vec3d e(eye.x(), eye.y(), eye.z() * kPolarFlattening);
    const osg::Vec3d s(sun.x(), sun.y(), sun.z() * kPolarFlattening);
    osg::Vec3d d = s - e, c = -e;
    const double dSun = d.length(), dCentre = c.length();
    const double x = kEquatorRadiusM / dCentre;
    // At or below the surface there is no limb to compare with and asin would have no value, so
    // the factor is 1 and the terrain test in the cull callback decides. Written as a negation, it
    // catches a NaN as well.
    if (!(x < 1.0)) return 1.0;
    d.normalize();
    c.normalize();
    // Rounding can take the product of two unit vectors slightly past 1, where acos gives NaN.
    const double a = std::acos(std::clamp(c * d, -1.0, 1.0));
    const double limb = std::asin(x);
    const double disc = std::atan(sunRadiusM / dSun);
    // From two equatorial radii out, x is 0.5 and the limb lies 30 degrees from the centre. With a
    // sun disc of 0.27 degrees, the factor climbs from 0 at 29.73 degrees to 1 at 30.27.
    return std::clamp(0.5 + 0.5 * (a - limb) / disc, 0.0, 1.0);
}

// Appends to whatever the flare camera holds. The indices used by showLensFlares match the table
// when the camera starts empty and each row loads.
void Earth::createSunFlares() {
    for (const FlareElementRow& r : kFlareElements)
        addFlareElement(r.file, r.position, r.size, r.red, r.green, r.blue, r.alpha);
}

// Returns the new element's child index, or -1 with nothing added when the camera, the file name
// or the image is missing. The index holds until an element before it is removed.
int Earth::addFlareElement(const char16_t* file, double position, double size, float red, float green, float blue,
                           float alpha) {
    if (!flareCamera || !file) return -1;
    const std::string name = utf16ToUtf8(file);
    osg::ref_ptr<osg::Texture2D> texture;
    // Rows share textures by file name, so star.png is read once for its four elements. A failed
    // load isn't recorded, and the next element with that name tries the file again.
    auto it = flareTextures.find(name);
    if (it != flareTextures.end()) {
        texture = it->second;
    } else {
        osg::ref_ptr<osg::Image> image =
            osgDB::readRefImageFile(resolveDataFile(name), osgDB::Registry::instance()->getOptions());
        if (image.valid()) {
            image->setDataVariance(osg::Object::STATIC);
            texture = new osg::Texture2D(image.get());
            flareTextures[name] = texture;
        }
    }
    if (!texture) return -1;

    osg::ref_ptr<FlareTransform> t = new FlareTransform;
    t->position = position;
    t->size = size;
    // Keeps the quad facing the screen, so the cull callback has just position and scale to set.
    t->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
    // From -1 to 1 on both axes: the transform's scale is then the element's half width, which the
    // size calculation in the cull callback relies on.
    osg::ref_ptr<osg::Geometry> quad =
        newTexturedQuadGeometry(osg::Vec3f(-1, -1, 0), osg::Vec3f(2, 0, 0), osg::Vec3f(0, 2, 0), 0, 0, 1, 1);
    // A compiled display list would hold on to the old colour when setFlareElement edits the array
    // in place.
    quad->setUseDisplayList(false);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(osg::Vec4(red, green, blue, alpha));
    // One colour for the whole quad, which is why the setter and getter touch entry 0 alone.
    quad->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(quad.get());
    t->addChild(geode.get());
    quad->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    flareCamera->addChild(t.get());
    return int(flareCamera->getNumChildren()) - 1;
}

// Position and size are just stored here; the next cull turns them into a place and scale. They
// are stored before the geometry is looked up, so a false result can still have changed them.
bool Earth::setFlareElement(unsigned index, double position, double size, float red, float green, float blue,
                            float alpha) {
    if (!flareCamera || index >= flareCamera->getNumChildren()) return false;
    auto* t = dynamic_cast<FlareTransform*>(flareCamera->getChild(index));
    if (!t || t->getNumChildren() == 0) return false;
    t->position = position;
    t->size = size;
    osg::Geometry* g = flareGeometry(t);
    if (!g) return false;
    if (auto* colours = dynamic_cast<osg::Vec4Array*>(g->getColorArray()); colours && !colours->empty()) {
        (*colours)[0].set(red, green, blue, alpha);
        // Marks the array as modified, without which the graphics card could keep the colour it
        // was given before.
        colours->dirty();
    }
    return true;
}

// Can return true with the colour outputs untouched, when the quad has no colour array, so callers
// should initialise them.
bool Earth::getFlareElement(unsigned index, double& position, double& size, float& red, float& green, float& blue,
                            float& alpha) const {
    if (!flareCamera || index >= flareCamera->getNumChildren()) return false;
    auto* t = dynamic_cast<FlareTransform*>(flareCamera->getChild(index));
    if (!t || t->getNumChildren() == 0) return false;
    position = t->position;
    size = t->size;
    osg::Geometry* g = flareGeometry(t);
    if (!g) return false;
    if (auto* colours = dynamic_cast<const osg::Vec4Array*>(g->getColorArray()); colours && !colours->empty()) {
        const osg::Vec4& c = (*colours)[0];
        red = c.r(), green = c.g(), blue = c.b(), alpha = c.a();
    }
    return true;
}

// The elements after it move down by one, so indices held elsewhere, and those showLensFlares
// counts on, no longer name the same elements. The texture stays in flareTextures.
void Earth::removeFlareElement(unsigned index) {
    if (flareCamera && index < flareCamera->getNumChildren()) flareCamera->removeChild(index);
}

// The loaded textures stay in flareTextures, so adding the elements again needs no file reads.
void Earth::removeAllFlareElements() {
    if (flareCamera) flareCamera->removeChildren(0, flareCamera->getNumChildren());
}

unsigned Earth::getFlareElementCount() const { return flareCamera ? flareCamera->getNumChildren() : 0; }

// Hides elements through their alpha, keeping position, size and colour for the next switch on.
// The loop starts at 1, so the sun's own image is not affected. Switching on restores the table's
// alphas, 0.6 for row 3 and 0.3 for the others, over any set by hand.
void Earth::showLensFlares(bool on) {
    for (unsigned i = 1; i < kFlareElementCount; ++i) {
        double position = 0, size = 0;
        float r = 0, g = 0, b = 0, a = 0;
        if (!getFlareElement(i, position, size, r, g, b, a)) continue;
        setFlareElement(i, position, size, r, g, b, on ? (i == 3 ? 0.6f : 0.3f) : 0.0f);
    }
    lensFlaresEnabled = on;
    // The mask is the same on or off, because the camera still has element 0 to draw.
    if (flareCamera) flareCamera->setNodeMask(EarthMaskBits::kLensFlareGroup);
}

// Returning before the final traverse is what hides the flare: the children are then not culled
// into this frame. The tests run from cheap to costly, with the ray through the terrain last.
void FlareCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    if (!earth || !node || !node->asTransform()) return;
    // Without a sun light a fixed point on the z axis stands for the sun. Below, x, y and z are
    // used as a position and w is ignored.
    const osg::Vec4 light = earth->dynamicSunLight.valid() ? earth->dynamicSunLight->getLight()->getPosition()
                                                           : osg::Vec4(0, 0, 1, 0);
    const osg::Vec3d sun(light.x(), light.y(), light.z());
    auto* cv = dynamic_cast<osgUtil::CullVisitor*>(nv);
    auto* camera = node->asCamera();
    if (!cv || !camera) return;
    const float sunRadiusM = float(double(earth->sunScale) * kSunRadiusM);
    const double sunPx = cv->pixelSize(sun, sunRadiusM);
    const osg::Viewport* vp = cv->getViewport();
    // The matrix leads to window coordinates, which include the viewport's origin; taking that off
    // gives the corner-based place flareEdgeIntensity expects.
    const osg::Vec3d s = sun * *cv->getMVPW() - osg::Vec3d(vp ? vp->x() : 0, vp ? vp->y() : 0, 0);
    double intensity =
        flareEdgeIntensity(s.x(), s.y(), vp ? vp->width() : 0, vp ? vp->height() : 0, sunPx);
    const osg::Vec3d eye = camera->getInverseViewMatrix().getTrans();
    if (intensity > 0.0) intensity *= flareLimbFactor(eye, sun, sunRadiusM);

    osg::StateSet* ss = camera->getOrCreateStateSet();
    osg::Uniform* u = ss->getOrCreateUniform("intensity", osg::Uniform::FLOAT);
    // Set before the early return, so the uniform also reads 0 when the flare is out of view.
    u->set(float(intensity));
    if (!(intensity > 0.0)) return;

    // Occlusion: the segment from the eye to the sun's position.
    if (earth->mapNode.valid()) {
        osg::ref_ptr<osgUtil::LineSegmentIntersector> segment = new osgUtil::LineSegmentIntersector(eye, sun);
        osgUtil::IntersectionVisitor visitor(segment.get());
        // With every bit set, the ray tests whatever part of the map has a non-zero node mask, not
        // just what a camera would draw.
        visitor.setTraversalMask(0xFFFFFFFFu);
        earth->mapNode->accept(visitor);
        // Lives on the map node, so it reaches the terrain's drawing and not the flare's. It is 0
        // while the sun is blocked and 1 while it is clear; frames that returned above leave the
        // last value in place.
        osg::Uniform* spec = earth->mapNode->getOrCreateStateSet()->getOrCreateUniform("specIntensity", osg::Uniform::FLOAT);
        if (segment->containsIntersections()) {
            spec->set(0.0f);
            return;
        }
        spec->set(1.0f);
    }

    const osg::Matrixd viewProjection = camera->getViewMatrix() * camera->getProjectionMatrix();
    const osg::Matrixd inverse = osg::Matrixd::inverse(viewProjection);
    // The sun in normalised device coordinates, where the screen centre is 0, 0. Scaling this
    // vector therefore moves along the line through the centre.
    osg::Vec3d e = sun * viewProjection;
    e.z() = 1.0;
    for (unsigned i = 0; i < camera->getNumChildren(); ++i) {
        auto* t = dynamic_cast<FlareTransform*>(camera->getChild(i));
        if (!t || t->getNumChildren() == 0) continue;
        // With the sun at 0.6, 0.4, parameter -1 gives the sun's own place, 0 the centre, and
        // 0.6699 about -0.40, -0.27 on the far side.
        osg::Vec3d p = -e * t->position;
        // Depth grows with the parameter, so it is halved to stay between the clip planes at -1
        // and 1: the element at -1.496 would otherwise lie at 1.496 and be clipped, and now lies
        // at 0.748.
        p.z() = p.z() / 2.0;
        p = p * inverse;
        t->setPosition(p);
        // Dividing by the pixels one unit covers at p cancels the perspective. With a sun radius
        // of 20 pixels, size 0.5 and 4 pixels a unit, the scale is 2.5 and the half width 10
        // pixels, half the sun's radius.
        t->setScale(t->size * sunPx / cv->pixelSize(p, 1.0f));
    }
    // Last, so that the children are culled with the positions and scales just set for this view.
    traverse(node, nv);
}

}  // namespace KST
