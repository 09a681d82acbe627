// The Objects tab's families of setting groups on the main window's own
// controls: every owner's Effects rows for each effect, and the Position, View
// and Fade groups, each showing exactly its controls, captions and values as
// the tables of the tab give them.
#include "objects_fixture.h"

#include <map>

namespace {

// Expected rows of one effect, relative to the owner's bases (B controls, C captions).
struct ExpectedKnob {
    // Added to the owner's B: knob 24 with FreeObject's base 3000 is control 3024.
    uint32_t knob;     // B + knob
    int value;         // index of the sixteen values
    int field;         // index of V1 .. V9
    // True when the field shows the value divided by 100 with two decimals (1250 reads "12.50%").
    // False when it shows the whole number (-35 reads "-35%").
    bool hundredths;
};
// What one effect has to show, free of any owner's ids, so that one table serves all five owners.
struct ExpectedEffect {
    std::vector<std::pair<uint32_t, const char*>> captions;   // C + k, text
    uint32_t onOff;
    // Indexes the same sixteen values as ExpectedKnob::value. The choice's entry has to equal the
    // stored number.
    int onOffValue;
    std::vector<ExpectedKnob> knobs;
    uint32_t mode;     // 0 none
};
// The position in this table is the effect number E, so the order matters. For bounce (E 3) of
// FreeObject, the second knob is 3000 + 24, takes value 8 (1250), and its text stands in V[4],
// field 3064, as "12.50%". Value 12 is named by no row here; the mode choice is checked against a
// plain 1.
const ExpectedEffect kExpected[6] = {
    {{{1, "Rotate x-axis"}, {2, "Speed"}}, 1, 0, {{2, 1, 0, false}}, 0},
    {{{4, "Rotate y-axis"}, {5, "Speed"}}, 5, 2, {{8, 3, 1, false}}, 0},
    {{{7, "Rotate z-axis"}, {8, "Speed"}}, 9, 4, {{10, 5, 2, false}}, 0},
    {{{20, "Bounce"}, {21, "Speed"}, {23, "Height"}}, 20, 6, {{21, 7, 3, false}, {24, 8, 4, true}}, 0},
    {{{30, "Scale"}, {31, "Speed"}, {33, "Range"}, {35, "Mode"}}, 30, 9, {{31, 10, 5, false}, {34, 11, 6, false}}, 37},
    {{{40, "Move around"}, {41, "Speed"}, {43, "Distance"}}, 40, 13, {{41, 14, 7, false}, {44, 15, 8, true}}, 0},
};

// Turns the relative numbers of kExpected into control ids for one owner. choiceGroup is the group
// of the "Select effect" choice, and the test reaches the six effect groups by adding 1 + E to it.
struct OwnerCase {
    EffectsOwner owner;
    uint32_t B, C;
    uint32_t V[9];
    PanelGroup choiceGroup;
};
// The field ids are spelled out because they have no offset in common. FreeObject's run on from
// 3060, three owners use B + 13, 14, 15, 27, 28, 38, 39, 47 and 48, and StopoverText ends with B +
// 56 and 57 instead.
const OwnerCase kOwners[] = {
    {EffectsOwner::StopoverObject, 3200, 4200, {3213, 3214, 3215, 3227, 3228, 3238, 3239, 3247, 3248},
     PanelGroup::StopoverObjectEffect},
    {EffectsOwner::HeadObject, 3400, 4400, {3413, 3414, 3415, 3427, 3428, 3438, 3439, 3447, 3448},
     PanelGroup::HeadObjectEffect},
    {EffectsOwner::FreeObject, 3000, 4000, {3060, 3061, 3062, 3063, 3064, 3065, 3066, 3067, 3068},
     PanelGroup::FreeObjectEffect},
    {EffectsOwner::StopoverText, 3300, 4300, {3313, 3314, 3315, 3327, 3328, 3338, 3339, 3356, 3357},
     PanelGroup::StopoverTextEffect},
    {EffectsOwner::FreeText, 3100, 4100, {3113, 3114, 3115, 3127, 3128, 3138, 3139, 3147, 3148},
     PanelGroup::FreeTextEffect},
};

// Sixteen values: on/off and mode 1, speeds -35 and others, bounce height 1250, range 150, distance 275.
int16_t kValues[16] = {1, -35, 1, 40, 1, -200, 1, 12, 1250, 1, 7, 150, 1, 1, -9, 275};

std::string percent(int v) { return std::to_string(v) + "%"; }

}  // namespace

// Paints 5 owners x 7 effect numbers x enabled and disabled, 70 passes, and compares the controls,
// texts and values of each pass with the two tables.
TEST_F(ObjectsWindow, EffectsRowsOfEveryOwnerAndEffect) {
    for (const OwnerCase& o : kOwners) {
        // 6 is one past the last effect: the choice then stands alone, on entry 0, with no effect
        // group under it.
        for (int E = 0; E <= 6; ++E) {
            for (bool off : {false, true}) {
                SCOPED_TRACE(::testing::Message() << o.B << " effect " << E << (off ? " disabled" : ""));
                // Whatever an earlier pass left visible would count as shown in this one, and
                // leftover texts would break the exact count below.
                setAllControlsVisible(list, 0);
                texts.clear();
                // effectValuesOf hands out pointers to the elements, so each pass gets its own
                // copy and a write through them could not reach the next pass.
                int16_t values[16];
                std::copy(std::begin(kValues), std::end(kValues), values);
                paintEffectsGroup(o.owner, E, effectValuesOf(values), off);

                std::set<uint32_t> expectedShown = groupIds({o.choiceGroup});
                if (E < 6) {
                    // Relies on the enum listing an owner's six effect groups right after its
                    // choice group, in the order of kExpected. Bounce is choiceGroup + 4.
                    // Inserting an enumerator between them would shift the expectation to the
                    // wrong group.
                    const std::set<uint32_t> g = groupIds({PanelGroup(int(o.choiceGroup) + 1 + E)});
                    expectedShown.insert(g.begin(), g.end());
                }
                // Compared over the controls of all panel groups, so a control shown by mistake
                // fails just as a missing one does.
                EXPECT_EQ(shownAmong(allGroupIds()), expectedShown);
                EXPECT_EQ(labelText(o.C), "Select effect");
                EXPECT_EQ(control(o.B)->selectedIndex, E < 6 ? E : 0);
                EXPECT_EQ(disabled(o.B), off);
                if (E == 6) {
                    EXPECT_EQ(texts.size(), 1u);   // the choice's caption alone
                    continue;
                }
                const ExpectedEffect& x = kExpected[E];
                // One more than the effect's own captions, for "Select effect".
                EXPECT_EQ(texts.size(), x.captions.size() + 1);
                for (const auto& [k, text] : x.captions) EXPECT_EQ(labelText(o.C + k), text) << k;
                EXPECT_EQ(control(o.B + x.onOff)->selectedIndex, values[x.onOffValue]);
                for (const ExpectedKnob& k : x.knobs) {
                    EXPECT_EQ(control(o.B + k.knob)->value, values[k.value]) << k.knob;
                    char hundredths[32];
                    // Divided as a double to keep the decimals: 275 gives "2.75%", where integer
                    // division would give 2.
                    std::snprintf(hundredths, sizeof hundredths, "%.2f%%", values[k.value] / 100.0);
                    EXPECT_EQ(fieldText(o.V[k.field]), k.hundredths ? hundredths : percent(values[k.value]));
                }
                if (x.mode) {
                    EXPECT_EQ(control(o.B + x.mode)->selectedIndex, 1);
                }
                for (uint32_t id : groupIds({PanelGroup(int(o.choiceGroup) + 1 + E)}))
                    EXPECT_EQ(disabled(id), off) << id;
            }
        }
    }
}

// Checks literal texts on fixed ids, independent of the tables above, so that a mistake in a table
// cannot hide one in the painting.
TEST_F(ObjectsWindow, EffectsValuesReadAsThePartsSay) {
    int16_t values[16] = {};
    values[1] = -35;      // rotate x speed
    values[8] = 1250;     // bounce height
    paintEffectsGroup(EffectsOwner::FreeObject, 0, effectValuesOf(values), false);
    EXPECT_EQ(fieldText(3060), "-35%");
    paintEffectsGroup(EffectsOwner::FreeObject, 3, effectValuesOf(values), false);
    EXPECT_EQ(fieldText(3064), "12.50%");
    // No element: the rows are filled with zeros.
    paintEffectsGroup(EffectsOwner::FreeObject, 3, effectValuesOf(nullptr), true);
    // The two fields of bounce show both formats at zero: speed in whole percent, height with two
    // decimals.
    EXPECT_EQ(fieldText(3063), "0%");
    EXPECT_EQ(fieldText(3064), "0.00%");
    EXPECT_EQ(control(3024)->value, 0);
}

// Pins the byte offsets of the effect values in the records. In the waypoint the three owners'
// values interlock without a gap: object 0-5 at 2198, text 0-5 at 2210, head 0-15 at 2222, object
// 6-15 at 2254 and text 6-15 at 2274.
TEST_F(ObjectsWindow, StopoverObjectEffectsLieSplitInTheWaypoint) {
    makeTestRoute({1, 1});
    WaypointRecord* w = trackRecord(0, 1);
    const EffectValues v = stopoverObjectEffectValues(w);
    const EffectValues head = headObjectEffectValues(w);
    const EffectValues text = stopoverTextEffectValues(w);
    // Distance in bytes from the start of the waypoint record, whatever the type of the member
    // pointed to.
    const auto offset = [&](const int16_t* p) { return int(reinterpret_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(w)); };
    for (int k = 0; k < 16; ++k) {
        // The jump comes between the sixth and seventh value: k 5 lies at 2208, k 6 at 2254.
        EXPECT_EQ(offset(v.at[k]), k < 6 ? 2198 + 2 * k : 2254 + 2 * (k - 6)) << k;
        EXPECT_EQ(offset(text.at[k]), k < 6 ? 2210 + 2 * k : 2274 + 2 * (k - 6)) << k;
        EXPECT_EQ(offset(head.at[k]), 2222 + 2 * k) << k;
    }
    FreeObjectRecord o{};
    EXPECT_EQ(int(reinterpret_cast<uint8_t*>(effectValuesOf(o.effects).at[15]) - reinterpret_cast<uint8_t*>(&o)), 902);
}

// ---- Position, View and Fade ------------------------------------------------------------------------

TEST_F(ObjectsWindow, PositionAndViewGroupsOfEachOwner) {
    // One paint call with what it must leave behind; the maps go from control id to the expected
    // caption, knob value or field text.
    struct Case {
        const char* name;
        std::function<void()> paint;
        PanelGroup group;
        std::map<uint32_t, const char*> captions;
        std::map<uint32_t, int> knobs;
        std::map<uint32_t, const char*> fields;
    };
    // Rotation in degrees, then distance and altitude in hundredths of a percent. The fraction of
    // 45.9 is dropped, giving 45, and 2345 reads "23.45%".
    const double placement[3] = {45.9, 2345, 120};
    // The negative angle shows that fractions are cut toward zero: -12.7 gives -12, where rounding
    // down would give -13.
    const double rotation[3] = {-12.7, 0, 179.2};
    // The lambdas capture the two arrays above by reference and run in the loop below, while both
    // are still alive.
    const Case kCases[] = {
        {"stopover position", [&] { paintPlacementGroup(ObjectOwner::StopoverObject, placement, false); },
         PanelGroup::StopoverObjectPosition, {{1526, "Rotation"}, {1529, "Distance"}, {1531, "Altitude"}},
         {{526, 45}, {529, 2345}, {532, 120}}, {{471, "45°"}, {472, "23.45%"}, {473, "1.20%"}}},
        {"head position", [&] { paintPlacementGroup(ObjectOwner::HeadObject, placement, false); },
         PanelGroup::HeadObjectPosition, {{1614, "Rotation"}, {1616, "Distance"}, {1618, "Altitude"}},
         {{620, 45}, {623, 2345}, {626, 120}}, {{654, "45°"}, {655, "23.45%"}, {656, "1.20%"}}},
        {"stopover view", [&] { paintViewGroup(ObjectOwner::StopoverObject, 2, rotation, false); },
         PanelGroup::StopoverObjectRotation,
         {{1540, "Face to camera"}, {1534, "Rotation X"}, {1536, "Rotation Y"}, {1538, "Rotation Z"}},
         {{536, -12}, {539, 0}, {542, 179}}, {{474, "-12°"}, {475, "0°"}, {476, "179°"}}},
        {"head view", [&] { paintViewGroup(ObjectOwner::HeadObject, 2, rotation, false); },
         PanelGroup::HeadObjectRotation,
         {{1627, "Face to camera"}, {1620, "Rotation X"}, {1622, "Rotation Y"}, {1624, "Rotation Z"}},
         {{629, -12}, {632, 0}, {635, 179}}, {{600, "-12°"}, {601, "0°"}, {602, "179°"}}},
        {"free view", [&] { paintViewGroup(ObjectOwner::FreeObject, 2, rotation, false); },
         PanelGroup::FreeObjectRotation,
         {{1945, "Face to camera"}, {1913, "Rotation X"}, {1915, "Rotation Y"}, {1917, "Rotation Z"}},
         {{916, -12}, {919, 0}, {922, 179}}, {{3054, "-12°"}, {3055, "0°"}, {3056, "179°"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        setAllControlsVisible(list, 0);
        texts.clear();
        c.paint();
        const std::set<uint32_t> expected = groupIds({c.group});
        EXPECT_EQ(shownAmong(allGroupIds()), expected);
        EXPECT_EQ(texts.size(), c.captions.size());
        for (const auto& [id, text] : c.captions) EXPECT_EQ(labelText(id), text) << id;
        for (const auto& [id, v] : c.knobs) EXPECT_EQ(control(id)->value, v) << id;
        for (const auto& [id, text] : c.fields) EXPECT_EQ(fieldText(id), text) << id;
        // The groups are painted as enabled, so each control has to be usable; labels are exempt
        // from the check.
        for (uint32_t id : expected) EXPECT_TRUE(control(id)->type == kControlLabel || !disabled(id)) << id;
    }
}

TEST_F(ObjectsWindow, FadeGroupsEnableTheirRowsByTheirFlags) {
    struct Case {
        ObjectOwner owner;
        PanelGroup group;
        std::vector<uint32_t> captions;
        // A stopKnob of 0 marks an owner without a stop time row, here HeadObject, which also has
        // four captions instead of five.
        uint32_t inChoice, inKnob, inField, outChoice, outKnob, outField, stopKnob, stopField;
    };
    const Case kCases[] = {
        {ObjectOwner::StopoverObject, PanelGroup::StopoverObjectFade, {1800, 1801, 1803, 1804, 1806},
         800, 801, 811, 804, 805, 812, 808, 813},
        {ObjectOwner::HeadObject, PanelGroup::HeadObjectFade, {1850, 1851, 1853, 1854}, 850, 851, 603, 854, 855, 604, 0, 0},
        {ObjectOwner::FreeObject, PanelGroup::FreeObjectFade, {1921, 1922, 1923, 1924, 1925},
         932, 933, 3057, 936, 937, 3058, 940, 3059},
    };
    // In the order of Case::captions; HeadObject uses the first four.
    const char* kCaptionTexts[] = {"Fade in effect", "Fade in time", "Fade out effect", "Fade out time", "Stop time"};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.inChoice);
        setAllControlsVisible(list, 0);
        texts.clear();
        FadeValues v{};
        // The stored times go to the knobs and the shown times to the fields. They differ for fade
        // in, where the knob has to stand at 50 while the field reads the text of frame 0.
        v.inEffect = 2, v.outEffect = 3, v.inTime = 50, v.outTime = 75, v.stopTime = 100;
        // The choice and the row of a fade are set to opposite states, and fade in opposite to
        // fade out, so a mixed-up flag fails at least one check below.
        v.inChoiceOn = true, v.inRowOn = false, v.outChoiceOn = false, v.outRowOn = true, v.stopRowOn = true;
        v.inShown = 0, v.outShown = 75, v.stopShown = 100;
        paintFadeGroup(c.owner, v);
        EXPECT_EQ(shownAmong(allGroupIds()), groupIds({c.group}));
        EXPECT_EQ(texts.size(), c.captions.size());
        for (size_t k = 0; k < c.captions.size(); ++k) EXPECT_EQ(labelText(c.captions[k]), kCaptionTexts[k]);
        EXPECT_EQ(control(c.inChoice)->selectedIndex, 2);
        EXPECT_EQ(control(c.outChoice)->selectedIndex, 3);
        EXPECT_EQ(control(c.inKnob)->value, 50);
        EXPECT_EQ(control(c.outKnob)->value, 75);
        EXPECT_EQ(fieldText(c.inField), frameText(0));
        EXPECT_EQ(fieldText(c.outField), frameText(75));
        EXPECT_FALSE(disabled(c.inChoice));
        EXPECT_TRUE(disabled(c.outChoice));
        // A row is the knob, the two ids after it and the field; they have to be disabled
        // together.
        for (uint32_t id : {c.inKnob, c.inKnob + 1, c.inKnob + 2, c.inField}) EXPECT_TRUE(disabled(id)) << id;
        for (uint32_t id : {c.outKnob, c.outKnob + 1, c.outKnob + 2, c.outField}) EXPECT_FALSE(disabled(id)) << id;
        if (c.stopKnob) {
            EXPECT_EQ(control(c.stopKnob)->value, 100);
            EXPECT_EQ(fieldText(c.stopField), frameText(100));
        }
    }
}
