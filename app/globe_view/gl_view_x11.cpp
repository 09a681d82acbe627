// The 3D view's child window and OpenSceneGraph's X11 graphics window on it
// (inherited window data: the window stays ours, OpenSceneGraph renders).
#include "app/globe_view/gl_view_x11.h"

#include <chrono>
#include <thread>

#include <osgViewer/api/X11/GraphicsWindowX11>

#include "globe/gl_visual.h"
#include "platform/x11/window_system.h"

bool createGlView(NativeWindow* parent, int32_t width, int32_t height, GlView& view) {
    auto* display = static_cast<Display*>(nativeDisplayHandle(parent));
    if (!display) return false;
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase)) return false;
    // The visual is chosen before the child exists because an X window's visual is fixed at
    // creation, and the OpenGL context has to match it.
    const unsigned long visual = KST::chooseGlVisual(display, 0, 0);
    if (!visual) return false;
    NativeWindow* child = createNativeChildWindow(parent, 0, 0, width, height, visual);
    if (!child) return false;

    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    // Takes the display and screen from DISPLAY; they must name the server that holds the child,
    // since a window id means nothing on another one.
    traits->readDISPLAY();
    traits->x = 0, traits->y = 0, traits->width = width, traits->height = height;
    traits->windowDecoration = false;
    traits->doubleBuffer = true;
    traits->depth = 16;  // the least the chosen visual has; the visual itself comes from the window
    traits->inheritedWindowData = new osgViewer::GraphicsWindowX11::WindowData(Window(nativeWindowId(child)));
    osg::ref_ptr<osg::GraphicsContext> context = osg::GraphicsContext::createGraphicsContext(traits.get());
    // Creation can give null or an object that failed to set itself up. Either way the child is
    // destroyed here, and view is filled in only after this check, so a failure leaves it
    // untouched.
    if (!context.valid() || !context->valid()) {
        destroyNativeWindow(child);
        return false;
    }
    view.window = child;
    view.context = context;
    return true;
}

bool waitUntilViewable(NativeWindow* window, int32_t timeoutMs) {
    auto* display = static_cast<Display*>(nativeDisplayHandle(window));
    if (!display) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, Window(nativeWindowId(window)), &a) && a.map_state == IsViewable)
            return true;
        // Tested after the query, so even a timeout of 0 checks the window once.
        if (std::chrono::steady_clock::now() > end) return false;
        // Mapping completes asynchronously in the X server, hence the polling.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
