// The Earth on the preview window: the graphics context with the sample
// fallback 4 -> 2 -> 1 -> none, the program extensions it needs, and the
// scene assembly as the last step.
#include "globe/earth.h"
#include "globe/gl_visual.h"
#include "globe/scene.h"
#include "globe/scene_internal.h"

#include <atomic>

#include <osg/GLExtensions>
#include <osgViewer/View>

namespace KST {

ContextAttempt contextAttempt = attemptPreviewContext;

osg::GraphicsContext* createGraphicsContext(osg::GraphicsContext::Traits* traits, int antialiasMode) {
    if (!traits || !contextAttempt) return nullptr;
    if (antialiasMode == 0) {
        traits->sampleBuffers = 0, traits->samples = 0;
        return contextAttempt(traits);
    }
    if (antialiasMode != 1 && antialiasMode != 2) return nullptr;
    traits->sampleBuffers = 1, traits->samples = 4;
    osg::GraphicsContext* context = contextAttempt(traits);
    while (!context && traits->samples > 1) {
        traits->samples /= 2;
        context = contextAttempt(traits);
    }
    if (context) return context;
    traits->sampleBuffers = 0, traits->samples = 0;
    return contextAttempt(traits);
}

// OpenSceneGraph takes its multisample texture storage entry from the
// direct-state function of that name, whose first argument is a texture
// name, not a target: every multisample texture it makes with a sized format
// (the sky pass's 1 x 1 ocean image, multisample pass targets) is refused
// (invalid operation) and left without storage. The context's table gets the
// target-taking function the calls are written for.
static void mendMultisampleStorage(osg::GraphicsContext& context) {
    osg::State* state = context.getState();
    osg::GLExtensions* ext = state ? state->get<osg::GLExtensions>() : nullptr;
    if (!ext) return;
    using Storage = decltype(ext->glTexStorage2DMultisample);
    if (void* f = osg::getGLExtensionFuncPtr("glTexStorage2DMultisample"))
        ext->glTexStorage2DMultisample = reinterpret_cast<Storage>(f);
}

// The context's extensions the scene needs, its multisample storage mended.
static bool readyForScene(osg::GraphicsContext& context) {
    mendMultisampleStorage(context);
    return isGlExtensionSupported("GL_ARB_vertex_program") && isGlExtensionSupported("GL_ARB_fragment_program");
}

static std::atomic<unsigned> drawnAhead{0};

void drawSceneAhead(Earth& earth, osg::GraphicsContext* context, const std::function<bool()>& sceneMade) {
    if (!context || earth.mainView.valid() || !earthServices.createScene) return;
    if (!context->makeCurrent()) return;
    const bool made = readyForScene(*context) && earthServices.createScene(earth, context) != 0;
    if (made && (!sceneMade || sceneMade())) {
        osg::Node* ground = earth.mapNode.valid() ? earth.mapNode->getTerrainEngine() : nullptr;
        const unsigned groundMask = ground ? ground->getNodeMask() : 0u;
        if (ground) ground->setNodeMask(0u);
        // The passes the first frame draws: built, they blur; the frame's
        // setting of the depth of field (off in a new project) chooses.
        useDepthOfFieldSetting(earth);
        earth.frame(false);
        if (ground) ground->setNodeMask(groundMask);
        ++drawnAhead;
    }
    context->releaseContext();
}

unsigned scenesDrawnAhead() { return drawnAhead.load(); }

int Earth::initGraphics(PreviewWindow* window, int antialiasMode) {
    if (!window || !window->window) return 0;
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = previewContextTraits(window);
    if (!traits) return 0;
    osg::ref_ptr<osg::GraphicsContext> context = createGraphicsContext(traits.get(), antialiasMode);
    if (!context) return 0;
    if (!context->realize() || !context->makeCurrent()) return 0;
    if (!readyForScene(*context)) {
        context->releaseContext();
        return 0;
    }
    // The scene drawn ahead in the context made while the start screen waited.
    if (mainView.valid()) {
        if (mainView->getCamera()->getGraphicsContext() == context.get()) return sceneRendererClass(getRendererName());
        context->releaseContext();
        return 0;
    }
    if (earthServices.createScene) {
        const int rendererClass = earthServices.createScene(*this, context.get());
        if (rendererClass == 0) context->releaseContext();
        return rendererClass;
    }
    numSamples = int32_t(traits->samples);
    graphicsContext = context;
    return rendererClassOf(getRendererName());
}

}  // namespace KST
