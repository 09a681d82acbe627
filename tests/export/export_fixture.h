// A small project and a render target that draws known pictures, for the
// export run's tests without a globe.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "export/frame_composition.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "project/frame_view.h"
#include "project/project.h"

namespace export_test {

// The picture of field f: a gradient whose offset moves with f, a bright block
// at a place of its own, and row numbers in the green channel, so neighbouring
// fields differ everywhere and codecs keep the picture recognisable.
inline void drawField(uint8_t* bgr, int w, int h, int field, int row) {
    for (int x = 0; x < w; ++x) {
        uint8_t* p = bgr + size_t(x) * 3;
        const bool block = x / 8 == field % (w / 8 > 0 ? w / 8 : 1) && row / 8 == field % (h / 8 > 0 ? h / 8 : 1);
        p[0] = uint8_t(block ? 240 : (x * 4 + field * 16) & 0xFF);
        p[1] = uint8_t(block ? 240 : row * 6 & 0xFF);
        p[2] = uint8_t(block ? 240 : 128);
    }
}

// Renders drawField of the current field index (from the simulation time at
// `fps`), honouring capture modes and field flags like the globe.
class PictureTarget : public ExportRenderTarget {
public:
    explicit PictureTarget(double fps) : fps_(fps) {}
    std::vector<std::string> calls;
    int renders = 0;
    int stereo = 0;
    float aspect = 1.0f, stars = 1.0f;
    // The map tiles of frame `stuckFrame` arrive only after the wait has asked
    // `tilesAfterAsks` times whether to go on (-1: never); -1: no frame waits.
    int stuckFrame = -1, tilesAfterAsks = -1;
    int waitAsks = 0;
    bool (*goOn)() = nullptr;
    int renderFrame(uint8_t* bgr, int w, int h, int mode, int field, int wait) override {
        if (wait) waitForTiles();
        return draw(bgr, w, h, mode, field);
    }
    int renderFrameWithCamera(uint8_t* bgr, int w, int h, int mode, int field, int wait) override {
        if (wait) waitForTiles();
        return draw(bgr, w, h, mode, field);
    }
    void setPagingWaitGoOn(bool (*f)()) override { goOn = f; }
    bool takePagingIncomplete() override {
        const bool was = incomplete_;
        incomplete_ = false;
        return was;
    }
    void setSimulationTime(double s) override { time_ = s; }
    void setStereoMode(int mode) override {
        stereo = mode;
        calls.push_back("stereo " + std::to_string(mode));
    }
    void setPixelAspectRatio(float r) override {
        aspect = r;
        calls.push_back("aspect " + std::to_string(r));
    }
    float getStarPointSize() override { return stars; }
    void setStarPointSize(float s) override { stars = s; }
    int fieldNow() const { return int(time_ * 2 * fps_ + 0.5); }

private:
    // As the globe: past its bounds the wait asks goOn on every frame.
    void waitForTiles() {
        if (fieldNow() / 2 != stuckFrame) return;
        for (int asked = 0; tilesAfterAsks < 0 || asked < tilesAfterAsks; ++asked) {
            ++waitAsks;
            if (!goOn || !goOn()) {
                incomplete_ = true;
                return;
            }
        }
        stuckFrame = -1;   // arrived
    }
    bool incomplete_ = false;
    int draw(uint8_t* bgr, int w, int h, int mode, int field) {
        ++renders;
        if (!bgr) return 1;
        const int f = fieldNow() + (stereo == 5 ? 50 : 0);
        for (int drawn = 0; drawn < h; ++drawn) {
            int row = h - 1 - drawn;
            if (mode != 0) {
                if ((mode == 1) != (drawn % 2 == 1)) continue;
                row = field == 0 ? h - 2 - 2 * (drawn / 2) : h - 1 - 2 * (drawn / 2);
            }
            if (row >= 0) drawField(bgr + size_t(row) * w * 3, w, h, f, h - 1 - drawn);
        }
        return 1;
    }
    double fps_;
    double time_ = 0;
};

// The expected progressive frame f.
inline std::vector<uint8_t> expectedFrame(int w, int h, int frame) {
    std::vector<uint8_t> out(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) drawField(&out[size_t(y) * w * 3], w, h, 2 * frame, y);
    return out;
}

// Records what the run does to the editor and the GUI.
struct RunRecord {
    std::vector<int> messages;
    std::vector<double> progress;
    int progressOpened = 0, progressClosed = 0;
    int previewShown = 1;
    int cancelAfter = -1;   // Cancel is "clicked" in the update after this many; -1 never
    int errorBoxes = 0;
    std::vector<int> qualities;
    int updatesOnCameraTrack = 0;   // progress updates while the frames show the camera track
    int updatesOffEditorTab = 0;    // progress updates while the side panel's tab is not the editor's
};
inline RunRecord record;

inline MessageBoxServices recordingBoxes() {
    MessageBoxServices s{};
    s.openProgressBox = [](const char16_t*, int) { return ++record.progressOpened, 0; };
    s.updateProgressBox = [](double percent) {
        record.progress.push_back(percent);
        if (frameShowsCameraTrack()) ++record.updatesOnCameraTrack;
        if (projectHeader.sidePanelTab != 1) ++record.updatesOffEditorTab;
        return record.cancelAfter >= 0 && int(record.progress.size()) > record.cancelAfter ? 1 : 0;
    };
    s.closeProgressBox = [](int) { ++record.progressClosed; };
    s.messageRequester = [](const char16_t* text, int flags) {
        for (int id = 0; id < kUiTextCount; ++id)
            if (uiText(id) == text) record.messages.push_back(flags == 0x0a ? id : -id);
        return 0;
    };
    s.errorBox = [](const char16_t*, const char16_t*, const char16_t*, const char16_t*) { ++record.errorBoxes; };
    return s;
}

inline ExportServices recordingServices() {
    ExportServices s{};
    s.showPreviewWindow = [](int shown) { record.previewShown = shown; };
    s.applyGraphicsQuality = [](int q) { record.qualities.push_back(q); };
    return s;
}

// A project of one route (two waypoints, `travelFrames` frames) at w x h and `fps`.
inline void makeProject(int w, int h, double fps, int travelFrames) {
    freeAllTrackRecords();
    std::memset(&projectHeader, 0, sizeof projectHeader);
    for (auto& slot : trackSlots) slot.channels[0].count = 0;
    projectHeader.videoWidth = w;
    projectHeader.videoHeight = h;
    projectHeader.frameRate = fps;
    projectHeader.sidePanelTab = 1;
    projectHeader.routeInUse[0] = 1;
    static int routeObjectStandIn;
    routeObjects[0] = reinterpret_cast<KST::Itinerary*>(&routeObjectStandIn);
    for (int i = 0; i < 2; ++i) {
        trackSlots[0].channels[0].keys[i].time = i * 20000.0;
        waypointRecords[i] = newWaypointRecord();
    }
    trackSlots[0].channels[0].count = 2;
    waypointRecords[1]->legDuration = travelFrames;
    setDefaultSettings(programSettings, u"");
    programSettings.deinterlaceAllowed = 0;
}

inline void resetRun(double fps) {
    record = RunRecord{};
    setExportServices(recordingServices());
    setMessageBoxServices(recordingBoxes());
    setFramePosingServices(FramePosingServices{});
}

}  // namespace export_test
