// pending_images.cpp: the makers kept beside control records, by record address.
#include "gui/pending_images.h"

#include "gui/control.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace {

// A whole maker, or a state maker and the states it still owes.
struct Maker {
    ControlImageMaker whole;
    ControlStateMaker states;
    uint32_t remaining = 0;
};

struct Pending {
    std::mutex lock;
    std::unordered_map<const Control*, Maker> makers;
    // Read without the lock by every draw: most draws find nothing kept.
    std::atomic<int32_t> count{0};
    void counted() { count.store(int32_t(makers.size()), std::memory_order_release); }
};

Pending& pending() {
    static Pending p;
    return p;
}

void keep(const Control& c, Maker m) {
    Pending& p = pending();
    std::lock_guard<std::mutex> guard(p.lock);
    if (m.whole || (m.states && m.remaining)) p.makers[&c] = std::move(m);
    else p.makers.erase(&c);
    p.counted();
}

// Takes the maker of c out of the table; empty when there is none.
Maker takeMaker(const Control& c) {
    Pending& p = pending();
    if (p.count.load(std::memory_order_acquire) == 0) return {};
    std::lock_guard<std::mutex> guard(p.lock);
    auto it = p.makers.find(&c);
    if (it == p.makers.end()) return {};
    Maker maker = std::move(it->second);
    p.makers.erase(it);
    p.counted();
    return maker;
}

// Puts a state maker back with what it still owes, unless another was kept for c meanwhile.
void putBack(const Control& c, Maker m) {
    if (!m.remaining) return;
    Pending& p = pending();
    std::lock_guard<std::mutex> guard(p.lock);
    p.makers.emplace(&c, std::move(m));
    p.counted();
}

}  // namespace

uint32_t heldStates(const Control& c) {
    const uint8_t* const fields[7] = {c.normalImage,   c.hoverImage,   c.pressedImage, c.onNormalImage,
                                      c.onHoverImage, c.onPressedImage, c.alphaMask};
    uint32_t held = 0;
    for (int i = 0; i < 7; ++i)
        if (fields[i]) held |= 1u << i;
    return held;
}

void setPendingImages(Control& c, ControlImageMaker maker) { keep(c, Maker{std::move(maker), {}, 0}); }

void setPendingStates(Control& c, uint32_t remaining, ControlStateMaker maker) {
    keep(c, Maker{{}, std::move(maker), remaining & kAllStates});
}

bool hasPendingImages(const Control& c) {
    Pending& p = pending();
    if (p.count.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> guard(p.lock);
    return p.makers.count(&c) != 0;
}

void forgetPendingImages(const Control& c) { takeMaker(c); }

void forgetPendingImagesIn(const Control* items, int32_t count) {
    Pending& p = pending();
    if (!items || count <= 0 || p.count.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> guard(p.lock);
    for (auto it = p.makers.begin(); it != p.makers.end();) {
        const std::less<const Control*> before;
        if (!before(it->first, items) && before(it->first, items + count)) it = p.makers.erase(it);
        else ++it;
    }
    p.counted();
}

bool makePendingImages(Control& c) { return makePendingStates(c, kAllStates); }

bool makePendingStates(Control& c, uint32_t states) {
    // The maker runs outside the table's lock: it takes the skin's lock and may keep other makers.
    Maker maker = takeMaker(c);
    if (maker.whole) {
        maker.whole(c);
        return true;
    }
    if (!maker.states) return false;
    uint32_t want = states & maker.remaining;
    if (want) want |= maker.remaining & kStateMask;   // the mask comes with the first state made
    maker.remaining &= ~want;
    if (want) maker.states(c, want);
    putBack(c, std::move(maker));
    return want != 0;
}

void makePendingImagesIn(ControlList* list) {
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) makePendingImages(list->items[i]);
}

int32_t pendingImageCount() { return pending().count.load(std::memory_order_acquire); }
