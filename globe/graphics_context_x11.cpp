// The one corner of the globe that knows X11 and GLX: the preview window's
// context traits and one attempt at a context with a given sample count.
// An X11 window's visual is fixed when the window is made, so each attempt
// chooses a visual with the traits' samples and recreates the preview child
// window with it before OpenSceneGraph makes the context on it.
#include "globe/earth.h"
#include "globe/gl_visual.h"

#include <mutex>
#include <thread>

#include <osgViewer/api/X11/GraphicsWindowX11>

#include "platform/x11/window_system.h"

namespace KST {

namespace {

// The inherited window data, with the preview window the attempts recreate.
struct PreviewWindowData : osgViewer::GraphicsWindowX11::WindowData {
    explicit PreviewWindowData(PreviewWindow* p)
        : osgViewer::GraphicsWindowX11::WindowData(Window(nativeWindowId(p->window))), preview(p) {}
    PreviewWindow* preview;
};

}  // namespace

unsigned long chooseGlVisual(void* nativeDisplay, int sampleBuffers, int samples) {
    auto* display = static_cast<Display*>(nativeDisplay);
    for (int depthBits : {24, 16}) {
        int attributes[] = {GLX_RGBA,       GLX_DOUBLEBUFFER, GLX_RED_SIZE,       8,
                            GLX_GREEN_SIZE, 8,                GLX_BLUE_SIZE,      8,
                            GLX_DEPTH_SIZE, depthBits,        GLX_SAMPLE_BUFFERS, sampleBuffers > 0 ? 1 : 0,
                            GLX_SAMPLES,    sampleBuffers > 0 ? samples : 0, None};
        XVisualInfo* info = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (!info) continue;
        unsigned long id = info->visualid;
        XFree(info);
        return id;
    }
    return 0;
}

namespace {

// A 1 x 1 pbuffer context on its own connection, made current and cleared once.
void startDriver() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const int fbAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), fbAttributes, &count);
    if (!configs) return;
    if (count > 0) {
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        const GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], pbufferAttributes);
        const GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        if (context && pbuffer && glXMakeContextCurrent(display, pbuffer, pbuffer, context)) {
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            glXMakeContextCurrent(display, None, None, nullptr);
        }
        if (context) glXDestroyContext(display, context);
        if (pbuffer) glXDestroyPbuffer(display, pbuffer);
    }
    XFree(configs);
    XSync(display, False);
}

// Joined before the process ends: a driver still loading must not meet the exit.
struct DriverLoader {
    std::mutex mutex;
    std::thread thread;
    bool started = false;
    ~DriverLoader() {
        if (thread.joinable()) thread.join();
    }
};
DriverLoader driverLoader;

}  // namespace

void loadGraphicsDriverAhead() {
    std::lock_guard<std::mutex> lock(driverLoader.mutex);
    if (driverLoader.started) return;
    driverLoader.started = true;
    if (!openWindowSystem()) return;   // Xlib made safe for threads first, or no display at all
    try {
        driverLoader.thread = std::thread(startDriver);
    } catch (...) {
        // no thread to be had: the driver loads with the first context
    }
}

void awaitGraphicsDriver() {
    std::lock_guard<std::mutex> lock(driverLoader.mutex);
    if (driverLoader.thread.joinable()) driverLoader.thread.join();
}

osg::ref_ptr<osg::GraphicsContext::Traits> previewContextTraits(PreviewWindow* window) {
    if (!window || !window->window) return nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    nativeWindowRect(window->window, &x, &y, &width, &height);
    osg::ref_ptr<osg::GraphicsContext::Traits> traits =
        new osg::GraphicsContext::Traits(osg::DisplaySettings::instance().get());
    traits->readDISPLAY();
    traits->x = 0, traits->y = 0;
    traits->width = width, traits->height = height;
    // The program injects input itself: the child window selects no events.
    traits->inheritedWindowData = new PreviewWindowData(window);
    traits->windowDecoration = false;
    traits->supportsResize = true;
    traits->doubleBuffer = true;
    traits->sharedContext = nullptr;
    traits->setInheritedWindowPixelFormat = false;
    return traits;
}

osg::GraphicsContext* attemptPreviewContext(osg::GraphicsContext::Traits* traits) {
    auto* data = dynamic_cast<PreviewWindowData*>(traits ? traits->inheritedWindowData.get() : nullptr);
    if (!data || !data->preview || !data->preview->window || !data->preview->parent) return nullptr;
    PreviewWindow* preview = data->preview;
    auto* display = static_cast<Display*>(nativeDisplayHandle(preview->window));
    int errorBase = 0, eventBase = 0;
    if (!display || !glXQueryExtension(display, &errorBase, &eventBase)) return nullptr;
    const unsigned long visual = chooseGlVisual(display, int(traits->sampleBuffers), int(traits->samples));
    if (!visual) return nullptr;

    int32_t px = 0, py = 0, pw = 0, ph = 0, cx = 0, cy = 0, cw = 0, ch = 0;
    nativeWindowRect(preview->parent, &px, &py, &pw, &ph);
    nativeWindowRect(preview->window, &cx, &cy, &cw, &ch);
    NativeWindow* child = createNativeChildWindow(preview->parent, cx - px, cy - py, cw, ch, visual);
    if (!child) return nullptr;
    destroyNativeWindow(preview->window);
    preview->window = child;
    showNativeWindow(child, NativeShow::Normal);
    data->_window = Window(nativeWindowId(child));

    osg::ref_ptr<osg::GraphicsContext> context = osg::GraphicsContext::createGraphicsContext(traits);
    if (!context.valid() || !context->valid()) return nullptr;
    return context.release();
}

}  // namespace KST
