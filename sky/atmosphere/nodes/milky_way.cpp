// The Milky Way: a sphere around the Earth's centre, far beyond the camera's
// largest range, textured with the equirectangular panorama and seen from
// inside (front faces culled), drawn before the opaque scene. The decoded
// panorama (8192 x 4096) is kept only until its texture is uploaded.
#include <iostream>

#include <osg/CullFace>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>
#include <osgDB/ReadFile>

#include "globe/earth.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"

namespace KST {

namespace {

// A texture that lets its image go once its texture object exists in the
// context that draws it. A globe draws in the one context it was made with,
// for as long as it lives, so the picture is never uploaded again; OSG's own
// release waits for every context the process ever had, which a second globe
// (the start screen's, the object picker's) never fills.
class UploadOnceTexture : public osg::Texture2D {
public:
    void apply(osg::State& state) const override {
        osg::Texture2D::apply(state);
        if (_image.valid() && getTextureObject(state.getContextID()))
            const_cast<UploadOnceTexture*>(this)->_image = nullptr;
    }
};

}  // namespace

void createMilkyWay(Earth& earth, osg::ref_ptr<osg::MatrixTransform>& node) {
    node = new osg::MatrixTransform;
    node->setMatrix(osg::Matrixd::rotate(1.0, osg::Z_AXIS) * osg::Matrixd::rotate(30.0, osg::Y_AXIS));

    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    hints->setDetailRatio(10.0f);
    hints->setCreateTextureCoords(true);
    hints->setCreateFrontFace(true);
    hints->setCreateBackFace(false);
    hints->setCreateNormals(true);
    osg::ref_ptr<osg::ShapeDrawable> sphere =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0, 0, 0), float(kMilkyWayRadiusM)), hints.get());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(sphere.get());
    node->addChild(geode.get());

    // Read by its full path in the graphics folder: loaders may change the working directory meanwhile.
    osg::ref_ptr<osg::Texture2D> texture = new UploadOnceTexture;
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(getGfxFolder() + kMilkyWayImageName);
    if (!image) std::cout << "Error: Couldn't find texture!" << std::endl;
    texture->setImage(image.get());

    osg::StateSet* ss = sphere->getOrCreateStateSet();
    ss->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::FRONT),
                             osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setRenderBinDetails(-2, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
}

}  // namespace KST
