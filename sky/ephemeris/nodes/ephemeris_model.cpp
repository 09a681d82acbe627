// The sky group: maps the shared block, builds the parts its mask asks for on
// the first traversal, and poses and lights them every frame.
#include <osg/CullFace>
#include <osgUtil/CullVisitor>
#include <osgUtil/Optimizer>

#include <cstring>

#include "sky/ephemeris/nodes/sky_nodes.h"

namespace osgEphemeris {
namespace {

// Ties a sky scene graph to a shared ephemeris block. The constructor maps the block and sets up
// the eye and sky transforms, and the first traversal hangs the parts chosen in partsMask below
// them. Each update traversal then runs the callback, which lets the engine refresh the block
// before the parts are posed from it. The sun goes before the moon because the moon's lighting
// reads sunVector. Angles in the block are radians, while the dome, star and light helpers take
// degrees.
constexpr double kDegPerRad = 57.29577951308232;

// Passes the elements on in their stored order, so SkyMatrix has to keep OSG's row-vector layout
// with the translation in row 3; updateMoon reads the moon's position from that row.
osg::Matrixd toOsg(const SkyMatrix& m) { return osg::Matrixd(&m.m[0][0]); }

void setLight(osg::LightSource* source, const SkyLight& l) {
    osg::Light* light = source->getLight();
    light->setAmbient({l.ambient.x, l.ambient.y, l.ambient.z, l.ambient.w});
    light->setDiffuse({l.diffuse.x, l.diffuse.y, l.diffuse.z, l.diffuse.w});
    light->setSpecular({l.specular.x, l.specular.y, l.specular.z, l.specular.w});
    light->setPosition({l.position.x, l.position.y, l.position.z, l.position.w});
}

// The number selects the OpenGL light. Sun and moon need different ones, or one light would
// overwrite the other.
osg::ref_ptr<osg::LightSource> makeLightSource(int number) {
    osg::ref_ptr<osg::LightSource> source = new osg::LightSource;
    source->getLight()->setLightNum(number);
    return source;
}

}  // namespace

EphemerisModel::EphemerisModel() {
    addInstalledSkyDataFolder();  // "SolarSystem/..." and "Images/lz.rgb" live there
    // The block can be null. updateFrame, setTime, getTime and getObserverPosition check for that;
    // updateSun and updateMoon rely on updateFrame's check.
    ephemerisData = mapEphemerisData(sizeof(EphemerisData), ephemerisSharedMemoryPath);
    ephemerisEngine.reset(new EphemerisEngine(ephemerisData));
    skyTransform = new osg::MatrixTransform;
    // Applies to everything under the sky transform, which is why the dome is built facing
    // inwards: seen from inside, an outward sphere would be culled away.
    skyTransform->getOrCreateStateSet()->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK),
                                                              osg::StateAttribute::ON);
    skyGroup = new osg::Group;
    eyePointTransform = new MoveWithEyePointTransform;
    eyePointTransform->addChild(skyTransform.get());
    addChild(eyePointTransform.get());
    // The callback keeps a plain pointer to the model. The model owns the callback, so a counted
    // reference back would form a cycle and neither would be freed.
    setUpdateCallback(new UpdateCallback(this));
}

// A copy is a new model on the same block with the same choices; its parts are built afresh.
EphemerisModel::EphemerisModel(const EphemerisModel& other, const osg::CopyOp&) : EphemerisModel() {
    // The delegated constructor leaves partsBuilt false, so the copied mask still takes effect at
    // the copy's first traversal.
    partsMask = other.partsMask;
    eyePointTransform->enabled = other.eyePointTransform->enabled;
}

EphemerisModel::~EphemerisModel() = default;

// Bits above the low seven are dropped, so 0xFF is stored as 127. The default 85 is 64 + 16 + 4 +
// 1: stars, moon, dome and sun light.
void EphemerisModel::setParts(unsigned mask) { partsMask = int32_t(mask & AllParts); }

void EphemerisModel::setFollowEyePoint(bool on) { eyePointTransform->enabled = on; }
bool EphemerisModel::getFollowEyePoint() const { return eyePointTransform->enabled; }

void EphemerisModel::setTime(const EphemerisTime& time) {
    if (ephemerisEngine && ephemerisData) std::memcpy(&ephemerisData->dateTime, &time, sizeof time);
}

EphemerisTime EphemerisModel::getTime() const {
    EphemerisTime t;
    if (ephemerisData) std::memcpy(&t, &ephemerisData->dateTime, sizeof t);
    return t;
}

void EphemerisModel::getObserverPosition(double& latitude, double& longitude, double& altitude) const {
    if (!ephemerisData) return;
    latitude = ephemerisData->latitude, longitude = ephemerisData->longitude, altitude = ephemerisData->altitude;
}

osg::Transform* EphemerisModel::getEyePointTransform() const { return eyePointTransform.get(); }
SkyDome* EphemerisModel::getSkyDome() const { return skyDome.get(); }
GroundPlane* EphemerisModel::getGroundPlane() const { return groundPlane.get(); }
MoonModel* EphemerisModel::getMoonModel() const { return moonModel.get(); }
Planets* EphemerisModel::getPlanets() const { return planets.get(); }
StarField* EphemerisModel::getStarField() const { return starField.get(); }

void EphemerisModel::traverse(osg::NodeVisitor& nv) {
    // Building comes before the child loop in Group::traverse, so the child list does not change
    // while it is being walked. Even an optimizer visit builds the parts before it is turned away.
    if (!partsBuilt) buildParts();
    // The optimizer would merge and flatten the sky's transforms: keep it out.
    if (dynamic_cast<osgUtil::BaseOptimizerVisitor*>(&nv)) return;
    osg::Group::traverse(nv);
}

void EphemerisModel::buildParts() {
    if (partsMask & SunLightPart) {
        sunLightSource = makeLightSource(sunLightNumber);
        // The lights hang from the model itself, outside the eye-point transform, so following the
        // eye does not shift them.
        addChild(sunLightSource.get());
    }
    if (partsMask & MoonLightPart) {
        moonLightSource = makeLightSource(moonLightNumber);
        addChild(moonLightSource.get());
    }
    skyTransform->setMatrix(osg::Matrixd::identity());
    if (partsMask & SkyDomePart) {
        skyDome = new SkyDome;
        skyTransform->addChild(skyDome.get());
    }
    if (partsMask & GroundPlanePart) {
        // The dome's radius also serves as the ground size, so the fallback square reaches from
        // -radius to +radius on both axes.
        groundPlane = new GroundPlane(kMoonDistanceM);
        skyGroup->addChild(groundPlane.get());
    }
    if (partsMask & MoonPart) {
        moonModel = new MoonModel;
        moonTransform = new osg::MatrixTransform;
        moonTransform->addChild(moonModel.get());
        skyGroup->addChild(moonTransform.get());
    }
    if (partsMask & PlanetsPart) {
        planets = new Planets;
        skyGroup->addChild(planets.get());
    }
    if (partsMask & StarFieldPart) {
        starField = new StarField("", starFieldRadius);
        starTransform = new osg::MatrixTransform;
        starTransform->addChild(starField.get());
        skyGroup->addChild(starTransform.get());
    }
    skyTransform->addChild(skyGroup.get());
    // Set last and never cleared: a second run would add another set of lights and parts beside
    // the first.
    partsBuilt = true;
}

// Runs ahead of the children's traversal, so in a first update traversal the parts do not exist
// yet. The null checks cover that case as well as parts left out by the mask.
void EphemerisModel::updateFrame() {
    if (!ephemerisData) return;  // nothing to compute without the block
    ephemerisEngine->update(ephemerisData);
    updateSun();
    if (moonModel) updateMoon();
    if (planets) planets->update(ephemerisData);
    if (starField && starTransform)
        starTransform->setMatrix(toOsg(starMatrix(ephemerisData->localSiderealTime, ephemerisData->latitude)));
}

void EphemerisModel::updateSun() {
    const double az = ephemerisData->sun.azimuth * kDegPerRad, el = ephemerisData->sun.elevation * kDegPerRad;
    if (skyDome) {
        // The dome recolours its rows inside setSunPosition, so a turbidity set afterwards counts
        // from the next update.
        skyDome->setSunPosition(az, el);
        skyDome->setTurbidity(ephemerisData->turbidity);
    }
    if (starField) starField->setSunElevation(el);
    const SkyVec3f d = sunDirection(az, el);
    const SkyVec3d v = sunVectorFrom(d);
    // Kept for updateMoon, which derives both the moon's shading direction and its light from it
    // in the same frame.
    sunVector.set(v.x, v.y, v.z);
    if (sunLightSource) setLight(sunLightSource.get(), sunLight(az, el));
}

void EphemerisModel::updateMoon() {
    // Takes the block's radians unchanged, unlike moonLight below, which is given the sun's
    // elevation in degrees.
    const SkyMatrix M = moonMatrix(ephemerisData->moon.azimuth, ephemerisData->moon.elevation);
    if (moonTransform) moonTransform->setMatrix(toOsg(M));
    const SkyVec3d sun{sunVector.x(), sunVector.y(), sunVector.z()};
    const SkyVec3f l = moonLightDirection(M, sun);
    moonModel->setLightDirection(osg::Vec3f(l.x, l.y, l.z));
    if (moonLightSource) {
        const SkyVec3d m{M.m[3][0], M.m[3][1], M.m[3][2]};
        setLight(moonLightSource.get(), moonLight(sun, m, ephemerisData->sun.elevation * kDegPerRad));
    }
}

void EphemerisModel::UpdateCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    // The update precedes the traversal so that the dome's sector callbacks, reached below,
    // compare against this frame's sun azimuth. Without the traverse call they would not run at
    // all.
    if (model) model->updateFrame();
    traverse(node, nv);
}

bool EphemerisModel::MoveWithEyePointTransform::computeLocalToWorldMatrix(osg::Matrix& matrix,
                                                                           osg::NodeVisitor* nv) const {
    if (enabled && nv) {
        if (osgUtil::CullVisitor* cv = nv->asCullVisitor()) {
            const osg::Vec3 e = cv->getEyeLocal();
            // Only x and y follow the eye, so climbing still changes the view of the ground: with
            // a zero centre, an eye at (100, 50, 20) moves the sky by (100, 50, 0). Other
            // visitors, and bound computations without a visitor, find the sky at its unshifted
            // place.
            matrix.preMultTranslate(osg::Vec3d(e.x() - centre.x(), e.y() - centre.y(), -centre.z()));
        }
    }
    return true;
}

}  // namespace osgEphemeris
