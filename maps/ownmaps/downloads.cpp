// The map-package list, map previews and the promo-line reader.
#include <cstdlib>
#include <cstring>

#include "maps/ownmaps/ownmaps.h"
#include "platform/edition.h"
#include "platform/platform.h"

char16_t* mapListText = nullptr;
int32_t mapListLength = 0;
uint8_t* previewData = nullptr;
int32_t previewSize = 0;
const char* promoCursor = nullptr;
const char* promoTextEnd = nullptr;
char promoLine[512];

namespace {

// An HTML page (a server's error page sent as 200) is not a list or a picture.
bool isHtmlPage(const unsigned char* data, uint64_t size) {
    static const char kDoctype[8] = {'<', '!', 'D', 'O', 'C', 'T', 'Y', 'P'};
    return size >= sizeof kDoctype && std::memcmp(data, kDoctype, sizeof kDoctype) == 0;
}

// Reads at most `limit` bytes of `url` into a new buffer; null when nothing
// usable arrived. The caller owns the buffer.
unsigned char* downloadBounded(const char* url, size_t limit, uint64_t& size) {
    size = 0;
    UrlStream* s = urlStreamOpen(url, "rb");
    if (!s) return nullptr;
    auto* buf = static_cast<unsigned char*>(std::malloc(limit));
    if (!buf) {
        urlStreamClose(s);
        return nullptr;
    }
    size = urlStreamRead(buf, 1, limit, s);
    urlStreamClose(s);
    if (size == 0 || isHtmlPage(buf, size)) {
        std::free(buf);
        size = 0;
        return nullptr;
    }
    return buf;
}

}  // namespace

std::string mapListUrl() {
    static const char16_t* kKey = u"SOFTWARE\\Quillmarch\\Kestrane\\MapServer";
    char16_t host[256];
    if (readRegistryString(kKey, u"Host", host, 256) != RegistryStatus::ok || host[0] == 0) return {};
    std::string folder = currentEdition().mapListFolder;
    char16_t configured[128];
    if (readRegistryString(kKey, u"EditionFolder", configured, 128) == RegistryStatus::ok && configured[0])
        folder = utf16ToUtf8(configured);
    std::string hostText = utf16ToUtf8(host);
    // The host and folder come from a file: no scheme, path or query of their own.
    if (hostText.find_first_of("/?#@ ") != std::string::npos || !isPlainName(folder)) return {};
    return "http://" + hostText + "/qmf/kst19/" + folder + "/qmf_list.txt";
}

void downloadMapListFrom(const char* url) {
    // The list stays for the whole run; a new download replaces the old one.
    std::free(mapListText);
    mapListText = nullptr;
    mapListLength = 0;
    uint64_t size = 0;
    unsigned char* buf = url && *url ? downloadBounded(url, kMapListMaxBytes, size) : nullptr;
    if (!buf) return;
    // An odd last byte is not a whole UTF-16 unit.
    mapListText = reinterpret_cast<char16_t*>(buf);
    mapListLength = int32_t(size / 2);
}

void downloadMapList() { downloadMapListFrom(mapListUrl().c_str()); }

void downloadPreview(const char* url) {
    previewData = nullptr;
    previewSize = 0;
    uint64_t size = 0;
    unsigned char* buf = url && *url ? downloadBounded(url, kPreviewMaxBytes, size) : nullptr;
    if (!buf) return;
    previewData = buf;
    previewSize = int32_t(size);
}

void readPromoLine() {
    promoLine[0] = 0;
    if (!promoCursor) return;
    const char* end = promoTextEnd;
    size_t n = 0;
    const char* p = promoCursor;
    while ((!end || p < end) && *p && *p != '\r') {
        if (n + 1 < sizeof promoLine) promoLine[n++] = *p;  // a longer line is cut
        ++p;
    }
    promoLine[n] = 0;
    if ((!end || p < end) && *p == '\r') ++p;
    if ((!end || p < end) && *p == '\n') ++p;
    promoCursor = p;
}
