// An offscreen OpenGL context for render tests under Xvfb: a pbuffer, or a
// hidden-size window where the display offers no pbuffer.
#pragma once

#include <osg/GraphicsContext>

namespace kst_test {

// A width x height RGBA8 context with a 24-bit depth buffer; null without one.
inline osg::ref_ptr<osg::GraphicsContext> makeOffscreenContext(int width, int height) {
    for (bool pbuffer : {true, false}) {
        osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
        traits->readDISPLAY();
        traits->width = width, traits->height = height;
        traits->red = traits->green = traits->blue = traits->alpha = 8;
        traits->depth = 24;
        traits->pbuffer = pbuffer;
        traits->windowDecoration = false;
        traits->doubleBuffer = !pbuffer;
        osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits.get());
        if (gc.valid()) return gc;
    }
    return nullptr;
}

}  // namespace kst_test
