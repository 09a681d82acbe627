// The 3D view as the display shows it, for the program tests: its window's
// pixels, and where the globe's seen ground lies on them. Include it after
// OpenSceneGraph's headers and the program fixture (Xlib's macros).
#pragma once

#include <gtest/gtest.h>

#include <osg/Camera>
#include <osgViewer/View>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "editor/layout.h"
#include "globe/earth.h"
#include "platform/x11/window_system.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kst_program_test {

// The 3D view's window as the display shows it, rows top first, B, G, R, X.
struct WindowPicture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    bool spaceBlack(int x, int y) const {
        const uint32_t p = px[size_t(y) * size_t(w) + size_t(x)];
        return std::max({p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff}) < 10;
    }
};
inline WindowPicture viewWindowPicture(Display* d) {
    WindowPicture p;
    const LayoutRect& v = screenLayout.previewViewport;
    p.w = v.width, p.h = v.height;
    XImage* img = XGetImage(d, Window(nativeWindowId(previewWindow)), 0, 0, unsigned(p.w), unsigned(p.h), AllPlanes,
                            ZPixmap);
    if (!img) return {};
    p.px.resize(size_t(p.w) * size_t(p.h));
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) p.px[size_t(y) * size_t(p.w) + size_t(x)] = uint32_t(XGetPixel(img, x, y));
    XDestroyImage(img);
    return p;
}

// Window pixels (x right, y down) of ground points all over the globe's seen
// side (up to 90 % of the way from the point below the eye to the horizon),
// through the main camera as the last frame took it.
inline std::vector<std::pair<int, int>> seenGroundPixels(int w, int h) {
    const osg::Camera* cam = KST::theEarth->mainView->getCamera();
    const osg::Matrixd toWindow = cam->getViewMatrix() * cam->getProjectionMatrix() *
                                  osg::Matrixd::scale(0.5 * w, 0.5 * h, 0.5) *
                                  osg::Matrixd::translate(0.5 * w, 0.5 * h, 0.5);
    const osg::Vec3d eye = osg::Vec3d() * osg::Matrixd::inverse(cam->getViewMatrix());
    constexpr double kRadiusM = 6356752.0;
    const osg::Vec3d up = eye / eye.length();   // towards the point below the eye
    osg::Vec3d side = up ^ osg::Vec3d(0, 0, 1);
    if (side.length2() < 1e-6) side = up ^ osg::Vec3d(1, 0, 0);
    side.normalize();
    const osg::Vec3d third = up ^ side;
    const double horizon = std::acos(kRadiusM / eye.length());
    std::vector<std::pair<int, int>> out;
    for (int ring = 0; ring <= 40; ++ring) {
        const double a = 0.9 * horizon * ring / 40.0;
        for (int k = 0; k < 180; ++k) {
            const double b = 2.0 * M_PI * k / 180.0;
            const osg::Vec3d dir = up * std::cos(a) + (side * std::cos(b) + third * std::sin(b)) * std::sin(a);
            const osg::Vec3d s = dir * kRadiusM * toWindow;
            const int x = int(s.x()), y = h - 1 - int(s.y());
            if (x >= 2 && y >= 2 && x < w - 2 && y < h - 2) out.emplace_back(x, y);
        }
    }
    return out;
}

}  // namespace kst_program_test
