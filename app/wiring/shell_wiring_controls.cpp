// The main window's controls joined to the program: the control tables'
// callbacks by name (the knobs' value setters, the timeline's scrub, the
// mini-map's click, the key strip's and the catalogue's scroll bars and the
// object strip) and what the value setters ask of the globe and the shell.
#include <cstring>

#include "app/controls/main_controls.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/key_strip.h"
#include "editor/minimap.h"
#include "editor/object_strip.h"
#include "editor/settings_memory.h"
#include "editor/timeline.h"
#include "editor/value_setters.h"
#include "globe/camera_panel.h"
#include "globe/earth.h"
#include "gui/control.h"
#include "scene/catalogue/catalogue_ui.h"
#include "undo/undo.h"

namespace {

struct NamedCallback {
    const char* name;
    ControlCallback callback;
};
// The callbacks the control tables name besides the value setters' rows.
const NamedCallback kNamedCallbacks[] = {
    {"scrubTimeline", toControlCallback(scrubTimeline)},
    {"scrubTimelineRebuilding", toControlCallback(scrubTimelineRebuilding)},
    {"scrubTimelineCopy", toControlCallback(scrubTimelineCopy)},
    {"onMiniMapClick", toControlCallback(onMiniMapClick)},
    {"ignoreSliderEvent", toControlCallback(ignoreSliderEvent)},
    {"onKeyStripScrolled", toControlCallback(onKeyStripScrolled)},
    {"drawCatalogueItems", toControlCallback(drawCatalogueItems)},
    {"objectListNoopCallback", toControlCallback(objectListNoopCallback)},
    {"onObjectListMouse", toControlCallback(onObjectListMouse)},
};

// A control table's callback by its name; null when nothing has that name.
ControlCallback mainControlCallbackNamed(const char* name) {
    if (!name) return nullptr;
    for (const NamedCallback& c : kNamedCallbacks)
        if (std::strcmp(c.name, name) == 0) return c.callback;
    int count = 0;
    const SetterRow* rows = setterRows(&count);
    for (int i = 0; i < count; ++i)
        if (rows[i].name && std::strcmp(rows[i].name, name) == 0) return toControlCallback(setterFor(rows[i].knobId));
    return nullptr;
}

}  // namespace

void fillControlWiring() {
    MainControlServices controls = mainControlServices();
    controls.callbackNamed = mainControlCallbackNamed;
    controls.editorSunPositioning = [] { return int32_t(KST::cameraPanelState.sunTimeSwitch); };
    setMainControlServices(controls);

    ValueSetterServices valueSetters = valueSetterServices();
    for (int op = 0; op < int(RememberOp::Count); ++op) valueSetters.remember[op] = rememberOperation(op);
    valueSetters.requestCameraRefresh = raiseCameraMovedFlags;
    valueSetters.arrivalFrameMoved = [](int32_t) {
        drawTimelineBar();
        drawTimeLabel();
        presentMainWindowNow();
    };
    setValueSetterServices(valueSetters);
}

void releaseControlWiring() {
    setValueSetterServices(ValueSetterServices{});
    MainControlServices controls = mainControlServices();
    controls.callbackNamed = nullptr;
    setMainControlServices(controls);
}
