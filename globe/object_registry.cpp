// The scene objects the program has put on the globe: each registered object
// is kept in `objects` and its nodes hang, wrapped in groups of their own,
// under the scene group of its kind. Also the hook table through which the
// scene objects reach this Earth.
#include "globe/earth.h"

#include <algorithm>
#include <map>

#include <osg/Camera>
#include <osg/Texture2D>
#include <osg/Texture3D>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "globe/earth_internal.h"
#include "scene/object.h"
#include "scene/scene.h"

namespace KST {

namespace {

// A new group holding the nodes in order (missing ones left out); with
// shareState it takes the first node's state set as its own.
osg::ref_ptr<osg::Group> wrap(osg::Node* first, osg::Node* second, bool shareState) {
    osg::ref_ptr<osg::Group> wrapper = new osg::Group;
    if (first) wrapper->addChild(first);
    if (second) wrapper->addChild(second);
    if (shareState && first) wrapper->setStateSet(first->getOrCreateStateSet());
    return wrapper;
}

void addWrapper(osg::Group* parent, osg::ref_ptr<osg::Group> wrapper) {
    if (parent) parent->addChild(wrapper.get());
}

// Detaches every wrapper of the node from its parents, then the node from the wrapper.
void unwrap(osg::Node* node) {
    if (!node) return;
    const osg::Node::ParentList wrappers = node->getParents();
    for (osg::Group* wrapper : wrappers) {
        osg::ref_ptr<osg::Group> keep = wrapper;
        const osg::Node::ParentList parents = wrapper->getParents();
        for (osg::Group* parent : parents) parent->removeChild(wrapper);
        wrapper->removeChild(node);
    }
}

}  // namespace

void Earth::addObject(Object* object) {
    if (!object || !object->node) return;
    // Registered once: a second registration would hang the nodes twice and
    // delete the object twice when the Earth goes.
    if (hasObject(object)) return;
    objects.push_back(object);
    osg::Node* main = object->node.get();
    osg::Node* secondary = object->secondaryNode.get();
    if (object->isStatic()) {
        if (hudCamera.valid()) {
            osg::ref_ptr<osg::Group> w = wrap(main, secondary, true);
            w->getStateSet()->setMode(GL_DEPTH_TEST, osg::StateAttribute::ON);
            hudCamera->addChild(w.get());
        }
        if (staticOverlayCamera.valid()) {
            osg::ref_ptr<osg::Group> w = wrap(main, secondary, true);
            w->getStateSet()->setMode(GL_DEPTH_TEST, osg::StateAttribute::ON);
            if (earthServices.newStaticObjectOffsetCallback)
                w->setCullCallback(earthServices.newStaticObjectOffsetCallback(*this));
            staticOverlayCamera->addChild(w.get());
        }
    } else if (earthServices.isRoute && earthServices.isRoute(object)) {
        addWrapper(routeGroup.get(), wrap(main, nullptr, false));
        if (secondary) addWrapper(routeSecondaryGroup.get(), wrap(secondary, nullptr, false));
    } else {
        addWrapper(objectsGroup.get(), wrap(main, secondary, true));
    }
}

bool Earth::removeObject(Object* object) {
    auto it = std::find(objects.begin(), objects.end(), object);
    if (it == objects.end()) return false;
    unwrap(object->node.get());
    unwrap(object->secondaryNode.get());
    objects.erase(it);
    return true;
}

bool Earth::hasObject(Object* object) const {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

void deleteRegisteredObjects(Earth& earth) {
    for (Object* object : earth.objects) delete object;
    earth.objects.clear();
}

// ---- The scene objects' hooks -------------------------------------------------------

namespace {

// What the objects' shaders take of each Earth's precomputed atmosphere,
// kept while the Earth lives.
std::map<const Earth*, ObjectAtmosphere>& objectAtmospheres() {
    static std::map<const Earth*, ObjectAtmosphere> kept;
    return kept;
}

// The Earth's atmosphere as the objects see it: its shared shader texts,
// uniforms and tables as they are now; null while it has none (no
// atmosphere hooks, or before its map node's set-up). An Earth whose tables
// could not be read has neutral ones, through which objects look as they are.
const ObjectAtmosphere* objectAtmosphereOf(Earth* earth) {
    if (!earth) earth = theEarth;
    if (!earth || !earthServices.atmosphereHeaderShader || !earth->transmittanceTexture ||
        !earth->inscatterTexture || !earth->worldCameraPosUniform || !earth->worldSunDirUniform)
        return nullptr;
    ObjectAtmosphere& a = objectAtmospheres()[earth];
    std::string folder = getGfxFolder();
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    a.gfxFolder = folder;
    a.commonSource = earthServices.atmosphereHeaderShader;
    a.modelSource = earthServices.atmosphereFunctionsShader ? earthServices.atmosphereFunctionsShader : "";
    a.transmittanceSource =
        earthServices.atmosphereTransmittanceShader ? earthServices.atmosphereTransmittanceShader : "";
    a.cameraToWorld = earth->cameraToWorldUniform;
    a.worldCameraPos = earth->worldCameraPosUniform;
    a.worldSunDir = earth->worldSunDirUniform;
    a.origin = earth->originUniform;
    a.rg = earth->rgUniform;
    a.rt = earth->rtUniform;
    a.groundAtmoStrength = earth->groundAtmoStrengthUniform;
    a.transmittance = earth->transmittanceTexture;
    a.inscatter = earth->inscatterTexture;
    return &a;
}

}  // namespace

void installSceneObjectHooks(Earth*) {
    EarthHooks hooks{};
    hooks.ellipsoidModel = [](Earth* e) { return e ? e->ellipsoid.get() : nullptr; };
    hooks.terrain = [](Earth* e) -> osg::Node* {
        return e && e->mapNode.valid() ? e->mapNode->getTerrainEngine() : nullptr;
    };
    hooks.verticalScale = [](Earth* e) { return e ? e->getVerticalScale() : 1.0f; };
    hooks.clampToTerrain = [](Earth* e, osg::Vec3d& world, const osg::Vec3d& offset) {
        if (e)
            e->clampToTerrain(world, offset);
        else
            world += offset;
    };
    hooks.frameCounter = [](Earth* e) -> int32_t {
        return e && e->viewer.valid() && e->viewer->getFrameStamp() ? int32_t(e->viewer->getFrameStamp()->getFrameNumber())
                                                                    : 0;
    };
    hooks.mainViewCamera = [](Earth* e) -> osg::Camera* {
        return e && e->mainView.valid() ? e->mainView->getCamera() : nullptr;
    };
    hooks.atmosphere = objectAtmosphereOf;
    hooks.distanceFromEarthCamera = [](Earth* e, double lat, double lon, double alt, double* distance, double* cosine) {
        if (!e) return false;
        e->distanceFromCamera(lat, lon, alt, *distance, *cosine);
        return true;
    };
    setEarthHooks(hooks);
}

void removeSceneObjectHooks(Earth* earth) {
    setEarthHooks(EarthHooks{});
    objectAtmospheres().erase(earth);
}

}  // namespace KST
