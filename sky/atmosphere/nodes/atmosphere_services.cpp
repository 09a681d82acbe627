// The precomputed atmosphere handed to the globe's hooks.
#include <osg/MatrixTransform>

#include "globe/earth.h"
#include "globe/scene.h"
#include "sky/atmosphere/atmosphere_shaders.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"

namespace KST {

// Stores entry points in the shared hook objects and builds no scene node itself; that work
// happens when a hook is called, so this must run before the globe uses them.
void installAtmosphereServices() {
    earthServices.precomputedAtmosphere = PrecomputedAtmosphere;
    earthServices.installAtmosphereCallback = installUpdateAtmoCallback;
    earthServices.atmosphereHeaderShader = atmosphereHeadSource;
    earthServices.atmosphereFunctionsShader = atmosphereModelSource;
    earthServices.atmosphereTransmittanceShader = atmosphereScatteringSource;
    earthServices.atmosphereVertexShader = atmosphereVertexSource;
    earthServices.atmosphereFragmentShader = atmosphereFragmentSource;
    earthServices.resizeAtmosphereTarget = resizeAtmosphereTarget;
    sceneEffectServices.createMilkyWay = [](Earth& earth) -> osg::Node* {
        osg::ref_ptr<osg::MatrixTransform> node;
        createMilkyWay(earth, node);
        // The local reference is the node's only one, so returning get() would delete the sphere
        // on exit. release() drops the count from 1 to 0 without deleting, leaving the caller to
        // take ownership.
        return node.release();
    };
}

}  // namespace KST
