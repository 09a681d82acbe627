// URL streams: a local file, or an HTTP(S) transfer through libcurl's multi
// interface with a blocking read. Two instances, each with its own multi
// handle, so the UI thread and the promo thread never share one.
#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>

#include "maps/ownmaps/ownmaps.h"

namespace {

enum StreamKind : int32_t { kFileStream = 1, kUrlStream = 2 };

struct Instance {
    CURLM* multi = nullptr;
    const std::atomic<int32_t>* abort = nullptr;  // nonzero: blocking reads give up
};
Instance gInstances[2];
long gStallSeconds = 30;

}  // namespace

struct UrlStream {
    int32_t kind;
    FILE* file;
    CURL* easy;
    unsigned char* buffer;
    uint64_t capacity;
    uint64_t buffered;
    int32_t running;  // 1 while the transfer runs
    bool answerChecked;  // the status of the answer delivering data was found 2xx
    Instance* instance;
};

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only a 2xx answer is data; an error page is dropped before it is buffered.
bool answerIsData(UrlStream* s) {
    long code = 0;
    curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &code);
    return code >= 200 && code < 300;
}

size_t writeCallback(char* data, size_t size, size_t nitems, void* user) {
    auto* s = static_cast<UrlStream*>(user);
    size_t n = size * nitems;
    // Redirect bodies never reach this callback, so the first call carries the
    // final answer: its status is checked once per transfer.
    if (!s->answerChecked) {
        if (!answerIsData(s)) return 0;  // ends the transfer
        s->answerChecked = true;
    }
    uint64_t room = s->capacity - s->buffered;
    size_t take = n;
    if (n > room) {
        // Doubling keeps a multi-megabyte answer from being copied once per chunk.
        uint64_t wanted = s->buffered + n;
        uint64_t grownCapacity = s->capacity * 2 > wanted ? s->capacity * 2 : wanted;
        auto* grown = static_cast<unsigned char*>(std::realloc(s->buffer, size_t(grownCapacity)));
        if (!grown) {
            std::fputs("callback buffer grow failed\n", stderr);
            take = size_t(room);
        } else {
            s->buffer = grown;
            s->capacity = grownCapacity;
        }
    }
    if (take) std::memcpy(s->buffer + s->buffered, data, take);
    s->buffered += take;
    return take;
}

// Runs the multi handle once and marks the streams whose transfer ended.
void perform(Instance* inst) {
    int running = 0;
    curl_multi_perform(inst->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(inst->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        UrlStream* s = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&s));
        if (s) s->running = 0;
    }
}

UrlStream* openStream(Instance* inst, const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    auto* s = static_cast<UrlStream*>(std::calloc(1, sizeof(UrlStream)));
    if (!s) return nullptr;
    s->instance = inst;
    if (FILE* f = std::fopen(path, mode)) {
        s->kind = kFileStream;
        s->file = f;
        return s;
    }
    initCurlOnce();
    s->kind = kUrlStream;
    s->easy = curl_easy_init();
    if (!s->easy) {
        std::free(s);
        return nullptr;
    }
    curl_easy_setopt(s->easy, CURLOPT_URL, path);
    curl_easy_setopt(s->easy, CURLOPT_WRITEDATA, s);
    curl_easy_setopt(s->easy, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(s->easy, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(s->easy, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(s->easy, CURLOPT_PRIVATE, s);
    // Web addresses only: no file://, no other scheme, also after a redirect.
    curl_easy_setopt(s->easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(s->easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(s->easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(s->easy, CURLOPT_MAXREDIRS, 5L);
    // A server that accepts and then says nothing must not hang start-up.
    curl_easy_setopt(s->easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(s->easy, CURLOPT_LOW_SPEED_TIME, gStallSeconds);
    curl_easy_setopt(s->easy, CURLOPT_NOSIGNAL, 1L);
    if (!inst->multi) inst->multi = curl_multi_init();
    if (!inst->multi || curl_multi_add_handle(inst->multi, s->easy) != CURLM_OK) {
        curl_easy_cleanup(s->easy);
        std::free(s);
        return nullptr;
    }
    s->running = 1;
    perform(inst);
    if (s->buffered == 0 && !s->running) {
        curl_multi_remove_handle(inst->multi, s->easy);
        curl_easy_cleanup(s->easy);
        std::free(s->buffer);
        std::free(s);
        return nullptr;
    }
    return s;
}

// Waits until `want` bytes are buffered or the transfer has ended.
int32_t fillStream(UrlStream* s, uint64_t want) {
    if (!s->running || s->buffered > want) return 0;
    const std::atomic<int32_t>* abort = s->instance->abort;
    while (s->running && s->buffered < want) {
        if (abort && abort->load()) break;
        long suggested = -1;
        curl_multi_timeout(s->instance->multi, &suggested);
        // libcurl's suggestion when below 2 s, else 1 s; 10 s without one.
        int waitMs = suggested < 0 ? 10000 : suggested >= 2000 ? 1000 : int(suggested);
        if (abort && waitMs > 100) waitMs = 100;   // the abort flag is seen within a tenth of a second
        int numFds = 0;
        if (curl_multi_poll(s->instance->multi, nullptr, 0, waitMs, &numFds) != CURLM_OK) break;
        perform(s->instance);
    }
    return 1;
}

void consume(UrlStream* s, uint64_t n) {
    if (n >= s->buffered) {
        std::free(s->buffer);
        s->buffer = nullptr;
        s->capacity = s->buffered = 0;
        return;
    }
    std::memmove(s->buffer, s->buffer + n, size_t(s->buffered - n));
    s->buffered -= n;
}

uint64_t readStream(void* dst, size_t size, size_t count, UrlStream* s) {
    if (!s || !dst || size == 0) return 0;
    if (s->kind == kFileStream) return std::fread(dst, size, count, s->file);
    if (s->kind != kUrlStream) {
        errno = EBADF;
        return 0;
    }
    uint64_t want = uint64_t(size) * count;
    fillStream(s, want);
    if (s->buffered == 0) return 0;
    uint64_t n = s->buffered < want ? s->buffered : want;
    std::memcpy(dst, s->buffer, size_t(n));
    consume(s, n);
    return n / size;
}

int32_t closeStream(UrlStream* s) {
    if (!s) return -1;
    int32_t result = 0;
    if (s->kind == kFileStream) {
        result = std::fclose(s->file);
    } else if (s->kind == kUrlStream) {
        curl_multi_remove_handle(s->instance->multi, s->easy);
        curl_easy_cleanup(s->easy);
    } else {
        errno = EBADF;
        result = -1;
    }
    std::free(s->buffer);
    std::free(s);
    return result;
}

}  // namespace

void setPromoStreamAbortFlag(const std::atomic<int32_t>* flag) { gInstances[1].abort = flag; }

void setUrlStallSeconds(long seconds) { gStallSeconds = seconds > 0 ? seconds : 1; }

UrlStream* urlStreamOpen(const char* path, const char* mode) { return openStream(&gInstances[0], path, mode); }
uint64_t urlStreamRead(void* dst, size_t size, size_t count, UrlStream* s) { return readStream(dst, size, count, s); }
int32_t urlStreamClose(UrlStream* s) { return closeStream(s); }
UrlStream* promoStreamOpen(const char* path, const char* mode) { return openStream(&gInstances[1], path, mode); }
uint64_t promoStreamRead(void* dst, size_t size, size_t count, UrlStream* s) { return readStream(dst, size, count, s); }
int32_t promoStreamClose(UrlStream* s) { return closeStream(s); }

int32_t promoStreamEof(UrlStream* s) {
    if (s && s->kind == kFileStream) return std::feof(s->file) ? 1 : 0;
    if (s && s->kind == kUrlStream) return s->buffered == 0 && !s->running ? 1 : 0;
    errno = EBADF;
    return -1;
}

char* promoStreamGets(char* buf, int size, UrlStream* s) {
    if (!buf || size < 1 || !s) return nullptr;
    if (s->kind == kFileStream) return std::fgets(buf, size, s->file);
    if (s->kind != kUrlStream) {
        errno = EBADF;
        return nullptr;
    }
    uint64_t want = uint64_t(size - 1);
    fillStream(s, want);
    if (s->buffered == 0) return nullptr;
    uint64_t n = s->buffered < want ? s->buffered : want;
    if (auto* lf = static_cast<unsigned char*>(std::memchr(s->buffer, '\n', size_t(n)))) n = uint64_t(lf - s->buffer) + 1;
    std::memcpy(buf, s->buffer, size_t(n));
    buf[n] = 0;
    consume(s, n);
    return buf;
}

void promoStreamRewind(UrlStream* s) {
    if (!s) return;
    if (s->kind == kFileStream) {
        std::rewind(s->file);
        return;
    }
    if (s->kind != kUrlStream) return;
    curl_multi_remove_handle(s->instance->multi, s->easy);
    std::free(s->buffer);
    s->buffer = nullptr;
    s->capacity = s->buffered = 0;
    s->answerChecked = false;
    s->running = curl_multi_add_handle(s->instance->multi, s->easy) == CURLM_OK ? 1 : 0;
}
