// The route object: nodes and masks, control points and selection, markers,
// colours of the curve, the line radius and the curve point lists.
#include "scene/routes/itinerary.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <osg/Material>
#include <osg/Texture2D>

#include <functional>
#include <memory>
#include <vector>

namespace {

using KST::Itinerary;

// Drives the route object through point editing, colours, line width, shared styles, the rebuilt
// line and marker placement, and reads the results back from its scene graph. builtRoute gives a
// route without a globe whose nodes already exist, since control points are dropped before
// buildNode has run. Several tests change process-wide state, such as hardwareInstancing, the
// installed curve operations, the style use counts and the globe hooks. Keep the lines that
// restore or release it when editing a test, because later tests run in the same process.
std::unique_ptr<Itinerary> builtRoute() {
    auto route = std::make_unique<Itinerary>(nullptr);
    EXPECT_TRUE(route->buildNode());
    return route;
}

// Reads the material from the marker's own state set. The index must be in range and the marker
// must carry a material, as neither is checked here.
osg::Vec4 markerDiffuse(Itinerary& r, unsigned i) {
    auto* m = dynamic_cast<osg::Material*>(
        r.controlPointGroup()->getChild(i)->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    return m->getDiffuse(osg::Material::FRONT);
}

TEST(ItineraryTest, NodesAndMasks) {
    auto route = builtRoute();
    // The whole mask is compared, so an extra bit fails as well as a missing one. Markers and line
    // share 0x2 and 0x4 and differ in the two higher bits.
    EXPECT_EQ(route->controlPointGroup()->getNodeMask(), 0x2u | 0x4u | 0x2000u | 0x200000u);
    EXPECT_EQ(route->routeLineNode()->getNodeMask(), 0x2u | 0x4u | 0x1000u | 0x100000u);
    EXPECT_EQ(route->routeLineNode()->getStateSet()->getBinNumber(), 290);
    EXPECT_TRUE(route->castsShadow());
    EXPECT_TRUE(route->receivesShadow());
    route->appendControlPoint(1, 2, 5);
    route->setControlPointsVisible(false);
    // Hiding the control points clears bit 0x2 on the marker itself. The route counts as visible
    // while its line is shown, so it takes setVisible(false) to make isVisible() false.
    EXPECT_EQ(route->controlPointGroup()->getChild(0)->getNodeMask() & 0x2u, 0u);
    EXPECT_TRUE(route->isVisible());  // the line still is
    route->setVisible(false);
    EXPECT_FALSE(route->isVisible());
    // Without a control-point group nothing is added.
    Itinerary bare(nullptr);
    // buildNode was not called on this route, so there is no group to hold a marker. The append is
    // dropped without a trace and the removal reports false.
    bare.appendControlPoint(1, 2, 5);
    EXPECT_EQ(bare.getControlPointCount(), 0);
    EXPECT_FALSE(bare.removeControlPoint(0));
}

TEST(ItineraryTest, ControlPointEditing) {
    struct Step {
        const char* what;
        std::function<void(Itinerary&)> op;
        int count;
        int32_t selected;
        double longitude;  // of the route object
    };
    // The steps run in order on one route, and each expectation builds on the state left by the
    // steps before it, so a step can't be moved or removed alone. Selection follows its point:
    // with point 1 selected, an insert at 0 makes it 2, and an insert at 3 leaves it at 2.
    // Removing the selected point 0 leaves no point before it, hence -1.
    const Step steps[] = {
        {"icon 0 on empty route moves but adds nothing", [](Itinerary& r) { r.appendControlPoint(10, 20, 0); }, 0, 0, 20},
        {"first append moves", [](Itinerary& r) { r.appendControlPoint(11, 21, 1); }, 1, 0, 21},
        {"later append does not", [](Itinerary& r) { r.appendControlPoint(12, 22, 1); }, 2, 0, 21},
        {"select 1", [](Itinerary& r) { r.selectControlPoint(1); }, 2, 1, 21},
        {"insert at 0 moves and shifts selection", [](Itinerary& r) { r.insertControlPoint(0, 9, 19, 2); }, 3, 2, 19},
        {"insert after selection keeps it", [](Itinerary& r) { r.insertControlPoint(3, 13, 23, 1); }, 4, 2, 19},
        {"insert past the end appends", [](Itinerary& r) { r.insertControlPoint(99, 14, 24, 1); }, 5, 2, 19},
        {"remove the selected selects the one before", [](Itinerary& r) { EXPECT_TRUE(r.removeControlPoint(2)); }, 4, 1, 19},
        {"remove out of range", [](Itinerary& r) { EXPECT_FALSE(r.removeControlPoint(uint32_t(-1))); }, 4, 1, 19},
        {"set at the count appends", [](Itinerary& r) { r.setControlPoint(4, 15, 25, 3, 0.5f); }, 5, 1, 19},
        {"set point 0 moves", [](Itinerary& r) { r.setControlPoint(0, 8, 18, 3, 0.5f); }, 5, 1, 18},
        {"select 0 then remove it", [](Itinerary& r) { r.selectControlPoint(0); EXPECT_TRUE(r.removeControlPoint(0)); }, 4, -1, 18},
    };
    auto route = builtRoute();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.op(*route);
        EXPECT_EQ(route->getControlPointCount(), s.count);
        // There must be one marker node for each control point after every step, or indices into
        // the group would stop matching indices into the point list.
        EXPECT_EQ(int(route->controlPointGroup()->getNumChildren()), s.count);
        EXPECT_EQ(route->getSelectedControlPoint(), s.selected);
        // The route object sits at its first point. It moves when point 0 is appended, inserted or
        // set, but it stays put when point 0 is removed: the last step still expects 18.
        EXPECT_EQ(route->getLongitude(), s.longitude);
    }
    // The latitudes left after the steps are 11, 13, 14 and 15. Point 0 is therefore the one
    // appended at (11, 21), and point 3 is the one set at the count, with icon 3.
    double lat = 0, lon = 0;
    EXPECT_TRUE(route->getControlPoint(0, &lat, &lon));
    EXPECT_EQ(lat, 11);
    EXPECT_EQ(lon, 21);
    // uint32_t(-1) wraps to the largest index. A bounds test that added one to it would overflow
    // to 0, so this value checks the comparison itself.
    EXPECT_FALSE(route->getControlPoint(uint32_t(-1), &lat, &lon));
    EXPECT_EQ(route->getControlPointIcon(uint32_t(-1)), 0);
    EXPECT_EQ(route->getControlPointIcon(3), 3);
}

TEST(ItineraryTest, MarkersTakeSelectionColourAndAlpha) {
    // These colours are shared by all routes and are set before the markers are built, which take
    // them up at creation.
    KST::setControlPointColor(1, 0, 0);
    KST::setSelectedControlPointColor(0, 1, 0);
    auto route = builtRoute();
    route->appendControlPoint(0, 0, 1);
    route->appendControlPoint(0, 1, 1);
    // A new route has selection 0 even while it is empty, so the first marker starts in the
    // selected colour and the second in the normal one.
    EXPECT_EQ(markerDiffuse(*route, 0), osg::Vec4(0, 1, 0, 1));  // first marker built selected
    EXPECT_EQ(markerDiffuse(*route, 1), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(route->controlPointGroup()->getChild(0)->getStateSet()->getBinNumber(), 300);
    // Colours go unclamped into the curve and the marker alphas.
    route->addCurvePoint(1, 2, 3, 4, 5, 6, 0, 0, 1, 0, 1, 1, 1, 1);
    route->setColor(2, 0.5, -3, 1.5);
    // The getters limit what they return, so red 2 reads as 1 and blue -3 reads as -1. The curve
    // point and the marker alpha keep the raw numbers.
    EXPECT_EQ(route->getRed(), 1);
    EXPECT_EQ(route->getBlue(), -1);
    EXPECT_EQ(route->curveColour(0), osg::Vec4f(2, 0.5f, -3, 1.5f));
    EXPECT_EQ(markerDiffuse(*route, 1).a(), 1.5f);
}

TEST(ItineraryTest, LineRadiusAndCurve) {
    auto route = builtRoute();
    route->setLineWidth(10);
    // Until setWidthByRange is called, the camera range has no influence and the radius equals the
    // line width.
    for (double range : {500.0, 3000.0, 9e6}) {
        route->setCameraRange(range);
        EXPECT_EQ(route->getLineRadius(), 10);
    }
    route->setWidthByRange(1000, 1, 5000, 3, true);
    route->setCameraRange(3000);
    // 3000 lies halfway between 1000 and 5000, so the factor is halfway between 1 and 3, which is
    // 2. Multiplied by the width of 10 this gives 20.
    EXPECT_EQ(route->getLineRadius(), 20);
    route->setWidthByRange(2000, 2, 2000, 3, true);
    EXPECT_EQ(route->getLineRadius(), 20);  // equal ranges: factor1 x width

    Itinerary::StyleImplementation style;
    style.styleId = 42;
    route->clearCurve();
    // A curve point takes the style that is current when it is added. Changing the current style
    // afterwards affects only later points, so point 0 keeps this one and point 1 has none.
    route->setCurrentStyle(&style);
    route->addCurvePoint(45, 7, 100, 1, 2, 3, 0, 0, 1, 0, 1, 1, 1, 1);
    route->setCurrentStyle(nullptr);
    route->addCurvePoint(46, 8, 100, 1, 2, 3, 0, 0, 1, 0, 1, 1, 1, 1);
    EXPECT_EQ(route->getCurvePointCount(), 2);
    EXPECT_EQ(route->getLongitude(), 7);  // the first point places the route object
    EXPECT_EQ(route->curveStyle(0), &style);
    EXPECT_EQ(route->curveStyle(1), nullptr);
    route->clearCurve();
    EXPECT_EQ(route->getCurvePointCount(), 0);
    // Clearing must mark the line as dirty, otherwise the old line would have no reason to be
    // rebuilt.
    EXPECT_TRUE(route->isLineDirty());
}

}  // namespace

#include "animation/animation.h"
#include "scene/routes/itinerary_services.h"

namespace {

// The per-frame route line reaches the route object through the installed operations.
TEST(ItineraryTest, RouteLineFeedsTheRouteObject) {
    auto route = builtRoute();
    // drawRouteLine reaches the route object only through these operations, so they have to be
    // installed before it is called.
    KST::installItineraryCurveOps();
    osg::ref_ptr<Itinerary::StyleImplementation> style = new Itinerary::StyleImplementation;
    style->styleId = 3;
    projectHeader.currentSlot = 0;
    TrackSlot& slot = trackSlots[0];
    // Every channel gets two keys, but only longitude and latitude are given values here.
    // Longitude stays at 10 while latitude runs from 0 to 0.018, so the path is a short line to
    // the north.
    for (auto& ch : slot.channels) ch.count = 2;
    slot.channels[kChLongitude].keys[0] = {0, 10, kKeyAngular, {}};
    slot.channels[kChLongitude].keys[1] = {kTrackLength, 10, kKeyAngular, {}};
    slot.channels[kChLatitude].keys[0] = {0, 0, kKeyAngular, {}};
    slot.channels[kChLatitude].keys[1] = {kTrackLength, 0.018, kKeyAngular, {}};
    pointPositions[0][0] = 0;
    pointPositions[0][1] = kTrackLength;
    routeLineSettings = RouteLineSettings{};
    routeLineSettings.smoothRoutePath = 0;
    routeLineSettings.routeLineDisplay = 2;  // the whole route ahead
    // Filling the whole table makes the expected style independent of which entry the drawing code
    // looks up.
    for (int i = 0; i < kStyleTableSize; ++i) wholeRouteStyles[i] = style.get();
    // Route geometry is kept between draws, so it is discarded here to make the next draw use the
    // keys set above.
    invalidateAllRouteGeometry();
    routeObjects[0] = route.get();
    drawRouteLine(0, 0);
    // The table holds a plain pointer to a route owned by this test, so the entry is cleared
    // before the route is destroyed.
    routeObjects[0] = nullptr;
    EXPECT_GT(route->getCurvePointCount(), 0);
    EXPECT_EQ(route->curveStyle(0), style.get());
    EXPECT_EQ(route->getLongitude(), 10);
    // The project's style builders reach the style cache through its services.
    ProjectServices services{};
    KST::fillItineraryProjectServices(services);
    RouteStyleDesc desc;
    desc.profileSides = 5;
    desc.styleId = 77;
    osg::Node* built = services.buildItineraryStyle(desc, 3);
    ASSERT_NE(built, nullptr);
    // An equal description with the same owner number returns the existing node and adds no use,
    // so the single release below is enough for both builds.
    EXPECT_EQ(services.buildItineraryStyle(desc, 3), built);
    EXPECT_EQ(services.releaseItineraryStyle(built), 1);
    EXPECT_EQ(services.releaseItineraryStyle(nullptr), 0);
    services.clearCurve(route.get());
    EXPECT_EQ(route->getCurvePointCount(), 0);
    // The style and the route end with this test, so the table entries and the installed
    // operations that lead to them are cleared first.
    for (int i = 0; i < kStyleTableSize; ++i) wholeRouteStyles[i] = nullptr;
    setRouteCurveOps(RouteCurveOps{});
}

}  // namespace

namespace {

TEST(ItineraryStyleCacheTest, SharedNodesAndUseCounts) {
    KST::ItineraryStyle prism;
    prism.sides = 6;
    prism.ownerTag = 1;
    prism.patternColourA = 0xFFFF0000;
    prism.pattern = 2;
    Itinerary::StyleImplementation* a = KST::buildItineraryStyle(prism, 7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(KST::itineraryModelUses("[#G"), 1);
    // Texture names start with the owner number passed to the build call, here 7, so owners do not
    // share generated textures. The model is shared between them.
    EXPECT_EQ(KST::itineraryTextureUses("7ITINERARY_DEFAULT_COLOR_IMAGE_FILE.png"), 2);  // units 0 and 1
    EXPECT_EQ(KST::itineraryTextureUses("7ITINERARY_DEFAULT_NORMAL_IMAGE_FILE.png"), 1);
    EXPECT_EQ(a->getNumDrawables(), 3u);
    EXPECT_NE(a->getStateSet()->getAttribute(osg::StateAttribute::CULLFACE), nullptr);
    EXPECT_NE(a->getStateSet()->getUniform("u_baseMatrix"), nullptr);
    // Equal styles (pattern colours do not count) give the same node, counts unchanged.
    KST::ItineraryStyle recoloured = prism;
    recoloured.patternColourA = 0xFF00FF00;
    // The pattern colours take no part in the comparison, so the request finds the existing node.
    // The node keeps its red 0xFFFF0000, because this call does not recolour it.
    EXPECT_EQ(KST::buildItineraryStyle(recoloured, 7), a);
    EXPECT_EQ(a->patternColourA, 0xFFFF0000u);
    EXPECT_EQ(KST::itineraryModelUses("[#G"), 1);
    // Built in its own colours, the same node takes them, in its generated colour textures too.
    const auto colourTexture = [&](unsigned unit) {
        return dynamic_cast<osg::Texture2D*>(a->getStateSet()->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
    };
    ASSERT_NE(colourTexture(0), nullptr);
    const osg::Texture2D* diffuse = colourTexture(0);
    // This variant also finds the existing node, but writes the requested colours into it. The
    // texture object must stay the same, since lines already drawn refer to it; only its image
    // content changes.
    EXPECT_EQ(KST::buildItineraryStyleInColours(recoloured, 7), a);
    EXPECT_EQ(a->patternColourA, 0xFF00FF00u);
    EXPECT_EQ(colourTexture(0), diffuse) << "the texture the drawn lines hold";
    for (unsigned unit : {0u, 1u}) {
        // 0xFF00FF00 has full alpha and full green, so the texel bytes are 0, 255, 0, 255.
        const unsigned char* texel = colourTexture(unit)->getImage()->data(0, 0);
        EXPECT_EQ(std::vector<int>(texel, texel + 4), (std::vector<int>{0, 255, 0, 255})) << "unit " << unit;
    }
    EXPECT_EQ(KST::itineraryModelUses("[#G"), 1);
    // Another owner shares the model and counts one more use.
    KST::ItineraryStyle other = prism;
    other.ownerTag = 2;
    // The differing owner tag makes this a separate style with a higher id, while the model
    // underneath is the same and its count rises from 1 to 2.
    Itinerary::StyleImplementation* b = KST::buildItineraryStyle(other, 8);
    EXPECT_NE(b, a);
    EXPECT_GT(b->styleId, a->styleId);
    EXPECT_EQ(KST::itineraryModelUses("[#G"), 2);
    EXPECT_TRUE(KST::releaseItineraryStyle(b));
    EXPECT_EQ(KST::itineraryModelUses("[#G"), 1);
    // A count of -1 means that there is no such entry. Owner 8's texture went with its last use,
    // while the model remains because the first style still uses it.
    EXPECT_EQ(KST::itineraryTextureUses("8ITINERARY_DEFAULT_COLOR_IMAGE_FILE.png"), -1);
    EXPECT_TRUE(KST::releaseItineraryStyle(a));
    EXPECT_EQ(KST::itineraryModelUses("[#G"), -1);
    EXPECT_FALSE(KST::releaseItineraryStyle(nullptr));
    // This style was not built by the cache, so releasing it must be refused and must not disturb
    // any count.
    Itinerary::StyleImplementation stranger;
    stranger.ownerTag = 99;
    EXPECT_FALSE(KST::releaseItineraryStyle(&stranger));
    // A model style without a model file has no node; an unreadable model draws nothing.
    KST::ItineraryStyle model;
    model.sides = 0;
    model.modelFile = "";
    // Zero sides selects a model style, which needs a file name. An empty name gives no node at
    // all, while a name that can't be read gives a node without drawables.
    EXPECT_EQ(KST::buildItineraryStyle(model, 1), nullptr);
    model.modelFile = "objects/none/none.clw";
    Itinerary::StyleImplementation* empty = KST::buildItineraryStyle(model, 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNumDrawables(), 0u);
    // The strength is stored before the shared uniform exists (markers of
    // earlier tests have made it in this process: ask a fresh one).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process passes the return value out as its exit code: false, meaning that no
    // uniform exists yet, becomes 0. An ordinary call here could not test this, as the uniform may
    // already have been made.
    EXPECT_EXIT(std::exit(KST::setItineraryAtmoStrength(0.5f) ? 1 : 0), ::testing::ExitedWithCode(0), "");
    KST::setItineraryAtmoStrength(0.5f);
    float value = 0;
    KST::itineraryAtmoStrengthUniform()->get(value);
    // The uniform must carry the stored strength whether or not it existed when the strength was
    // set. Once it exists, setting a strength returns true.
    EXPECT_EQ(value, 0.5f);
    EXPECT_TRUE(KST::setItineraryAtmoStrength(0.25f));
}

}  // namespace

#include <osg/Geometry>
#include <osg/TextureRectangle>

namespace {

struct LineCase {
    const char* name;
    int sides;           // 0: a model style (a prism model read from nothing: uses a shape geode instead)
    bool instancing;
    // One curve point is added for each entry, so the length of this list is also the number of
    // points.
    std::vector<float> alphas;
    double spacing;      // metres between points
    int instances;       // rows written
};

// Looks only at the first style group, so it suits routes drawn in one style. The result is null
// if there is no group or if unit 4 holds no rectangle texture.
const osg::Image* recordImage(Itinerary& route) {
    const auto& groups = route.styleInstanceGroups();
    if (groups.empty()) return nullptr;
    const osg::StateSet* ss = groups.begin()->second.instanceGeode->getStateSet();
    auto* t = dynamic_cast<const osg::TextureRectangle*>(ss->getTextureAttribute(4, osg::StateAttribute::TEXTURE));
    return t ? t->getImage() : nullptr;
}

TEST(ItineraryLineTest, InstancesPerStyle) {
    KST::ItineraryStyle shapeStyle;
    shapeStyle.sides = 3;
    shapeStyle.ownerTag = 500;
    Itinerary::StyleImplementation* shape = KST::buildItineraryStyle(shapeStyle, 500);
    ASSERT_EQ(shape->getNumDrawables(), 3u);
    const LineCase cases[] = {
        {"ten points", 3, true, std::vector<float>(10, 1.0f), 10, 10},
        {"merged close points", 3, true, std::vector<float>(10, 1.0f), 0.00001, 1},
        {"alpha 0 points of a shape are instanced", 3, true, {1, 0, 1, 1}, 10, 4},
        {"without instancing", 3, false, {1, 1, 1, 1}, 10, 4},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        KST::hardwareInstancing = c.instancing;
        auto route = builtRoute();
        route->setCurrentStyle(shape);
        // The points run along +y from a spot on the x axis, with +x as the up direction. The
        // running distance always grows by 10 per point, whatever the real spacing is.
        for (size_t i = 0; i < c.alphas.size(); ++i)
            route->addCurvePoint(0, 0, 0, 6378137.0, double(i) * c.spacing, 0, 1, 0, 0, double(i) * 10, 1, 1, 0,
                                 c.alphas[i]);
        route->rebuildLine();
        ASSERT_EQ(route->routeLineNode()->getNumChildren(), 1u);
        const osg::Image* image = recordImage(*route);
        const auto& group = route->styleInstanceGroups().begin()->second;
        const osg::Geometry* g = group.instanceGeode->getDrawable(0)->asGeometry();
        // Ten points 0.00001 m apart merge into one, and a single point gives a shape no length to
        // span.
        if (c.instances < 2) {
            EXPECT_FALSE(g->getInitialBound().valid());  // one point of a shape: nothing drawn
            continue;
        }
        ASSERT_NE(image, nullptr);
        // A row is five texels of four floats, one row per instance. Texel k starts at float 4k,
        // which is how the indices below are written.
        EXPECT_EQ(image->s(), 5);
        EXPECT_EQ(image->t(), c.instances);
        // Row 1: tangent along +y, up +x, offset from the first point lifted by lift + 1.
        const float* row = reinterpret_cast<const float*>(image->data(0, 1));
        EXPECT_NEAR(row[4 + 1], 1.0f, 1e-5);     // tangent.y
        EXPECT_NEAR(row[8 + 0], 1.0f, 1e-5);     // up.x
        EXPECT_NEAR(row[12 + 1], float(c.spacing), 1e-3);  // offset.y
        EXPECT_NEAR(row[12 + 0], 501.0f, 1e-3);  // offset.x: lift 500 + 1 along up
        // Point 1 lies at running distance 10, and 10 x 4 = 40.
        EXPECT_NEAR(row[16], 10 * 4 / 1.0f, 1e-4);  // texture coordinate
        // With instancing, one primitive set is drawn once per row. Without it, the set is
        // repeated for each instance, and the fog coordinate carries the row number that tells the
        // copies apart.
        if (c.instancing) {
            EXPECT_EQ(g->getNumPrimitiveSets(), 1u);
            EXPECT_EQ(g->getPrimitiveSet(0)->getNumInstances(), c.instances);
        } else {
            ASSERT_EQ(g->getNumPrimitiveSets(), unsigned(c.instances));
            const auto* fog = dynamic_cast<const osg::FloatArray*>(g->getFogCoordArray());
            ASSERT_NE(fog, nullptr);
            for (int q = 0; q < c.instances; ++q) EXPECT_EQ((*fog)[size_t(q)], float(q));
        }
        // The same points again: nothing below the line node changes.
        osg::Node* before = route->routeLineNode()->getChild(0);
        std::vector<osg::Vec4f> cols;
        route->clearCurve();
        route->setCurrentStyle(shape);
        for (size_t i = 0; i < c.alphas.size(); ++i)
            route->addCurvePoint(0, 0, 0, 6378137.0, double(i) * c.spacing, 0, 1, 0, 0, double(i) * 10, 1, 1, 0,
                                 c.alphas[i]);
        route->rebuildLine();
        EXPECT_EQ(route->routeLineNode()->getChild(0), before);
    }
    KST::hardwareInstancing = true;
    // Without instancing a geometry of 3 sets holds 3c sets with fog coordinates 0,0,0,1,1,1,...
    KST::hardwareInstancing = false;
    KST::ItineraryStyle model;
    model.sides = 0;
    model.modelFile = "objects/none/none.clw";
    auto route = builtRoute();
    // This style is put together by hand and not built by the cache, so it can have drawables
    // although its model file can't be read. Copying the style fields into its base makes it a
    // model style, with 0 sides.
    osg::ref_ptr<Itinerary::StyleImplementation> threeSets = new Itinerary::StyleImplementation;
    static_cast<KST::ItineraryStyle&>(*threeSets) = model;
    // The copy has its own list of primitive sets, so adding two more leaves the shared shape as
    // it was. The copy ends up with three sets.
    osg::ref_ptr<osg::Geometry> geo = new osg::Geometry(*shape->getDrawable(0)->asGeometry());
    geo->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 1));
    geo->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 1, 1));
    threeSets->addDrawable(geo.get());
    route->setCurrentStyle(threeSets.get());
    const float alphas[] = {1, 0, 1};  // a model style skips the invisible point
    for (int i = 0; i < 3; ++i) route->addCurvePoint(0, 0, 0, 6378137.0, i * 10.0, 0, 1, 0, 0, 0, 1, 1, 1, alphas[i]);
    route->rebuildLine();
    const osg::Geometry* g =
        route->styleInstanceGroups().begin()->second.instanceGeode->getDrawable(0)->asGeometry();
    // Two visible points times three sets make 6. The three sets of one instance share a row
    // number, so the coordinates go up in groups of three.
    ASSERT_EQ(g->getNumPrimitiveSets(), 6u);
    const auto* fog = dynamic_cast<const osg::FloatArray*>(g->getFogCoordArray());
    const float expected[] = {0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ((*fog)[size_t(i)], expected[i]);
    // The flag is global, so it is turned on again for the tests that follow.
    KST::hardwareInstancing = true;
    EXPECT_TRUE(KST::releaseItineraryStyle(shape));
}

}  // namespace

#include <osg/CoordinateSystemNode>

namespace {

// Serves only as a non-null token. It points at no object and must never be dereferenced; the
// hooks below ignore their argument.
KST::Earth* const kFakeEarth = reinterpret_cast<KST::Earth*>(uintptr_t(0x5000));

// Installs a simple globe for each test and removes it afterwards. Only the ellipsoid, terrain and
// clamping hooks are filled in, so the markers have to manage without the others.
class MarkerPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        KST::EarthHooks hooks{};
        hooks.ellipsoidModel = [](KST::Earth*) {
            static osg::ref_ptr<osg::EllipsoidModel> model = new osg::EllipsoidModel;
            return model.get();
        };
        hooks.terrain = [](KST::Earth*) {
            static osg::ref_ptr<osg::Group> terrain = new osg::Group;
            return static_cast<osg::Node*>(terrain.get());
        };
        // The terrain stands 100 m above the ellipsoid everywhere.
        hooks.clampToTerrain = [](KST::Earth*, osg::Vec3d& world, const osg::Vec3d& offset) {
            // The offset is applied before the direction is taken. The lift goes along the line
            // from the earth's centre, not along the ellipsoid normal, and terrainPoint must do
            // the same for the positions to agree.
            world += offset;
            osg::Vec3d up = world;
            up.normalize();
            world += up * 100.0;
        };
        KST::setEarthHooks(hooks);
    }
    void TearDown() override { KST::setEarthHooks(KST::EarthHooks{}); }

    static osg::Vec3d terrainPoint(double lat, double lon) {
        osg::ref_ptr<osg::EllipsoidModel> e = new osg::EllipsoidModel;
        osg::Vec3d w;
        e->convertLatLongHeightToXYZ(KST::DegToRad(lat), KST::DegToRad(lon), 0, w.x(), w.y(), w.z());
        osg::Vec3d up = w;
        up.normalize();
        return w + up * 100.0;  // as the fake terrain puts it
    }
    // The cast is unchecked, so this relies on the group holding nothing but control point
    // markers.
    static KST::ItineraryControlPointMatrixTransform* marker(Itinerary& r, unsigned i) {
        return static_cast<KST::ItineraryControlPointMatrixTransform*>(r.controlPointGroup()->getChild(i));
    }
};

TEST_F(MarkerPlacementTest, MarkersStandOnTheirTerrainPoints) {
    Itinerary route(kFakeEarth);
    ASSERT_TRUE(route.buildNode());
    const double points[][2] = {{45, 7}, {46, 8}, {47, 9}, {48, 10}};
    for (const auto& p : points) route.appendControlPoint(p[0], p[1], 1);
    // Appending a point only creates its marker. The bounds stay invalid until update() has placed
    // it on the terrain.
    for (unsigned i = 0; i < 4; ++i) EXPECT_FALSE(marker(route, i)->markerBounds.valid());
    route.update();
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(marker(route, i)->markerBounds.valid());
        const osg::Vec3d at = marker(route, i)->getMatrix().getTrans();
        EXPECT_LT((at - terrainPoint(points[i][0], points[i][1])).length(), 1e-3);
    }
    // Moving one point re-places every marker.
    route.moveControlPoint(3, 49, 11);
    // The bounds of all four markers become invalid although only the last point moved, so the
    // next update() places them all again.
    for (unsigned i = 0; i < 4; ++i) EXPECT_FALSE(marker(route, i)->markerBounds.valid());
    route.update();
    EXPECT_LT((marker(route, 3)->getMatrix().getTrans() - terrainPoint(49, 11)).length(), 1e-3);
    // The route object's scale and turn reach every marker.
    route.setScale(2);
    route.setRotationZ(90);
    route.update();
    const osg::Matrixd m = marker(route, 1)->getMatrix();
    EXPECT_NEAR(m.getScale().x(), 2, 1e-9);
    osg::Matrixd local;
    osg::ref_ptr<osg::EllipsoidModel> e = new osg::EllipsoidModel;
    // Taking 100 m off along the same direction undoes the terrain lift and gives the point on the
    // ellipsoid, where the local frame is computed.
    const osg::Vec3d w = terrainPoint(46, 8) - [] {
        osg::Vec3d up = terrainPoint(46, 8);
        up.normalize();
        return up * 100.0;
    }();
    e->computeLocalToWorldTransformFromXYZ(w.x(), w.y(), w.z(), local);
    // Marker x turns onto the local north (y) axis.
    const osg::Vec3d markerX = osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), m);
    const osg::Vec3d north = osg::Matrixd::transform3x3(osg::Vec3d(0, 1, 0), local);
    // The local frame has x to the east, y to the north and z up. Scaling makes markerX 2 long, so
    // the dot product is divided by its length; a result of 1 means that a turn of 90 degrees
    // points the marker's x axis north.
    EXPECT_NEAR(markerX * north / markerX.length(), 1.0, 1e-9);
    // Without a terrain nothing runs: a new marker keeps its identity matrix.
    KST::setEarthHooks(KST::EarthHooks{});
    route.appendControlPoint(50, 12, 1);
    route.update();
    EXPECT_TRUE(marker(route, 4)->getMatrix().isIdentity());
}

}  // namespace
