// gl_view_x11.h: the one corner of app/ that knows X11 and GLX: the child
// window of the 3D view and OpenSceneGraph's graphics window drawing into it.
#pragma once

#include <cstdint>

#include <osg/GraphicsContext>
#include <osg/ref_ptr>

struct NativeWindow;

struct GlView {
    NativeWindow* window = nullptr;              // the child window (owned by its parent's thread)
    osg::ref_ptr<osg::GraphicsContext> context;  // draws into it; realized by the viewer
};

// A child window with a double-buffered visual with depth over the parent's
// client area, and a graphics window on it. false (nothing left open) when
// the display offers no such visual or no OpenGL context.
bool createGlView(NativeWindow* parent, int32_t width, int32_t height, GlView& view);
// Waits up to timeoutMs until the window is viewable (mapped with its
// parents), so the first frames land in the window's pixels.
bool waitUntilViewable(NativeWindow* window, int32_t timeoutMs);
