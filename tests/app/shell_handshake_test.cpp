// The start screen's handshake with a thread in the start screen's place:
// texts taken in order, the choice ending the wait, a closed or ended start
// screen ending every wait. Needs nothing but app/shell/start_screen_handshake.cpp,
// so it also builds alone under ThreadSanitizer:
//   g++ -std=c++17 -fsanitize=thread -I. app/shell/start_screen_handshake.cpp tests/app/shell_handshake_test.cpp -lgtest -lgtest_main -pthread
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/shell.h"

namespace {

// ---- Handshake -------------------------------------------------------------------------

// A start screen on its own thread: takes every posted text, then answers `choice`
// once the buttons are shown (or at once when `early`).
struct FakeStartScreen {
    StartScreenHandshake& h;
    int32_t choice;
    bool early;
    std::vector<std::u16string> texts;
    std::thread thread;
    FakeStartScreen(StartScreenHandshake& handshake, int32_t c, bool e) : h(handshake), choice(c), early(e) {
        thread = std::thread([this] { run(); });
    }
    ~FakeStartScreen() { finish(); }
    void finish() {
        if (thread.joinable()) thread.join();
    }
    void run() {
        if (early) {
            h.choice = choice;
            return;
        }
        while (h.showButtons.load() == 0) {
            if (h.textChanged.load() == 1) {
                texts.emplace_back(h.text.load());
                h.textChanged = 0;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        h.choice = choice;
    }
};

TEST(StartScreenHandshake, TextsAreTakenInOrderThenTheChoiceEndsTheWait) {
    StartScreenHandshake h;
    resetStartScreenHandshake(h);
    EXPECT_EQ(std::u16string(h.text.load()), u"Starting...");
    std::vector<std::u16string> texts;
    {
        FakeStartScreen screen(h, kStartLastProject, false);
        EXPECT_TRUE(postStartText(h, u"one"));
        EXPECT_TRUE(postStartText(h, u"two"));
        EXPECT_EQ(waitForStartChoice(h), kStartLastProject);
        screen.finish();
        texts = screen.texts;
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"one", u"two"}));
}

TEST(StartScreenHandshake, ClosedOrEndedStartScreensEndTheWaits) {
    struct Row {
        int32_t choice;
        bool postResult;
    } rows[] = {
        {kStartScreenClosed, false},       // the user closed it: start-up ends
        {kStartEndedWithoutChoice, true},  // it ended without a choice: start-up goes on
    };
    for (const Row& r : rows) {
        StartScreenHandshake h;
        resetStartScreenHandshake(h);
        FakeStartScreen screen(h, r.choice, true);
        screen.finish();
        EXPECT_EQ(postStartText(h, u"never taken"), r.postResult) << r.choice;
        EXPECT_EQ(waitForStartChoice(h), r.choice);
    }
}

}  // namespace
