// commands_fields_support.h: the value-entry tests' fixture: the command
// harness with the main window's real controls, a route of two waypoints, a
// free object and a free text, the commands registered and every text the
// commands write recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/commands/commands.h"
#include "app/commands/commands_fields.h"
#include "app/controls/main_controls.h"
#include "app/shell_harness.h"
#include "files/message_boxes.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/value_setters.h"
#include "gui/gui_window.h"
#include "platform/edition.h"
#include "platform/platform.h"
#include "skins/skin_test_support.h"

class EntryFixture {
public:
    ShellHarness h;
    std::map<uint32_t, std::u16string> shown;   // the newest text per field or label
    std::vector<std::pair<int32_t, int32_t>> callbacks;   // knob, value of every value callback

    EntryFixture() : keptSceneEdit_(sceneEditServices()) {
        instance() = this;
        harnessControls = mainControls;
        mainControls = sharedControls();
        editorControlList = mainControls;
        mainWindowRecord.mainWindow = mainWindow;
        insertWaypoint(0, 7.0, 45.0, 0);
        appendWaypoint(8.0, 46.0, 0, 0, 0);
        projectHeader.currentPoint[0] = 1;
        projectHeader.freeObjectCount = 1, projectHeader.currentFreeObject = 0;
        projectHeader.freeTextCount = 1, projectHeader.currentFreeText = 0;
        freeObjectRecords[0] = FreeObjectRecord{};
        freeTextRecords[0] = FreeTextRecord{};
        clearRegisteredCommands();
        installShellCommands();
        ValueEntryServices s{};
        s.textShown = [](uint32_t id, const char16_t* text) { instance()->shown[id] = text; };
        s.runValueCallback = [](int32_t knob, int32_t value) {
            instance()->callbacks.emplace_back(knob, value);
            const SetterRow* row = findSetterRow(knob);
            return row && applySetter(*row, value);
        };
        setValueEntryServices(s);
        // The colour requester as the toolkit's answers: 0 Ok (the colour written), 1 Cancel.
        MessageBoxServices boxes = messageBoxServices();
        boxes.colorRequester = [](uint8_t* colour, int flags, int, int) {
            EntryFixture& f = *instance();
            f.h.log("colorRequester");
            f.requesterFlags = flags;
            if (f.requesterAnswer != 1) return 1;
            for (int i = 0; i < 4; ++i) colour[i] = uint8_t(f.requesterColour >> (8 * i));
            return 0;
        };
        setMessageBoxServices(boxes);
        ValueSetterServices vs{};
        vs.valueShown = [](int32_t id, const char16_t* text) { instance()->shown[uint32_t(id)] = text; };
        vs.refresh = [] { instance()->h.log("setterRefresh"); };
        setValueSetterServices(vs);
        recordUndo(kUndoClearHistory);
        undoDepth = 0;
    }
    ~EntryFixture() {
        setValueEntryServices(ValueEntryServices());
        setSceneEditServices(keptSceneEdit_);
        setValueSetterServices(ValueSetterServices());
        mainControls = harnessControls;
        editorControlList = nullptr;
        mainWindowRecord.mainWindow = nullptr;
        instance() = nullptr;
    }

    // The main window's controls, made once per test program (making them takes a while).
    static ControlList* sharedControls() {
        static ControlList* list = [] {
            loadTestSkin();
            ControlList* l = createControlList(kMainControlCapacity);
            createMainControls(l, mainControlOriginsOf(screenLayout));
            return l;
        }();
        return list;
    }
    ControlList* harnessControls = nullptr;
    SceneEditServices keptSceneEdit_;   // as before the fixture (a test may fake the catalogue's record)

    static EntryFixture*& instance() {
        static EntryFixture* f = nullptr;
        return f;
    }

    Control* control(uint32_t id) {
        const int32_t i = findControl(mainControls, id);
        return i < 0 ? nullptr : &mainControls->items[i];
    }
    // Text typed into a field, then the end of its editing (its click).
    void type(uint32_t id, const char16_t* text) {
        Control* c = control(id);
        ASSERT_NE(c, nullptr) << id;
        ASSERT_NE(c->text, nullptr) << id;
        int32_t n = 0;
        for (; text[n] && n < c->textCapacity - 1; ++n) c->text[n] = text[n];
        c->text[n] = 0;
        h.click(id);
    }
    // A toggle flipped by the toolkit to `state`, then its click.
    void toggle(uint32_t id, int32_t state) {
        Control* c = control(id);
        ASSERT_NE(c, nullptr) << id;
        c->checked = state;
        h.click(id);
    }
    int32_t knob(uint32_t id) { return getKnobValue(mainControls, id); }
    std::string text(uint32_t id) { return shown.count(id) ? utf16ToUtf8(shown[id].c_str()) : std::string(); }
    std::string fieldText(uint32_t id) {
        Control* c = control(id);
        return c && c->text ? utf16ToUtf8(c->text) : std::string();
    }

    int requesterAnswer = 1;
    uint32_t requesterColour = 0;
    int requesterFlags = -1;
};

// The current waypoint of route 0.
inline WaypointRecord& point() { return *trackRecord(0, projectHeader.currentPoint[0]); }
inline double& headKey(int channel) { return trackSlots[0].channels[channel].keys[projectHeader.currentPoint[0]].value; }
template <typename T>
inline T& at(void* base, int offset) { return *reinterpret_cast<T*>(static_cast<uint8_t*>(base) + offset); }
inline uint8_t* headerAt(int offset) { return reinterpret_cast<uint8_t*>(&projectHeader) + offset; }
