// The main window's controls: the invariants of the whole set (typed here, not
// read from the tables), the edge cases of each area as rows, the shared text
// lines, the package choice 3700, the golden dumps, and freeing what was made.
#include "app/controls/main_controls.h"

#include "editor/captions.h"
#include "editor/layout.h"
#include "files/ui_text.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/pending_images.h"
#include "gui/skins/skins.h"
#include "project/project.h"
#include "skins/skin_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Built {
    ControlList* list = nullptr;
    MainControlOrigins origins;
    Built(int32_t w, int32_t h, bool easyAssist = false) {
        loadTestSkin();
        resetProjectDefaults();
        projectHeader.easyAssist = easyAssist ? 1 : 0;
        origins = mainControlOriginsOf(layoutForWindow(w, h, currentLayoutInputs()));
        list = createControlList(1500);
    }
    void create() { createMainControls(list, origins); }
    ~Built() {
        freeMainControlImages(list);
        freeControlList(list);
    }
    const Control* at(uint32_t id) const {
        int32_t i = findControl(list, id);
        return i < 0 ? nullptr : &list->items[i];
    }
};

// The controls of a new project, made once per size for the tests that only read them.
const Built& fresh(int32_t w, int32_t h, bool easyAssist = false) {
    static std::map<std::tuple<int32_t, int32_t, bool>, std::unique_ptr<Built>> made;
    std::unique_ptr<Built>& b = made[{w, h, easyAssist}];
    if (!b) {
        b = std::make_unique<Built>(w, h, easyAssist);
        b->create();
    }
    return *b;
}

// ---- Invariants ------------------------------------------------------------------

// Id ranges of the areas (a range counts only the ids that exist in it).
const std::pair<int, int> kIdRanges[] = {
    {151, 236}, {390, 464}, {750, 750}, {814, 815}, {880, 880}, {1400, 1400}, {3510, 3513},
    {319, 389}, {504, 517}, {659, 659}, {751, 761}, {858, 859}, {874, 879}, {1321, 1369}, {1503, 1517},
    {1659, 1659}, {1751, 1761}, {1981, 2618}, {3500, 3508}, {3601, 3609}, {7000, 7103},
    {470, 476}, {518, 656}, {715, 717}, {800, 813}, {850, 857}, {897, 991}, {1520, 1632}, {1715, 1715},
    {1800, 1854}, {1901, 1978}, {3000, 3448}, {3700, 3714}, {3720, 4443},
    {250, 269}, {660, 699}, {770, 787}, {860, 873}, {1250, 1254}, {1660, 1690}, {1771, 1785}, {1860, 1869},
    {2700, 2710}, {3715, 3719}, {4500, 4530}, {7500, 8145},
    {5000, 6610},
};

const uint32_t kVisibleAtStart[] = {450, 451, 452, 453, 456, 457, 458, 460, 461, 462, 464};

const std::pair<uint32_t, int32_t> kTooltips[] = {
    {152, 798}, {157, 879}, {200, 807}, {201, 808}, {202, 809}, {203, 810}, {204, 819}, {205, 823},
    {206, 821}, {207, 822}, {208, 824}, {209, 820}, {214, 876}, {216, 874}, {220, 799}, {225, 803},
    {227, 805}, {232, 891}, {233, 800}, {234, 801}, {235, 892}, {236, 802}, {390, 879}, {391, 890},
    {392, 887}, {393, 888}, {394, 889}, {395, 791}, {396, 792}, {419, 795}, {420, 796}, {421, 797},
    {422, 852}, {423, 850}, {424, 865}, {425, 866}, {426, 854}, {427, 867}, {428, 856}, {432, 269},
    {433, 859}, {434, 860}, {435, 861}, {436, 862}, {437, 863}, {438, 864}, {440, 885}, {441, 886},
    {442, 793}, {443, 794}, {450, 833}, {451, 834}, {452, 835}, {453, 836}, {456, 840}, {457, 841},
    {458, 842}, {460, 844}, {461, 845}, {462, 847}, {464, 878}, {901, 868}, {902, 869}, {903, 870},
    {946, 872}, {953, 871}, {954, 873}, {3706, 900}, {3712, 901}, {3714, 902}, {5001, 898}, {5002, 899},
    {5007, 895}, {5008, 896}, {5009, 897}, {5011, 882}, {5606, 1037}, {5607, 1038}, {5608, 1039},
    {5609, 1040}, {5610, 1041}, {5611, 1041}, {5612, 1041}, {7002, 898}, {7003, 899}, {7007, 881},
    {7008, 883}, {7009, 897}, {7010, 882},
};

TEST(MainControls, WholeSetAtEverySize) {
    const struct { int32_t w, h; bool easy; } kSizes[] = {{1024, 720, false}, {1920, 1080, false}, {1024, 720, true}};
    for (const auto& size : kSizes) {
        const Built& b = fresh(size.w, size.h, size.easy);
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + (size.easy ? " easy" : ""));
        ASSERT_EQ(b.list->count, 1283);
        EXPECT_EQ(b.list->items[b.list->count - 1].id, 6501u);
        std::set<uint32_t> ids;
        const std::set<uint32_t> visible(std::begin(kVisibleAtStart), std::end(kVisibleAtStart));
        std::map<uint32_t, int32_t> tips;
        for (int32_t i = 0; i < b.list->count; ++i) {
            const Control& c = b.list->items[i];
            EXPECT_TRUE(ids.insert(c.id).second) << "id twice: " << c.id;
            bool inRange = false;
            for (const auto& range : kIdRanges) inRange |= int(c.id) >= range.first && int(c.id) <= range.second;
            EXPECT_TRUE(inRange) << "id outside the areas' ranges: " << c.id;
            EXPECT_EQ(c.visible, visible.count(c.id) ? 1 : 0) << c.id;
            if (c.tooltip != -1) tips[c.id] = c.tooltip;
        }
        const std::map<uint32_t, int32_t> want(std::begin(kTooltips), std::end(kTooltips));
        EXPECT_EQ(tips, want);
    }
}

// A button's face: the middle of its normal image, where the icon sits (group
// frames differ at the edges only).
namespace {
std::string faceOf(const Control& c) {
    std::string face = std::to_string(c.width) + "x" + std::to_string(c.height) + ":";
    for (int32_t y = 5; y < c.height - 5; ++y)
        face.append(reinterpret_cast<const char*>(c.normalImage) + (size_t(y) * c.width + 6) * 3,
                    size_t(c.width - 12) * 3);
    return face;
}
}  // namespace

// A toolbar button's face tells its command: none of the bottom toolbar's
// eleven faces (the file buttons among them) is worn by a button of another
// command anywhere in the main window. The face is the middle of the normal
// image, where the icon sits (group frames differ at the edges only).
TEST(MainControls, ToolbarButtonsWearFacesOfTheirOwn) {
    Built b(1920, 1080);
    b.create();
    setControlCaptionsIn(b.list);
    makePendingImagesIn(b.list);   // the choices' cells as their first draw makes them
    const uint32_t kToolbarIds[] = {450, 451, 452, 453, 458, 460, 464, 461, 462, 456, 457};
    std::map<std::string, uint32_t> toolbarFaces;
    for (uint32_t id : kToolbarIds) {
        const Control* c = b.at(id);
        ASSERT_TRUE(c && c->normalImage) << id;
        EXPECT_TRUE(toolbarFaces.emplace(faceOf(*c), id).second) << "toolbar button " << id << " repeats a face";
    }
    for (int32_t i = 0; i < b.list->count; ++i) {
        const Control& c = b.list->items[i];
        if (!c.normalImage || c.width < 16 || c.height < 16 || c.tooltip < 0) continue;
        const auto same = toolbarFaces.find(faceOf(c));
        if (same == toolbarFaces.end() || same->second == c.id) continue;
        const Control* owner = b.at(same->second);
        EXPECT_EQ(std::u16string(uiText(UiTextId(c.tooltip))), std::u16string(uiText(UiTextId(owner->tooltip))))
            << "button " << c.id << " wears the face of toolbar button " << owner->id;
    }
    freeCaptionBitmapsIn(b.list);
}

// No two icon buttons, toggles, radios or page buttons of the main window that
// serve different commands wear one face (the middle of the normal image,
// where the icon sits). A command is known by its tooltip; controls without
// one stand for commands of their own, except the pairs below, which are one
// command in two places.
TEST(MainControls, EveryIconButtonWearsAFaceOfItsOwn) {
    Built b(1920, 1080);
    b.create();
    setControlCaptionsIn(b.list);
    makePendingImagesIn(b.list);
    const std::set<std::pair<uint32_t, uint32_t>> kOneCommand = {
        {5007, 7007},   // a waypoint at a place of the database: Easy Assist and Expert
        {5008, 7008},   // a waypoint moved to a place of the database: Easy Assist and Expert
        {3713, 3714},   // the free object removed: side panel and object list
        {4158, 4358},   // the font of a text style: free text and stopover text
        {4158, 5616},   // the same on the easy-assist text page
        {4358, 5616},
    };
    const auto command = [](const Control& c) {
        if (c.tooltip < 0) return "control " + std::to_string(c.id);
        const std::u16string tip = uiText(UiTextId(c.tooltip));
        return "tip " + std::string(reinterpret_cast<const char*>(tip.data()), tip.size() * 2);
    };
    std::map<std::string, std::vector<const Control*>> wearers;
    int32_t icons = 0;
    for (int32_t i = 0; i < b.list->count; ++i) {
        const Control& c = b.list->items[i];
        const bool iconSized = (c.width == 28 && c.height == 24) || (c.width == 36 && c.height == 33);
        if (!c.normalImage || !iconSized) continue;
        wearers[faceOf(c)].push_back(&c);
        ++icons;
    }
    EXPECT_GT(icons, 80);
    for (const auto& face : wearers)
        for (size_t i = 0; i < face.second.size(); ++i)
            for (size_t j = i + 1; j < face.second.size(); ++j) {
                const Control& one = *face.second[i];
                const Control& other = *face.second[j];
                const std::pair<uint32_t, uint32_t> pair{std::min(one.id, other.id), std::max(one.id, other.id)};
                if (one.normalImage == other.normalImage || command(one) == command(other) || kOneCommand.count(pair))
                    continue;
                ADD_FAILURE() << "controls " << one.id << " and " << other.id << " serve different commands and share a face";
            }
    freeCaptionBitmapsIn(b.list);
}

// Every caption of the main window's buttons, toggles, radio and tab buttons
// fits its control in each of the four languages: centred captions the
// control's width, captions beside the 37-pixel icon field what is right of it.
TEST(MainControls, EveryCaptionFitsItsControlInEveryLanguage) {
    const Built& b = fresh(1920, 1080);
    ASSERT_NE(uiFonts[0], nullptr);
    const char* const kLanguages[] = {"German", "English", "French", "Italian"};
    for (int32_t l = 0; l < int32_t(UiLanguage::Count); ++l) {
        for (size_t i = 0; i < kCaptionRowCount; ++i) {
            const CaptionRow& r = kCaptionRows[i];
            const Control* c = b.at(r.id);
            ASSERT_NE(c, nullptr) << r.id;
            if (r.skin == CaptionSkin::Choice) {
                // Each entry in full in the pop-up list: from x 10, ending 4 pixels
                // inside the right cap (the closed look may show it cut, as drawn
                // beside the field; the choice skin test keeps that inside too).
                const std::u16string all = uiTextIn(UiLanguage(l), r.text);
                size_t from = 0;
                for (int32_t e = 0; e < r.entries && from <= all.size(); ++e) {
                    const size_t bar = std::min(all.find(u'|', from), all.size());
                    const std::u16string entry = all.substr(from, bar - from);
                    from = bar + 1;
                    EXPECT_LE(measureTextWidth(entry.c_str(), uiFonts[0]), c->width - 14)
                        << "choice " << r.id << " (" << c->width << " wide), text " << r.text << " entry " << e << " in "
                        << kLanguages[l];
                }
                continue;
            }
            int32_t room = c->width - 2;
            if (r.skin == CaptionSkin::ColourButton || r.skin == CaptionSkin::IconCaption || r.skin == CaptionSkin::Toggle)
                room = c->width - 45;
            std::vector<std::u16string> texts = {uiTextIn(UiLanguage(l), r.text)};
            if (r.skin == CaptionSkin::Toggle) texts.push_back(uiTextIn(UiLanguage(l), r.onText));
            for (const std::u16string& text : texts)
                EXPECT_LE(measureTextWidth(text.c_str(), uiFonts[0]), room)
                    << "control " << r.id << " (" << c->width << " wide), text " << r.text << " in " << kLanguages[l];
        }
    }
}

// Every icon button and toggle of the caption table wears the icons the table
// names, in each of its looks: the icon place of the look's face (columns 5 to
// 32 of its 37-pixel field) differs from the skin's bare field of that state.
// A look whose icon piece the skin lacks shows the bare field there. Among
// them the head object's "Select object" of both modes (616, 5201), "Import
// GPS route" (7010) and both looks of the point switches (216, 227).
TEST(MainControls, EveryCaptionIconIsWorn) {
    Built b(1920, 1080);
    b.create();
    setControlCaptionsIn(b.list);
    makePendingImagesIn(b.list);
    std::set<uint32_t> checked;
    for (size_t i = 0; i < kCaptionRowCount; ++i) {
        const CaptionRow& r = kCaptionRows[i];
        const bool toggle = r.skin == CaptionSkin::Toggle;
        if (!toggle && r.skin != CaptionSkin::IconCaption) continue;
        const Control* c = b.at(r.id);
        ASSERT_NE(c, nullptr) << r.id;
        // The looks by the state of the field they stand on (a toggle's pressed looks show the other side).
        const struct { const uint8_t* face; int state; const char* name; } kLooks[6] = {
            {c->normalImage, 0, "normal"},   {c->hoverImage, 1, "hover"},   {c->pressedImage, 2, "pressed"},
            {c->onNormalImage, 0, "on"},     {c->onHoverImage, 1, "on hover"}, {c->onPressedImage, 2, "on pressed"}};
        for (int look = 0; look < (toggle ? 6 : 3); ++look) {
            const uint8_t* face = kLooks[look].face;
            ASSERT_NE(face, nullptr) << r.id << " " << kLooks[look].name;
            const uint8_t* bare = swatchFramePieces[kLooks[look].state];
            int inked = 0;
            for (int32_t y = 2; y < std::min(c->height, 32) - 2; ++y)
                for (int32_t x = 5; x < 33; ++x) {
                    const uint8_t* p = face + (size_t(y) * c->width + x) * 3;
                    const uint8_t* q = bare + (size_t(y) * 37 + x) * 4;
                    int d = 0;
                    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(p[k]) - int(q[k])));
                    inked += d > 8;   // the field is copied as it is: any change is the icon
                }
            EXPECT_GE(inked, 30) << "control " << r.id << " shows no icon in its " << kLooks[look].name << " look";
        }
        checked.insert(r.id);
    }
    for (uint32_t id : {616u, 5201u, 7010u, 216u, 227u}) EXPECT_TRUE(checked.count(id)) << id;
    freeCaptionBitmapsIn(b.list);
}

// The closed look of every choice of the caption table, as the program builds
// it in each of the four languages, keeps its entry off the last 4 columns of
// the button, where the right cap rounds off (an entry too long for the room
// beside the field is shown cut, never running over the edge).
TEST(MainControls, ChoiceEntriesStayInsideTheirButtonsInEveryLanguage) {
    Built b(1920, 1080);
    b.create();
    const int saved = uiLanguage;
    for (int language = 1; language <= 4; ++language) {
        uiLanguage = language;
        setControlCaptionsIn(b.list);
        makePendingImagesIn(b.list);   // the cells as their first draw makes them
        for (size_t i = 0; i < kCaptionRowCount; ++i) {
            const CaptionRow& r = kCaptionRows[i];
            const Control* c = b.at(r.id);
            if (r.skin != CaptionSkin::Choice || !c || !c->normalImage) continue;
            ControlList* bare = createControlList(1);
            addChoiceButton(bare, 0, 0, c->width, c->height, 0, 1, 0, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                            nullptr);
            ASSERT_EQ(renderChoiceButtonSkin(bare, 1, u"", 1), 0);
            const Control& plain = bare->items[0];
            const size_t rowBytes = size_t(c->width) * 3, cellBytes = rowBytes * c->height;
            for (int32_t e = 0; e < r.entries; ++e)
                for (int32_t y = 0; y < c->height; ++y) {
                    const size_t at = (size_t(y) * c->width + c->width - 4) * 3;
                    EXPECT_EQ(std::memcmp(c->normalImage + e * cellBytes + at, plain.normalImage + at, 12), 0)
                        << "choice " << r.id << " entry " << e << " row " << y << ", language " << language;
                }
            freeControlBitmaps(bare, 1);
            freeControlList(bare);
        }
        freeCaptionBitmapsIn(b.list);
    }
    uiLanguage = saved;
}

// Every side-panel setting row: step buttons 18 x 24 touching the knob 80 x 24
// at 120/138/218, the value field 91 x 16 at 244, 6 lower, with one filter bit.
TEST(MainControls, SettingRowsStandOnTheirColumns) {
    const Built& b = fresh(1024, 720);
    const int32_t sx = b.origins.sideX;
    int32_t rows = 0;
    for (int32_t i = 0; i < b.list->count; ++i) {
        const Control& knob = b.list->items[i];
        if (knob.type != kControlKnob || knob.x != sx + 138) continue;
        ++rows;
        SCOPED_TRACE(knob.id);
        EXPECT_EQ(knob.width, 80);
        EXPECT_EQ(knob.height, 24);
        ASSERT_LT(i + 2, b.list->count);
        const Control& left = b.list->items[i + 1];
        const Control& right = b.list->items[i + 2];
        for (const Control* step : {&left, &right}) {
            EXPECT_EQ(step->type, uint32_t(kControlPushButton));
            EXPECT_EQ(step->width, 18);
            EXPECT_EQ(step->height, 24);
            EXPECT_EQ(step->y, knob.y);
        }
        EXPECT_EQ(left.x, sx + 120);
        EXPECT_EQ(right.x, sx + 218);
        EXPECT_EQ(left.normalImage, stepButtonImages[0]);
        EXPECT_EQ(right.normalImage, stepButtonImages[3]);
        if (knob.id == 2505) continue;   // no field: label 3506 stands there
        const Control& field = b.list->items[i + 3];
        EXPECT_EQ(field.type, uint32_t(kControlTextField));
        EXPECT_EQ(field.x, sx + 244);
        EXPECT_EQ(field.y, knob.y + 6);
        EXPECT_EQ(field.width, 91);
        EXPECT_EQ(field.height, 16);
        const uint32_t filter = field.flags & 0xF0000;
        EXPECT_TRUE(filter == 0x10000 || filter == 0x20000 || filter == 0x40000 || filter == 0x80000);
        EXPECT_EQ(field.flags & 0x1000, 0x1000u);
        EXPECT_EQ(field.textCapacity, 16);
    }
    EXPECT_GT(rows, 100);
    // Filters of a few rows of each page (knob: field, filter).
    const struct { uint32_t field, filter; } kFilters[] = {
        {7103, 0x40000}, {504, 0x40000}, {2514, 0x20000}, {370, 0x10000}, {385, 0x80000}, {387, 0x20000},
        {877, 0x40000}, {3053, 0x80000}, {3071, 0x80000}, {473, 0x20000}, {656, 0x20000}, {3349, 0x20000},
        {811, 0x40000}, {3213, 0x10000}, {3228, 0x20000}, {3239, 0x10000}, {3248, 0x20000}, {4530, 0x20000},
        {8015, 0x10000}, {5012, 0x40000}, {5619, 0x20000}, {5622, 0x20000}, {815, 0x10000}, {814, 0x20000},
    };
    for (const auto& f : kFilters) {
        const Control* c = b.at(f.field);
        ASSERT_NE(c, nullptr) << f.field;
        EXPECT_EQ(c->flags & 0xF0000, f.filter) << f.field;
    }
}

// ---- Edge cases ----------------------------------------------------------------------

struct Spot {
    uint32_t id;
    int32_t x, y, w, h;   // -1: not checked
};

void expectSpot(const Built& b, const Spot& s) {
    const Control* c = b.at(s.id);
    ASSERT_NE(c, nullptr) << s.id;
    const int32_t got[4] = {c->x, c->y, c->width, c->height}, want[4] = {s.x, s.y, s.w, s.h};
    for (int i = 0; i < 4; ++i) {
        if (want[i] >= 0) {
            EXPECT_EQ(got[i], want[i]) << s.id << " field " << i;
        }
    }
}

TEST(MainControls, TopBarCentresOnItsButtons) {
    {
        const Built& b = fresh(1024, 720);
        // (1024 - 990) / 2 = 17: Project, Maps, six tabs from 237, Export at 897.
        const Spot spots[] = {{407, 17, 2, 110, 24}, {408, 127, 2, 110, 24}, {410, 237, 2, 110, 24},
                              {415, 787, 2, -1, -1}, {416, 897, 2, -1, -1}, {417, 904, 2, -1, -1},
                              {409, 512, 2, -1, -1}};
        for (const Spot& s : spots) expectSpot(b, s);
    }
    {
        const Built& b = fresh(1024, 720, true);
        const int32_t x0 = (1024 - 440) / 2;
        const Spot spots[] = {{407, x0, 2, -1, -1}, {408, x0 + 110, 2, -1, -1}, {409, x0 + 220, 2, -1, -1},
                              {416, x0 + 330, 2, -1, -1}};
        for (const Spot& s : spots) expectSpot(b, s);
    }
}

// Checked members of groups from project values (several groups per build).
TEST(MainControls, GroupsCheckTheMemberOfTheProjectValue) {
    const struct {
        const char* what;
        void (*set)();
        std::vector<uint32_t> group, checked;
    } kCases[] = {
        {"tab 2, route page 5, camera editor 2, free object page 3",
         [] {
             projectHeader.sidePanelTab = 2;
             projectHeader.sidePanelPages[0] = 5;
             projectHeader.option3694 = 2;
             projectHeader.sidePanelPages[6] = 3;
         },
         {410, 411, 412, 413, 414, 415, 419, 420, 421, 319, 320, 929, 930, 931, 898}, {412, 898}},
        {"tab 7, route page 1, camera editor 1",
         [] {
             projectHeader.sidePanelTab = 7;
             projectHeader.sidePanelPages[0] = 1;
             projectHeader.option3694 = 1;
         },
         {410, 411, 412, 413, 414, 415, 419, 420, 421, 319, 320}, {415, 419, 320}},
        {"tab -1", [] { projectHeader.sidePanelTab = -1; }, {410, 411, 412, 413, 414, 415}, {415}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        Built b(1024, 720);
        k.set();
        b.create();
        for (uint32_t id : k.group) {
            const Control* c = b.at(id);
            ASSERT_NE(c, nullptr) << id;
            const bool want = std::find(k.checked.begin(), k.checked.end(), id) != k.checked.end();
            EXPECT_EQ(c->checked, want ? 1 : 0) << id;
        }
    }
}

// Fixed initial states of a new project's groups, toggles and check boxes.
TEST(MainControls, FixedStatesOfANewProject) {
    const Built& b = fresh(1024, 720);
    const struct { uint32_t id; int32_t checked; } kStates[] = {
        {2508, 1}, {2509, 0}, {4355, 1}, {4356, 0}, {4357, 0}, {4155, 1}, {5301, 1}, {5606, 1}, {5607, 0},
        {4359, 1}, {4159, 1}, {5450, 1}, {409, 1}, {410, 1}, {420, 1},
        {783, 1}, {784, 1}, {785, 1}, {5618, 1}, {5006, 0}, {5100, 0}, {5200, 0}, {5300, 0}, {5400, 0},
        {5010, 0}, {216, 0}, {214, 0}, {227, 0}, {225, 0}, {2700, 0}, {698, 0}, {663, 0},
    };
    for (const auto& s : kStates) {
        const Control* c = b.at(s.id);
        ASSERT_NE(c, nullptr) << s.id;
        EXPECT_EQ(c->checked, s.checked) << s.id;
    }
    // The text alignment radios show the images of 5301-5303 (made here as their first draws make them).
    for (uint32_t id : {4355u, 5301u, 4157u, 5303u, 5607u, 5608u})
        makePendingImages(b.list->items[findControl(b.list, id)]);
    EXPECT_EQ(b.at(4355)->normalImage, b.at(5301)->normalImage);
    EXPECT_EQ(b.at(4157)->hoverImage, b.at(5303)->hoverImage);
    EXPECT_NE(b.at(5607)->normalImage, nullptr);
    EXPECT_NE(0, std::memcmp(b.at(5607)->normalImage, b.at(5608)->normalImage, 28 * 24 * 3));
}

// A knob starts inside its range whatever the project holds: the font sizes
// start at the size of their font style (Easy Assist's of style 0, the text
// pages' of the current style), held to 1..1000.
TEST(MainControls, KnobsStartInsideTheirRanges) {
    const struct {
        int16_t size;
        int32_t shown;
    } kCases[] = {{0, 1}, {-5, 1}, {1, 1}, {250, 250}, {1000, 1000}, {1500, 1000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.size);
        Built b(1024, 720);
        projectHeader.fontStyles[0].fontSize = c.size;
        projectHeader.currentFontStyle = 0;
        b.create();
        for (uint32_t knob : {5613u, 4364u, 4164u}) EXPECT_EQ(b.at(knob)->value, c.shown) << knob;
    }
}

TEST(MainControls, RouteAndToolsPagesStartAsTheyShould) {
    const Built& b = fresh(1024, 720);
    const int32_t sx = b.origins.sideX, row = 19 + 85 + 28 * -1 + 4;   // row -1, 4 lower
    const Spot spots[] = {
        {2508, sx + 14, row, 161, 24}, {2509, sx + 175, row, 160, 24},   // touching at 175
        {319, sx + 14, -1, 161, -1},   {320, sx + 175, -1, 160, -1},
        {3506, sx + 240, -1, 93, 23},
    };
    for (const Spot& s : spots) expectSpot(b, s);
    // 2505 has no value field: the control after its right step button is not a field.
    int32_t i = findControl(b.list, 2507);
    ASSERT_GE(i, 0);
    EXPECT_NE(b.list->items[i + 1].type, uint32_t(kControlTextField));
    // Copy page: "Route 1" -> "Route 2".
    EXPECT_EQ(getChoiceValue(b.list, 781), 0);
    EXPECT_EQ(getChoiceValue(b.list, 782), 1);
    EXPECT_EQ(b.at(782)->groupSize, 10);
    // Knob ranges and starts.
    const struct { uint32_t id; int32_t lo, hi, v; } kKnobs[] = {
        {8010, 0, 150, 100}, {8004, 0, 100, 15}, {689, 0, 100, 75}, {3202, -200, 200, 0}, {3431, -200, 200, 0},
        {629, -1800, 1800, 0}, {536, -180, 180, 0}, {7004, 12, 60000, 250}, {229, 0, 4645, 1000},
        {4509, 0, 1000, 50}, {940, 0, 300, 50}, {808, 0, 15000, 50}, {851, 0, 300, 30},
    };
    for (const auto& k : kKnobs) {
        EXPECT_EQ(getKnobMin(b.list, k.id), k.lo) << k.id;
        EXPECT_EQ(getKnobMax(b.list, k.id), k.hi) << k.id;
        EXPECT_EQ(getKnobValue(b.list, k.id), k.v) << k.id;
    }
    // Head-object fades offer four entries, the others eleven; no stop row.
    EXPECT_EQ(b.at(850)->groupSize, 4);
    EXPECT_EQ(b.at(800)->groupSize, 11);
    EXPECT_EQ(b.at(948)->groupSize, 11);
    EXPECT_EQ(findControl(b.list, 4511), -1);   // the wind-speed row skips it
}

// One camera key of 500 frames in the manual camera mode: an animation of 500 frames.
struct FiveHundredFrames {
    FiveHundredFrames() {
        WaypointRecord* key = newWaypointRecord();
        key->legDuration = 500;
        waypointRecords[kCameraSlot * kMaxTrackPoints] = key;
        trackSlots[kCameraSlot].channels[kChLongitude].count = 1;
        projectHeader.cameraMode = 1;
    }
    ~FiveHundredFrames() {
        trackSlots[kCameraSlot].channels[kChLongitude].count = 0;
        freeWaypointRecord(waypointRecords[kCameraSlot * kMaxTrackPoints]);
        waypointRecords[kCameraSlot * kMaxTrackPoints] = nullptr;
    }
};

TEST(MainControls, CurrentFrameIsClampedBeforeTheTimeline) {
    const struct { int32_t frame, want; } kCases[] = {
        {-5, 0}, {499, 499}, {1000000, 500},
    };
    for (const auto& k : kCases) {
        Built b(1024, 720);
        FiveHundredFrames animation;
        ASSERT_EQ(totalAnimationFrames(), 500);
        currentFrame = k.frame;
        b.create();
        EXPECT_EQ(currentFrame, k.want) << k.frame;
    }
    currentFrame = 0;
}

TEST(MainControls, TextLinesAreSharedByStopoverAndFreeTexts) {
    const Built& b = fresh(1024, 720);
    for (int line = 0; line < 5; ++line) {
        const Control* stopover = b.at(4350 + line);
        const Control* free = b.at(4150 + line);
        ASSERT_TRUE(stopover && free);
        EXPECT_EQ(stopover->text, free->text) << line;
        EXPECT_EQ(stopover->textCapacity, 40);
    }
    char16_t* text = b.at(4351)->text;
    const char16_t kWritten[] = u"Lisboa";
    std::copy(std::begin(kWritten), std::end(kWritten), text);
    EXPECT_EQ(std::u16string(b.at(4151)->text), u"Lisboa");
    EXPECT_NE(b.at(7001)->text, b.at(943)->text);
    EXPECT_EQ(b.at(7001)->textCapacity, 30);
}

// ---- The package choice 3700 -----------------------------------------------------------

std::vector<std::u16string> gPackages;
int32_t gCatalogueIndex = 0;

void usePackages(std::vector<std::u16string> names, int32_t index) {
    gPackages = std::move(names);
    gCatalogueIndex = index;
    MainControlServices s{};
    s.packageCount = [] { return int32_t(gPackages.size()); };
    s.packageDisplayName = [](int32_t i) { return gPackages[size_t(i)].c_str(); };
    s.cataloguePackageIndex = [] { return gCatalogueIndex; };
    setMainControlServices(s);
}

std::vector<std::u16string> listEntries(int32_t n) {
    std::vector<std::u16string> out(1);
    for (const char16_t* p = listTextBuffer; *p && int32_t(out.size()) <= n; ++p) {
        if (*p == u'|') out.emplace_back();
        else out.back() += *p;
    }
    return out;
}

TEST(MainControls, PackageChoiceListsPackagesThenFavouritesAndLastUsed) {
    const struct {
        std::vector<std::u16string> packages;
        int32_t index;
        std::vector<std::u16string> entries;
        std::vector<int32_t> values;
        int32_t selected;
    } kCases[] = {
        {{}, 0, {u"• Favorite", u"• Last used"}, {0, 1}, 0},
        {{u"Vehicles", u"animals", u"Buildings"}, 1,
         {u"animals", u"Buildings", u"Vehicles", u"• Favorite", u"• Last used"}, {1, 2, 0, 3, 4}, 0},
        {{u"Vehicles", u"animals", u"Buildings"}, 4,
         {u"animals", u"Buildings", u"Vehicles", u"• Favorite", u"• Last used"}, {1, 2, 0, 3, 4}, 4},
    };
    for (const auto& k : kCases) {
        usePackages(k.packages, k.index);
        Built b(1024, 720);
        b.create();
        const Control* c = b.at(3700);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->groupSize, int32_t(k.entries.size()));
        EXPECT_EQ(listEntries(c->groupSize), k.entries);
        ASSERT_NE(c->valueTable, nullptr);
        EXPECT_EQ(std::vector<int32_t>(c->valueTable, c->valueTable + c->groupSize), k.values);
        EXPECT_EQ(c->selectedIndex, k.selected);
        EXPECT_EQ(getChoiceValue(b.list, 3700), k.index);
    }
    setMainControlServices(MainControlServices{});
}

// Names that no longer fit the list text are left out, never written past it;
// the table still maps each entry to its package.
TEST(MainControls, PackageNamesBeyondTheListTextAreLeftOut) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 5; ++i) names.push_back(std::u16string(1, char16_t(u'a' + i)) + std::u16string(9000, u'x'));
    usePackages(names, 0);
    Built b(1024, 720);
    b.create();
    const Control* c = b.at(3700);
    ASSERT_EQ(c->groupSize, 3 + 2);
    EXPECT_EQ(std::vector<int32_t>(c->valueTable, c->valueTable + 5), (std::vector<int32_t>{0, 1, 2, 5, 6}));
    EXPECT_LT(std::char_traits<char16_t>::length(listTextBuffer), size_t(kListTextBufferUnits));
    // Rebuilt with fewer packages: a new table and bitmaps of the new count.
    usePackages({u"Ships"}, 1);
    buildPackageChoice(b.list);
    EXPECT_EQ(b.at(3700)->groupSize, 3);
    EXPECT_EQ(getChoiceValue(b.list, 3700), 1);
    setMainControlServices(MainControlServices{});
}

// ---- Golden dumps ------------------------------------------------------------------------

std::string dumpOf(const Built& b) {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    dumpMainControls(b.list, f);
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    return s;
}

// Set KST_UPDATE_GOLDEN=1 to write the files again (then review the diff).
TEST(MainControls, DumpsMatchTheGoldenFiles) {
    const struct { int32_t w, h; bool easy; const char* file; } kCases[] = {
        {1024, 720, false, "main_controls_1024x720.golden"},
        {1920, 1080, false, "main_controls_1920x1080.golden"},
        {1024, 720, true, "main_controls_1024x720_easy.golden"},
        {1920, 1080, true, "main_controls_1920x1080_easy.golden"},
    };
    for (const auto& k : kCases) {
        const Built& b = fresh(k.w, k.h, k.easy);
        const std::string path = sourcePath("tests/app/") + k.file;
        const std::string dump = dumpOf(b);
        if (std::getenv("KST_UPDATE_GOLDEN")) {
            std::ofstream(path) << dump;
            continue;
        }
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::stringstream want;
        want << in.rdbuf();
        EXPECT_EQ(dump, want.str()) << k.file;
    }
}

// ---- Freeing ------------------------------------------------------------------------------

// Run with leak detection (see CMakeLists.txt): creating, rebuilding 3700 and
// freeing leaves nothing behind and frees nothing twice.
TEST(MainControls, CreatingRebuildingAndFreeingLeaksNothing) {
    usePackages({u"Vehicles", u"animals"}, 0);
    {
        Built b(1920, 1080);
        b.create();
        for (int i = 0; i < 3; ++i) {
            usePackages(std::vector<std::u16string>(size_t(i), u"Trees"), i);
            buildPackageChoice(b.list);
        }
    }
    setMainControlServices(MainControlServices{});
}

}  // namespace
