// objects_tab.cpp: the Objects tab's head (page strip and dispatch) and the
// pieces its pages share: the current waypoint test, the object preview, the
// sub-page radios and the View and Fade families.
#include "editor/panel/objects_tab.h"
#include "files/ui_text_ids.h"

#include "editor/preview.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/header_fields.h"
#include "project/project.h"

#include <cmath>
#include <iterator>

namespace {

ObjectsTabServices gServices{};

constexpr uint32_t kObjectsPageButtons[] = {422, 423, 424, 425};

// ---- Position family -----------------------------------------------------------------------------

constexpr int32_t kPlacementCaptionTexts[3] = {326, 325, 314};   // "Rotation", "Distance", "Altitude"

constexpr PlacementFamilyRow kPlacementFamilies[] = {
    {"stopover object", PanelGroup::StopoverObjectPosition, {1526, 1529, 1531},
     {{526, 527, 528}, {529, 530, 531}, {532, 533, 534}}, {471, 472, 473}},
    {"head object", PanelGroup::HeadObjectPosition, {1614, 1616, 1618},
     {{620, 621, 622}, {623, 624, 625}, {626, 627, 628}}, {654, 655, 656}},
    {"stopover text", PanelGroup::StopoverTextPosition, {1562, 1563, 1564},
     {{565, 566, 567}, {568, 569, 570}, {571, 572, 573}}, {3347, 3348, 3349}},
};

// ---- View family ---------------------------------------------------------------------------------

constexpr int32_t kViewCaptionTexts[4] = {218, 327, 328, 329};   // "Face to camera", "Rotation X/Y/Z"

constexpr ViewFamilyRow kViewFamilies[] = {
    {"stopover object", PanelGroup::StopoverObjectRotation, {1540, 1534, 1536, 1538}, 548,
     {{536, 537, 538}, {539, 540, 541}, {542, 543, 544}}, {474, 475, 476}, false},
    {"head object", PanelGroup::HeadObjectRotation, {1627, 1620, 1622, 1624}, 643,
     {{629, 630, 631}, {632, 633, 634}, {635, 636, 637}}, {600, 601, 602}, true},
    {"free object", PanelGroup::FreeObjectRotation, {1945, 1913, 1915, 1917}, 945,
     {{916, 917, 918}, {919, 920, 921}, {922, 923, 924}}, {3054, 3055, 3056}, true},
    {"stopover text", PanelGroup::StopoverTextRotation, {1574, 1565, 1566, 1567}, 586,
     {{574, 575, 576}, {577, 578, 579}, {580, 581, 582}}, {3350, 3351, 3352}, true},
    {"free text", PanelGroup::FreeTextRotation, {1947, 1974, 1976, 1978}, 947,
     {{983, 984, 985}, {986, 987, 988}, {989, 990, 991}}, {3072, 3073, 3074}, true},
};

// ---- Fade family ---------------------------------------------------------------------------------

constexpr int32_t kFadeCaptionTexts[5] = {221, 222, 223, 224, 242};

constexpr FadeFamilyRow kFadeFamilies[] = {
    {"stopover object", PanelGroup::StopoverObjectFade, {1800, 1801, 1803, 1804, 1806},
     800, {801, 802, 803}, 811, 804, {805, 806, 807}, 812, {808, 809, 810}, 813},
    {"head object", PanelGroup::HeadObjectFade, {1850, 1851, 1853, 1854, 0},
     850, {851, 852, 853}, 603, 854, {855, 856, 857}, 604, {0, 0, 0}, 0},
    {"free object", PanelGroup::FreeObjectFade, {1921, 1922, 1923, 1924, 1925},
     932, {933, 934, 935}, 3057, 936, {937, 938, 939}, 3058, {940, 941, 942}, 3059},
    {"stopover text", PanelGroup::StopoverTextFade, {1554, 1555, 1559, 1560, 1557},
     554, {555, 556, 557}, 3353, 558, {559, 560, 561}, 3354, {562, 563, 564}, 3355},
    {"free text", PanelGroup::FreeTextFade, {1948, 1968, 1949, 1969, 1970},
     948, {971, 972, 973}, 3075, 949, {974, 975, 976}, 3076, {977, 978, 979}, 3077},
};

void setRowDisabled(const uint32_t (&knob)[3], uint32_t field, bool on) {
    for (uint32_t id : knob) setDisabled(id, on ? 0 : 1);
    setDisabled(field, on ? 0 : 1);
}

void setFrameField(uint32_t field, int32_t frames) {
    char16_t text[32];
    formatFrameTime(frames, text);
    setFieldText(field, text);
}

GuiWindow* window() { return mainWindowRecord.mainWindow; }

// The scene picture in the preview's format codes; 0 for a format the blitter cannot take.
uint32_t blitFormatOf(int32_t format) {
    switch (format) {
    case 1: return kImageRgb;
    case 2: return kImageRgba;
    case 64: return kImageGrey;
    default: return 0;
    }
}

}  // namespace

void setObjectsTabServices(const ObjectsTabServices& services) { gServices = services; }
const ObjectsTabServices& objectsTabServices() { return gServices; }

// ---- Tab head -------------------------------------------------------------------------------------

void drawObjectsTab() {
    const int16_t page = objectsPage(projectHeader);
    drawPageStrip(120, kObjectsPageButtons, 4, page);
    drawPanelBox(panelX() + 146, panelY() + 15, 48, 42);
    switch (page) {
    case 0: drawHeadObjectPage(); break;
    case 1: drawStopoverObjectPage(); break;
    case 2: drawFreeObjectsPage(); break;
    case 3: drawFreeObjectDropPage(); break;
    default: break;   // the page strip alone
    }
}

// ---- Shared pieces ------------------------------------------------------------------------------------

WaypointRecord* objectsStopoverPoint() {
    WaypointRecord* point = panelCurrentWaypoint();
    const bool stopover = point && point->pointKind != 0;
    if (stopover) return point;
    // A titled box with two secondary lines and the button that starts or converts a point.
    const int32_t title = point ? 108 : 112, line1 = point ? 109 : 113, line2 = point ? 110 : 114;
    const uint32_t button = point ? 399 : 398;
    drawSectionBox(61, 108, title);
    drawPanelUiText(line1, 1, panelX() + 20, panelY() + 96);
    drawPanelUiText(line2, 1, panelX() + 20, panelY() + 124);
    movePanelControl(button, 14, 141);
    showControl(button, 1);
    paintGround(button);
    return nullptr;
}

void drawObjectPreviewBox(int32_t top, const ObjectPreview& preview) {
    const int32_t x = panelX() + 17, y = panelY() + top + 1;
    drawPreviewBar(x, y);
    const PanelServices& sv = panelServices();
    switch (preview.kind) {
    case ObjectPreview::Empty:
        if (const uint8_t* piece = panelLook().emptyObjectPreview)
            if (window()) blitImage(window(), piece, x, y, 96, 71, kImageRgba, nullptr);
        break;
    case ObjectPreview::Picture: {
        ScenePicture p{};
        if (preview.node && sv.scenePicture && sv.scenePicture(preview.node, &p))
            if (const uint32_t format = blitFormatOf(p.format))
                drawPreviewImage(x, y, p.pixels, p.width, p.height, format, true);
        break;
    }
    case ObjectPreview::Catalogue:
        if (preview.record && sv.poolPreview)
            if (const uint8_t* pixels = sv.poolPreview(*preview.record))
                drawPreviewImage(x, y, pixels, 112, 84, kImageRgba, false);
        break;
    }
    drawPreviewFrame(panelX() + 14, panelY() + top - 2);
}

void drawPanelSeparator(int32_t top) {
    if (GuiWindow* win = window()) {
        GuiCanvas canvas = windowCanvas(win);
        drawSeparatorLine(canvas, panelX() + 9, panelY() + top, 332);
    }
}

void selectSubPageRadio(const uint32_t (&radios)[4], int32_t page) {
    for (uint32_t id : radios) paintGround(id);
    if (page >= 0 && page < 4) {
        selectRadio(radios[page]);
        return;
    }
    ControlList* list = editorControlList;
    for (uint32_t id : radios) {
        const int32_t i = list ? findControl(list, id) : -1;
        if (i >= 0) list->items[i].checked = 0;
    }
}

int32_t truncatedValue(double value) {
    return std::isfinite(value) && std::fabs(value) < 2e9 ? int32_t(value) : 0;
}

// ---- Position family ----------------------------------------------------------------------------------

const PlacementFamilyRow& placementFamilyRow(ObjectOwner owner) {
    return kPlacementFamilies[owner == ObjectOwner::HeadObject ? 1 : owner == ObjectOwner::StopoverText ? 2 : 0];
}

void paintPlacementGroup(ObjectOwner owner, const double values[3], bool disabled) {
    const PlacementFamilyRow& f = placementFamilyRow(owner);
    setPanelGroupVisible(editorControlList, f.group, 1);
    for (const auto& row : f.knobs) {
        paintGround(row[1]);
        paintGround(row[2]);
    }
    for (int k = 0; k < 3; ++k) {
        drawCaption(f.captions[k], kPlacementCaptionTexts[k]);
        for (uint32_t id : f.knobs[k]) setDisabled(id, disabled);
        setDisabled(f.fields[k], disabled);
        setKnob(f.knobs[k][0], truncatedValue(values[k]));
    }
    setFieldInt(f.fields[0], kTextDegreesFormat, truncatedValue(values[0]));
    setFieldDouble(f.fields[1], kTextTwoPlacesFormat, values[1] / 100.0);
    setFieldDouble(f.fields[2], kTextTwoPlacesFormat, values[2] / 100.0);
}

// ---- View family --------------------------------------------------------------------------------------

const ViewFamilyRow& viewFamilyRow(ObjectOwner owner) {
    return kViewFamilies[size_t(owner) < std::size(kViewFamilies) ? size_t(owner) : 0];
}

void paintViewGroup(ObjectOwner owner, int32_t faceCamera, const double rotation[3], bool disabled) {
    const ViewFamilyRow& f = viewFamilyRow(owner);
    setPanelGroupVisible(editorControlList, f.group, 1);
    for (int k = 0; k < 4; ++k) drawCaption(f.captions[k], kViewCaptionTexts[k]);
    if (f.choiceGrounded) paintGround(f.choice);
    for (const auto& row : f.knobs) {
        paintGround(row[1]);
        paintGround(row[2]);
    }
    setDisabled(f.choice, disabled);
    for (int k = 0; k < 3; ++k) {
        for (uint32_t id : f.knobs[k]) setDisabled(id, disabled);
        setDisabled(f.fields[k], disabled);
    }
    setPanelChoice(f.choice, faceCamera);
    for (int k = 0; k < 3; ++k) {
        const int32_t degrees = truncatedValue(rotation ? rotation[k] : 0.0);
        setKnob(f.knobs[k][0], degrees);
        setFieldInt(f.fields[k], kTextDegreesFormat, degrees);
    }
}

// ---- Fade family --------------------------------------------------------------------------------------

const FadeFamilyRow& fadeFamilyRow(ObjectOwner owner) {
    return kFadeFamilies[size_t(owner) < std::size(kFadeFamilies) ? size_t(owner) : 0];
}

void paintFadeGroup(ObjectOwner owner, const FadeValues& v) {
    const FadeFamilyRow& f = fadeFamilyRow(owner);
    setPanelGroupVisible(editorControlList, f.group, 1);
    for (int k = 0; k < 5; ++k)
        if (f.captions[k]) drawCaption(f.captions[k], kFadeCaptionTexts[k]);
    for (uint32_t id : {f.inChoice, f.outChoice, f.inKnob[1], f.inKnob[2], f.outKnob[1], f.outKnob[2]}) paintGround(id);
    if (f.stopField)
        for (uint32_t id : f.stopKnob) paintGround(id);
    setDisabled(f.inChoice, v.inChoiceOn ? 0 : 1);
    setDisabled(f.outChoice, v.outChoiceOn ? 0 : 1);
    setRowDisabled(f.inKnob, f.inField, v.inRowOn);
    setRowDisabled(f.outKnob, f.outField, v.outRowOn);
    if (f.stopField) setRowDisabled(f.stopKnob, f.stopField, v.stopRowOn);
    setPanelChoice(f.inChoice, v.inEffect);
    setPanelChoice(f.outChoice, v.outEffect);
    setKnob(f.inKnob[0], v.inTime);
    setKnob(f.outKnob[0], v.outTime);
    setFrameField(f.inField, v.inShown);
    setFrameField(f.outField, v.outShown);
    if (f.stopField) {
        setKnob(f.stopKnob[0], v.stopTime);
        setFrameField(f.stopField, v.stopShown);
    }
}
