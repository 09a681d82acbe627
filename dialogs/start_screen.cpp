// The start screen: a borderless 680 x 578 window on a thread of its own that
// shows the start image, the loading stage the shell posts, and, once the
// shell asks, the three start choices. The promo thread beside it rotates the
// promo images; this thread joins it before the window goes.
//
// Sections
//   1. State shared by the start screen's threads
//   2. Start image and language
//   3. The window: controls and painting
//   4. The event loop
//   5. The thread and its start
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "dialogs/start_screen_internal.h"
#include "files/files.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/global_lock.h"
#include "platform/platform.h"
#include "platform/zero_fill.h"
#include "platform/x11/window_system.h"

// Runs the start window from creation to teardown and reports the user's choice through the
// handshake. startStartScreen resets the handshake, counts the run and detaches a thread. That
// thread loads the picture, builds the window and its controls, paints once, starts the promo
// thread and then loops over events. Each pass first takes in what other threads left, through
// handshake flags and the mutex-guarded exchange, and then handles a click. At the end the promo
// thread is joined before the window and controls are freed; the choice is stored before the run
// count drops, which is what waitForStartScreenEnd waits on.
std::filesystem::path startImageFolder;

// ---- 1. Shared state ---------------------------------------------------------------------

namespace {

constexpr int32_t kScreenWidth = 680, kScreenHeight = 578;
constexpr int32_t kPromoX = 18, kPromoY = 45;
constexpr int32_t kProgressX = 20, kProgressY = 546;
enum StartScreenControl : uint32_t {
    kNewProjectButton = 100, kOpenProjectButton = 101, kLastProjectButton = 102,
    kTitleLabel = 103, kPromoArea = 104, kCloseButton = 105,
};
constexpr char16_t kStartScreenTitle[] = u"Kestrane wird gestartet...";

// Set after the first paint and cleared before the window is destroyed, so a reader on another
// thread gets either a fully painted window or null.
std::atomic<GuiWindow*> liveWindow{nullptr};
std::mutex endMutex;
std::condition_variable endSignal;
int32_t threadsRunning = 0;   // under endMutex

// The promo area's picture: the start image first, then each promo image.
// On whole pages, which go back to the system once the start screen ends.
alignas(4096) uint8_t promoImage[size_t(kPromoImageWidth) * kPromoImageHeight * 4];

// Maps a control id to the StartChoice it ends the screen with. The title label and promo area
// have no row, so clicking them leaves the loop running.
struct ChoiceRow {
    uint32_t id;
    int32_t choice;
};
constexpr ChoiceRow kChoiceRows[] = {
    {kNewProjectButton, kStartNewProject}, {kOpenProjectButton, kStartOpenProject},
    {kLastProjectButton, kStartLastProject}, {kCloseButton, kStartScreenClosed},
};

}  // namespace

// ---- 2. Start image and language ----------------------------------------------------------

namespace {
// 0 follows the user's language: German, French and Italian have their own, any other English.
int32_t effectiveLanguage(int32_t language, uint16_t primary) {
    // A nonzero setting passes through unchecked, so the callers do the range check. With 7,
    // startImageFileName returns null while promoLanguageLine falls back to 1.
    if (language != 0) return language;
    if (primary == kPrimaryLanguageGerman) return 1;
    if (primary == kPrimaryLanguageFrench) return 3;
    if (primary == kPrimaryLanguageItalian) return 4;
    return 2;
}
}  // namespace

const char* startImageFileName(int32_t language, uint16_t primaryLanguage) {
    static const char* const kFiles[4] = {"startscreen_ger.jpg", "startscreen_eng.jpg", "startscreen_fra.jpg",
                                          "startscreen_ita.jpg"};
    const int32_t l = effectiveLanguage(language, primaryLanguage);
    // Settings count from 1 and the table from 0: 3 picks kFiles[2], the French image.
    return l >= 1 && l <= 4 ? kFiles[l - 1] : nullptr;
}

int32_t promoLanguageLine(int32_t language, uint16_t primaryLanguage) {
    const int32_t l = effectiveLanguage(language, primaryLanguage);
    return l >= 1 && l <= 4 ? l : 1;
}

namespace {

// The buffer is blacked out first, so a missing name, file or failed decode leaves a black area
// instead of stopping the start screen.
void loadStartImage() {
    std::memset(promoImage, 0, sizeof promoImage);
    const char* name = startImageFileName(uiLanguage, userPrimaryLanguage);
    if (!name) return;
    const std::filesystem::path folder = startImageFolder.empty() ? programFolder() / "gfx" : startImageFolder;
    RgbaImage* image = loadImageRgba(programPath(folder / name).c_str(), nullptr, 0);
    if (!image) return;
    copyIntoPromoBuffer(image, promoImage);
    freeRgbaImage(image);
}

// ---- 3. The window ------------------------------------------------------------------------

ControlList* buildControls() {
    ControlList* list = createControlList(10);
    if (!list) return nullptr;
    addLabel(list, 20, 8, 262, 27, kControlAlignLeft, kTitleLabel);
    addButton(list, 644, 6, 23, 20, kControlSmoothFade, kCloseButton, closeButtonNormal, closeButtonHover,
              closeButtonPressed, nullptr);
    // Each button is 200 wide, so 16, 239 and 462 leave gaps of 23 pixels. They are created
    // without pictures; renderStartButtonSkin supplies those from the text, and showButtons makes
    // them visible later.
    const struct { uint32_t id; int32_t x; UiTextId text; } kChoices[] = {
        {kNewProjectButton, 462, 977}, {kOpenProjectButton, 239, 978}, {kLastProjectButton, 16, 979},
    };
    for (const auto& c : kChoices) {
        addButton(list, c.x, 540, 200, 24, kControlSmoothFade, c.id, nullptr, nullptr, nullptr, nullptr);
        renderStartButtonSkin(list, c.id, uiText(c.text), 0);
    }
    addImageArea(list, kPromoX, kPromoY, kPromoImageWidth, kPromoImageHeight, 0, kPromoArea, nullptr);
    setControlVisible(list, kPromoArea, 1);
    setControlVisible(list, kCloseButton, 1);
    return list;
}

// Covers x 20 to 660 and y 544 to 568, the strip where drawProgress writes at y 546. Old text has
// to go before a new one, or the two would overlap.
void clearProgressLine(GuiWindow* w) {
    fillWindowRect(w, 20, 544, 640, 24, dialogFillColor[0], dialogFillColor[1], dialogFillColor[2]);
}

// Paints back to front, so the order matters: window frame, plain fill below the title, inset
// frame, then picture and controls. The inset runs from 14,41 to 662,529 and the picture from
// 18,45 to 658,525, which leaves a 4 pixel border all round.
void paintStartScreen(GuiWindow* w, ControlList* list) {
    const uint8_t* f = dialogFillColor;
    drawTranslucentBox(w, 0, 0, kScreenWidth, kScreenHeight, 36, f[0], f[1], f[2], 255, 3, dialogFramePieces);
    fillWindowRect(w, 0, 32, kScreenWidth, kScreenHeight - 32, f[0], f[1], f[2]);
    drawSkinBox(w, 14, 41, 648, 488, 8, insetFillColor[0], insetFillColor[1], insetFillColor[2], 1,
                insetFramePieces);
    blitImage(w, promoImage, kPromoX, kPromoY, kPromoImageWidth, kPromoImageHeight, kImageBgrx, nullptr);
    blitControlImage(w, list, kCloseButton);
    drawLabelText(w, list, kTitleLabel, uiText(kTextProgramStarting), uiFonts[2]);
    redrawWindowNow(w);
}

// ---- 4. The event loop ----------------------------------------------------------------------

struct StartScreenLoop {
    // The first four members are filled by position in runStartScreen, so their order must match
    // the initializer there; the rest start from their defaults.
    StartScreenHandshake& h;
    GuiWindow* w;
    ControlList* list;
    PromoExchange& exchange;
    bool buttonsShown = false;
    // Stays -1 while the start image is on screen, which keeps a click on it from opening a link.
    int32_t shownEntry = -1;
    char shownLink[kPromoLineBytes] = {};
    int32_t choice = kStartEndedWithoutChoice;

    void showButtons() {
        buttonsShown = true;
        // The progress line lies under the buttons: cleared first.
        clearProgressLine(w);
        for (uint32_t id : {kNewProjectButton, kOpenProjectButton, kLastProjectButton}) {
            setControlVisible(list, id, 1);
            blitControlImage(w, list, id);
        }
        redrawWindowNow(w);
    }
    void drawProgress() {
        // Lowered before the text is read: a text posted during the drawing raises the flag again
        // and is drawn on the next pass instead of being lost.
        h.textChanged = 0;
        clearProgressLine(w);
        if (const char16_t* text = h.text.load()) drawWindowText(w, text, uiFonts[0], kProgressX, kProgressY, 0);
        redrawWindowNow(w);
    }
    // Copies picture, entry and link under one lock, so the link a click opens belongs to the
    // image shown. The copy relies on the promo thread having sized exchange.image to 640 x 480 x
    // 4 bytes before setting ready.
    void takePromoImage() {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        if (!exchange.ready) return;
        exchange.ready = false;
        std::memcpy(promoImage, exchange.image.data(), sizeof promoImage);
        shownEntry = exchange.entry;
        std::memcpy(shownLink, exchange.link, sizeof shownLink);
        blitImage(w, promoImage, kPromoX, kPromoY, kPromoImageWidth, kPromoImageHeight, kImageBgrx, nullptr);
        redrawWindowNow(w);
    }
    void click(uint32_t id) {
        for (const ChoiceRow& r : kChoiceRows)
            if (r.id == id) choice = r.choice;
        // The promo area opens the link of the image on screen, if any.
        if (id == kPromoArea && shownEntry >= 0) openPromoLink(shownLink);
    }
    void run() {
        // A click on a choice ends the loop after the current pass. When quitRequested ends it,
        // choice is still kStartEndedWithoutChoice, and that is what gets reported.
        while (choice == kStartEndedWithoutChoice && quitRequested == 0) {
            const GuiEvent e = waitEvent(w, list, 0);
            if (h.showButtons.load() == 1 && !buttonsShown) showButtons();
            if (h.textChanged.load() == 1) drawProgress();
            takePromoImage();
            // A close asked by the window manager (code 4) is not a choice.
            if (e.code == kGuiEventLeftUp && e.control >= 0 && e.control < list->count)
                click(list->items[e.control].id);
        }
    }
};

// ---- 5. The thread ------------------------------------------------------------------------

int32_t runStartScreen(StartScreenHandshake& h, PromoExchange& exchange) {
    loadStartImage();
    std::vector<uint32_t> background;
    try {
        // About 1.5 MB (680 x 578 x 4 bytes). A failed allocation becomes a result here, because
        // an exception leaving the thread function would terminate the process. The vector lives
        // until return, past destroyGuiWindow.
        background.resize(size_t(kScreenWidth) * kScreenHeight);
    } catch (...) {
        return kStartEndedWithoutChoice;
    }
    fillFourCornerGradient(ImageView{reinterpret_cast<uint8_t*>(background.data()), kScreenWidth, kScreenHeight,
                                     kScreenWidth},
                           windowGradientCorners[0] & 0xFFFFFF, windowGradientCorners[1] & 0xFFFFFF,
                           windowGradientCorners[2] & 0xFFFFFF, windowGradientCorners[3] & 0xFFFFFF);
    GuiWindow* w = createGuiWindow(kStartScreenTitle, background.data(), kScreenWidth, kScreenHeight, 0, 0,
                                   kGuiWindowBorderlessPopup);
    if (!w) return kStartEndedWithoutChoice;
    mainWindowRecord.startScreen = w;
    showNativeWindow(w->hwnd, NativeShow::Normal);
    ControlList* list = buildControls();
    if (!list) {
        errorBox(nullptr, uiText(kTextCannotInitButtons), uiText(kTextFreeMemoryAndRetry), uiText(kTextBlank),
                 uiText(kTextBlank));
        mainWindowRecord.startScreen = nullptr;
        destroyGuiWindow(w);
        return kStartEndedWithoutChoice;
    }
    paintStartScreen(w, list);
    liveWindow = w;
    std::thread promo;
    try {
        // std::thread copies its arguments, and the handshake and exchange hold atomics and a
        // mutex that cannot be copied, hence std::ref. Both must outlive the join below.
        promo = std::thread(runPromoThread, std::ref(h), std::ref(exchange),
                            promoLanguageLine(uiLanguage, userPrimaryLanguage));
    } catch (...) {
        h.promoThreadEnded = 1;   // no promo thread: the start image stays
    }
    StartScreenLoop loop{h, w, list, exchange};
    loop.run();
    // Must come before the join: the promo thread idles until it sees this flag, so joining first
    // would hang. Once joined, nothing else uses the exchange, and the caller can delete it.
    h.promoStopRequested = 1;
    if (promo.joinable()) promo.join();
    liveWindow = nullptr;
    // Needs the list, so it runs before freeControlList.
    for (uint32_t id : {kNewProjectButton, kOpenProjectButton, kLastProjectButton}) freeButtonBitmaps(list, id);
    freeControlList(list);
    mainWindowRecord.startScreen = nullptr;
    destroyGuiWindow(w);
    // The buffer is 1228800 bytes, exactly 300 pages of 4096, and page-aligned, so no other
    // variable shares its pages.
    zeroAndUnback(promoImage, sizeof promoImage);
    return loop.choice;
}

void startScreenThread(StartScreenHandshake* h) {
    auto* exchange = new PromoExchange;
    const int32_t choice = runStartScreen(*h, *exchange);
    delete exchange;
    // The connection goes now, not at thread exit: once the end is signalled
    // the caller opens its own windows at once.
    closeWindowSystem();
    globalLock();
    // Stored before the count drops, so whoever sees waitForStartScreenEnd succeed finds the final
    // choice. The handshake must therefore outlive this detached thread.
    h->choice = choice;
    globalUnlock();
    // Changing the count under endMutex keeps the wake-up from falling between a waiter's check
    // and its sleep.
    std::lock_guard<std::mutex> lock(endMutex);
    --threadsRunning;
    endSignal.notify_all();
}

}  // namespace

void startStartScreen(StartScreenHandshake* h) {
    if (!h) return;
    h->showButtons = 0;
    h->choice = kStartNoChoice;
    h->promoThreadEnded = 0;
    h->promoStopRequested = 0;
    h->textChanged = 0;
    h->text = u"Starting...";
    // Needed before the thread exists, since both it and the promo thread take the global lock.
    initGlobalLock();
    {
        std::lock_guard<std::mutex> lock(endMutex);
        // Counted here and not in the new thread, so a wait that begins right after this call
        // cannot see 0 and return too early.
        ++threadsRunning;
    }
    try {
        std::thread(startScreenThread, h).detach();
    } catch (...) {
        // No thread will report back, so the count is undone and the choice set here; otherwise
        // the shell would keep reading kStartNoChoice.
        std::lock_guard<std::mutex> lock(endMutex);
        --threadsRunning;
        h->choice = kStartEndedWithoutChoice;
    }
}

bool waitForStartScreenEnd(int32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(endMutex);
    // The predicate covers spurious wake-ups and a screen that ended before the call. It also
    // gives true at once when none was started.
    return endSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return threadsRunning == 0; });
}

GuiWindow* startScreenWindowNow() { return liveWindow.load(); }

const uint8_t* startScreenPicture() { return promoImage; }
