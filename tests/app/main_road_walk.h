// The built program walked as a user walks it: one process of the real
// program under the virtual display, driven by XTest, seen through XGetImage.
// The walk's state is shared by the steps of the main-road table; each step
// acts and then waits for what must follow on screen or on disk.
#pragma once

#include "globe_view_support.h"
#include "program_window.h"
#include "x11_test_input.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/layout.h"
#include "gui/control.h"

namespace kst_road {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// A piece of a window's picture, 0xRRGGBB per pixel, rows top down.
struct Shot {
    Rect r;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y - r.y) * r.w + (x - r.x)]; }
    bool empty() const { return px.empty(); }
};

inline Shot grab(const TestDisplay& td, Window w, const Rect& r) {
    Shot s;
    s.r = r;
    XImage* im = XGetImage(td.d, w, r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
    if (!im) return Shot();
    s.px.resize(size_t(r.w) * r.h);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) s.px[size_t(y) * r.w + x] = uint32_t(XGetPixel(im, x, y)) & 0xFFFFFF;
    XDestroyImage(im);
    return s;
}

inline int channelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return d;
}

// Pixels of two shots of the same rectangle that differ by more than `tolerance` in a channel.
inline int changedPixels(const Shot& a, const Shot& b, int tolerance = 24) {
    if (a.px.size() != b.px.size()) return int(std::max(a.px.size(), b.px.size()));
    int n = 0;
    for (size_t i = 0; i < a.px.size(); ++i) n += channelDistance(a.px[i], b.px[i]) > tolerance;
    return n;
}
inline int changedPixelsIn(const Shot& a, const Shot& b, const Rect& r, int tolerance = 24) {
    int n = 0;
    for (int y = std::max(r.y, a.r.y); y < std::min(r.y + r.h, a.r.y + a.r.h); ++y)
        for (int x = std::max(r.x, a.r.x); x < std::min(r.x + r.w, a.r.x + a.r.w); ++x)
            n += channelDistance(a.at(x, y), b.at(x, y)) > tolerance;
    return n;
}

// Distinct colours of a shot (up to `limit`): a blank picture has one or two.
inline int distinctColours(const Shot& s, int limit = 64) {
    std::vector<uint32_t> seen;
    for (uint32_t p : s.px) {
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        if (int(seen.size()) >= limit) break;
    }
    return int(seen.size());
}

// A viewable top-level window whose title begins with `title` (the main window's title goes on
// with the project's name); 0 when there is none.
inline Window windowTitled(const TestDisplay& td, const char* title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(td.d, DefaultRootWindow(td.d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(td.d, children[i], &name) && name) {
            if (std::string(name).rfind(title, 0) == 0 && td.viewable(children[i])) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// Polls until done() holds or the time is up; a loaded machine draws slowly.
inline bool waitUntil(const std::function<bool()>& done, int ms = 120000) {
    return pumpUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }, done, ms);
}

// A started program's main window as a test drives it, its controls placed as the program places them.
struct ProgramWindow {
    TestDisplay td;
    std::filesystem::path folder;
    pid_t pid = -1;
    Window main = 0;
    ScreenLayout layout{};
    ControlList* controls = nullptr;

    Rect view() const {
        const LayoutRect& v = layout.previewViewport;
        return {v.x, v.y, v.width, v.height};
    }
    Rect controlRect(uint32_t id) const {
        const int32_t k = controls ? findControl(controls, id) : -1;
        if (k < 0) return {};
        const Control& c = controls->items[k];
        return {c.x, c.y, c.width, c.height};
    }
    Shot shot(const Rect& r) const { return grab(td, main, r); }
    void clickAt(int x, int y) const {
        td.moveTo(main, x, y);
        td.button(1, true);
        td.button(1, false);
    }
    void clickControl(uint32_t id) const {
        const Rect r = controlRect(id);
        clickAt(r.x + r.w / 2, r.y + r.h / 2);
    }
};

// The walk's shared state.
struct Road {
    TestDisplay td;
    std::filesystem::path folder, home, files;
    pid_t pid = -1;
    Window main = 0, startScreen = 0;
    ScreenLayout layout{};
    ControlList* controls = nullptr;   // the main controls as the program places them, for their places
    Shot lastView;                     // the 3D view as a step left it
    Shot viewWithoutRoute;             // the 3D view before the four waypoints were clicked
    Shot sidePanelAtQuit;              // the side panel as the program quit
    std::string savedTitle;            // the main window's title once the project was saved
    Shot pickerPreview;                // the object picker's view of the chosen head object
    Shot headObjectBox;                // the head object page's picture box once the object was chosen
    Shot selectObjectGreyed;           // "Select object" greyed, before the head object's kind was chosen
    Shot cameraTabView;                // the 3D view on the Camera tab in the key strip's step, before the exports
    int cameraProfile = 0;             // the camera profile's entry, as the project was opened
    std::vector<double> cameraKeys;    // the camera track's key values, as the project was opened
    int movieFormat = 0, imageType = 0;   // the video output settings as the program stores them
    std::vector<int> keyMarks;         // the camera keys' kinds as the project was saved (0 intro, 1 outro, 2 key)
    std::vector<bool> keySun;          // and which of them set the sun
    int movieFrames = 0;               // the frames of the saved project's movie
    double frameRate = 0;              // and their rate
    std::array<int, 3> video{320, 240, 0};   // the project's movie: width, height, pixel aspect
    std::vector<std::pair<int, int>> waypoints;   // window points clicked on the globe
    bool broken = false;               // a step failed: the rest of the walk is skipped
    std::string log;                   // one line per step: its name and time
    int picturesSaved = 0;

    Rect view() const {
        const LayoutRect& v = layout.previewViewport;
        return {v.x, v.y, v.width, v.height};
    }
    Shot viewShot() const { return grab(td, main, view()); }
    Shot shot(const Rect& r) const { return grab(td, main, r); }
    Rect controlRect(uint32_t id) const;
    void clickAt(int x, int y, unsigned button = 1) const {
        td.moveTo(main, x, y);
        td.button(button, true);
        td.button(button, false);
    }
    void clickControl(uint32_t id) const {
        const Rect r = controlRect(id);
        clickAt(r.x + r.w / 2, r.y + r.h / 2);
    }
    // The pointer's place in the main window.
    std::pair<int, int> pointer() const {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = -1, y = -1;
        unsigned mask = 0;
        XQueryPointer(td.d, main, &root, &child, &rootX, &rootY, &x, &y, &mask);
        return {x, y};
    }
    // The main window's title as the window manager reads it (_NET_WM_NAME, UTF-8).
    std::string title() const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string t;
        if (XGetWindowProperty(td.d, main, XInternAtom(td.d, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(td.d, "UTF8_STRING", False), &type, &format, &count, &after, &data) ==
                Success && data) {
            t.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return t;
    }
    void key(KeySym sym) const { td.tap(sym); }
    void typeText(const std::string& text) const;
    // Waits until the rectangle's picture differs from `before` in at least `pixels` pixels.
    bool waitForChange(const Shot& before, int pixels = 50, int ms = 60000) const {
        return waitUntil([&] { return changedPixels(before, shot(before.r)) >= pixels; }, ms);
    }
    // Waits until the picture holds still for two looks in a row (the frames have settled).
    Shot settledShot(const Rect& r, int ms = 60000) const;
};

}  // namespace kst_road
