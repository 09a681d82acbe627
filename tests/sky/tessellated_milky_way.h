// The Milky Way as a tessellated sphere draws it, the picture the program's
// Milky Way worked out per pixel is held to and the frame it is timed
// against: 40 x ratio segments and 20 x ratio rows with the panorama's
// texture coordinates (ratio 10: 160,400 vertices), seen from inside through
// its front faces culled, at the far depth, with the program's panorama.
#pragma once

#include <osg/CullFace>
#include <osg/Depth>
#include <osg/ShapeDrawable>
#include <osg/Texture>

#include "sky/atmosphere/nodes/atmosphere_nodes.h"

namespace kst_test {

inline osg::ref_ptr<osg::ShapeDrawable> tessellatedMilkyWay(osg::Texture* panorama, float detailRatio = 10.0f) {
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    hints->setDetailRatio(detailRatio);
    hints->setCreateTextureCoords(true);
    hints->setCreateFrontFace(true);
    hints->setCreateBackFace(false);
    hints->setCreateNormals(true);
    osg::ref_ptr<osg::ShapeDrawable> sphere =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), float(KST::kMilkyWayRadiusM)), hints.get());
    osg::StateSet* ss = sphere->getOrCreateStateSet();
    ss->setTextureAttributeAndModes(0, panorama, osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::FRONT),
                             osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::LEQUAL, 1.0, 1.0, false), osg::StateAttribute::ON);
    ss->setRenderBinDetails(-2, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    return sphere;
}

}  // namespace kst_test
