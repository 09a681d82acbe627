// start_screen.h: the start screen shown while the program loads, its promo
// rotation, and the handshake through which it meets the shell.
//
// Sections
//   1. The handshake (shared with the shell's start-up)
//   2. Starting and ending the start screen
//   3. Images: RgbaImage, loadImageRgba, the promo image buffer
//   4. The promo list and its links
//
// The start screen runs on a thread of its own with its own window and display
// connection; the promo thread beside it downloads the promo list and rotates
// its images. The shell posts progress texts and asks for the choice buttons
// only through the handshake's atomics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

struct GuiWindow;

// ---- 1. The handshake ----------------------------------------------------------------

enum StartChoice : int32_t {
    kStartNoChoice = 0, kStartNewProject = 1, kStartOpenProject = 2, kStartLastProject = 4,
    kStartScreenClosed = 8, kStartEndedWithoutChoice = -1,
};
// Shared with the start screen's thread; polled every millisecond.
struct StartScreenHandshake {
    std::atomic<int32_t> showButtons{0};
    std::atomic<int32_t> choice{0};       // StartChoice, written once by the start screen
    std::atomic<int32_t> textChanged{0};  // the start screen clears it after drawing the text
    std::atomic<const char16_t*> text{nullptr};  // a UI text of static storage
    std::atomic<int32_t> promoStopRequested{0};  // the start screen tells the promo thread to end
    std::atomic<int32_t> promoThreadEnded{0};    // the promo thread's last act
};

// ---- 2. Starting and ending -------------------------------------------------------------

// Clears the handshake, sets its text to "Starting..." and starts the start
// screen's thread on it. The shell calls it once per run.
void startStartScreen(StartScreenHandshake* handshake);
// Waits up to timeoutMs for the start screen's thread (and the promo thread it
// joins) to end; true when it has. For tests and orderly shutdown.
bool waitForStartScreenEnd(int32_t timeoutMs);
// The start screen's window while it is open, else null.
GuiWindow* startScreenWindowNow();
// The promo area's picture (kPromoImageWidth x kPromoImageHeight, four bytes
// a pixel): its pages go back to the system once the start screen has ended.
const uint8_t* startScreenPicture();
// The folder of the start images; empty = "gfx" beside the executable.
extern std::filesystem::path startImageFolder;
// The start image file of a language setting (0 automatic, 1..4) and the
// user's primary language; null for a setting that names none.
const char* startImageFileName(int32_t language, uint16_t primaryLanguage);
// The language line (1 German .. 4 Italian) of the promo images.
int32_t promoLanguageLine(int32_t language, uint16_t primaryLanguage);

// ---- 3. Images ---------------------------------------------------------------------------

constexpr int32_t kPromoImageWidth = 640, kPromoImageHeight = 480;
constexpr int32_t kLargestImageSide = 4096;   // a header claiming more is refused
// Four bytes per pixel (blue, green, red, alpha), rows top to bottom, no padding.
struct RgbaImage {
    uint8_t* pixels;
    int32_t width, height;
};
// A JPEG from memory (data, size) or, with data null, the image file at the
// UTF-16 path (its type told by its content). null when it does not decode or
// the header claims more than kLargestImageSide pixels a side.
RgbaImage* loadImageRgba(const char16_t* path, const uint8_t* data, size_t size);
// Releases the pixels and the record; null is accepted.
void freeRgbaImage(RgbaImage* image);
// Copies an image of any size into a 640 x 480 buffer: cropped at the right
// and bottom, the rest black.
void copyIntoPromoBuffer(const RgbaImage* image, uint8_t* buffer);

// ---- 4. The promo list ------------------------------------------------------------------

constexpr int32_t kPromoEntryCapacity = 10;
constexpr int32_t kPromoLineBytes = 512;
constexpr size_t kPromoDownloadMaxBytes = 4194304;
// Line 0 the link, lines 1-4 the image location for German, English, French, Italian.
struct PromoEntry {
    char lines[5][kPromoLineBytes];
};
struct PromoList {
    PromoEntry entries[kPromoEntryCapacity];
    int32_t count = 0;     // entries read whole
    bool loaded = false;
};
// The rotation's clock: the first image this long after the promo thread
// starts (or as soon as the list arrived), then one every interval.
struct PromoTiming {
    int32_t firstImageDelayMs = 2000;
    int32_t imageIntervalMs = 5000;
};
extern PromoTiming promoTiming;
// Parses a downloaded list: "Promo_List", "Version = 1", the count, then five
// lines per entry. Entries past the table and entries missing lines are
// dropped; lines are cut at 511 bytes. false when the list is not one.
bool parsePromoList(const char* text, size_t size, PromoList& list);
// True for an "http://" or "https://" address without spaces or control characters.
bool isWebAddress(const char* text);
// The promo list's address from the registry file (key "...\PromoServer",
// value "Host"); empty when none is configured.
std::string promoListUrl();
// Opens a web address with the desktop's handler (xdg-open, no shell);
// false when it is not a web address or could not be started.
bool openPromoLink(const char* link);
