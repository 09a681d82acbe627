// start_screen_internal.h: what the start screen's thread and its promo
// thread share. Private to dialogs/.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "dialogs/start_screen.h"

// The promo thread decodes; the start screen's thread (the owner of the
// window and its display connection) draws. An image waits here until then.
struct PromoExchange {
    std::mutex mutex;
    std::vector<uint8_t> image;      // 640 x 480 x 4 when `ready`
    bool ready = false;
    int32_t entry = -1;              // the entry of the waiting image
    char link[kPromoLineBytes] = {}; // that entry's link
};

// The promo thread's body: list, rotation, until handshake.promoStopRequested.
// languageLine 1..4 picks the image column.
void runPromoThread(StartScreenHandshake& handshake, PromoExchange& exchange, int32_t languageLine);
