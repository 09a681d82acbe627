// The table of what the editing operations on the globe reach, and the small
// helpers they share.
#include "editor/scene_edit_services.h"

#include "editor/preview.h"
#include "editor/scene_edit_internal.h"
#include "files/ui_text_ids.h"
#include "gui/gui_window.h"
#include "project/project.h"

#include <cmath>
#include <string>

namespace {
// The braces make every entry null from the start, so callers can test an entry before any table
// is installed.
SceneEditServices gServices{};
}

void setSceneEditServices(const SceneEditServices& services) { gServices = services; }
const SceneEditServices& sceneEditServices() { return gServices; }

namespace scene_edit {

int16_t tenSecondsOfFrames() {
    const double frames = std::trunc(10.0 * projectHeader.frameRate);
    if (!(frames >= 0)) return 0;   // also NaN from a damaged header
    // The clamp comes before the cast because converting a double that int16 cannot hold is
    // undefined. 29.97 frames per second give 299; a rate of 4000 would give 40000 and ends at
    // 32767.
    return frames > 32767 ? int16_t(32767) : int16_t(frames);
}

void defaultStageName(char16_t out[32], int number) {
    const char16_t* tmpl = projectUiText(kTextStageFormat);
    if (!tmpl) tmpl = u"Stage %d";
    const std::u16string digits = [&] {
        const std::string s = std::to_string(number);
        return std::u16string(s.begin(), s.end());
    }();
    int n = 0;
    bool placed = false;
    // Stopping at 31 units leaves room for the terminator that the zero fill below writes. Only
    // the first %d is replaced, a second one is copied as text.
    for (const char16_t* p = tmpl; *p && n < 31; ++p) {
        if (!placed && p[0] == u'%' && p[1] == u'd') {
            for (char16_t c : digits)
                if (n < 31) out[n++] = c;
            placed = true;
            // Steps onto the d; the loop's own increment then passes it.
            ++p;
            continue;
        }
        out[n++] = *p;
    }
    for (; n < 32; ++n) out[n] = 0;
}

bool isDefaultStageName(const char16_t name[32], int number) {
    char16_t expected[32];
    // The comparison name is built from the present UI text, so a default name stored under
    // another text does not match.
    defaultStageName(expected, number);
    for (int i = 0; i < 32; ++i) {
        if (name[i] != expected[i]) return false;
        // What a stored name holds behind its terminator does not count.
        if (name[i] == 0) return true;
    }
    return true;
}

void redrawTimelineAtCurrentFrame() {
    if (projectServices().redrawTimelineBar) projectServices().redrawTimelineBar();
}

void repaintEditorNow() {
    repaintEditor();
}

void presentWindowNow() {
    if (sceneEditServices().redrawWindowNow)
        sceneEditServices().redrawWindowNow();
    else if (mainWindowRecord.mainWindow)
        redrawWindowNow(mainWindowRecord.mainWindow);
}

void drawSidePanelNow() {
    if (drawSidePanelHook) drawSidePanelHook();
}

void refreshPreviewNow() {
    invalidatePreview();
    refreshPreviewFrame();
}

}  // namespace scene_edit
