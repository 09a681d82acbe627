// objects_fixture.h: the side panel's window (panel_fixture.h) with the texts
// the panel draws recorded, for the Objects tab's tests.
#pragma once

#include "panel_fixture.h"

#include "editor/panel/object_effects.h"
#include "editor/panel/objects_tab.h"

#include <cstdio>
#include <functional>
#include <map>
#include <utility>

struct ObjectsWindow : PanelWindow {
    // Texts drawn outside controls: label id (0 for free text) and the text.
    static inline std::vector<std::pair<uint32_t, std::string>> texts;

    void SetUp() override {
        PanelWindow::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        texts.clear();
        PanelServices s{};
        s.textDrawn = [](uint32_t id, int32_t, int32_t, const char16_t* text) {
            texts.emplace_back(id, utf16ToUtf8(text));
        };
        setPanelServices(s);
        setObjectsTabServices(ObjectsTabServices{});
        projectHeader.sidePanelTab = 1;
    }
    void TearDown() override {
        setObjectsTabServices(ObjectsTabServices{});
        PanelWindow::TearDown();
    }

    // The last text drawn for a label ("" when none).
    static std::string labelText(uint32_t id) {
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
            if (it->first == id) return it->second;
        return {};
    }
    static bool drew(const std::string& text) {
        for (const auto& t : texts)
            if (t.second == text) return true;
        return false;
    }
    static std::set<uint32_t> allGroupIds() {
        std::set<uint32_t> all;
        for (int g = 0; g < kPanelGroupCount; ++g)
            for (uint32_t id : groupIds({PanelGroup(g)})) all.insert(id);
        return all;
    }
    std::set<uint32_t> shownAmong(const std::set<uint32_t>& ids) const {
        std::set<uint32_t> out;
        for (uint32_t id : ids)
            if (shown(id)) out.insert(id);
        return out;
    }
    static std::string frameText(int frames) {
        char16_t text[32];
        formatFrameTime(frames, text);
        return utf16ToUtf8(text);
    }
    // A named project state to paint.
    struct PaintCase {
        const char* name;
        std::function<void(ObjectsWindow&)> setUp;
    };
    // Each case painted from an empty project on the Objects tab, the dumps joined.
    template <size_t N>
    std::string dumpCases(const PaintCase (&cases)[N]) {
        std::string dump;
        for (const PaintCase& c : cases) {
            resetProjectForTest();
            projectHeader.currentSlot = 0;
            projectHeader.sidePanelTab = 1;
            setAllControlsVisible(list, 0);
            c.setUp(*this);
            computeScreenLayout(kPanelWindowW, kPanelWindowH);
            layoutControlsIn(list);
            drawSidePanel();
            dump += std::string("== ") + c.name + "\n" + dumpShownControls(list);
        }
        return dump;
    }

    // Paints the Objects tab at `page` after hiding every control, as the frame does.
    void paintObjects(int16_t page) {
        projectHeader.sidePanelTab = 1;
        objectsPage(projectHeader) = page;
        texts.clear();
        drawSidePanel();
    }
};
