// The realtime preview panel's push buttons: single frames rendered under the
// global lock, the frame range with its two markers, and playback.
#include <algorithm>

#include "app/commands/commands.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry_toolbar.h"
#include "editor/scene_edit_services.h"
#include "gui/control.h"
#include "platform/global_lock.h"

namespace {

// Steps through, plays and marks a range of the realtime preview, with all state held in the
// RealtimePanelState that panel() fetches; the step and range handlers do nothing when it is null.
// Steps clamp the wanted frame and pass it to showFrame, while the range buttons change the state
// and then redraw both markers from it. The range's end is exclusive: it is one past the last
// frame.
RealtimePanelState* panel() { return pushServices.realtimePanel ? pushServices.realtimePanel() : nullptr; }

// Frame n rendered under the lock the panel's playback thread also takes.
void showFrame(int frame) {
    globalLock();
    // The camera track is rebuilt first, so the frame is rendered from the current keys.
    callService(projectServices().regenerateCameraTrack);
    callService(pushServices.renderRealtimePreviewFrame, frame, 1);
    callService(pushServices.drawRealtimePreviewProgress);
    globalUnlock();
    redrawMainWindow();
}

void drawMarkers(const RealtimePanelState& p) {
    const RealtimeMarkerPlace m = realtimeRangeMarkers(p, totalAnimationFrames());
    callService(pushServices.drawRangeMarkers, m.stripX, m.stripY, m.stripW, m.stripH, m.startX, m.endX, m.markerY);
}

void step(uint32_t id, int32_t) {
    RealtimePanelState* p = panel();
    if (!p) return;
    // With 100 frames, ten forward from 95 gives 99, and ten back from 7 gives 0.
    const int c = p->currentFrame, total = totalAnimationFrames();
    switch (id) {
    case kPanelFirstFrameButton: showFrame(0); break;
    case kPanelBackTenButton: showFrame(c >= 10 ? c - 10 : 0); break;
    case kPanelBackOneButton:
        if (c > 0) {
            showFrame(c - 1);
        } else {
            // Taking and releasing the lock at once waits until any other holder is done before
            // the window is redrawn.
            globalLock();
            globalUnlock();
            redrawMainWindow();
        }
        break;
    case kPanelForwardOneButton:
        if (c + 1 < total) showFrame(c + 1);
        break;
    case kPanelForwardTenButton: showFrame(c + 10 < total ? c + 10 : std::max(0, total - 1)); break;
    case kPanelLastFrameButton: showFrame(std::max(0, total - 1)); break;
    default: break;
    }
}

void play(uint32_t id, int32_t) {
    recalculateAllTracks();
    callService(pushServices.runRealtimePreview, id == kPanelPlayRangeButton ? 1 : 0);
}

void setRangeStart(uint32_t, int32_t) {
    RealtimePanelState* p = panel();
    if (!p) return;
    setRealtimeRangeStart(*p, totalAnimationFrames());
    drawMarkers(*p);
}

void setRangeEnd(uint32_t, int32_t) {
    RealtimePanelState* p = panel();
    if (!p) return;
    setRealtimeRangeEnd(*p, totalAnimationFrames());
    drawMarkers(*p);
}

// A row covers all control numbers from its first to its last, so the step buttons must stay
// numbered consecutively.
const CommandRow kPanelRows[] = {
    {kPanelFirstFrameButton, kPanelBackOneButton, step},
    {kPanelPlayButton, kPanelPlayButton, play},
    {kPanelForwardOneButton, kPanelLastFrameButton, step},
    {kPanelRangeStartButton, kPanelRangeStartButton, setRangeStart},
    {kPanelPlayRangeButton, kPanelPlayRangeButton, play},
    {kPanelRangeEndButton, kPanelRangeEndButton, setRangeEnd},
};

}  // namespace

void setRealtimeRangeStart(RealtimePanelState& p, int32_t total) {
    p.rangeStart = p.currentFrame;
    // Keeps at least one frame in the range: start 50 with an old end of 30 gives 50 to 51.
    if (p.rangeStart >= p.rangeEnd) p.rangeEnd = p.rangeStart + 1;
    if (p.rangeEnd > total) {
        p.rangeEnd = total;
        p.rangeStart = total - 1;
    }
}

void setRealtimeRangeEnd(RealtimePanelState& p, int32_t total) {
    p.rangeEnd = p.currentFrame + 1;
    if (p.rangeStart >= p.rangeEnd) {
        p.rangeStart = p.rangeEnd;
        p.rangeEnd = p.rangeEnd + 1;
    }
    if (p.rangeEnd > total) p.rangeEnd = total;
}

RealtimeMarkerPlace realtimeRangeMarkers(const RealtimePanelState& p, int32_t total) {
    RealtimeMarkerPlace m;
    m.stripX = p.left + 12;
    m.stripY = p.top + p.pictureHeight + 65;
    m.stripW = p.pictureWidth + 8;
    m.stripH = 10;
    m.markerY = p.top + p.pictureHeight + 66;
    // Without frames both markers stand at the strip's start.
    const int64_t span = p.pictureWidth - 4;
    // Multiplied in 64 bits before dividing, which avoids overflow and keeps precision. A picture
    // 404 wide has a span of 400, so start frame 25 of 100 lies 100 along and startX is left +
    // 112.
    const int64_t start = total > 0 ? span * p.rangeStart / total : 0;
    const int64_t end = total > 0 ? span * p.rangeEnd / total : 0;
    m.startX = p.left + int32_t(start) + 12;
    m.endX = p.left + int32_t(end) + 18;
    return m;
}

void registerRealtimePanelCommands() {
    registerCommands(kControlPushButton, kPanelRows, sizeof kPanelRows / sizeof kPanelRows[0]);
}
