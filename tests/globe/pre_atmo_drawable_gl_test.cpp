// The atmosphere pass drawable: its bound is the unit box whatever the
// camera, and with a full-screen-triangle shader every pixel of the target
// takes the fragment colour.
#include <osg/Geode>
#include <osg/Image>
#include <osg/Program>
#include <osgViewer/Viewer>

#include <gtest/gtest.h>

#include "globe/scene.h"
#include "support/gl_context.h"
#include "support/viewer_close.h"

namespace {

// Side of the square target in pixels, used by the context, the viewport and the pixel loop alike,
// so 48 x 48 = 2304 pixels are compared.
constexpr int kSide = 48;

// The position comes from gl_VertexID alone, with no vertex attribute read: ids 0, 1 and 2 give
// (-1, -1), (3, -1) and (-1, 3), a triangle that contains the whole clip square from -1 to 1.
const char* const kVertex =
    "#version 130\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";
const char* const kFragment =
    "#version 130\n"
    "out vec4 colour;\n"
    "void main() { colour = vec4(0.2, 0.6, 1.0, 1.0); }\n";

TEST(PreAtmoDrawable, BoundIsTheUnitBoxAndCullingIsOff) {
    osg::ref_ptr<KST::preAtmoDrawable> d = new KST::preAtmoDrawable;
    EXPECT_EQ(d->computeBoundingBox(), osg::BoundingBox(-1, -1, -1, 1, 1, 1));
    EXPECT_FALSE(d->getUseDisplayList());
    EXPECT_FALSE(d->getCullingActive());
    EXPECT_EQ(d->getInitialBound(), osg::BoundingBox(-1e9, -1e9, -1e9, 1e9, 1e9, 1e9));
    // A drawable reports its initial bound widened by the computed one, so the huge initial box
    // must give way to an empty one, and the cached bound be dropped, before the unit box shows.
    d->setInitialBound(osg::BoundingBox());
    d->dirtyBound();
    EXPECT_EQ(d->getBoundingBox(), osg::BoundingBox(-1, -1, -1, 1, 1, 1));
}

TEST(PreAtmoDrawable, FullScreenTriangleFillsEveryPixel) {
    osg::ref_ptr<osg::GraphicsContext> gc = kst_test::makeOffscreenContext(kSide, kSide);
    if (!gc.valid()) GTEST_SKIP() << "no OpenGL context on this display";
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(new KST::preAtmoDrawable);
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, kVertex));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, kFragment));
    geode->getOrCreateStateSet()->setAttributeAndModes(program.get(), osg::StateAttribute::ON);

    osgViewer::Viewer viewer;
    kst_test::ViewerCloseGuard closeViewer(viewer, "the pre-atmosphere pass test");
    // With a single thread frame() returns after drawing and read-back, so the image can be read
    // right after it.
    viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
    osg::Camera* camera = viewer.getCamera();
    camera->setGraphicsContext(gc.get());
    camera->setViewport(0, 0, kSide, kSide);
    camera->setClearColor(osg::Vec4(0, 0, 0, 1));
    // A camera far off to the side: the pass is drawn all the same.
    camera->setViewMatrixAsLookAt(osg::Vec3d(1e7, 0, 0), osg::Vec3d(2e7, 0, 0), osg::Vec3d(0, 0, 1));
    osg::ref_ptr<osg::Image> image = new osg::Image;
    camera->attach(osg::Camera::COLOR_BUFFER, image.get());
    viewer.setSceneData(geode.get());
    viewer.setCameraManipulator(nullptr);
    viewer.realize();
    viewer.frame();
    viewer.frame();
    ASSERT_EQ(image->s(), kSide);
    int wrong = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint8_t* p = image->data(x, y);
            // The expected bytes are 0.2 x 255 = 51, 0.6 x 255 = 153 and 1.0 x 255 = 255; red and
            // green may round one level either way.
            wrong += std::abs(p[0] - 51) > 1 || std::abs(p[1] - 153) > 1 || p[2] != 255;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
