// pending_images.cpp: the makers kept beside control records, by record address.
#include "gui/pending_images.h"

#include "gui/control.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace {

struct Pending {
    std::mutex lock;
    std::unordered_map<const Control*, ControlImageMaker> makers;
    // Read without the lock by every draw: most draws find nothing kept.
    std::atomic<int32_t> count{0};
};

Pending& pending() {
    static Pending p;
    return p;
}

// Takes the maker of c out of the table; empty when there is none.
ControlImageMaker takeMaker(const Control& c) {
    Pending& p = pending();
    if (p.count.load(std::memory_order_acquire) == 0) return {};
    std::lock_guard<std::mutex> guard(p.lock);
    auto it = p.makers.find(&c);
    if (it == p.makers.end()) return {};
    ControlImageMaker maker = std::move(it->second);
    p.makers.erase(it);
    p.count.store(int32_t(p.makers.size()), std::memory_order_release);
    return maker;
}

}  // namespace

void setPendingImages(Control& c, ControlImageMaker maker) {
    Pending& p = pending();
    std::lock_guard<std::mutex> guard(p.lock);
    if (maker) p.makers[&c] = std::move(maker);
    else p.makers.erase(&c);
    p.count.store(int32_t(p.makers.size()), std::memory_order_release);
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
    p.count.store(int32_t(p.makers.size()), std::memory_order_release);
}

bool makePendingImages(Control& c) {
    // The maker runs outside the table's lock: it takes the skin's lock and may keep other makers.
    ControlImageMaker maker = takeMaker(c);
    if (!maker) return false;
    maker(c);
    return true;
}

void makePendingImagesIn(ControlList* list) {
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) makePendingImages(list->items[i]);
}

int32_t pendingImageCount() { return pending().count.load(std::memory_order_acquire); }
