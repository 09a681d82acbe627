// The cloud shells and the shadow technique handed to the globe's hooks.
#include <osg/Light>
#include <osg/MatrixTransform>
#include <osg/Program>

#include "globe/earth.h"
#include "globe/scene.h"
#include "globe/terrain_functions.h"
#include "sky/clouds/cloud_shells.h"
#include "globe/shadow/shadow_map_ex.h"

namespace KST {

namespace {

// The cast gives null for a null technique as well as for one of another class, so the three hooks
// below that use it must test the result.
osgShadow::ShadowMapEx* shadowMapOf(osgShadow::ShadowTechnique* technique) {
    return dynamic_cast<osgShadow::ShadowMapEx*>(technique);
}

}  // namespace

// The hooks capture nothing and get the Earth or the technique as an argument, so one installation
// serves every globe.
void installCloudShadowServices() {
    shadowGfxFolder = getGfxFolder;
    sceneEffectServices.createClouds = [](Earth& earth, osg::Image* image) -> osg::Node* {
        return createClouds(earth, image);
    };
    // The back shell's draw callbacks keep a plain pointer to this Earth, which must therefore
    // outlive the returned node.
    sceneEffectServices.createCloudBackFaces = [](Earth& earth, osg::Image* image) -> osg::Node* {
        return createCloudBackFaces(earth, image);
    };
    sceneEffectServices.newShadowTechnique = [](Earth&, int textureSize) -> osgShadow::ShadowTechnique* {
        auto* technique = new osgShadow::ShadowMapEx;
        // Vec2s holds shorts: 4096 fits, but a side above 32767 does not.
        technique->setTextureSize(osg::Vec2s(short(textureSize), short(textureSize)));
        technique->cloudMapRead = groundSamplesCloudShadow();
        // Made anew for each technique, from the cloud shaders with CLOUDS_COVER_ONLY defined.
        technique->cloudPassProgram = createCloudCoverProgram();
        return technique;
    };
    sceneEffectServices.setShadowLight = [](osgShadow::ShadowTechnique* technique, osg::Light* light) {
        if (osgShadow::ShadowMapEx* map = shadowMapOf(technique)) map->setLight(light);
    };
    sceneEffectServices.setShadowAmbientBias = [](osgShadow::ShadowTechnique* technique, float first, float second) {
        if (osgShadow::ShadowMapEx* map = shadowMapOf(technique)) map->setAmbientBias(osg::Vec2(first, second));
    };
    // On false, bias keeps the caller's values.
    sceneEffectServices.getShadowAmbientBias = [](osgShadow::ShadowTechnique* technique, float bias[2]) {
        osgShadow::ShadowMapEx* map = shadowMapOf(technique);
        if (!map) return false;
        bias[0] = map->getAmbientBias().x();
        bias[1] = map->getAmbientBias().y();
        return true;
    };
}

}  // namespace KST
