// The promo list and rotation of the start screen, without a window: the
// list reader on hostile input, the picture loader on odd sizes, and the
// promo thread against the fixture server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "dialogs/start_screen.h"
#include "dialogs/start_screen_internal.h"
#include "files/files.h"
#include "platform/global_lock.h"
#include "promo_fixture.h"

namespace {

// An entry is five CR LF lines: the link, then four picture addresses, which are identical here so
// that the language line does not matter.
std::string entryText(const std::string& link, const std::string& picture) {
    std::string t = link + "\r\n";
    for (int l = 0; l < 4; ++l) t += picture + "\r\n";
    return t;
}
// The first two lines take 12 + 13 = 25 bytes, so the count starts at offset 25. The "no digits"
// case below overwrites exactly that byte.
std::string header(int count) { return "Promo_List\r\nVersion = 1\r\n" + std::to_string(count) + "\r\n"; }

}  // namespace

TEST(PromoList, ReadingStaysInsideTheTextAndTheTable) {
    std::string forty = header(40);
    for (int i = 0; i < 40; ++i) forty += entryText("https://e/" + std::to_string(i), "https://e/p.jpg");
    const std::string longLine = header(1) + entryText("https://e/" + std::string(5000, 'x'), "https://e/p.jpg");
    // The header promises three entries, but the second has just a link and one picture line and
    // the third is absent, so one entry remains.
    const std::string missing = header(3) + entryText("https://e/0", "https://e/p.jpg") + "https://e/1\r\nonly\r\n";
    // substr(2) cuts off the CR LF of the empty link and the literal before it puts one back. The
    // second entry therefore has an empty link followed by four filled lines.
    const std::string emptyLine = header(2) + entryText("https://e/0", "https://e/p.jpg") + "\r\n" +
                                  entryText("", "x").substr(2);
    struct Case {
        const char* what;
        std::string text;
        bool loaded;
        int32_t count;
    };
    // A wrong signature, version or line ending makes the parser return false. Once the header is
    // accepted it returns true, even when a missing number or a bad entry leaves the count at 0.
    // The NUL case passes its length, 40, because a std::string built without one would stop at
    // the NUL after 38 bytes.
    const Case cases[] = {
        {"two entries", header(2) + entryText("https://a/", "https://a/1.jpg") + entryText("http://b/", "https://b/2.jpg"),
         true, 2},
        {"count 0 loads, shows nothing", header(0), true, 0},
        {"40 entries fill the table of 10", forty, true, 10},
        {"a 5,000-byte line is cut", longLine, true, 1},
        {"an entry missing lines is dropped", missing, true, 1},
        {"an empty line drops its entry", emptyLine, true, 1},
        {"no CR LF: one line", "Promo_List\nVersion = 1\n1\nhttps://a/\n", false, 0},
        {"another version", "Promo_List\r\nVersion = 2\r\n0\r\n", false, 0},
        {"not a list", "<html>Promo_List</html>", false, 0},
        {"no digits", header(0).replace(25, 1, "x") + entryText("https://a/", "https://a/1.jpg"), true, 0},
        {"a NUL in the text", std::string("Promo_List\r\nVersion = 1\r\n1\r\nhttps://a/\0\r\n", 40), true, 0},
    };
    for (const Case& c : cases) {
        auto list = std::make_unique<PromoList>();
        // The text is copied to a buffer of its exact size so that AddressSanitizer sees any overread.
        std::vector<char> exact(c.text.begin(), c.text.end());
        EXPECT_EQ(parsePromoList(exact.data(), exact.size(), *list), c.loaded) << c.what;
        EXPECT_EQ(list->count, c.count) << c.what;
        // Kept lines must be terminated inside their fixed arrays, since strlen relies on that.
        for (int32_t i = 0; i < list->count; ++i)
            for (const auto& line : list->entries[i].lines) EXPECT_LT(std::strlen(line), size_t(kPromoLineBytes)) << c.what;
    }
    auto list = std::make_unique<PromoList>();
    ASSERT_TRUE(parsePromoList(longLine.data(), longLine.size(), *list));
    // The link has 10 + 5000 characters, of which 511 are kept. The next line must still be the
    // picture address, so the cut remainder is skipped and not read as a line of its own.
    EXPECT_EQ(std::strlen(list->entries[0].lines[0]), 511u);
    EXPECT_STREQ(list->entries[0].lines[1], "https://e/p.jpg");
}

TEST(PromoList, OnlyWebAddressesAreLinks) {
    // The scheme must be lower case and at the very start, with something after it. Spaces and the
    // control characters 0x01 and 0x7f are refused, and null is accepted as input and gives false.
    const struct { const char* text; bool web; } cases[] = {
        {"https://example.com/offer", true}, {"http://example.com/", true},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {" https://x", false},
        {"https://x y", false}, {"https://x\x01", false}, {"https://x\x7f", false}, {"https://", false},
        {"/etc/passwd", false}, {"HTTPS://x", false}, {"", false}, {nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWebAddress(c.text), c.web) << (c.text ? c.text : "null");
}

TEST(PromoList, LanguagesPickTheirPictures) {
    const struct { int32_t language; uint16_t primary; const char* file; int32_t line; } cases[] = {
        {0, kPrimaryLanguageGerman, "startscreen_ger.jpg", 1}, {0, kPrimaryLanguageFrench, "startscreen_fra.jpg", 3},
        {0, kPrimaryLanguageItalian, "startscreen_ita.jpg", 4}, {0, kPrimaryLanguageEnglish, "startscreen_eng.jpg", 2},
        {0, 99, "startscreen_eng.jpg", 2}, {1, kPrimaryLanguageFrench, "startscreen_ger.jpg", 1},
        {2, 7, "startscreen_eng.jpg", 2}, {3, 7, "startscreen_fra.jpg", 3}, {4, 7, "startscreen_ita.jpg", 4},
        {5, 7, nullptr, 1}, {-1, 7, nullptr, 1},
    };
    for (const auto& c : cases) {
        const char* f = startImageFileName(c.language, c.primary);
        EXPECT_STREQ(f ? f : "", c.file ? c.file : "") << c.language << " " << c.primary;
        EXPECT_EQ(promoLanguageLine(c.language, c.primary), c.line) << c.language << " " << c.primary;
    }
}

TEST(PromoPictures, AnySizeFitsThePromoBuffer) {
    const struct { int w, h; bool loads; } cases[] = {
        {640, 480, true}, {800, 600, true}, {1, 1, true}, {4096, 1, true},
    };
    // Shared by the cases on purpose: 800 x 600 leaves the last pixel red, so the 1 x 1 case
    // passes only if the copy also blackens the area past the picture.
    std::vector<uint8_t> buffer(size_t(kPromoImageWidth) * kPromoImageHeight * 4);
    for (const auto& c : cases) {
        const std::vector<uint8_t> jpeg = solidJpeg(c.w, c.h, 250, 10, 10);
        RgbaImage* image = loadImageRgba(nullptr, jpeg.data(), jpeg.size());
        // Fatal, because the lines below dereference image.
        ASSERT_EQ(image != nullptr, c.loads) << c.w << "x" << c.h;
        EXPECT_EQ(image->width, c.w);
        EXPECT_EQ(image->height, c.h);
        copyIntoPromoBuffer(image, buffer.data());
        freeRgbaImage(image);
        // Blue, green, red, alpha: red inside the picture, black past it.
        EXPECT_GT(buffer[2], 200) << c.w;
        EXPECT_LT(buffer[0], 50) << c.w;
        const size_t last = buffer.size() - 4;
        // The bottom right pixel is red just when the picture covers the full 640 x 480. A 4096 x
        // 1 picture is wide enough but fills one line, so the corner stays black.
        EXPECT_EQ(buffer[last + 2] > 200, c.w >= 640 && c.h >= 480) << c.w;
    }
    const std::vector<uint8_t> whole = solidJpeg(64, 64, 1, 2, 3);
    // The first two are small pictures whose header claims another size. At four bytes a pixel,
    // 60000 x 60000 would need 14.4 billion bytes, more than 32 bits can count. A width of 4097 is
    // one past the 4096 that loads above.
    const struct { const char* what; std::vector<uint8_t> bytes; } refused[] = {
        {"a 60000 x 60000 header", jpegClaiming(solidJpeg(8, 8, 1, 2, 3), 60000, 60000)},
        {"4097 wide", jpegClaiming(solidJpeg(8, 8, 1, 2, 3), 4097, 8)},
        {"cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + 40)},
        {"not a JPEG", std::vector<uint8_t>(100, 0x42)},
        {"empty", {}},
    };
    for (const auto& r : refused) {
        RgbaImage* image = loadImageRgba(nullptr, r.bytes.data(), r.bytes.size());
        // A truncated picture may decode partly (libjpeg fills the rest); a refused one is null.
        if (std::string(r.what) == "cut short") {
            freeRgbaImage(image);
            continue;
        }
        EXPECT_EQ(image, nullptr) << r.what;
        freeRgbaImage(image);
    }
    // With a path and no bytes the loader reads from disk, and a file that does not exist gives
    // null.
    EXPECT_EQ(loadImageRgba(u"/nonexistent/startscreen_eng.jpg", nullptr, 0), nullptr);
    freeRgbaImage(nullptr);
}

// ---- The promo thread against the server ---------------------------------------------------

namespace {

// The thread works on h and exchange by reference, so it must be joined before the fixture is
// destroyed. TearDown sees to that through stop, also when a test ends early on a failed
// assertion.
struct PromoThreadFixture : ::testing::Test {
    PromoServer& server = promoServer();
    StartScreenHandshake h;
    PromoExchange exchange;
    std::thread thread;

    void SetUp() override {
        ASSERT_GT(server.port, 0);
        initGlobalLock();
        programSettings.internetOff = 0;
        // Rotation begins at the second entry, so a thread that ignored the saved index would show
        // entry 0 first and be noticed.
        programSettings.nextPromoIndex = 1;
        // A second between pictures: each one handed over stays long enough for a test
        // thread that a loaded machine leaves waiting to take it before the next one comes.
        promoTiming = {100, 1000};
    }
    void TearDown() override {
        stop();
        // promoTiming is global, so the shortened intervals must not leak into other tests.
        promoTiming = PromoTiming{};
    }
    void start(int32_t line = 2) {
        // Both flags are reset before the thread exists, which lets one test call start repeatedly
        // as long as stop came in between.
        h.promoStopRequested = 0;
        h.promoThreadEnded = 0;
        // std::thread copies its arguments, so std::ref is needed for the thread and the test to
        // share the same objects.
        thread = std::thread(runPromoThread, std::ref(h), std::ref(exchange), line);
    }
    void stop() {
        h.promoStopRequested = 1;
        // The joinable check makes a second call harmless: tests call stop themselves and TearDown
        // calls it again.
        if (thread.joinable()) thread.join();
    }
    // The next picture handed over within ms: its entry, -1 when none came.
    int32_t nextEntry(int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            {
                // The lock is released before the sleep below, so the promo thread can hand over a
                // picture in the meantime.
                std::lock_guard<std::mutex> lock(exchange.mutex);
                if (exchange.ready) {
                    // Clearing the flag consumes the picture, so the next call waits for a new one
                    // and does not report this one twice.
                    exchange.ready = false;
                    return exchange.entry;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    uint8_t redOfPicture() {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        // Pixels are stored blue, green, red, alpha, so byte 2 is the red of the first pixel. It
        // reads 0 before a picture has arrived.
        return exchange.image.empty() ? 0 : exchange.image[2];
    }
};

}  // namespace

TEST_F(PromoThreadFixture, RotatesFromTheSavedIndexAndKeepsIt) {
    server.writePicture("a.jpg", solidJpeg(640, 480, 255, 0, 0));
    server.writePicture("b.jpg", solidJpeg(640, 480, 0, 255, 0));
    server.writePicture("c.jpg", solidJpeg(640, 480, 0, 0, 255));
    server.writeList({"https://a.example/", "https://b.example/", "https://c.example/"},
                     {server.url("a.jpg"), server.url("b.jpg"), server.url("c.jpg")});
    start();
    // From index 1 the order is 1, 2, then back to 0. Of the three pictures only that of entry 0
    // is red, so the colour check below ties the image to its entry.
    EXPECT_EQ(nextEntry(), 1);
    EXPECT_STREQ(exchange.link, "https://b.example/");
    EXPECT_EQ(nextEntry(), 2);
    EXPECT_EQ(nextEntry(), 0);
    EXPECT_GT(redOfPicture(), 200);
    // Joining first makes the thread's final writes visible to the two checks below. The saved
    // index must still be 1 although three pictures were shown.
    stop();
    EXPECT_EQ(h.promoThreadEnded.load(), 1);
    EXPECT_EQ(programSettings.nextPromoIndex, 1);
}

TEST_F(PromoThreadFixture, HostileListsShowNothingUnsafe) {
    // A picture on the local disk that must never be read.
    const fs::path local = server.folder / "local.jpg";
    // A valid picture of full size, so a result of -1 means the address was refused and not that
    // the content failed to decode.
    writeBytes(local, solidJpeg(640, 480, 255, 255, 255));
    server.writePicture("small.jpg", solidJpeg(1, 1, 255, 0, 0));
    server.writePicture("big.jpg", solidJpeg(800, 600, 255, 0, 0));
    server.writePicture("huge.jpg", jpegClaiming(solidJpeg(64, 64, 255, 0, 0), 60000, 60000));
    struct Case {
        const char* what;
        std::string picture;
        int32_t entry;   // the entry shown first, -1 none
    };
    const Case cases[] = {
        {"a local picture", local.string(), -1},
        {"a file address", "file://" + local.string(), -1},
        {"a 1 x 1 picture is padded", server.url("small.jpg"), 0},
        {"an 800 x 600 picture is cropped", server.url("big.jpg"), 0},
        {"a 60000 x 60000 header", server.url("huge.jpg"), -1},
    };
    for (const Case& c : cases) {
        server.writeList({"https://x.example/"}, {c.picture});
        programSettings.nextPromoIndex = 0;
        // Drops a picture the previous case may have left behind, which would otherwise be taken
        // for this case's result.
        exchange.ready = false;
        start();
        // Proving that nothing comes costs the full wait, so those cases get 600 ms, while an
        // expected picture may take up to 10 seconds on a slow machine.
        EXPECT_EQ(nextEntry(c.entry < 0 ? 600 : 10000), c.entry) << c.what;
        stop();
    }
    EXPECT_EQ(server.requests().find("local.jpg"), std::string::npos);
}

TEST_F(PromoThreadFixture, InternetOffMakesNoRequest) {
    server.writePicture("a.jpg", solidJpeg(640, 480, 255, 0, 0));
    server.writeList({"https://a.example/"}, {server.url("a.jpg")});
    // Set before start, so the thread finds it from its first step.
    programSettings.internetOff = 1;
    start();
    EXPECT_EQ(nextEntry(500), -1);
    stop();
    programSettings.internetOff = 0;
    // Not even the list may be requested. The thread must still report its end, because the flag
    // is expected to be set without any download.
    EXPECT_EQ(server.requests(), "");
    EXPECT_EQ(h.promoThreadEnded.load(), 1);
}

TEST_F(PromoThreadFixture, AStallingServerLetsTheThreadEndWithinASecond) {
    server.writeList({"https://a.example/"}, {server.url("a.jpg")});
    server.stall(true);
    start();
    // Gives the thread time to send its list request and get stuck waiting for the reply. The last
    // check confirms that the request did reach the server.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    // Includes the join, so the time measured is how long the thread needs to notice the stop
    // request in the middle of a transfer.
    stop();
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_NE(server.requests().find("promo_list.txt"), std::string::npos);
}
