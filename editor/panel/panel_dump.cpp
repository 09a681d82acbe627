// panel_dump.cpp: the shown controls as text, one line each, for tests and
// reviewed golden files.
#include "editor/panel/side_panel.h"

#include "gui/control.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// Turns a control list into text in list order, so that two states of the panel can be compared
// line by line. dumpShownControls skips hidden controls and writes id, kind, disabled flag,
// position, size and a value chosen by kind; text fields add their text in quotes. The names are
// looked up by type number, so their order has to follow the control types.
const char* kindName(uint32_t type) {
    static const char* const kNames[] = {"button", "slider", "toggle", "list",  "click", "radio",
                                         "image",  "drag",   "dsarea", "label", "scroll", "choice",
                                         "knob",   "hover",  "dsource", "text", "motion", "tab"};
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "?";
}

// The value a control shows, by kind.
std::string valueOf(const Control& c) {
    char buffer[64];
    switch (c.type) {
    case kControlKnob: std::snprintf(buffer, sizeof buffer, "v=%d", c.value); break;
    case kControlToggle:
    case kControlRadioButton:
    case kControlTabButton: std::snprintf(buffer, sizeof buffer, "on=%d", c.checked); break;
    case kControlChoiceButton: std::snprintf(buffer, sizeof buffer, "sel=%d/%d", c.selectedIndex, c.groupSize); break;
    case kControlScrollBar: std::snprintf(buffer, sizeof buffer, "pos=%d/%d", c.position, c.total); break;
    // Kinds without a value of their own get a dash, which keeps the column filled.
    default: return "-";
    }
    return buffer;
}

}  // namespace

std::string dumpShownControls(const ControlList* list) {
    std::string out;
    if (!list) return out;
    for (int32_t i = 0; i < list->count; ++i) {
        const Control& c = list->items[i];
        if (!c.visible) continue;
        char line[160];
        // The string from valueOf lives until the end of this statement, long enough for snprintf
        // to copy it.
        std::snprintf(line, sizeof line, "%5u %-7s dis=%d %5d %5d %4d %4d %s", c.id, kindName(c.type),
                      (c.flags & kControlDisabled) ? 1 : 0, c.x, c.y, c.width, c.height, valueOf(c).c_str());
        out += line;
        if (c.type == kControlTextField && c.text) {
            out += " \"";
            out += utf16ToUtf8(c.text);
            out += '"';
        }
        out += '\n';
    }
    return out;
}
