// Route styles as cache keys, the generated pattern rows, the style
// description conversion, the line radius by camera range and the shapes.
#include "project/project.h"
#include "scene/routes/itinerary_style.h"
#include "scene/routes/route_shapes.h"

#include <gtest/gtest.h>

#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <functional>

namespace {

using KST::ItineraryStyle;

// Two styles count as one key when neither orders before the other, the equivalence that ordered
// containers use, so these tests exercise operator< alone.
bool sameKey(const ItineraryStyle& a, const ItineraryStyle& b) { return !(a < b) && !(b < a); }

TEST(RouteStyleTest, KeyIgnoresOnlyThePatternFields) {
    // Each change below touches a single field of a default style, so the loops show the effect of
    // that field by itself.
    const ItineraryStyle base;
    EXPECT_EQ(base.ownerTag, 0);
    const std::function<void(ItineraryStyle&)> ignored[] = {
        [](ItineraryStyle& s) { s.patternColourA = 0xFFFF0000; },
        [](ItineraryStyle& s) { s.patternColourB = 0xFF0000FF; },
        [](ItineraryStyle& s) { s.pattern = 3; },
        [](ItineraryStyle& s) { s.patternWhite = 1; },
    };
    for (const auto& change : ignored) {
        ItineraryStyle s;
        change(s);
        EXPECT_TRUE(sameKey(base, s));
    }
    const std::function<void(ItineraryStyle&)> counted[] = {
        [](ItineraryStyle& s) { s.sides = 6; },
        [](ItineraryStyle& s) { s.flatNormals = 0; },
        [](ItineraryStyle& s) { s.size2 = 2; },
        [](ItineraryStyle& s) { s.rotationZ = 180; },
        [](ItineraryStyle& s) { s.lift = 0; },
        [](ItineraryStyle& s) { s.ownerTag = 8; },
        [](ItineraryStyle& s) { s.uvScale[1] = 0.1f; },
        [](ItineraryStyle& s) { s.specular[2] = 0.5f; },
        [](ItineraryStyle& s) { s.alpha = 0.5f; },
        [](ItineraryStyle& s) { s.textures[1] = "rail_s.png"; },
        [](ItineraryStyle& s) { s.geometryShaders.push_back("x.glsl"); },
        [](ItineraryStyle& s) { s.modelFile = "arrow.clw"; },
    };
    for (const auto& change : counted) {
        ItineraryStyle s;
        change(s);
        EXPECT_FALSE(sameKey(base, s));
        // sameKey is also false when both directions are true, which would break a strict
        // ordering. Requiring the two results to differ rules that out: exactly one style comes
        // first.
        EXPECT_NE(base < s, s < base);
    }
    // The first difference in order decides: sides before ownerTag.
    ItineraryStyle a, b;
    // The two fields pull in opposite directions, 2 < 3 but 9 > 1, so a < b holds only if sides is
    // compared before ownerTag.
    a.sides = 2;
    a.ownerTag = 9;
    b.sides = 3;
    b.ownerTag = 1;
    EXPECT_TRUE(a < b);
}

TEST(RouteStyleTest, PatternRows) {
    // Colours are 0xAARRGGBB: the first is opaque red, the second blue with alpha 0x80, so the
    // channel checks below can tell them apart by red, blue and alpha.
    const uint32_t red = 0xFFFF0000, blue = 0x800000FF;
    // The runs are lengths in texels of colours A, B, A, B in turn and add up to 64. Pattern 2 is
    // 24 of A, 8 of B, 24 of A and 8 of B; a length of 0 leaves that run out.
    struct Case {
        uint16_t pattern;
        int runs[4];
    } cases[] = {{0, {64, 0, 0, 0}}, {1, {56, 8, 0, 0}}, {2, {24, 8, 24, 8}}, {3, {32, 32, 0, 0}}, {4, {8, 24, 8, 24}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        ItineraryStyle s;
        s.patternColourA = red;
        s.patternColourB = blue;
        s.pattern = c.pattern;
        const auto row = KST::patternTextureRow(s);
        // x runs on across the runs instead of restarting, so it is the texel's place in the row.
        // In pattern 2, x = 30 falls in run 1 (24 to 31) and must read red 0, blue 255, alpha
        // 0x80.
        int x = 0;
        for (int run = 0; run < 4; ++run)
            for (int n = 0; n < c.runs[run]; ++n, ++x) {
                const bool a = run % 2 == 0;
                ASSERT_EQ(row[x * 4 + 0], a ? 255 : 0) << x;
                ASSERT_EQ(row[x * 4 + 2], a ? 0 : 255) << x;
                ASSERT_EQ(row[x * 4 + 3], a ? 255 : 0x80) << x;
            }
        EXPECT_EQ(x, 64);
    }
    // patternWhite takes the place of the generated stripes: all bytes of the row are 255, alpha
    // included.
    ItineraryStyle white;
    white.patternWhite = 1;
    for (uint8_t b : KST::patternTextureRow(white)) ASSERT_EQ(b, 255);
    // The number leads the key as decimal text, so the same slot gets different keys for different
    // numbers. Slots 0 and 1 share the colour image and slot 2 has the normal image.
    EXPECT_EQ(KST::defaultTextureKey(7, 0), "7ITINERARY_DEFAULT_COLOR_IMAGE_FILE.png");
    EXPECT_EQ(KST::defaultTextureKey(7, 1), KST::defaultTextureKey(7, 0));
    EXPECT_EQ(KST::defaultTextureKey(7, 2), "7ITINERARY_DEFAULT_NORMAL_IMAGE_FILE.png");
}

TEST(RouteStyleTest, FromProjectDescription) {
    // The two structures name the same settings differently: heightScale becomes size1, widthScale
    // size2, sizeValue lift, and styleId ownerTag. The paired inputs differ (0.5 and 2, -45 and
    // 180), so swapped fields would show.
    RouteStyleDesc d;
    d.textures[0] = "rail_d.png";
    d.colour1 = 0xFF112233;
    d.stripePattern = 2;
    d.profileSides = 4;
    d.flatShading = false;
    d.heightScale = 0.5f;
    d.widthScale = 2.0f;
    d.rotation[0] = -45;
    d.rotation[2] = 180;
    d.textureScale[0] = 0.1f;
    // The key test above finds a lift of 0 different from the default style, so a lift of 0 in the
    // result proves that the value was copied.
    d.sizeValue = 0;
    d.styleId = 12;
    const ItineraryStyle s = KST::itineraryStyleFrom(d);
    // Slots left unset stay in the list as empty strings, so a texture's index keeps its meaning.
    EXPECT_EQ(s.textures, (std::vector<std::string>{"rail_d.png", "", ""}));
    EXPECT_EQ(s.patternColourA, 0xFF112233u);
    EXPECT_EQ(s.pattern, 2);
    EXPECT_EQ(s.sides, 4);
    EXPECT_EQ(s.flatNormals, 0);
    EXPECT_EQ(s.size1, 0.5f);
    EXPECT_EQ(s.size2, 2.0f);
    EXPECT_EQ(s.rotationY, -45.0f);
    EXPECT_EQ(s.rotationZ, 180.0f);
    EXPECT_EQ(s.uvScale[0], 0.1f);
    EXPECT_EQ(s.lift, 0.0f);
    EXPECT_EQ(s.ownerTag, 12);
    // No model file was set in the description, so the style keeps the default sphere.
    EXPECT_EQ(s.modelFile, "sphere.ive");
}

TEST(RouteStyleTest, LineRadiusByRange) {
    // A rule holds a near range and its factor, a far range and its factor, and a flag that stops
    // the factor at both ends. At 3000, halfway from 1000 to 5000, the factor is 2 and a width of
    // 10 gives 20. Without the flag the line goes on: at 500 it is 1 - 2 * 500 / 4000 = 0.75,
    // giving 7.5, and at 9000 it is 5, giving 50. Equal ranges have no slope, so the first factor,
    // 1.5, applies.
    const double rule[5] = {1000, 1, 5000, 3, 1};
    const double open[5] = {1000, 1, 5000, 3, 0};
    const double fixed[5] = {0, 1, 1, 1, 0};
    const double equal[5] = {2000, 1.5, 2000, 3, 1};
    struct Case {
        const double* rule;
        double range, radius;
    } cases[] = {{rule, 500, 10},   {rule, 3000, 20},   {rule, 9000, 30},  {open, 500, 7.5},
                 {open, 9000, 50},  {fixed, 500, 10},   {fixed, 9e6, 10},  {equal, 2000, 15},
                 {equal, 100, 15}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(KST::routeLineRadius(10, c.range, c.rule), c.radius) << c.range;
}

TEST(RouteShapeTest, CylinderAndFlatQuad) {
    osg::ref_ptr<osg::Geode> g = KST::createCylinderGeode(36, 10, 20, false, true);
    ASSERT_EQ(g->getNumDrawables(), 3u);
    EXPECT_EQ(g->getName(), "Cylinder [36 x 10.00 x 20.00]");
    // The side has 37 rim positions, the first repeated to close the seam, with two vertices at
    // each: 74. A cap is a centre plus the same 37 positions: 38.
    const unsigned sizes[3] = {74, 38, 38};
    for (unsigned i = 0; i < 3; ++i) {
        const osg::Geometry* geo = g->getDrawable(i)->asGeometry();
        EXPECT_EQ(geo->getVertexArray()->getNumElements(), sizes[i]);
        EXPECT_EQ(geo->getNormalArray()->getNumElements(), sizes[i]);
        EXPECT_EQ(geo->getColorArray()->getNumElements(), sizes[i]);
    }
    // The static_cast is unchecked, so it relies on the shapes storing their vertices as a
    // Vec3Array.
    auto vertices = [&](unsigned d) {
        return static_cast<const osg::Vec3Array*>(g->getDrawable(d)->asGeometry()->getVertexArray());
    };
    // Rim starts at theta = pi; the bottom fan holds the rim in reverse order.
    EXPECT_NEAR((*vertices(0))[0].x(), -10, 1e-5);
    // The height of 20 is centred on z = 0, so this bottom vertex lies at -20 / 2 = -10.
    EXPECT_NEAR((*vertices(0))[1].z(), -10, 1e-6);
    // Index 0 of a fan is its centre, so rim points sit at 1 to 37. Top point 1 pairs with bottom
    // point 37, and 37 with 1; the opposite order gives the caps opposite windings, as they face
    // opposite ways.
    for (unsigned l = 0; l <= 36; ++l) {
        const osg::Vec3 topRim = (*vertices(1))[1 + l];
        const osg::Vec3 bottomRim = (*vertices(2))[36 - l + 1];
        EXPECT_NEAR(topRim.x(), bottomRim.x(), 1e-5);
        EXPECT_NEAR(topRim.y(), bottomRim.y(), 1e-5);
    }
    // Half-step normals sit between rim points.
    const auto* n = static_cast<const osg::Vec3Array*>(g->getDrawable(0)->asGeometry()->getNormalArray());
    // A full step is 2 pi / 36, so half a step back from pi is pi - pi / 36, or 175 degrees: the
    // normal of the first side face.
    const double phi = M_PI - M_PI / 36;
    EXPECT_NEAR((*n)[0].x(), std::cos(phi), 1e-5);
    EXPECT_NEAR((*n)[0].y(), std::sin(phi), 1e-5);

    // Fewer than three sides cannot enclose a solid, so 0, 1 and 2 all give the same flat quad in
    // the plane y = 0. Radius 1 and height 2 put its corners at x and z of -1 or 1.
    for (uint32_t sides : {0u, 1u, 2u}) {
        osg::ref_ptr<osg::Geode> q = KST::createCylinderGeode(sides, 1, 2, true, false);
        ASSERT_EQ(q->getNumDrawables(), 1u);
        const osg::Geometry* geo = q->getDrawable(0)->asGeometry();
        ASSERT_EQ(geo->getNumPrimitiveSets(), 2u);
        const auto* v = static_cast<const osg::Vec3Array*>(geo->getVertexArray());
        ASSERT_EQ(v->size(), 8u);
        EXPECT_EQ((*v)[0], osg::Vec3(-1, 0, 1));
        EXPECT_EQ((*v)[7], osg::Vec3(1, 0, 1));
    }
}

TEST(RouteShapeTest, ModelKeysAndCollector) {
    ItineraryStyle s;
    s.sides = 4;
    // The first character tells flat normals from smooth ones, so two shapes with the same number
    // of sides still get different keys. With 0 sides the model's path is the key itself.
    EXPECT_EQ(KST::styleModelKey(s), "[#E");
    s.flatNormals = 0;
    EXPECT_EQ(KST::styleModelKey(s), "{#E");
    s.sides = 0;
    s.modelFile = "objects/zarrow/zarrow.clw";
    EXPECT_EQ(KST::styleModelKey(s), "objects/zarrow/zarrow.clw");

    EXPECT_EQ(KST::collectDrawablesIntoGeode(nullptr), nullptr);
    // One cylinder hangs below a transform and one directly below the root, so the collector has
    // to descend through nested groups. Five sides give a side and two caps, the two-sided shape
    // one quad: 3 + 1 = 4 drawables.
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
    root->addChild(t);
    osg::ref_ptr<osg::Geode> cyl = KST::createCylinderGeode(5, 1, 2, true, true);
    t->addChild(cyl);
    root->addChild(KST::createCylinderGeode(2, 1, 2, true, true));
    osg::ref_ptr<osg::Geode> all = KST::collectDrawablesIntoGeode(root.get());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->getNumDrawables(), 4u);
    EXPECT_EQ(all->getDrawable(0), cyl->getDrawable(0));  // shared, not copied
    osg::ref_ptr<osg::Group> empty = new osg::Group;
    // A tree without drawables gives null, not an empty geode, so callers must check the result.
    EXPECT_EQ(KST::collectDrawablesIntoGeode(empty.get()), nullptr);

    std::u16string wide;
    // The two UTF-8 bytes c3 a4 must become the single UTF-16 unit 00e4.
    EXPECT_TRUE(KST::toWidePath("objects/pfeil\xc3\xa4.clw", &wide));
    EXPECT_EQ(wide, u"objects/pfeil\u00e4.clw");
    // A path of 300 characters is too long. Failure also empties the output, which still held the
    // previous path, so no stale name is left behind.
    EXPECT_FALSE(KST::toWidePath(std::string(300, 'a'), &wide));
    EXPECT_TRUE(wide.empty());
}

}  // namespace

#include "scene/routes/route_instances.h"

namespace {

// End points have one neighbouring segment and take its direction. In the hairpin the new
// direction is (-10, 0.5) divided by its length 10.0125, which gives (-0.99875, 0.04994).
TEST(RouteInstanceTest, TangentsAlongTheCurve) {
    struct Case {
        const char* name;
        std::vector<osg::Vec3d> world;
        std::vector<osg::Vec3f> expected;
    } cases[] = {
        // A right-angle turn: the corner takes the bisector.
        {"corner", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}},
         {{1, 0, 0}, {float(M_SQRT1_2), float(M_SQRT1_2), 0}, {0, 1, 0}}},
        // Sharper than 150 degrees: the corner takes the new direction.
        {"hairpin", {{0, 0, 0}, {10, 0, 0}, {0, 0.5, 0}},
         {{1, 0, 0}, {-0.99875f, 0.04994f, 0}, {-0.99875f, 0.04994f, 0}}},
        // A point within 0.01 m of the one before takes its tangent.
        {"close", {{0, 0, 0}, {10, 0, 0}, {10.005, 0, 0}, {20, 0, 0}},
         {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<osg::Vec3f> up(c.world.size(), osg::Vec3f(0, 0, 1)), t;
        KST::computeCurveTangents(c.world, up, t);
        ASSERT_EQ(t.size(), c.expected.size());
        for (size_t i = 0; i < t.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[i][k], c.expected[i][k], 1e-4) << i;
    }
}

// The two points are 0.001 m apart, under the 0.01 m limit, so the curve offers no direction and
// the tangent must come from the up vector alone. It has to be of unit length and perpendicular to
// up even where up lies along the z axis.
TEST(RouteInstanceTest, FallbackTangentIsUsableEverywhere) {
    struct Case {
        osg::Vec3f up;
    } cases[] = {{{1, 0, 0}}, {{0, 0, 1}}, {{0, 0, -1}}, {{0.6f, 0, 0.8f}}};
    for (const Case& c : cases) {
        std::vector<osg::Vec3d> world{{1, 2, 3}, {1.001, 2, 3}};
        std::vector<osg::Vec3f> up{c.up, c.up}, t;
        KST::computeCurveTangents(world, up, t);
        for (const auto& tangent : t) {
            EXPECT_NEAR(tangent.length(), 1.0f, 1e-5);  // never (0, 0, 0), also at the poles
            EXPECT_NEAR(tangent * c.up, 0.0f, 1e-5);
        }
    }
}

TEST(RouteInstanceTest, LiftFlagsAndRecord) {
    // The point lies on the x axis, so a lift away from the earth's centre changes x alone. A lift
    // of 0 must return the point exactly; 100 with a factor of 2 adds 200 m.
    const osg::Vec3d w(6378137.0, 0, 0);
    EXPECT_EQ(KST::liftedCurvePoint(w, 0, 5), w);
    EXPECT_NEAR(KST::liftedCurvePoint(w, 100, 2).x(), 6378137.0 + 200, 1e-6);
    // With points 0 to 4, start is set at the first point or after a prev of 0. The end flag is
    // set from point 3 on, where the last segment begins, or before a next of 0. cont is cleared
    // at point 4, which has no segment after it, and where the point's own alpha is 0; that also
    // clears the other two flags.
    struct Case {
        size_t p, begin, end;
        float alpha, prev, next;
        float start, stop, cont;
    } cases[] = {
        {0, 0, 5, 1, 1, 1, 1, 0, 1}, {2, 0, 5, 1, 1, 1, 0, 0, 1}, {3, 0, 5, 1, 1, 1, 0, 1, 1},
        {4, 0, 5, 1, 1, 1, 0, 1, 0}, {2, 0, 5, 1, 0, 0, 1, 1, 1}, {2, 0, 5, 0, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const KST::SegmentFlags f = KST::shapeSegmentFlags(c.p, c.begin, c.end, c.alpha, c.prev, c.next);
        EXPECT_EQ(f.start, c.start) << c.p;
        EXPECT_EQ(f.end, c.stop) << c.p;
        EXPECT_EQ(f.cont, c.cont) << c.p;
    }
    // The first three texels hold tangent x up, here (1, 0, 0) x (0, 0, 1) = (0, -1, 0), then the
    // tangent and up; the fourth holds the position. Their last components carry the colour's four
    // channels. The fifth texel is the radius followed by the three flags.
    const KST::InstanceRecord r = KST::makeInstanceRecord({1, 0, 0}, {0, 0, 1}, {5, 6, 7}, {0.1f, 0.2f, 0.3f, 0.4f},
                                                          2.5f, {1, 0, 1});
    const float expected[5][4] = {{0, -1, 0, 0.1f}, {1, 0, 0, 0.2f}, {0, 0, 1, 0.3f}, {5, 6, 7, 0.4f}, {2.5f, 1, 0, 1}};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(r.texels[i][k], expected[i][k]) << i << "," << k;
}

}  // namespace
