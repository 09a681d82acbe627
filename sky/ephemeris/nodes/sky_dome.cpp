// The sky dome: an inward sphere whose 128 x 128 sky texture is refreshed four
// rows per sun update, added to what lies behind it, with a sun disc projected
// from the centre towards the sun on the quarters that face it.
#include <osg/BlendFunc>
#include <osg/Image>
#include <osg/TexEnv>
#include <osg/TexGen>
#include <osg/Texture2D>
#include <osgUtil/UpdateVisitor>

#include <cmath>

#include "sky/ephemeris/nodes/sky_nodes.h"

namespace osgEphemeris {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSunHalfAngleRad = 0.006706427650788211;  // the disc's projection, about 0.384 degrees

}  // namespace

SkyDome::SectorUpdateCallback::SectorUpdateCallback(const double* azimuth, double start, double end, int32_t unit)
    : azimuthSource(azimuth), sector(SkySector::make(start, end)), textureUnit(unit) {}

void SkyDome::SectorUpdateCallback::update(osg::NodeVisitor* nv, osg::Drawable* drawable) {
    if (!dynamic_cast<osgUtil::UpdateVisitor*>(nv) || !azimuthSource) return;
    const bool on = sector.contains(*azimuthSource);
    drawable->getOrCreateStateSet()->setTextureMode(textureUnit, GL_TEXTURE_2D,
                                                    on ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
}

SkyDome::SkyDome() : Sphere(kMoonDistanceM, SmallSteps, FacingIn, BothHalves, true) {
    skyTextureUnit = 0, sunTextureUnit = 1;
    colours.turbidity = 2.0f, colours.skyRowCounter = 0;
    const unsigned n = northernGeode ? northernGeode->getNumDrawables() : 0;
    for (unsigned i = 0; i < n; ++i) {
        const SkySector s = skyDomeSector(int(i), int(n));
        for (osg::Geode* geode : {northernGeode.get(), southernGeode.get()}) {
            if (!geode) continue;
            osg::Drawable* d = geode->getDrawable(i);
            d->setStateSet(new osg::StateSet);
            d->setUpdateCallback(new SectorUpdateCallback(&sunAzimuth, s.start, s.end, sunTextureUnit));
        }
    }
    colours.setTurbidity(2.0f);
    buildStateSet();
}

SkyDome::~SkyDome() = default;

osg::Image* SkyDome::getSkyImage() const { return skyTexture ? skyTexture->getImage() : nullptr; }

void SkyDome::buildStateSet() {
    osg::StateSet* ss = getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    ss->setMode(GL_BLEND, osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    ss->setAttribute(new osg::BlendFunc(GL_ONE, GL_ONE));
    ss->setRenderBinDetails(-9, "RenderBin");

    osg::ref_ptr<osg::Image> sky = new osg::Image;
    sky->allocateImage(kSkyTextureSize, kSkyTextureSize, 1, GL_RGB, GL_UNSIGNED_BYTE);
    sky->setInternalTextureFormat(GL_RGB);
    fillSkyImageBlue(sky->data());
    skyTexture = new osg::Texture2D(sky.get());
    skyTexture->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    skyTexture->setWrap(osg::Texture::WRAP_T, osg::Texture::MIRROR);
    skyTexture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    ss->setTextureAttributeAndModes(skyTextureUnit, skyTexture.get(), osg::StateAttribute::ON);

    sunImage = new osg::Image;
    sunImage->setImage(kSunDiscSize, kSunDiscSize, 1, 4, GL_RGBA, GL_UNSIGNED_BYTE,
                       const_cast<uint8_t*>(sunDiscImage()), osg::Image::NO_DELETE);
    sunTexture = new osg::Texture2D(sunImage.get());
    sunTexture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    sunTexture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    // No mipmaps: a coarse level's edge texels hold the disc, and clamping would
    // stretch them into streaks across the sky.
    sunTexture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    ss->setTextureAttributeAndModes(sunTextureUnit, sunTexture.get(), osg::StateAttribute::ON);

    northernTexGen = new osg::TexGen;
    northernTexGen->setMode(osg::TexGen::OBJECT_LINEAR);
    southernTexGen = new osg::TexGen;
    southernTexGen->setMode(osg::TexGen::OBJECT_LINEAR);
    struct Half { osg::Geode* geode; osg::TexGen* texGen; };
    for (const Half& h : {Half{northernGeode.get(), northernTexGen.get()}, Half{southernGeode.get(), southernTexGen.get()}}) {
        if (!h.geode) continue;
        osg::StateSet* hs = h.geode->getOrCreateStateSet();
        for (GLenum coord : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
            hs->setTextureMode(sunTextureUnit, coord, osg::StateAttribute::ON);
        hs->setTextureAttributeAndModes(sunTextureUnit, h.texGen, osg::StateAttribute::ON);
    }
    ss->setTextureAttributeAndModes(sunTextureUnit, new osg::TexEnv(osg::TexEnv::DECAL), osg::StateAttribute::ON);
}

void SkyDome::setSunPosition(double azimuthDeg, double elevationDeg) {
    sunAzimuth = azimuthDeg, sunElevation = elevationDeg;
    colours.setSunPosition(azimuthDeg, elevationDeg);
    osg::Image* image = getSkyImage();
    colours.updateRows(image ? image->data() : nullptr);
    if (image) image->dirty();
    updateSunProjection();
}

void SkyDome::setTurbidity(float t) { colours.setTurbidity(t); }

// Projects the sun disc from the dome's centre: object coordinates seen from a
// camera looking at the sun through a frustum of the disc's half-angle, then
// biased into 0 .. 1.
void SkyDome::updateSunProjection() {
    const double a = sunAzimuth * kPi / 180.0, e = sunElevation * kPi / 180.0;
    const osg::Vec3d sun(std::sin(a) * std::cos(e), std::cos(a) * std::cos(e), std::sin(e));
    const osg::Matrixd toSun = osg::Matrixd::rotate(osg::Vec3d(0, 0, -1), sun);  // the view axis onto the sun
    const double t = std::tan(kSunHalfAngleRad);
    const osg::Matrixd projection = osg::Matrixd::frustum(-t, t, -t, t, 1.0, 100.0);
    const osg::Matrixd bias = osg::Matrixd::scale(0.5, 0.5, 0.5) * osg::Matrixd::translate(0.5, 0.5, 0.5);
    const osg::Matrixd planes = osg::Matrixd::inverse(toSun) * projection * bias;
    if (northernTexGen) northernTexGen->setPlanesFromMatrix(planes);
    if (southernTexGen) southernTexGen->setPlanesFromMatrix(planes);
}

// The update traversal reaches the quarters' sector callbacks; every other
// traversal passes as for any group.
void SkyDome::traverse(osg::NodeVisitor& nv) { osg::Group::traverse(nv); }

}  // namespace osgEphemeris
