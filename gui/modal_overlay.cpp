// The modal overlay stack: before a program-drawn dialog draws into the main
// window, the screen is frozen (the 3D view as a still picture), dimmed and
// made the window's background; closing the dialog gives the parent dialog
// its screen back pixel for pixel, or hands the editor back to the shell.
// And the hide count of the 3D view's child window.
#include "gui/gui.h"
#include "gui/editor_still.h"

#include "gui/gui_window.h"
#include "platform/global_lock.h"

#include <algorithm>
#include <cstring>

ModalOverlayHooks modalOverlayHooks;
int32_t modalLevel = 0;
int32_t forceRebuildOnPop = 0;
int32_t dimBehindDialogs = 1;
int32_t previewHideCount = 0;
int32_t dialogOpen = 0;
uint32_t* savedScreens[kModalOverlaySlots] = {};

// Pushes refused because the stack was full; their pops are absorbed so that
// every dialog's pop still matches its own push.
static int32_t refusedOverlayPushes = 0;

// The 3D view's still picture as the first dialog found it, before dimming:
// when the last dialog closes, the editor is shown with it at once, before a
// fresh frame has been rendered.
namespace {
struct EditorStill {
    uint32_t* pixels = nullptr;
    int32_t x = 0, y = 0, w = 0, h = 0;
};
EditorStill editorStill;

void freeEditorStill() {
    memFree(editorStill.pixels);
    editorStill = EditorStill{};
}

void keepEditorStill(GuiWindow* window) {
    freeEditorStill();
    const int32_t* r = mainWindowRecord.previewRect;
    if (!r) return;
    const int32_t x = std::max(r[0], 0), y = std::max(r[1], 0);
    const int32_t w = std::min(r[0] + r[2], window->width) - x, h = std::min(r[1] + r[3], window->height) - y;
    if (w <= 0 || h <= 0) return;
    auto* pixels = static_cast<uint32_t*>(memAlloc(size_t(w) * size_t(h) * 4));
    if (!pixels) return;   // no memory: the editor comes back without the still
    GuiCanvas c = windowCanvas(window);
    copyWindowRectToImage(c, ImageView{reinterpret_cast<uint8_t*>(pixels), w, h, w}, 0, 0, x, y, w, h, 1);
    editorStill = EditorStill{pixels, x, y, w, h};
}
}  // namespace

int32_t drawEditorStill(GuiWindow* window) {
    const int32_t* r = mainWindowRecord.previewRect;
    const EditorStill& s = editorStill;
    if (!window || !window->backBuffer || !s.pixels || !r || r[0] != s.x || r[1] != s.y || r[2] != s.w ||
        r[3] != s.h || s.x + s.w > window->width || s.y + s.h > window->height)
        return 0;
    GuiCanvas c = windowCanvas(window);
    copyImageToWindowRect(c, ImageView{reinterpret_cast<uint8_t*>(s.pixels), s.w, s.h, s.w}, 0, 0, s.x, s.y, s.w, s.h,
                          1);
    invalidateRect(window, 0, 0, window->width, window->height);
    return 1;
}

int32_t pushModalOverlay() {
    if (modalLevel >= kModalOverlaySlots) {
        ++refusedOverlayPushes;
        return -1;
    }
    GuiWindow* window = mainWindowRecord.mainWindow;
    if (!window || !window->backBuffer) {
        ++modalLevel;
        return 0;
    }
    const int32_t w = window->width, h = window->height;
    if (modalLevel == 0) {
        if (modalOverlayHooks.drawStillPreview) modalOverlayHooks.drawStillPreview(window);
        keepEditorStill(window);
    } else {
        // The parent dialog's screen as it is now (its controls included) and
        // its background, one after the other.
        auto* saved = static_cast<uint32_t*>(memAlloc(size_t(w) * size_t(h) * 8));
        if (!saved) {  // counted, but neither dimmed nor saved
            ++modalLevel;
            return 0;
        }
        GuiCanvas c = windowCanvas(window);
        copyWindowRectToImage(c, ImageView{reinterpret_cast<uint8_t*>(saved), w, h, w}, 0, 0, 0, 0, w, h, 1);
        copyWindowRectToImage(c, ImageView{reinterpret_cast<uint8_t*>(saved + size_t(w) * h), w, h, w}, 0, 0, 0, 0,
                              w, h, 2);
        savedScreens[modalLevel] = saved;
    }
    if (dimBehindDialogs == 1) blendWindowRect(window, 0, 0, w, h, 0, 0, 0, 128);
    copyRectToBackground(window, 0, 0, w, h);
    ++modalLevel;
    return 0;
}

static bool mainWindowResized(const GuiWindow* w) {
    return forceRebuildOnPop == 1 || w->outerWidth - frameExtraWidth != w->width ||
           w->outerHeight - frameExtraHeight != w->height;
}

static void freeSavedScreen(int32_t level) {
    memFree(savedScreens[level]);
    savedScreens[level] = nullptr;
}

void popModalOverlay(int32_t keep) {
    if (refusedOverlayPushes > 0) {
        --refusedOverlayPushes;
        return;
    }
    if (modalLevel == 0) return;
    --modalLevel;
    if (keep == 1) return;
    GuiWindow* window = mainWindowRecord.mainWindow;
    if (!window || !window->backBuffer) {
        freeSavedScreen(modalLevel);
        return;
    }
    if (mainWindowResized(window) && modalOverlayHooks.rebuildAfterResize) {
        forceRebuildOnPop = 0;
        freeSavedScreen(modalLevel);  // it has the old size
        const int32_t w = std::max(window->outerWidth - frameExtraWidth, kMinimumMainWidth);
        const int32_t h = std::max(window->outerHeight - frameExtraHeight, kMinimumMainHeight);
        window->outerWidth = w + frameExtraWidth;
        window->outerHeight = h + frameExtraHeight;
        if (modalLevel == 0) freeEditorStill();   // it has the old size
        globalLock();
        modalOverlayHooks.rebuildAfterResize(window, w, h);
        redrawWindowNow(window);
        globalUnlock();
        return;
    }
    if (modalLevel > 0) {
        uint32_t* saved = savedScreens[modalLevel];
        if (!saved) return;
        const int32_t w = window->width, h = window->height;
        GuiCanvas c = windowCanvas(window);
        copyImageToWindowRect(c, ImageView{reinterpret_cast<uint8_t*>(saved), w, h, w}, 0, 0, 0, 0, w, h, 1);
        copyImageToWindowRect(c, ImageView{reinterpret_cast<uint8_t*>(saved + size_t(w) * h), w, h, w}, 0, 0, 0, 0,
                              w, h, 2);
        freeSavedScreen(modalLevel);
        return;
    }
    if (modalOverlayHooks.restoreEditor) modalOverlayHooks.restoreEditor(window);
    redrawWindowNow(window);
    freeEditorStill();
}

int32_t hidePreviewWindow() {
    ++previewHideCount;
    if (modalOverlayHooks.setPreviewShown) modalOverlayHooks.setPreviewShown(false);
    return 1;
}

void showPreviewWindow() {
    --previewHideCount;
    if (modalOverlayHooks.setPreviewShown) modalOverlayHooks.setPreviewShown(previewHideCount == 0);
}
