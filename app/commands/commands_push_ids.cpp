// The ids of every push button of the main window, ascending. Each id has at
// most one command; 7004 is a knob and has none. The minus and plus buttons of
// the registered setting rows, the text blocks' buttons, Easy Assist's object
// button, the colour buttons, the toolbar's, the view area's and the top bar's, the pages' own
// buttons, and the buttons outside the main window's controls (minimise, the
// realtime preview panel's): all come from the control registry.
#include "app/commands/commands_push.h"

#include "editor/control_registry.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"

namespace {

constexpr size_t kIdCount =
    kRegistryPushButtonCount + kColourButtonCount + kToolbarButtonCount + kOutsideButtonCount +
    kTopBarButtonCount + kPageButtonCount + kViewButtonCount;

struct PushButtonList {
    uint32_t ids[kIdCount] = {};
};

// Both lists in one, ascending (an insertion sort, done by the compiler).
constexpr PushButtonList allPushButtons() {
    PushButtonList list;
    const RegistryPushButtons registered = registryPushButtons();
    size_t n = 0;
    for (uint16_t id : registered.ids) list.ids[n++] = id;
    for (const ColourButtonDef& d : kColourButtons) list.ids[n++] = d.id;
    for (const ToolbarButtonDef& d : kToolbarButtons) list.ids[n++] = d.id;
    for (uint16_t id : kOutsideButtons) list.ids[n++] = id;
    for (const TopBarButtonDef& d : kTopBarButtons) list.ids[n++] = d.id;
    for (const ViewButtonDef& d : kViewButtons) list.ids[n++] = d.id;
    for (const PageControlDef& d : kPageControls)
        if (isPageButton(d)) list.ids[n++] = d.id;
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && list.ids[j - 1] > list.ids[j]; --j) {
            const uint32_t t = list.ids[j];
            list.ids[j] = list.ids[j - 1];
            list.ids[j - 1] = t;
        }
    return list;
}
constexpr PushButtonList kAllPushButtons = allPushButtons();

constexpr bool strictlyAscending(const PushButtonList& list) {
    for (size_t i = 1; i < kIdCount; ++i)
        if (list.ids[i - 1] >= list.ids[i]) return false;
    return true;
}
static_assert(strictlyAscending(kAllPushButtons), "no push button id twice");

}  // namespace

const uint32_t* const kPushButtonIds = kAllPushButtons.ids;
const size_t kPushButtonIdCount = kIdCount;
