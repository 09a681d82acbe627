// Driver "xyz": tiles addressed by a URL or folder template with {z}, {x} and
// {y} (or {-y} for rows from the south), read from local files or fetched
// over HTTP with libcurl.
#include "geo/tile_source_drivers.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>

namespace geo {
namespace {

// Turns a tile key into an address by filling in a template, then reads that address as a local
// file or fetches it with libcurl. Opening completes a bare folder or URL into a template and
// settles format and profile; reads fail until it has succeeded. The row goes in counted from the
// north or the south, as the placeholder and the options ask. Downloads gather in the caller's
// buffer under a size limit, and both ways of reading tell a missing tile from a failed read.
constexpr size_t kMaxTileBytes = 32u << 20;  // a larger answer is no tile
constexpr long kConnectTimeoutS = 10, kTransferTimeoutS = 30;

struct Download {
    std::vector<uint8_t>* bytes;
    bool tooLarge = false;
};

size_t collectBytes(char* data, size_t size, size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    size_t n = size * count;
    // Checked before the insert, so the buffer never grows past the limit; exactly 33,554,432
    // bytes still pass. Returning less than n makes libcurl end the transfer with an error.
    if (d->bytes->size() + n > kMaxTileBytes) {
        d->tooLarge = true;
        return 0;  // aborts the transfer
    }
    d->bytes->insert(d->bytes->end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + n);
    return n;
}

void replaceAll(std::string& s, std::string_view from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the pattern
    // cannot loop for ever.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

bool isUrl(const std::string& s) { return s.find("://") != std::string::npos; }

class XyzSource : public TileSource {
public:
    explicit XyzSource(const TileSourceOptions& options) : options_(options) {}

    TileStatus open() override {
        std::string tmpl = options_.url().get();
        if (tmpl.empty()) return TileStatus::Failed;
        // An address without placeholders is taken as a base: "tiles" with format "png" becomes
        // "tiles/{z}/{x}/{y}.png".
        if (tmpl.find('{') == std::string::npos) {
            if (tmpl.back() != '/') tmpl += '/';
            tmpl += "{z}/{x}/{y}." + options_.format().get();
        }
        // The format word may be the tail of the URL ("{z}/{x}/{y}.png").
        std::string fmt = options_.format().get();
        // A format with a brace, dot or slash is no plain word, so the text after the template's
        // last dot is used instead. If that is empty too, open fails below.
        if (fmt.find_first_of("{./") != std::string::npos || fmt.empty()) {
            size_t dot = tmpl.find_last_of('.');
            fmt = dot == std::string::npos ? "" : tmpl.substr(dot + 1);
        }
        format_ = lowerAscii(fmt);
        const std::string& name = options_.profile().isSet() ? options_.profile().get() : "spherical-mercator";
        const Profile* p = profileByName(name);
        if (!p || format_.empty()) return TileStatus::Failed;
        profile_ = p;
        template_ = tmpl;
        opened_ = true;
        return TileStatus::Ok;
    }

    TileStatus readTileBytes(const TileKey& key, std::vector<uint8_t>& bytes) override {
        if (!opened_ || !keyInProfile(*profile_, key)) return TileStatus::Failed;
        uint32_t southRow = tilesHigh(*profile_, key.level) - 1 - key.y;
        std::string where = template_;
        replaceAll(where, "{z}", std::to_string(key.level));
        replaceAll(where, "{x}", std::to_string(key.x));
        replaceAll(where, "{-y}", std::to_string(southRow));
        // {-y} is always the southern row, while {y} becomes so only with invertY: with 8 rows at
        // a level, key.y 2 gives 5.
        replaceAll(where, "{y}", std::to_string(options_.invertY().get() ? southRow : key.y));
        return isUrl(where) ? fetchUrl(where, bytes) : readLocalTile(where, bytes);
    }

private:
    XYZOptions options_;
    std::atomic<bool> opened_{false};
    std::string template_;
};

}  // namespace

TileStatus readLocalTile(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint8_t* buf = nullptr;
    int32_t n = readWholeFile(path.c_str(), &buf);
    if (n > 0) bytes.assign(buf, buf + n);
    std::free(buf);
    // A file that exists but gives no bytes, such as an empty one, is Failed rather than Missing.
    if (n > 0) return TileStatus::Ok;
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? TileStatus::Failed : TileStatus::Missing;
}

TileStatus fetchUrl(const std::string& url, std::vector<uint8_t>& bytes) {
    // A function-local static, so libcurl's global setup runs once, even when several threads
    // fetch their first tile together. Its result is kept, and a failed setup fails each later
    // call.
    static const CURLcode kGlobalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
    bytes.clear();
    if (kGlobalInit != CURLE_OK) return TileStatus::Failed;
    CURL* curl = curl_easy_init();
    if (!curl) return TileStatus::Failed;
    Download d{&bytes};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Map URLs come from project files: only web and local tile addresses.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Leaves out file, so a server's redirect cannot turn the request to a local file.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its timeouts, which does not go well with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutS);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "kst/19");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
    CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    // Tested before the general failures, because a missing local file also sets rc to an error.
    // The body of a 404 answer is dropped, as it is no tile.
    if (rc == CURLE_FILE_COULDNT_READ_FILE || code == 404) {
        bytes.clear();
        return TileStatus::Missing;
    }
    bool httpOk = code == 0 || (code >= 200 && code < 300);  // file:// has no response code
    if (rc != CURLE_OK || !httpOk || d.tooLarge || bytes.empty()) {
        bytes.clear();
        return TileStatus::Failed;
    }
    return TileStatus::Ok;
}

std::unique_ptr<TileSource> makeXyzSource(const TileSourceOptions& options) {
    return std::make_unique<XyzSource>(options);
}

}  // namespace geo
