// The start screen's handshake: the shell posts its progress texts and waits
// for the start screen's thread to take them, then for the user's choice.
// Both sides only read and write the atomics; the shell polls every millisecond.
#include <chrono>
#include <thread>

#include "app/shell/shell.h"

StartScreenHandshake startScreenHandshake;

void resetStartScreenHandshake(StartScreenHandshake& h) {
    h.showButtons = 0;
    h.choice = kStartNoChoice;
    h.textChanged = 0;
    h.text = u"Starting...";
}

bool postStartText(StartScreenHandshake& h, const char16_t* text) {
    h.text = text;
    h.textChanged = 1;
    for (;;) {
        const int32_t choice = h.choice.load();
        if (choice == kStartScreenClosed) return false;
        if (h.textChanged.load() != 1 || choice == kStartEndedWithoutChoice) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int32_t waitForStartChoice(StartScreenHandshake& h, void (*whileWaiting)()) {
    h.showButtons = 1;
    if (whileWaiting) whileWaiting();
    int32_t choice;
    while ((choice = h.choice.load()) == kStartNoChoice) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return choice;
}

