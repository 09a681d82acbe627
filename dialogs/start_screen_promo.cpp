// The promo list and its rotation: the list is downloaded once, then one image
// every 5 seconds is fetched, decoded and handed to the start screen's thread.
//
// Sections
//   1. Reading the list
//   2. Addresses and links
//   3. Downloads that give up when the start screen ends
//   4. The promo thread
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "dialogs/start_screen_internal.h"
#include "files/files.h"
#include "maps/ownmaps/ownmaps.h"
#include "platform/clock.h"
#include "platform/global_lock.h"
#include "platform/platform.h"
#include "platform/shell_open.h"

PromoTiming promoTiming;

// ---- 1. Reading the list ---------------------------------------------------------------

namespace {

constexpr const char kPromoListPath[] = "/promo/kst19/promo_list.txt";
constexpr size_t kShortestImageBytes = 2048;
constexpr int32_t kLargestAnnouncedCount = 1000000;

bool atEnd() { return !promoCursor || promoCursor >= promoTextEnd; }

// The next line into dst; false when the text ended before it or it is empty.
bool takeLine(char* dst) {
    if (atEnd()) return false;
    readPromoLine();
    std::memcpy(dst, promoLine, kPromoLineBytes);
    dst[kPromoLineBytes - 1] = 0;
    return dst[0] != 0;
}

}  // namespace

bool parsePromoList(const char* text, size_t size, PromoList& list) {
    list.count = 0;
    list.loaded = false;
    if (!text || size < 10 || std::memcmp(text, "Promo_List", 10) != 0) return false;
    promoCursor = text;
    promoTextEnd = text + size;
    char line[kPromoLineBytes];
    bool ok = takeLine(line) && std::strncmp(line, "Promo_List", 10) == 0;
    ok = ok && takeLine(line) && std::strcmp(line, "Version = 1") == 0;
    int32_t announced = 0;
    if (ok && !atEnd()) {
        readPromoLine();
        for (const char* p = promoLine; *p >= '0' && *p <= '9' && announced < kLargestAnnouncedCount; ++p)
            announced = announced * 10 + (*p - '0');
    } else {
        ok = false;
    }
    // Entries past the table are not read; an entry that misses a line ends the list.
    for (int32_t i = 0; ok && i < announced && list.count < kPromoEntryCapacity; ++i) {
        PromoEntry& e = list.entries[list.count];
        bool whole = true;
        for (auto& l : e.lines) whole = whole && takeLine(l);
        if (!whole) break;
        ++list.count;
    }
    promoCursor = promoTextEnd = nullptr;
    list.loaded = ok;
    return ok;
}

// ---- 2. Addresses and links -------------------------------------------------------------

bool isWebAddress(const char* text) {
    if (!text) return false;
    size_t prefix = std::strncmp(text, "https://", 8) == 0 ? 8 : std::strncmp(text, "http://", 7) == 0 ? 7 : 0;
    if (prefix == 0 || text[prefix] == 0) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p <= 0x20 || *p == 0x7F) return false;
    return true;
}

std::string promoListUrl() {
    static const char16_t* kKey = u"SOFTWARE\\Quillmarch\\Kestrane\\PromoServer";
    char16_t host[256];
    if (readRegistryString(kKey, u"Host", host, 256) != RegistryStatus::ok || host[0] == 0) return {};
    std::string hostText = utf16ToUtf8(host);
    // A host name with an optional port: no scheme, path, query or user of its own.
    if (hostText.find_first_of("/?#@ \\") != std::string::npos) return {};
    return "http://" + hostText + kPromoListPath;
}

bool openPromoLink(const char* link) { return isWebAddress(link) && shellOpen(link); }

// ---- 3. Downloads ---------------------------------------------------------------------------

namespace {

// Up to kPromoDownloadMaxBytes of a web address, read in pieces so that a stop
// request ends the transfer; empty when it does not open or the stop came.
std::vector<uint8_t> downloadPromo(const char* url, const std::atomic<int32_t>& stop) {
    std::vector<uint8_t> data;
    if (!isWebAddress(url) || stop.load()) return data;
    UrlStream* s = promoStreamOpen(url, "rb");
    if (!s) return data;
    constexpr size_t kPiece = 65536;
    while (!stop.load() && data.size() < kPromoDownloadMaxBytes) {
        const size_t at = data.size();
        const size_t want = std::min(kPiece, kPromoDownloadMaxBytes - at);
        data.resize(at + want);
        const uint64_t got = promoStreamRead(data.data() + at, 1, want, s);
        data.resize(at + size_t(got));
        if (got == 0) break;
    }
    promoStreamClose(s);
    if (stop.load()) data.clear();
    return data;
}

int32_t nowMs() { return int32_t(perfCounterNow() / 1000000); }

}  // namespace

// ---- 4. The promo thread ----------------------------------------------------------------------

namespace {

struct PromoRun {
    StartScreenHandshake& h;
    PromoExchange& exchange;
    int32_t line;
    PromoList list;

    bool stopped() const { return h.promoStopRequested.load() != 0; }
    void idle() const {
        while (!stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void loadList() {
        const std::string url = promoListUrl();
        if (url.empty()) return;
        std::vector<uint8_t> text = downloadPromo(url.c_str(), h.promoStopRequested);
        if (!text.empty()) parsePromoList(reinterpret_cast<const char*>(text.data()), text.size(), list);
    }

    // The image of entry `index`, or entry 0's when that one fails to open or is short.
    std::vector<uint8_t> fetchImage(int16_t& index) {
        std::vector<uint8_t> data = downloadPromo(list.entries[index].lines[line], h.promoStopRequested);
        if (data.size() < kShortestImageBytes && !stopped()) {
            index = 0;
            data = downloadPromo(list.entries[0].lines[line], h.promoStopRequested);
        }
        return data;
    }

    // One image shown: true. A failed attempt stops the rotation.
    bool showNext() {
        int16_t index = programSettings.nextPromoIndex;
        std::vector<uint8_t> data = fetchImage(index);
        if (data.empty()) return false;
        RgbaImage* image = loadImageRgba(nullptr, data.data(), data.size());
        if (!image) return false;
        {
            std::lock_guard<std::mutex> lock(exchange.mutex);
            exchange.image.resize(size_t(kPromoImageWidth) * kPromoImageHeight * 4);
            copyIntoPromoBuffer(image, exchange.image.data());
            exchange.entry = index;
            std::memcpy(exchange.link, list.entries[index].lines[0], kPromoLineBytes);
            exchange.ready = true;
        }
        freeRgbaImage(image);
        globalLock();
        programSettings.nextPromoIndex = int16_t(index + 1 >= list.count ? 0 : index + 1);
        globalUnlock();
        return true;
    }

    void run() {
        const int32_t started = nowMs();
        const PromoTiming timing = promoTiming;
        int32_t lastImage = started - (timing.imageIntervalMs - timing.firstImageDelayMs);
        if (programSettings.internetOff == 0) loadList();
        if (programSettings.nextPromoIndex < 0 || programSettings.nextPromoIndex >= list.count) {
            globalLock();
            programSettings.nextPromoIndex = 0;
            globalUnlock();
        }
        if (!list.loaded || list.count == 0) return idle();
        while (!stopped()) {
            if (nowMs() - lastImage >= timing.imageIntervalMs) {
                if (!showNext()) return idle();
                lastImage = nowMs();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

}  // namespace

void runPromoThread(StartScreenHandshake& handshake, PromoExchange& exchange, int32_t languageLine) {
    setPromoStreamAbortFlag(&handshake.promoStopRequested);
    auto* run = new PromoRun{handshake, exchange, languageLine < 1 || languageLine > 4 ? 1 : languageLine, {}};
    run->run();
    delete run;
    setPromoStreamAbortFlag(nullptr);
    globalLock();
    handshake.promoThreadEnded = 1;
    globalUnlock();
}
