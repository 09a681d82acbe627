// Renders a generated ".clw" cube with a texture under Xvfb (Mesa llvmpipe)
// and checks the colours at known pixels.

#include <gtest/gtest.h>

#include <cstdlib>

#include <osg/Image>
#include <osg/MatrixTransform>
#include <osgDB/WriteFile>
#include <osgViewer/Viewer>

#include "platform/platform.h"
#include "scene/clw/clw.h"
#include "tests/scene/clw_fixtures.h"
#include "support/gl_context.h"
#include "support/viewer_close.h"

namespace {

// Width and height in pixels of the context, the viewport and the image read back. They share this
// constant so that a window coordinate can be used directly as a pixel index.
constexpr int kSize = 128;

// The front face's texture: left half red, right half blue.
void writeFrontTexture(const std::filesystem::path& path) {
    // Eight columns split at x = 4 put the colour change at u = 0.5, the middle of the face.
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(8, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            unsigned char* p = image->data(x, y);
            p[0] = x < 4 ? 255 : 0, p[1] = 0, p[2] = x < 4 ? 0 : 255, p[3] = 255;
        }
    ASSERT_TRUE(osgDB::writeImageFile(*image, path.string()));
}

// A cube of side 2 about the origin, laid out in world coordinates and
// written in model coordinates (the builder turns the model 270 degrees
// about x). Front face (-y): textured, u along +x. Top face (+z): green.
// The other faces: yellow.
ClwWriter cubeWriter(const osg::Matrixd& rootMatrix) {
    // OSG multiplies row vectors from the left, so a corner times this inverse and then times the
    // root matrix ends up at its world position again.
    const osg::Matrixd toModel = osg::Matrixd::inverse(rootMatrix);
    std::vector<float> pts;
    std::vector<ClwWritePolygon> polys;
    // Adds one face from a corner o and two edges u and v. Each face gets four points of its own;
    // base is the index of the first, taken before they are added, and shifts the local triangle
    // indices.
    auto quad = [&](osg::Vec3 o, osg::Vec3 u, osg::Vec3 v, int texture, int r, int g, int b) {
        const int base = int(pts.size() / 3);
        for (const osg::Vec3& c : {o, o + u, o + u + v, o + v}) {
            const osg::Vec3 m = c * toModel;
            pts.insert(pts.end(), {m.x(), m.y(), m.z()});
        }
        // The order matches the corners o, o + u, o + u + v, o + v, so the texture's u runs along
        // the first edge and its v along the second.
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& t : tri) {
            ClwWritePolygon p = triangle(base + t[0], base + t[1], base + t[2], texture, clwInverted(r),
                                         clwInverted(g), clwInverted(b));
            for (int k = 0; k < 3; ++k) p.uv[2 * k] = uv[t[k]][0], p.uv[2 * k + 1] = uv[t[k]][1];
            polys.push_back(p);
        }
    };
    // The edges are 2 long, so faces starting at -1 end at +1.
    const osg::Vec3 X(2, 0, 0), Y(0, 2, 0), Z(0, 0, 2);
    quad(osg::Vec3(-1, -1, -1), X, Z, 0, 255, 255, 255);  // front, textured
    quad(osg::Vec3(-1, -1, 1), X, Y, -1, 0, 255, 0);      // top
    quad(osg::Vec3(-1, 1, -1), X, Z, -1, 255, 255, 0);    // back
    quad(osg::Vec3(-1, -1, -1), X, Y, -1, 255, 255, 0);   // bottom
    quad(osg::Vec3(-1, -1, -1), Y, Z, -1, 255, 255, 0);   // left
    quad(osg::Vec3(1, -1, -1), Y, Z, -1, 255, 255, 0);    // right
    ClwWriter w;
    w.addPoints(pts);
    w.addTexture("C:\\models\\front.png");  // the folder part is dropped
    w.addPolygons(polys);
    return w;
}

TEST(ClwRender, TexturedCubeShowsItsColours) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    TempFolder dir("kst-clw-render");
    writeFrontTexture(dir.path / "front.png");

    CLWModel probe;  // the builder's root matrix, taken from an empty build
    // The test only needs the matrix here, so any model that reads will do.
    ASSERT_EQ(readBytes(squareWriter().bytes(), probe), CLWStatus::Ok);
    // The matrix is copied in this statement, before the temporary node is released at its end.
    const osg::Matrixd rootMatrix = CLWSceneBuilder("", "", &probe, nullptr)->getMatrix();

    const std::filesystem::path file = dir.path / "cube.clw";
    ASSERT_TRUE(cubeWriter(rootMatrix).writeFile(file));
    CLWModel model;
    ASSERT_TRUE(CLWReader(programPath(file).c_str(), model));
    osg::ref_ptr<osg::MatrixTransform> cube = CLWSceneBuilder("cube.clw", dir.path.string(), &model, nullptr);
    ASSERT_TRUE(cube.valid());
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    // Without lighting the pixels show the plain face colours, whatever the normals are. OVERRIDE
    // keeps state further down the graph from switching it on again.
    scene->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    scene->addChild(cube.get());

    osg::ref_ptr<osg::GraphicsContext> gc = kst_test::makeOffscreenContext(kSize, kSize);
    if (!gc.valid()) GTEST_SKIP() << "no OpenGL context on this display";
    osgViewer::Viewer viewer;
    // Declared after the viewer, so it is destroyed first, while the viewer still exists.
    kst_test::ViewerCloseGuard closeViewer(viewer, "the model render test");
    // With a single thread the drawing is done inside frame(), so the image can be read right
    // after the loop.
    viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
    osg::Camera* camera = viewer.getCamera();
    camera->setGraphicsContext(gc.get());
    camera->setViewport(0, 0, kSize, kSize);
    camera->setClearColor(osg::Vec4(0, 0, 0, 1));
    camera->setProjectionMatrixAsPerspective(40.0, 1.0, 0.1, 100.0);
    // From in front of and above the cube, the camera sees exactly the faces that are probed: the
    // front at y = -1 and the top at z = 1.
    camera->setViewMatrixAsLookAt(osg::Vec3d(0, -6, 3), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    osg::ref_ptr<osg::Image> shot = new osg::Image;
    shot->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    camera->attach(osg::Camera::COLOR_BUFFER, shot.get());
    viewer.setSceneData(scene.get());
    viewer.realize();
    for (int i = 0; i < 3; ++i) viewer.frame();

    // Takes world points to pixels: view first, then projection, then window. The order matters
    // with row vectors.
    const osg::Matrixd toWindow = camera->getViewMatrix() * camera->getProjectionMatrix() *
                                  camera->getViewport()->computeWindowMatrix();
    const struct {
        const char* what;
        osg::Vec3 world;
        int r, g, b;
    } probes[] = {
        {"front, left half", osg::Vec3(-0.5f, -1, 0), 255, 0, 0},
        {"front, right half", osg::Vec3(0.5f, -1, 0), 0, 0, 255},
        {"top", osg::Vec3(0, 0.3f, 1), 0, 255, 0},
    };
    for (const auto& p : probes) {
        // The product of a Vec3 and a matrix also divides by w, so the perspective is already
        // applied.
        const osg::Vec3 w = p.world * toWindow;
        const int x = int(w.x()), y = int(w.y());
        ASSERT_TRUE(x >= 0 && x < kSize && y >= 0 && y < kSize) << p.what;
        // Window y and image rows both count from the bottom, so no flip is needed.
        const unsigned char* px = shot->data(x, y);
        EXPECT_NEAR(px[0], p.r, 8) << p.what << " at " << x << "," << y;
        EXPECT_NEAR(px[1], p.g, 8) << p.what;
        EXPECT_NEAR(px[2], p.b, 8) << p.what;
    }
    const unsigned char* corner = shot->data(2, kSize - 3);  // background
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
}

}  // namespace
