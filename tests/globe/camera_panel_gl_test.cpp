// The camera panel brought in line with its working values, on a real window
// holding knobs, toggles and labels under the panel's ids: knob positions on
// the globe and on a flat map, the zoom knob and percentage, the sun-time
// controls by camera mode, the labels and their 20-unit buffers.
#include "globe/camera_panel.h"

#include <string>

#include <gtest/gtest.h>

#include "files/ui_text.h"
#include "project/altitude.h"
#include "gui/control.h"
#include "gui/gui_window.h"
#include "project/project.h"

namespace {

using namespace KST;

// The tests write camera values and panel state into globals, call refreshCameraPanel, and read
// the resulting knob positions, label texts and disabled flags from a real control list. These
// tables name the control ids that the fixture creates and the panel code looks up. The fixture
// hands window and list to the panel before a refresh and takes them away again before freeing
// them. Knob and label results depend on the flat map setting and the camera mode, which is why
// SetUp resets both. The last test needs no window and checks the label copy function by itself.
const uint32_t kKnobs[] = {321, 324, 327, 330, 333, 336, 339, 342, 345, 348, 351, 354, 357};
const uint32_t kLabels[] = {385, 386, 387, 388, 389, 858, 859, 874, 875, 876, 877, 878, 879};
const uint32_t kSunCompanions[] = {340, 341, 343, 344, 346, 347};

class CameraPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a display the test is skipped here, but TearDown still runs. It therefore finds
        // window_ and list_ null and has to check them.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
        background_.assign(200 * 100, 0);
        window_ = createGuiWindow(u"camera panel", background_.data(), 200, 100, 0, 0, kGuiWindowBorderlessPopup);
        ASSERT_NE(window_, nullptr);
        list_ = createControlList(64);
        for (uint32_t id : kKnobs)
            addKnob(list_, 0, 0, 10, 10, 0, id, -100000, 100000, -12345, 1, 0, nullptr, nullptr, nullptr, nullptr,
                    nullptr);
        addToggle(list_, 0, 0, 10, 10, 0, 360, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        for (uint32_t id : kLabels) addLabel(list_, 0, 0, 10, 10, 0, id);
        // Simple labels are enough for these ids, because the tests look only at their disabled
        // flag.
        for (uint32_t id : kSunCompanions) addLabel(list_, 0, 0, 10, 10, 0, id);
        setCameraPanelControls(window_, list_);
        uiLanguage = 2;  // English
        projectHeader.flatMapMode = 0;
        // Mode 1 is a manual camera, in which a refresh writes the labels as well as the knobs. In
        // mode 0 the label checks would find no new text.
        projectHeader.cameraMode = 1;
        // The first two entries are the lower bounds and the last two the upper ones, so the flat
        // map runs from 0 to 1 in both directions.
        for (int i = 0; i < 4; ++i) projectHeader.flatMapExtent[i] = i < 2 ? 0.0 : 1.0;
        cameraPanelState = CameraPanelState{};
        cameraEditValues = CameraEditValues{};
        cameraEditValues.range = 500.0;
        altitudeScale = 1.0;
        currentFrame = 0;
    }
    void TearDown() override {
        // The panel lets go of the controls before they are freed, so it is not left holding
        // pointers to a destroyed list or window.
        setCameraPanelControls(nullptr, nullptr);
        if (list_) freeControlList(list_);
        if (window_) destroyGuiWindow(window_);
        projectHeader.flatMapMode = 0;
        projectHeader.cameraMode = 0;
        altitudeScale = 1.0;
    }
    int knob(uint32_t id) const { return getKnobValue(list_, id); }
    std::u16string label(uint32_t id) const { return cameraLabelText(id); }
    // The id must be one that SetUp added, because the index found is used directly.
    bool disabled(uint32_t id) const { return (list_->items[findControl(list_, id)].flags & kControlDisabled) != 0; }

    std::vector<uint32_t> background_;
    GuiWindow* window_ = nullptr;
    ControlList* list_ = nullptr;
};

// Longitude and latitude knobs count sixtieths of a degree: times 60, plus 0.5, then cut toward
// zero. So 12.26 gives 736.1 and then 736, while -12.26 gives -735.1 and then -735. The half is
// added to negative values too, so -0.01 gives -0.1 and ends at 0.
TEST_F(CameraPanelTest, GlobePositionsTruncateTowardZero) {
    struct Case {
        double value;
        int knob;
    } const cases[] = {{-12.26, -735}, {12.26, 736}, {0.0, 0}, {-0.01, 0}, {179.999, 10800}};
    for (const Case& c : cases) {
        cameraEditValues.longitude = c.value;
        cameraEditValues.latitude = c.value / 2.0;
        refreshCameraPanel();
        EXPECT_EQ(knob(321), c.knob) << c.value;
        EXPECT_EQ(knob(324), int(c.value / 2.0 * 60.0 + 0.5)) << c.value;
    }
    cameraEditValues.azimuth = -33.33;
    cameraEditValues.pitch = 45.67;
    cameraEditValues.horizon = 1.99;
    refreshCameraPanel();
    // The angle knobs count tenths and add no half: -333.3 becomes -333, 456.7 becomes 456 and
    // 19.9 becomes 19. Rounding would give 457 and 20 for the last two.
    EXPECT_EQ(knob(330), -333);
    EXPECT_EQ(knob(333), 456);
    EXPECT_EQ(knob(336), 19);
}

TEST_F(CameraPanelTest, FlatMapPositionIsHeldInsideTheMap) {
    projectHeader.flatMapMode = 1;
    altitudeScale = kFlatMapAltitudeScale;
    cameraEditValues.longitude = 1.3;
    cameraEditValues.latitude = -0.2;
    refreshCameraPanel();
    // The refresh corrects the working value itself and not just the knob. 1.3 becomes 1.0 and
    // -0.2 becomes 0.0, and knob and label are then derived from the corrected values.
    EXPECT_EQ(cameraEditValues.longitude, 1.0) << "stored back";
    EXPECT_EQ(cameraEditValues.latitude, 0.0);
    EXPECT_EQ(knob(321), 3600);
    EXPECT_EQ(knob(324), 0);
    EXPECT_EQ(label(385), u"100.00%");
    EXPECT_EQ(label(386), u"0.00%");
}

// The knob runs against the range: the nearest range, 500, gives the full 4645 and the farthest,
// 21576525, gives 0. The span between these limits is 21576025, which is exactly 4645 squared.
// Ranges below 500, even negative ones, must show the same as 500.
TEST_F(CameraPanelTest, ZoomKnobAndPercentage) {
    struct Case {
        double range;
        int knob;
        const char16_t* label;
    } const cases[] = {
        {500.0, 4645, u"100.00%"},
        {499.0, 4645, u"100.00%"},  // below the limit, as a camera key may hold it: no NaN
        {21576525.0, 0, u"0.00%"},
        {-5.0, 4645, u"100.00%"},
    };
    for (const Case& c : cases) {
        cameraEditValues.range = c.range;
        refreshCameraPanel();
        EXPECT_EQ(knob(327), c.knob) << c.range;
        EXPECT_EQ(label(387), c.label) << c.range;
    }
}

TEST_F(CameraPanelTest, LabelsByModeAndPage) {
    cameraEditValues.longitude = 10.5;
    cameraEditValues.easeIn = 0;
    cameraEditValues.easeOut = 35;
    cameraEditValues.dayMinute = 13 * 60 + 5;
    cameraEditValues.year = 2031;
    refreshCameraPanel();
    // Two readings of the same label differ on purpose: the text shown after the refresh is the
    // word for Off, while the text stored for the next drawing is 0%.
    EXPECT_EQ(cameraLabelShownText(859), std::u16string(uiText(244))) << "ease-in 0 drawn as Off";
    EXPECT_EQ(label(859), u"0%") << "and shows 0% when drawn again";
    EXPECT_EQ(label(858), u"35%");
    // The minute of the day is split into hours and minutes: 785 is 13 times 60 plus 5. The
    // minutes are padded to two digits.
    EXPECT_EQ(label(877), u"13:05 o'clock");
    EXPECT_EQ(label(879), u"2031");
    EXPECT_FALSE(label(385).empty());

    // Automatic camera: knobs are set, no label changes.
    const std::u16string before = label(858);
    projectHeader.cameraMode = 0;
    cameraEditValues.easeOut = 80;
    cameraEditValues.stay = 77;
    refreshCameraPanel();
    // easeOut is now 80 but its label still reads 35%, while knob 351 has already followed to 80.
    EXPECT_EQ(label(858), before);
    EXPECT_EQ(knob(357), 77);
    EXPECT_EQ(knob(351), 80);

    // Angle labels on the second label page; nothing on another camera page.
    projectHeader.cameraMode = 2;
    cameraPanelState.cameraLabelPage = 1;
    cameraEditValues.pitch = 12.34;
    refreshCameraPanel();
    EXPECT_EQ(label(875), u"12.3%");
    cameraPanelState.cameraPage = 1;
    cameraEditValues.pitch = 50.0;
    refreshCameraPanel();
    // The pitch is 50 by now, so the old text proves that the refresh left the label alone.
    EXPECT_EQ(label(875), u"12.3%");
}

TEST_F(CameraPanelTest, SunTimeControlsByMode) {
    cameraEditValues.dayMinute = 600;
    cameraEditValues.dayOfYear = 100;
    cameraEditValues.year = 2030;
    // The order of the rows matters. The second row disables the controls and the following three
    // expect to find them still disabled, since those modes must not touch the flag. Moving a row
    // changes what the later ones should see.
    struct Case {
        int mode, globalSun, sunSwitch;
        bool toggled, disabledAfter, knobsSet;
    } const cases[] = {
        {1, 0, 1, true, false, true},   // manual, own sun time: enabled
        {5, 0, 0, true, true, true},    // extended, switch off: disabled
        {1, 1, 0, false, true, true},   // shared sun time: left as they were
        {2, 0, 1, false, true, true},   // static: knobs only
        {3, 0, 1, false, true, false},  // simple: sun knobs left alone
    };
    for (const Case& c : cases) {
        projectHeader.cameraMode = uint8_t(c.mode);
        cameraPanelState.globalSunTime = int16_t(c.globalSun);
        cameraPanelState.sunTimeSwitch = int16_t(c.sunSwitch);
        // A mark of -1 is set before each refresh. Without it, the 600 from the previous row would
        // still be there and a refresh that skipped the knob would look like one that set it.
        setKnobValue(window_, list_, 339, -1);
        refreshCameraPanel();
        if (c.toggled) {
            EXPECT_EQ(getToggleState(list_, 360), c.sunSwitch) << c.mode;
        }
        for (uint32_t id : {339u, 340u, 347u, 879u}) EXPECT_EQ(disabled(id), c.disabledAfter) << c.mode << " " << id;
        EXPECT_EQ(knob(339), c.knobsSet ? 600 : -1) << c.mode;
    }
}

// The capacity counts the terminator, so 20 units hold 19 of text. Eighteen letters and a
// surrogate pair would need 20 units of text, so the whole pair is dropped; seventeen letters and
// the pair make 19 and fit. With a capacity of 1 only the terminator remains.
TEST(CameraLabelText, CutAtACharacterBoundaryAndAlwaysTerminated) {
    struct Case {
        std::u16string src;
        size_t capacity;
        std::u16string want;
    } const cases[] = {
        {u"short", 20, u"short"},
        {u"0123456789012345678901234", 20, u"0123456789012345678"},
        {std::u16string(18, u'a') + u"\U0001F30D", 20, std::u16string(18, u'a')},  // pair would be split
        {std::u16string(17, u'a') + u"\U0001F30D", 20, std::u16string(17, u'a') + u"\U0001F30D"},
        {u"", 20, u""},
        {u"abc", 1, u""},
    };
    for (const Case& c : cases) {
        char16_t buffer[32];
        // The buffer is filled with a visible character first, so a missing terminator would show
        // as extra # signs in the comparison.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        const size_t n = copyLabelText(buffer, c.capacity, c.src.c_str());
        EXPECT_EQ(std::u16string(buffer), c.want);
        // The result is the number of units copied without the terminator, so it stays below the
        // capacity.
        EXPECT_EQ(n, c.want.size());
        EXPECT_LT(n, c.capacity);
    }
    // A null destination is accepted and counts as nothing copied.
    EXPECT_EQ(copyLabelText(nullptr, 20, u"x"), 0u);
}

}  // namespace
