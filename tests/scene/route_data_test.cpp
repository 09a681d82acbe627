// The route-line data the build makes into the data folder's
// "gfx/itinerary/": the 32 line textures (colour, specular and normal map of
// each), the 22 line objects and the default sphere, read as the route
// styles read them.
#include "project/project.h"
#include "platform/platform.h"
#include "scene/clw/clw.h"
#include "scene/routes/itinerary.h"

#include <gtest/gtest.h>

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Image>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string itineraryFolder() {
    const char* binary = std::getenv("KST_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/data/gfx/itinerary/";
}

TEST(RouteData, EveryLineTextureHasItsThreeImages) {
    for (int i = 1; i < 33; ++i) {
        const std::string base = itineraryFolder() + "textures/" + lineTextureNames[i];
        SCOPED_TRACE(base);
        osg::ref_ptr<osg::Image> diffuse = osgDB::readImageFile(base + "_d.png");
        osg::ref_ptr<osg::Image> specular = osgDB::readImageFile(base + "_s.png");
        osg::ref_ptr<osg::Image> normal = osgDB::readImageFile(base + "_n.png");
        ASSERT_TRUE(diffuse && specular && normal);
        EXPECT_EQ(diffuse->getPixelFormat(), GLenum(GL_RGBA));
        for (const osg::Image* image : {diffuse.get(), specular.get(), normal.get()}) {
            EXPECT_EQ(image->s(), 128);
            EXPECT_EQ(image->t(), 128);
        }
        // Normal maps hold unit vectors facing out of the surface; not all flat.
        int tilted = 0;
        for (int y = 0; y < normal->t(); y += 7)
            for (int x = 0; x < normal->s(); x += 5) {
                const unsigned char* n = normal->data(x, y);
                const double nx = n[0] / 127.5 - 1, ny = n[1] / 127.5 - 1, nz = n[2] / 127.5 - 1;
                EXPECT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 1.0, 0.03);
                EXPECT_GT(nz, 0.0);
                if (nz < 0.99) ++tilted;
            }
        EXPECT_GT(tilted, 0);
    }
    // The tracks show only their marks: clear between them, opaque on them.
    for (const char* name : {"track_car", "footprints", "shoetracks_woman"}) {
        osg::ref_ptr<osg::Image> d = osgDB::readImageFile(itineraryFolder() + "textures/" + name + "_d.png");
        ASSERT_TRUE(d);
        int clear = 0, opaque = 0;
        for (int y = 0; y < d->t(); ++y)
            for (int x = 0; x < d->s(); ++x) {
                const unsigned char a = d->data(x, y)[3];
                clear += a == 0;
                opaque += a > 200;
            }
        EXPECT_GT(clear, 1000) << name;
        EXPECT_GT(opaque, 200) << name;
    }
}

TEST(RouteData, EveryLineObjectReadsAndBuildsItsStyle) {
    KST::setItineraryDataFolder(itineraryFolder() + "..");
    for (int i = 0; i < 22; ++i) {
        const std::string path = itineraryFolder() + "objects/" + lineObjectNames[i] + "/" + lineObjectNames[i] + ".clw";
        SCOPED_TRACE(path);
        CLWModel model;
        ASSERT_TRUE(CLWReader(utf8ToUtf16(path).c_str(), model));
        EXPECT_GT(model.polygonCount, 3);
        KST::ItineraryStyle style;
        style.sides = 0;
        style.modelFile = path;
        style.ownerTag = 500 + i;
        KST::Itinerary::StyleImplementation* node = KST::buildItineraryStyle(style, 500 + i);
        ASSERT_NE(node, nullptr);
        ASSERT_GT(node->getNumDrawables(), 0u);
        // The piece is about 2 units across once the base matrix has scaled it.
        const osg::BoundingBox box = node->getBoundingBox();
        EXPECT_GT(std::max(box.xMax() - box.xMin(), box.zMax() - box.zMin()), 0.0f);
        EXPECT_TRUE(KST::releaseItineraryStyle(node));
    }
    // The default model of a model style.
    osg::ref_ptr<osg::Node> sphere = osgDB::readNodeFile(itineraryFolder() + "sphere.ive");
    ASSERT_TRUE(sphere);
    osg::ComputeBoundsVisitor bounds;
    sphere->accept(bounds);
    EXPECT_NEAR(bounds.getBoundingBox().xMax(), 1.0, 0.01);
    EXPECT_NEAR(bounds.getBoundingBox().zMin(), -1.0, 0.01);
    KST::ItineraryStyle ball;
    ball.sides = 0;
    ball.ownerTag = 600;
    KST::Itinerary::StyleImplementation* node = KST::buildItineraryStyle(ball, 600);
    ASSERT_NE(node, nullptr);
    EXPECT_GT(node->getNumDrawables(), 0u);
    KST::setItineraryDataFolder("");
}

}  // namespace
