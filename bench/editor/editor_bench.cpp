// repaintEditor plus presenting the whole 1920 x 1080 main window (gradient,
// bars, the bottom-bar piece, the side panel's frame and the captioned
// controls laid out for Expert mode), beside a plain XPutImage of a 1920 x 1080
// 32-bit image into the same window, on the X display.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor/captions.h"
#include "editor/control_layout.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/editor_fixture.h"
#include "files/files.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/x11/window_system.h"
#include "project/project.h"

// Last: Xlib defines None, a word the program's own headers use as a name.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int32_t kW = 1920, kH = 1080;

struct MainWindow {
    std::vector<uint32_t> background = std::vector<uint32_t>(size_t(kW) * kH, 0);
    GuiWindow* window = nullptr;
    ControlList* controls = nullptr;
    bool ready = false;

    MainWindow() {
        if (!openWindowSystem()) return;
        createUiFonts(0);
        loadSkinFile((std::string(KST_SKIN_FOLDER) + "/" + skinImageFileName(0)).c_str());
        window = createGuiWindow(u"Kestrane 19", background.data(), kW, kH, 0, 0, 0);
        if (!window) return;
        showNativeWindow(window->hwnd, NativeShow::Normal);
        mainWindowRecord.mainWindow = window;
        projectHeader.videoWidth = 1920;
        projectHeader.videoHeight = 1080;
        programSettings.maximumEditorView = 1;
        controls = newCaptionedControls();
        editorControlList = controls;
        setAllControlsVisible(controls, 1);
        drawSidePanelHook = [] {
            const LayoutRect& p = screenLayout.sidePanel;
            drawTranslucentBox(mainWindowRecord.mainWindow, p.x + 4, p.y + 40, p.width - 8, p.height - 44, 24, 0x30,
                               0x30, 0x34, 160, 1, panelFramePieces);
        };
        computeScreenLayout(kW, kH);
        layoutControls();
        setControlCaptions();
        ready = true;
    }
};

MainWindow& mainWindow() {
    static MainWindow w;
    return w;
}

void BM_RepaintEditorAndPresent(benchmark::State& state) {
    MainWindow& m = mainWindow();
    if (!m.ready) return state.SkipWithError("no display or window");
    for (auto _ : state) {
        repaintEditor();
        paintNativeWindowNow(m.window->hwnd);
    }
}
BENCHMARK(BM_RepaintEditorAndPresent)->Unit(benchmark::kMillisecond);

void BM_PlainXPutImage(benchmark::State& state) {
    MainWindow& m = mainWindow();
    if (!m.ready) return state.SkipWithError("no display or window");
    Display* d = static_cast<Display*>(nativeDisplayHandle(m.window->hwnd));
    const Window w = Window(nativeWindowId(m.window->hwnd));
    std::vector<uint32_t> pixels(size_t(kW) * kH, 0x00336699);
    XImage* image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), kW, kH, 32, kW * 4);
    GC gc = XCreateGC(d, w, 0, nullptr);
    for (auto _ : state) {
        XPutImage(d, w, gc, image, 0, 0, 0, 0, kW, kH);
        XSync(d, False);
    }
    XFreeGC(d, gc);
    image->data = nullptr;   // the vector owns the pixels
    XDestroyImage(image);
}
BENCHMARK(BM_PlainXPutImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
