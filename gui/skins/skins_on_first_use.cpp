// skins_on_first_use.cpp: skin builders run for the states a draw needs.
#include "gui/skins/skins_on_first_use.h"

#include "gui/skins/skin_common.h"

#include <utility>

using namespace skin_detail;

namespace {

// Runs the build for these states; the caption font's colour is left as it was found.
int32_t buildStates(ControlList* list, uint32_t id, const SkinBuild& build, uint32_t states) {
    const uint32_t colour = captionFont() ? getFontColor(captionFont()) : 0;
    int32_t result;
    {
        WantedStates only(states);
        result = build(list, id);
    }
    if (captionFont()) setFontColor(captionFont(), colour);
    return result;
}

}  // namespace

int32_t renderSkinOnFirstUse(ControlList* list, uint32_t id, SkinBuild build) {
    Control* c = controlById(list, id);
    if (!c || !build) return -1;
    const uint32_t held = heldStates(*c);
    const int32_t result = held ? buildStates(list, id, build, held) : 0;
    c = controlById(list, id);
    if (!c) return result;
    const uint32_t remaining = kAllStates & ~heldStates(*c);
    if (!remaining) {
        forgetPendingImages(*c);
        return result;
    }
    setPendingStates(*c, remaining, [list, id, build = std::move(build)](Control& made, uint32_t states) {
        if (controlById(list, id) == &made) buildStates(list, id, build, states);
    });
    return result;
}

bool skinStateWanted(int32_t i) { return wanted(i); }
