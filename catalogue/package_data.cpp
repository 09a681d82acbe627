// package_data.cpp: the package data files ("<name>.kpkg") that stand in for
// a package's two resource libraries, their loader with the contract of the
// libraries' exported function, and the writer the data tool uses.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include "files/ui_text.h"
#include "catalogue/catalogue.h"

// Reads a package data file into memory, answers lookups by id from it, and builds such files from
// texts and pictures. openPackageResources reads the whole file, checks the header and lets
// parseTexts and parsePreviews copy the contents out, so the file buffer is not needed afterwards.
// packageApplyEffect then hands out pointers into this object, which stay valid until
// closePackageResources deletes it. Both id lists must be strictly ascending, since lookups use a
// binary search; the writer sorts them for that reason.
struct PackageResources {
    struct Text {
        uint32_t id;
        std::u16string language[kPackageDataLanguages];
    };
    struct Preview {
        uint32_t id;
        size_t offset;   // into pixels
    };
    std::vector<Text> texts;          // sorted by id
    std::vector<Preview> previews;    // sorted by id
    std::vector<uint8_t> pixels;      // every preview, writable
};

namespace {

constexpr char kMagic[4] = {'K', 'P', 'K', 'G'};
// An id, four offsets and four lengths: 4 + 4 * 4 * 2 = 36 bytes.
constexpr size_t kTextIndexEntry = 4 + 4 * kPackageDataLanguages * 2;
constexpr size_t kPreviewIndexEntry = 8;
constexpr uint64_t kMaxPackageDataBytes = uint64_t(1) << 30;   // refuse anything larger
// Ids stay below 0x10000 so that text ids and preview ids plus kPreviewIdBase never overlap in
// packageApplyEffect.
constexpr uint32_t kMaxTextId = kPreviewIdBase - 1;

// Copies the bytes in host order, which matches the file on a little-endian machine; memcpy also
// permits unaligned positions. The caller must make sure that four bytes exist at the position.
uint32_t readU32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A range of the file that lies wholly inside it.
bool inside(uint64_t offset, uint64_t bytes, uint64_t size) { return offset <= size && bytes <= size - offset; }

bool readWholeFile(const std::filesystem::path& file, std::vector<uint8_t>& out, PackageDataStatus& status) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        status = PackageDataStatus::missing;
        return false;
    }
    // The lower limit lets openPackageResources read all 32 header bytes without further range
    // checks.
    if (size > kMaxPackageDataBytes || size < kPackageDataHeaderBytes) {
        status = PackageDataStatus::damaged;
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        status = PackageDataStatus::missing;
        return false;
    }
    out.resize(size_t(size));
    if (!in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size))) {
        status = PackageDataStatus::damaged;
        return false;
    }
    return true;
}

// Every text and every preview has bytes of its own in the file, so what the
// index asks for never exceeds the file's size: each count is checked against
// that before anything is allocated for it.
bool parseTexts(const std::vector<uint8_t>& b, uint32_t count, uint32_t indexAt, PackageResources& r) {
    const uint64_t size = b.size();
    // The product is formed in 64 bits, so a huge count cannot wrap round and pass the check.
    if (!inside(indexAt, uint64_t(count) * kTextIndexEntry, size)) return false;
    uint64_t textBytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The four lengths follow the id and the four offsets, so they start 20 bytes into the
        // entry.
        const size_t units = indexAt + size_t(i) * kTextIndexEntry + 4 + 4 * kPackageDataLanguages;
        for (uint32_t l = 0; l < kPackageDataLanguages; ++l) textBytes += uint64_t(readU32(b, units + 4 * l)) * 2;
    }
    // Checking each range alone would not be enough: many entries could point at the same bytes
    // and together demand far more memory than the file's size.
    if (textBytes > size) return false;
    r.texts.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = indexAt + size_t(i) * kTextIndexEntry;
        PackageResources::Text& t = r.texts[i];
        t.id = readU32(b, e);
        // Strictly ascending ids keep findById correct and also rule out duplicates.
        if (t.id > kMaxTextId || (i > 0 && t.id <= r.texts[i - 1].id)) return false;
        for (uint32_t l = 0; l < kPackageDataLanguages; ++l) {
            const uint32_t offset = readU32(b, e + 4 + 4 * l);
            const uint32_t units = readU32(b, e + 4 + 4 * kPackageDataLanguages + 4 * l);
            if (!inside(offset, uint64_t(units) * 2, size)) return false;
            t.language[l].resize(units);
            std::memcpy(t.language[l].data(), b.data() + offset, size_t(units) * 2);
            for (char16_t& c : t.language[l])
                if (c == 0) c = u' ';   // a text is one terminated string
        }
    }
    return true;
}

bool parsePreviews(std::vector<uint8_t>& b, uint32_t count, uint32_t indexAt, PackageResources& r) {
    const uint64_t size = b.size();
    // One picture takes 112 * 84 * 4 = 37,632 bytes, so a count of 10 needs a file of at least
    // 376,320 bytes.
    if (!inside(indexAt, uint64_t(count) * kPreviewIndexEntry, size) || uint64_t(count) * kPreviewBytes > size)
        return false;
    r.previews.resize(count);
    r.pixels.resize(size_t(count) * kPreviewBytes);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = indexAt + size_t(i) * kPreviewIndexEntry;
        const uint32_t id = readU32(b, e), offset = readU32(b, e + 4);
        if (id > kMaxTextId || (i > 0 && id <= r.previews[i - 1].id)) return false;
        if (!inside(offset, kPreviewBytes, size)) return false;
        // The offset refers to the pixels vector, not to the file: picture 2 starts at 75,264. The
        // vector has its final size before this loop.
        r.previews[i] = {id, size_t(i) * kPreviewBytes};
        std::memcpy(r.pixels.data() + r.previews[i].offset, b.data() + offset, kPreviewBytes);
    }
    return true;
}

template <typename T>
const T* findById(const std::vector<T>& items, uint32_t id) {
    // Entries before lo have smaller ids, entries from hi on have equal or larger ones. With ids
    // 3, 7, 9 a search for 7 ends at lo = 1; a search for 10 ends at lo = 3, past the end, and
    // gives null.
    size_t lo = 0, hi = items.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (items[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < items.size() && items[lo].id == id ? &items[lo] : nullptr;
}

}  // namespace

PackageResources* openPackageResources(const std::filesystem::path& file, PackageDataStatus* status) {
    PackageDataStatus local = PackageDataStatus::ok;
    // Lets the code below set a status even when the caller passed null.
    PackageDataStatus& st = status ? *status : local;
    st = PackageDataStatus::ok;
    std::vector<uint8_t> b;
    if (!readWholeFile(file, b, st)) return nullptr;
    if (std::memcmp(b.data(), kMagic, 4) != 0) {
        st = PackageDataStatus::damaged;
        return nullptr;
    }
    const uint32_t version = readU32(b, 4);
    // Tested before the other header fields, so an older file is reported as obsolete even if the
    // rest would not pass. A newer version counts as damaged below.
    if (version < kPackageDataVersion) {
        st = PackageDataStatus::obsolete;
        return nullptr;
    }
    const uint32_t languages = readU32(b, 8), textCount = readU32(b, 12), previewCount = readU32(b, 16);
    const uint32_t textAt = readU32(b, 20), previewAt = readU32(b, 24), fileSize = readU32(b, 28);
    // Held by a unique_ptr so that a half-filled object is freed when parsing fails.
    auto result = std::make_unique<PackageResources>();
    if (version != kPackageDataVersion || languages != kPackageDataLanguages || fileSize != b.size() ||
        !parseTexts(b, textCount, textAt, *result) || !parsePreviews(b, previewCount, previewAt, *result)) {
        st = PackageDataStatus::damaged;
        return nullptr;
    }
    // Ownership passes to the caller, who gives it back through closePackageResources.
    return result.release();
}

void closePackageResources(PackageResources* resources) { delete resources; }

const void* packageApplyEffect(PackageResources* resources, uint32_t id) {
    if (!resources) return nullptr;
    // For example, id 0x10005 asks for preview 5, while id 5 asks for text 5.
    if (id >= kPreviewIdBase) {
        const PackageResources::Preview* p = findById(resources->previews, id - kPreviewIdBase);
        // Points at the stored pixels themselves, so whatever a caller changes there is seen by
        // later calls.
        return p ? resources->pixels.data() + p->offset : nullptr;
    }
    const PackageResources::Text* t = findById(resources->texts, id);
    if (!t) return nullptr;
    const size_t language = size_t(uiTableFor(uiLanguage, userPrimaryLanguage));
    const size_t english = size_t(UiLanguage::english);
    // Refers to the stored string, not a copy, because the returned pointer must outlive this
    // call. If English is empty too, the result is an empty text, not null.
    const std::u16string& text =
        language < kPackageDataLanguages && !t->language[language].empty() ? t->language[language]
                                                                          : t->language[english];
    return text.c_str();
}

std::vector<uint8_t> buildPackageData(const PackageDataContent& content) {
    std::vector<PackageDataContent::Text> texts = content.texts;
    std::vector<PackageDataContent::Preview> previews = content.previews;
    auto byId = [](const auto& a, const auto& b) { return a.id < b.id; };
    // The reader refuses unsorted ids. Equal ids are not merged here, and a file containing them
    // would be refused when opened.
    std::sort(texts.begin(), texts.end(), byId);
    std::sort(previews.begin(), previews.end(), byId);

    std::vector<uint8_t> b(kPackageDataHeaderBytes);
    std::memcpy(b.data(), kMagic, 4);
    putU32(b, 4, content.version);
    putU32(b, 8, kPackageDataLanguages);
    putU32(b, 12, uint32_t(texts.size()));
    putU32(b, 16, uint32_t(previews.size()));
    // The layout is header, text index, preview index, texts, pictures. With 2 texts and 3
    // previews the text index starts at 32, the preview index at 32 + 72 = 104, and the text data
    // at 104 + 24 = 128.
    const size_t textAt = b.size();
    b.resize(textAt + texts.size() * kTextIndexEntry);
    const size_t previewAt = b.size();
    b.resize(previewAt + previews.size() * kPreviewIndexEntry);
    putU32(b, 20, uint32_t(textAt));
    putU32(b, 24, uint32_t(previewAt));
    for (size_t i = 0; i < texts.size(); ++i) {
        const size_t e = textAt + i * kTextIndexEntry;
        putU32(b, e, texts[i].id);
        for (uint32_t l = 0; l < kPackageDataLanguages; ++l) {
            const std::u16string& s = texts[i].language[l];
            // Positions are kept as offsets, not pointers, because each resize may move the
            // buffer.
            const size_t at = b.size();
            b.resize(at + s.size() * 2);
            std::memcpy(b.data() + at, s.data(), s.size() * 2);
            putU32(b, e + 4 + 4 * l, uint32_t(at));
            putU32(b, e + 4 + 4 * kPackageDataLanguages + 4 * l, uint32_t(s.size()));
        }
    }
    for (size_t i = 0; i < previews.size(); ++i) {
        const size_t e = previewAt + i * kPreviewIndexEntry;
        const size_t at = b.size();
        b.resize(at + kPreviewBytes);
        const std::vector<uint8_t>& px = previews[i].bgra;
        // A picture that is too short keeps zero bytes at its end; one that is too long is cut.
        std::memcpy(b.data() + at, px.data(), std::min(px.size(), kPreviewBytes));
        putU32(b, e, previews[i].id);
        putU32(b, e + 4, uint32_t(at));
    }
    // Filled in last, when the final size is known; the loader compares it with the real file
    // size.
    putU32(b, 28, uint32_t(b.size()));
    return b;
}

std::vector<uint8_t> scrambleDescription(std::u16string_view text) {
    std::vector<uint8_t> b(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // XOR with the same key restores the text, so reading uses the same step. 'A' (0x0041)
        // becomes 0x5A7D and is stored as 7D 5A.
        const char16_t u = char16_t(text[i] ^ kDescriptionScrambleKey);
        b[2 * i] = uint8_t(u & 0xFF);
        b[2 * i + 1] = uint8_t(u >> 8);
    }
    return b;
}
