// The view adapter without a view: the selection marks (state calls in
// order, the invariant after each step) and every picking, projection and
// input operation before the scene exists.
#include "globe/view_adapter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "globe/earth.h"
#include "globe_fixtures.h"
#include "scene/object.h"

namespace {

using KST::EarthViewAdapter;

// All marked objects append to this one list, so calls made on two different objects can be
// checked for their order. It keeps growing until cleared, which is why the table test empties it
// before each step.
std::vector<std::string> calls;

// Records every selection state it is given.
struct MarkedObject : KST::Object {
    explicit MarkedObject(const char* n) : KST::Object(nullptr), name(n) {}
    void setSelectionState(int32_t state) override {
        // The base call must stay: the tests also read selectionState, and this override does not
        // write that field itself.
        KST::Object::setSelectionState(state);
        calls.push_back(name + "=" + std::to_string(state));
    }
    void update() override {}
    std::string name;
};

// The rows run on a single adapter, so each one starts from the marks the previous row left.
// Inserting, removing or moving a row changes what the later rows must expect.
TEST(ViewAdapterSelection, StateCallsInOrderAndTheInvariant) {
    MarkedObject a("a"), b("b");
    enum Op { Current, Highlighted };
    // One operation with its argument, the state calls it must cause, and what the getters and
    // both objects show afterwards. The states are 0 for unmarked, 1 for current and 2 for
    // highlighted.
    struct Step {
        Op op;
        KST::Object* object;
        std::vector<std::string> calls;
        KST::Object* current;
        KST::Object* highlighted;
        int stateA, stateB;
    } const steps[] = {
        {Current, nullptr, {}, nullptr, nullptr, 0, 0},            // nothing selected: no object called
        {Highlighted, nullptr, {}, nullptr, nullptr, 0, 0},
        {Current, &a, {"a=1"}, &a, nullptr, 1, 0},
        {Highlighted, &a, {"a=2"}, &a, &a, 2, 0},                  // hovering the current object
        {Highlighted, nullptr, {"a=1"}, &a, nullptr, 1, 0},        // moving off: current again
        {Highlighted, &b, {"b=2"}, &a, &b, 1, 2},
        {Current, &b, {"a=0", "b=1"}, &b, &b, 0, 1},               // clicking the hovered object: shown as current
        {Highlighted, &a, {"b=1", "a=2"}, &b, &a, 2, 1},           // b stays current
        {Highlighted, &a, {"a=2"}, &b, &a, 2, 1},                  // the same object again
        {Current, &a, {"b=0", "a=1"}, &a, &a, 1, 0},
        {Current, &b, {"a=0", "b=1"}, &b, nullptr, 0, 1},          // old current highlighted: highlight dropped
        {Current, &b, {"b=1"}, &b, nullptr, 0, 1},                 // the same object again
        {Current, nullptr, {"b=0"}, nullptr, nullptr, 0, 0},
    };
    EarthViewAdapter adapter(nullptr);
    int i = 0;
    for (const Step& s : steps) {
        calls.clear();
        if (s.op == Current)
            adapter.setCurrent(s.object);
        else
            adapter.setHighlighted(s.object);
        // Comparing whole vectors also catches a surplus or repeated call, not just a wrong state.
        EXPECT_EQ(calls, s.calls) << "step " << i;
        EXPECT_EQ(adapter.getCurrent(), s.current) << "step " << i;
        EXPECT_EQ(adapter.getHighlighted(), s.highlighted) << "step " << i;
        EXPECT_EQ(a.selectionState, s.stateA) << "step " << i;
        EXPECT_EQ(b.selectionState, s.stateB) << "step " << i;
        ++i;
    }
}

TEST(ViewAdapterSelection, SaveClearAndRestoreAroundWorkWithoutMarks) {
    MarkedObject a("a"), b("b");
    EarthViewAdapter adapter(nullptr);
    adapter.setCurrent(&a);
    adapter.setHighlighted(&b);
    // Both pointers are read before either mark is cleared, because the getters return null
    // afterwards.
    KST::Object* savedCurrent = adapter.getCurrent();
    KST::Object* savedHighlighted = adapter.getHighlighted();
    adapter.setCurrent(nullptr);
    adapter.setHighlighted(nullptr);
    EXPECT_EQ(a.selectionState, 0);
    EXPECT_EQ(b.selectionState, 0);
    // Current goes back before highlighted. Making an object current shows it as 1 even while it
    // is highlighted, so with both marks on one object the reverse order would lose the 2.
    adapter.setCurrent(savedCurrent);
    adapter.setHighlighted(savedHighlighted);
    EXPECT_EQ(a.selectionState, 1);
    EXPECT_EQ(b.selectionState, 2);
}

TEST(ViewAdapterBeforeTheScene, EveryOperationIsHarmless) {
    kst_test::GfxFolderScope gfx;
    for (bool withEarth : {false, true}) {
        KST::Earth* earth = withEarth ? new KST::Earth(geo::MapNodeOptions{}) : nullptr;
        // This adapter is built in both passes but used only when there is no earth; otherwise the
        // one made by the Earth is tested.
        EarthViewAdapter own(earth);
        EarthViewAdapter& adapter = withEarth ? *earth->getViewAdapter() : own;
        if (withEarth) {
            EXPECT_EQ(adapter.earth, earth) << "the Earth makes its own adapter";
        }
        EXPECT_TRUE(adapter.hitsGlobe(10, 10));
        // The outputs start with distinct values, so a write to one of them, or a swap, shows up
        // in the checks below.
        double lat = 1, lon = 2, alt = 3;
        adapter.screenToGeoAltitude(10, 10, lat, lon, alt);
        adapter.screenToGeo(10, 10, lat, lon);
        EXPECT_EQ(lat, 1);
        EXPECT_EQ(lon, 2);
        EXPECT_EQ(alt, 3);
        int x = 7, y = 8;
        adapter.geoToScreen(10, 20, 0, x, y);
        adapter.worldToScreen(osg::Vec3d(1, 2, 3), x, y);
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);
        EXPECT_EQ(adapter.pickObject(10, 10), nullptr);
        int hit = 5;
        EXPECT_EQ(adapter.pickRoutePoint(10, 10, hit), nullptr);
        EXPECT_EQ(hit, 5) << "not ready: hit unchanged";
        adapter.mouseButtonPress(1, 2, 1);
        adapter.mouseMotion(3, 4);
        adapter.mouseButtonRelease(3, 4, 1);
        adapter.resize(100, 100);
        // The adapter is reached through the earth, so the delete has to come after its last use.
        // In the pass without an earth this deletes null, which does nothing.
        delete earth;
    }
}

}  // namespace
