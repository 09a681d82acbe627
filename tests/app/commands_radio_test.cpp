// Radio-button commands through the harness: pages by id (the header word and
// its value), element values with their undo steps, the smart-mode question.
#include <gtest/gtest.h>

#include <cstring>

#include "app/commands_choice_support.h"

namespace {

// The tests register radio buttons with a panel harness, click them and read the result from
// global records. Page buttons are table driven: each row gives a byte offset and width in the
// project header and the number the click must leave there, and such a click repaints the panel
// without an undo step. The separate tests cover buttons that do more, such as repairing a link,
// choosing another object, recording undo or asking first. Records that a test fills by hand are
// reset at its end, because they are global.
struct PageRow {
    uint32_t id;
    int32_t offset;
    int width;
    int32_t value;
};

// Typed from the panel's page table.
const PageRow kPageRows[] = {
    {420, 156, 2, 0}, {419, 156, 2, 1}, {421, 156, 2, 2},
    {422, 158, 2, 0}, {423, 158, 2, 1}, {424, 158, 2, 2}, {425, 158, 2, 3},
    {426, 3710, 2, 0}, {427, 3710, 2, 1}, {428, 3710, 2, 2},
    {432, 160, 2, 0}, {433, 160, 2, 1}, {434, 160, 2, 2}, {435, 160, 2, 3}, {436, 160, 2, 4}, {437, 160, 2, 5},
    {438, 160, 2, 6},
    {440, 3748, 4, 0}, {441, 3748, 4, 1},
    {442, 3704, 2, 0}, {443, 3704, 2, 1}, {378, 2992, 1, 0}, {379, 2992, 1, 1},
    {361, 110, 1, 0}, {362, 110, 1, 1}, {319, 3694, 2, 0}, {320, 3694, 2, 1},
    {545, 164, 2, 0}, {546, 164, 2, 1}, {547, 164, 2, 2}, {519, 164, 2, 3},
    {583, 162, 2, 0}, {584, 162, 2, 1}, {585, 162, 2, 2}, {587, 162, 2, 3},
    {639, 166, 2, 0}, {640, 166, 2, 1}, {641, 166, 2, 2}, {588, 166, 2, 3},
    {929, 168, 2, 0}, {930, 168, 2, 1}, {931, 168, 2, 2}, {898, 168, 2, 3},
    {980, 170, 2, 0}, {981, 170, 2, 1}, {982, 170, 2, 2}, {3099, 170, 2, 3},
    {4159, 3620, 2, 0}, {4160, 3620, 2, 1}, {4359, 3620, 2, 0}, {4360, 3620, 2, 1},
    {5450, 3048, 1, 0}, {5451, 3048, 1, 1}, {5452, 3048, 1, 2},
};

// Copies the low bytes into a zeroed 32-bit value, which relies on little-endian storage. Two-byte
// values are then sign-extended, so FF FF reads as -1 and not 65535. Widths 1 and 4 are returned
// as copied.
int32_t headerValue(int32_t offset, int width) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&projectHeader) + offset;
    int32_t v = 0;
    std::memcpy(&v, p, size_t(width));
    return width == 2 ? int16_t(v) : v;
}

class PageRadios : public ::testing::TestWithParam<PageRow> {};

TEST_P(PageRadios, StoresThePageAndPaints) {
    PanelHarness h;
    const PageRow& r = GetParam();
    // Fills the field with bytes of 7 first, so a two-byte field reads 1799. No row expects that,
    // so even a row whose value is 0 proves that the click wrote it.
    std::memset(reinterpret_cast<uint8_t*>(&projectHeader) + r.offset, 0x7, size_t(r.width));
    h.radio(r.id, 0, 1);
    h.click(r.id);
    EXPECT_EQ(headerValue(r.offset, r.width), r.value);
    EXPECT_TRUE(h.called("drawSidePanel"));
    // Changing a page is not an edit and must leave the undo history empty.
    EXPECT_EQ(undoDepth, 0);
}

// Names each case by its button, for example Id420. GoogleTest needs unique names here, so an id
// may stand in the table only once.
INSTANTIATE_TEST_SUITE_P(Rows, PageRadios, ::testing::ValuesIn(kPageRows),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

TEST(Radios, BothTextPagePairsSetOneValue) {
    PanelHarness h;
    // Two pairs of buttons share the header word at offset 3620. The clicks below set it through
    // one pair and clear it through the other.
    h.radio(4159, 0, 2), h.radio(4160, 1, 2), h.radio(4359, 0, 2), h.radio(4360, 1, 2);
    h.click(4360);
    EXPECT_EQ(headerValue(3620, 2), 1);
    h.click(4159);
    EXPECT_EQ(headerValue(3620, 2), 0);
}

TEST(Radios, CameraPagesInTheDronesModeReapplyThePose) {
    PanelHarness h;
    projectHeader.cameraMode = 4;
    cameraEditValues.longitude = 21.0;
    h.radio(379, 1, 2);
    h.click(379);
    // The longitude from the camera edit values reaches the view, which shows that the pose was
    // applied again and not just the page painted.
    EXPECT_EQ(h.view[1], 21.0);
    // The panel is drawn first and the viewpoint set after it.
    EXPECT_LT(h.indexOf("drawSidePanel"), h.indexOf("setCameraViewpoint"));
}

TEST(Radios, FreeObjectPagesClearALinkToAMissingWaypoint) {
    PanelHarness h;
    addWaypoints(2);
    projectHeader.freeObjectCount = 1, projectHeader.currentFreeObject = 0;
    // The serial stands for a waypoint that the two-point route does not hold, while the route
    // index 0 is valid. The click must still clear both halves of the link to -1.
    recordField<int32_t>(freeObjectRecords[0], kFreeObjectLinkSerial) = 987654;
    recordField<int16_t>(freeObjectRecords[0], kFreeObjectLinkRoute) = 0;
    h.radio(424, 2, 4);
    h.click(424);
    EXPECT_EQ(recordField<int32_t>(freeObjectRecords[0], kFreeObjectLinkSerial), -1);
    EXPECT_EQ(recordField<int16_t>(freeObjectRecords[0], kFreeObjectLinkRoute), -1);
    EXPECT_TRUE(h.called("invalidatePreview"));
    // The record is global, so it goes back to its defaults for the next test.
    freeObjectRecords[0] = FreeObjectRecord{};
}

TEST(Radios, DragAndDropPageSelectsTheFirstListedObject) {
    PanelHarness h;
    projectHeader.freeObjectCount = 2, projectHeader.currentFreeObject = 1;
    freeObjectRecords[0].objectKind = 1;   // a picture: not listed
    // A default record counts as listed, so object 1 is the only one the page can select.
    freeObjectRecords[1] = FreeObjectRecord{};
    h.radio(425, 3, 4);
    h.click(425);
    EXPECT_TRUE(h.called("loadObjectLists"));
    EXPECT_EQ(projectHeader.currentFreeObject, 1);   // listed already: kept
    // Object 0 is a picture and not in the list, so the next click has to move the selection to 1.
    projectHeader.currentFreeObject = 0;
    h.click(425);
    EXPECT_EQ(projectHeader.currentFreeObject, 1);   // the first listed one
    freeObjectRecords[1].objectKind = 1;   // none listed: no selection
    h.click(425);
    EXPECT_EQ(projectHeader.currentFreeObject, -1);
    freeObjectRecords[0] = freeObjectRecords[1] = FreeObjectRecord{};
}

TEST(Radios, ElementValues) {
    PanelHarness h;
    addWaypoints(2);
    projectHeader.freeTextCount = 1, projectHeader.currentFreeText = 0;
    for (uint32_t id : {4155u, 4156u, 4157u, 4355u, 4356u, 4357u, 5606u, 5607u, 5608u, 5609u}) h.radio(id, 0, 1);
    // 4156 is the second of its three buttons and stores 1; 4357, the third of its own, stores 2.
    h.click(4156);
    EXPECT_EQ(freeTextRecords[0].freeTextAlignment, 1);
    EXPECT_EQ(h.newestUndoCode(), 250);
    EXPECT_TRUE(h.called("rememberFreeTextSettings"));
    h.click(4357);
    EXPECT_EQ(currentWaypointRecord()->textOption2146, 2);
    EXPECT_EQ(h.newestUndoCode(), 249);
    // These buttons do not store their position: 5607 is the second of four yet stores 3, and
    // 5609, the last, stores 1.
    h.click(5607);
    EXPECT_EQ(projectHeader.easyTextOrientation, 3);
    EXPECT_EQ(h.newestUndoCode(), 42);
    h.click(5609);
    EXPECT_EQ(projectHeader.easyTextOrientation, 1);
    freeTextRecords[0] = FreeTextRecord{};
}

TEST(Radios, SmartModeQuestion) {
    PanelHarness h;
    addWaypoints(2);
    h.radio(2508, 0, 2);
    h.radio(2509, 1, 2);
    currentWaypointRecord()->lineOn = 0;
    // The harness gives queued answers to the question in order, so each answer is pushed before
    // the click that asks.
    h.answers.push_back(2);   // refused
    h.click(2508);
    EXPECT_EQ(currentWaypointRecord()->lineOn, 0);
    // After a refusal the other button must be checked again, or the panel would show a mode that
    // the waypoint does not have.
    EXPECT_EQ(mainControls->items[findControl(mainControls, 2509)].checked, 1);
    h.answers.push_back(1 | 8);   // yes, and do not ask again
    h.click(2508);
    EXPECT_EQ(currentWaypointRecord()->lineOn, 1);
    // Adding 8 to the yes answer sets bit 0x10000, which suppresses this question from now on.
    EXPECT_NE(programSettings.suppressedQuestions & 0x10000, 0);
    h.click(2509);
    EXPECT_EQ(currentWaypointRecord()->lineOn, 0);
    // The log is cleared here so that the missing message below belongs to the next click alone.
    h.calls.clear();
    h.click(2508);
    EXPECT_EQ(currentWaypointRecord()->lineOn, 1);
    EXPECT_FALSE(h.called("messageRequester"));
    h.calls.clear();
    h.click(2508);   // already smart: nothing
    EXPECT_TRUE(h.calls.empty() || !h.called("drawSidePanel"));
    // The suppressed bit sits in the global settings and would silence the question in later
    // tests.
    programSettings.suppressedQuestions = 0;
}

TEST(Radios, EditedObjectOfTheLine) {
    PanelHarness h;
    addWaypoints(2);
    // The edited group is kept per line slot, not per waypoint, so the clicks must change entry 6
    // of the array.
    currentWaypointRecord()->routeLineSlot = 6;
    h.radio(2604, 0, 2), h.radio(2605, 1, 2);
    h.click(2605);
    EXPECT_EQ(projectHeader.editedObjectGroup[6], 1);
    h.click(2604);
    EXPECT_EQ(projectHeader.editedObjectGroup[6], 0);
    // Choosing which object to edit is a view choice and records no undo step.
    EXPECT_EQ(undoDepth, 0);
}

}  // namespace
