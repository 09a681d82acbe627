/*
 * Checks map list and preview downloads, URL streams, promo line reading and the list address
 * against a local Python server and temporary files. A global environment starts the server before
 * the first test and stores the port it prints; url() builds addresses from that port, so it is of
 * use only once the environment is set up. The download functions leave their results in globals
 * such as mapListText and previewData, which the next call overwrites, so the checks directly
 * follow the call they belong to. The promo line and registry tests make no request.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

namespace {

// The fixture server (tests/ownmaps/fixture_server.py) on 127.0.0.1, started
// once for the suite; it ends when its standard input closes.
class FixtureServer : public ::testing::Environment {
public:
    // Two pipes link parent and child: the server prints its port on one, and the other is its
    // standard input. Reading the port blocks until the server has printed it, so no test starts
    // too early.
    void SetUp() override {
        std::string script = std::string(std::getenv("KST_SOURCE_DIR")) + "/tests/ownmaps/fixture_server.py";
        int toChild[2], fromChild[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(fromChild), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            // The child must not keep the write end of its own standard input, or it would never
            // see end of file there.
            close(toChild[1]);
            close(fromChild[0]);
            execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            // After a failed exec, _exit skips the exit handlers and buffered output inherited
            // from the parent. The pipe then closes, so fscanf below fails instead of waiting.
            _exit(127);
        }
        close(toChild[0]);
        // With this copy left open, fscanf would wait forever for a server that died without
        // printing.
        close(fromChild[1]);
        stdinOfServer_ = toChild[1];
        FILE* out = fdopen(fromChild[0], "r");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fscanf(out, "%d", &port), 1);
        std::fclose(out);
    }
    void TearDown() override {
        // Closing comes first because it is what ends the server; waitpid would otherwise block
        // for good.
        close(stdinOfServer_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    static int port;

private:
    pid_t pid_ = -1;
    int stdinOfServer_ = -1;
};
int FixtureServer::port = 0;
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object and deletes it.
auto* const gServer = ::testing::AddGlobalTestEnvironment(new FixtureServer);

std::string url(const char* path) { return "http://127.0.0.1:" + std::to_string(FixtureServer::port) + path; }

}  // namespace

TEST(Downloads, MapListVariants) {
    struct Case {
        const char* path;
        bool present;
        int32_t units;  // expected length when present
    };
    const std::u16string list = u"\uFEFFBaseLayer\r\nName=Web Base\r\nWWW=1\r\nCachePath=http://tiles.example/base/\r\n"
                                u"#NewMap\r\nImageLayer\r\nName=Web Overlay\r\nWWW=1\r\n";
    // Lengths count 16-bit units, byte order mark included. The byte limit is therefore halved for
    // /big, and the 5 bytes of /short give 2 units.
    const Case cases[] = {
        {"/list", true, int32_t(list.size())},
        {"/odd", true, int32_t(list.size())},           // the odd last byte is no unit
        {"/big", true, int32_t(kMapListMaxBytes / 2)},  // cut at 2 MiB
        {"/html200", false, 0},                         // an error page sent as 200
        {"/html404", false, 0},
        {"/text404", false, 0},                         // not 2xx: not data, whatever it holds
        {"/empty", false, 0},
        {"/short", true, 2},                            // 5 bytes: too short to be a page
        {"/redirect", true, int32_t(list.size())},
        {"/redirect-file", false, 0},                   // no following into file://
        {"/trickle", true, int32_t(list.size())},
        {"/nothing-here", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // /html200 comes right after the successful /big, so its null pointer and zero length also
        // show that a failed download drops the earlier list.
        downloadMapListFrom(url(c.path).c_str());
        EXPECT_EQ(mapListText != nullptr, c.present);
        EXPECT_EQ(mapListLength, c.units);
        if (c.present && std::string(c.path) == "/list") {
            EXPECT_EQ(std::u16string(mapListText, size_t(mapListLength)), list);
        }
    }
    // The last case left no list, so it is fetched again. The counters start at zero so that the
    // counts below come from this parse alone.
    downloadMapListFrom(url("/list").c_str());
    baseMapCount = imageLayerCount = overlayMapCount = 0;
    readMapDescriptions(nullptr, 1);
    ASSERT_EQ(baseMapCount, 1);
    EXPECT_EQ(baseMapList[0].WWW, 1);
    EXPECT_EQ(imageLayerCount, 1);
}

TEST(Downloads, OnlyWebAddressesAndNoHangs) {
    for (const char* bad : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        downloadMapListFrom(bad);
        EXPECT_EQ(mapListText, nullptr) << bad;
    }
    // A server that accepts and then says nothing ends the transfer.
    setUrlStallSeconds(1);
    auto start = std::chrono::steady_clock::now();
    downloadMapListFrom(url("/stall").c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(mapListText, nullptr);
    EXPECT_LT(seconds, 10.0);
    // The limit outlives this test, so later transfers get a longer one again.
    setUrlStallSeconds(30);
}

TEST(Downloads, Previews) {
    downloadPreview(url("/preview").c_str());
    ASSERT_NE(previewData, nullptr);
    EXPECT_EQ(previewSize, 8 + 1024);
    EXPECT_EQ(previewData[0], 0x89);
    // The buffer belongs to the caller. previewData keeps the freed address until the next
    // downloadPreview replaces it, so that function must not free the old buffer itself.
    std::free(previewData);
    downloadPreview(url("/bigpreview").c_str());
    ASSERT_NE(previewData, nullptr);
    EXPECT_EQ(previewSize, int32_t(kPreviewMaxBytes));
    std::free(previewData);
    for (const char* path : {"/html200", "/html404", "/empty"}) {
        downloadPreview(url(path).c_str());
        EXPECT_EQ(previewData, nullptr) << path;
        EXPECT_EQ(previewSize, 0) << path;
    }
}

TEST(UrlStreams, ReadsLinesAndRewinds) {
    // Item reads: 10 bytes with items of 4 give 2 items; the rest is consumed.
    UrlStream* s = urlStreamOpen(url("/promo").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    char buf[64] = {};
    EXPECT_EQ(urlStreamRead(buf, 4, 2, s), 2u);
    EXPECT_EQ(std::string(buf, 8), "first li");
    // The body is 32 bytes; 8 were read above, so asking for 64 gives a short count of 24.
    EXPECT_EQ(urlStreamRead(buf, 1, 64, s), 24u);  // what is left, once the transfer ended
    EXPECT_EQ(urlStreamClose(s), 0);

    UrlStream* p = promoStreamOpen(url("/promo").c_str(), "rb");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(promoStreamGets(buf, 64, p), "first line\r\n");
    EXPECT_STREQ(promoStreamGets(buf, 5, p), "seco");  // at most size - 1 bytes
    promoStreamRewind(p);
    EXPECT_STREQ(promoStreamGets(buf, 64, p), "first line\r\n");
    EXPECT_EQ(promoStreamEof(p), 0);
    while (promoStreamGets(buf, 64, p)) {}
    EXPECT_EQ(promoStreamEof(p), 1);
    EXPECT_EQ(promoStreamClose(p), 0);

    // A path that opens as a file is read from disk.
    std::string file = std::string(std::getenv("KST_SOURCE_DIR")) + "/tests/ownmaps/fixture_server.py";
    UrlStream* f = urlStreamOpen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(urlStreamRead(buf, 1, 2, f), 2u);
    EXPECT_EQ(std::string(buf, 2), "#!");
    EXPECT_EQ(urlStreamClose(f), 0);
    EXPECT_EQ(urlStreamOpen(url("/empty").c_str(), nullptr), nullptr);
}

TEST(PromoLines, CrLfLinesWithinTheText) {
    const std::string text = "one\r\ntwo\r\n" + std::string(700, 'x') + "\r\nlast";
    promoCursor = text.c_str();
    promoTextEnd = text.c_str() + text.size();
    readPromoLine();
    EXPECT_STREQ(promoLine, "one");
    readPromoLine();
    EXPECT_STREQ(promoLine, "two");
    readPromoLine();
    // Of the 700 characters 511 are kept. The other 189 are skipped with the line, since the next
    // read gives "last" and not the remainder.
    EXPECT_EQ(std::strlen(promoLine), 511u);  // cut, never overflowed
    readPromoLine();
    EXPECT_STREQ(promoLine, "last");
    EXPECT_EQ(promoCursor, promoTextEnd);
    readPromoLine();
    EXPECT_STREQ(promoLine, "");
}

TEST(Downloads, ListAddressFromTheRegistryFile) {
    char pattern[] = "/tmp/kst-reg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string reg = std::string(pattern) + "/registry.ini";
    struct Case { const char* ini; const char* expected; };
    // Host alone gives the default folder corvane, and EditionFolder replaces that part of the
    // path. A port is accepted, but a host holding a slash or question mark, a folder with "..",
    // or a file without the MapServer section gives an empty address.
    const Case cases[] = {
        {"[SOFTWARE\\Quillmarch\\Kestrane\\MapServer]\nHost=maps.example.org\n",
         "http://maps.example.org/qmf/kst19/corvane/qmf_list.txt"},
        {"[SOFTWARE\\Quillmarch\\Kestrane\\MapServer]\nHost=maps.example.org:8080\nEditionFolder=c19\n",
         "http://maps.example.org:8080/qmf/kst19/c19/qmf_list.txt"},
        {"[SOFTWARE\\Quillmarch\\Kestrane\\MapServer]\nHost=evil.example/x?\n", ""},
        {"[SOFTWARE\\Quillmarch\\Kestrane\\MapServer]\nHost=a.example\nEditionFolder=../x\n", ""},
        {"[SOFTWARE\\Quillmarch\\Kestrane\\DataBase]\nDATABASEDIR=/x\n", ""},
    };
    setenv("KST_REGISTRY", reg.c_str(), 1);
    for (const auto& c : cases) {
        // The temporary stream truncates the file and closes at the end of the statement, so the
        // new text is on disk before mapListUrl reads it.
        std::ofstream(reg) << c.ini;
        EXPECT_EQ(mapListUrl(), c.expected) << c.ini;
    }
    unsetenv("KST_REGISTRY");
    std::filesystem::remove_all(pattern);
}
