// make_exif_fixture: writes a small JPEG photo carrying chosen EXIF GPS
// entries, well-formed or deliberately malformed, for the tests of the
// photos' GPS position.
//
//   make_exif_fixture <out.jpg> [entry ...]
//
// Each entry is NAME[:TYPE]=VALUE, written into the GPS directory in the
// order given (also where that order is not the tags' own):
//   NAME   latref (1), lat (2), lonref (3), lon (4), or a GPS tag number
//   TYPE   ascii (the default of latref/lonref), rational (the default of
//          lat/lon), srational, long, short, byte
//   VALUE  ascii: the text, stored with its closing zero ("" gives one zero
//          byte); rationals: n/d,n/d,... ; the other types: n,n,...
// Without entries the photo has no EXIF data at all. The EXIF block is made
// by libexif, the picture (8 x 8, grey) by libjpeg.
#include <libexif/exif-data.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>   // after <cstdio> and <cstddef>, which it needs

namespace {

bool fail(const std::string& message) {
    std::fprintf(stderr, "make_exif_fixture: %s\n", message.c_str());
    return false;
}

struct Entry {
    ExifTag tag;
    ExifFormat format;
    unsigned long components = 0;
    std::vector<uint8_t> data;   // in the block's byte order (Intel)
};

bool parseNumber(const std::string& s, long long low, long long high, long long& v) {
    char* end = nullptr;
    errno = 0;
    const long long x = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || *end || errno || x < low || x > high) return false;
    v = x;
    return true;
}

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = s.find(by, from)) != std::string::npos; from = at + 1) out.push_back(s.substr(from, at - from));
    out.push_back(s.substr(from));
    return out;
}

bool formatOf(const std::string& name, ExifFormat& f) {
    static const struct { const char* name; ExifFormat format; } kFormats[] = {
        {"ascii", EXIF_FORMAT_ASCII}, {"rational", EXIF_FORMAT_RATIONAL}, {"srational", EXIF_FORMAT_SRATIONAL},
        {"long", EXIF_FORMAT_LONG},   {"short", EXIF_FORMAT_SHORT},       {"byte", EXIF_FORMAT_BYTE},
    };
    for (const auto& k : kFormats)
        if (name == k.name) return f = k.format, true;
    return false;
}

// One command-line entry as a tag, a format and its values' bytes.
bool parseEntry(const std::string& arg, Entry& e) {
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) return fail("entry without '=': " + arg);
    const std::vector<std::string> head = split(arg.substr(0, eq), ':');
    const std::string value = arg.substr(eq + 1);
    if (head.size() > 2) return fail("bad entry name: " + arg);
    const std::string& name = head[0];
    long long id = 0;
    if (name == "latref") e.tag = ExifTag(EXIF_TAG_GPS_LATITUDE_REF), e.format = EXIF_FORMAT_ASCII;
    else if (name == "lat") e.tag = ExifTag(EXIF_TAG_GPS_LATITUDE), e.format = EXIF_FORMAT_RATIONAL;
    else if (name == "lonref") e.tag = ExifTag(EXIF_TAG_GPS_LONGITUDE_REF), e.format = EXIF_FORMAT_ASCII;
    else if (name == "lon") e.tag = ExifTag(EXIF_TAG_GPS_LONGITUDE), e.format = EXIF_FORMAT_RATIONAL;
    else if (parseNumber(name, 0, 0xFFFF, id)) e.tag = ExifTag(id), e.format = EXIF_FORMAT_BYTE;
    else return fail("unknown entry name: " + name);
    if (head.size() == 2 && !formatOf(head[1], e.format)) return fail("unknown type: " + head[1]);

    ExifByteOrder order = EXIF_BYTE_ORDER_INTEL;
    if (e.format == EXIF_FORMAT_ASCII) {
        e.data.assign(value.begin(), value.end());
        e.data.push_back(0);
        e.components = e.data.size();
        return true;
    }
    for (const std::string& part : split(value, ',')) {
        uint8_t bytes[8] = {};
        size_t size = exif_format_get_size(e.format);
        if (e.format == EXIF_FORMAT_RATIONAL || e.format == EXIF_FORMAT_SRATIONAL) {
            const std::vector<std::string> nd = split(part, '/');
            const bool isSigned = e.format == EXIF_FORMAT_SRATIONAL;
            const long long low = isSigned ? INT32_MIN : 0, high = isSigned ? INT32_MAX : UINT32_MAX;
            long long n = 0, d = 0;
            if (nd.size() != 2 || !parseNumber(nd[0], low, high, n) || !parseNumber(nd[1], low, high, d))
                return fail("bad rational in " + arg + ": " + part);
            if (isSigned) exif_set_srational(bytes, order, ExifSRational{ExifSLong(n), ExifSLong(d)});
            else exif_set_rational(bytes, order, ExifRational{ExifLong(n), ExifLong(d)});
        } else {
            const long long high = e.format == EXIF_FORMAT_LONG ? UINT32_MAX : e.format == EXIF_FORMAT_SHORT ? 0xFFFF : 0xFF;
            long long v = 0;
            if (!parseNumber(part, 0, high, v)) return fail("bad number in " + arg + ": " + part);
            if (e.format == EXIF_FORMAT_LONG) exif_set_long(bytes, order, ExifLong(v));
            else if (e.format == EXIF_FORMAT_SHORT) exif_set_short(bytes, order, ExifShort(v));
            else bytes[0] = uint8_t(v);
        }
        e.data.insert(e.data.end(), bytes, bytes + size);
        ++e.components;
    }
    return true;
}

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// libexif writes every directory sorted by tag; the fixtures also need the
// GPS entries in the order given. Each 12-byte record keeps its value or
// offset, so the records are simply put back in that order.
bool restoreEntryOrder(std::vector<uint8_t>& block, const std::vector<Entry>& entries) {
    const size_t tiff = 6;   // after "Exif\0\0"
    auto at = [&](size_t offset, size_t bytes) { return tiff + offset + bytes <= block.size(); };
    if (!at(0, 8) || get16(&block[tiff]) != 0x4949) return fail("libexif wrote no Intel-order block");
    const uint32_t ifd0 = get32(&block[tiff + 4]);
    if (!at(ifd0, 2)) return fail("bad first directory");
    const uint16_t n0 = get16(&block[tiff + ifd0]);
    uint32_t gps = 0;
    for (uint16_t i = 0; i < n0 && at(ifd0 + 2 + 12 * i, 12); ++i) {
        const uint8_t* r = &block[tiff + ifd0 + 2 + 12 * i];
        if (get16(r) == EXIF_TAG_GPS_INFO_IFD_POINTER) gps = get32(r + 8);
    }
    if (gps == 0 || !at(gps, 2)) return fail("no GPS directory written");
    const uint16_t n = get16(&block[tiff + gps]);
    if (n != entries.size() || !at(gps + 2, 12 * size_t(n))) return fail("the GPS directory lost entries");
    uint8_t* records = &block[tiff + gps + 2];
    std::vector<uint8_t> ordered;
    for (const Entry& e : entries)
        for (uint16_t i = 0; i < n; ++i)
            if (get16(records + 12 * i) == e.tag) {
                ordered.insert(ordered.end(), records + 12 * i, records + 12 * i + 12);
                break;
            }
    if (ordered.size() != 12 * size_t(n)) return fail("a GPS entry is missing or given twice");
    std::memcpy(records, ordered.data(), ordered.size());
    return true;
}

bool exifBlock(const std::vector<Entry>& entries, std::vector<uint8_t>& block) {
    ExifData* data = exif_data_new();
    if (!data) return fail("libexif cannot allocate");
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);   // write the entries as they stand
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    ExifContent* gps = data->ifd[EXIF_IFD_GPS];
    bool ok = true;
    for (const Entry& e : entries) {
        if (exif_content_get_entry(gps, e.tag)) {
            ok = fail("GPS tag " + std::to_string(e.tag) + " given twice");
            break;
        }
        ExifEntry* entry = exif_entry_new();
        entry->tag = e.tag;
        entry->format = e.format;
        entry->components = e.components;
        entry->size = unsigned(e.data.size());
        entry->data = static_cast<unsigned char*>(std::malloc(e.data.size() ? e.data.size() : 1));
        if (!e.data.empty()) std::memcpy(entry->data, e.data.data(), e.data.size());
        exif_content_add_entry(gps, entry);
        exif_entry_unref(entry);
    }
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    if (ok) exif_data_save_data(data, &bytes, &size);
    exif_data_unref(data);
    if (!ok) return false;
    if (!bytes || size < 14) {
        std::free(bytes);
        return fail("libexif wrote no EXIF block");
    }
    block.assign(bytes, bytes + size);
    std::free(bytes);
    return restoreEntryOrder(block, entries);
}

// An 8 x 8 mid-grey baseline JPEG.
std::vector<uint8_t> smallJpeg() {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 8, c.image_height = 8, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    uint8_t row[8 * 3];
    std::memset(row, 128, sizeof row);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

// The photo: SOI, the APP1 segment with the EXIF block (when there is one), the rest of the JPEG.
bool writePhoto(const std::string& path, const std::vector<uint8_t>& block) {
    std::vector<uint8_t> jpeg = smallJpeg();
    if (!block.empty()) {
        if (block.size() + 2 > 0xFFFF) return fail("EXIF block too large for one segment");
        const size_t length = block.size() + 2;
        std::vector<uint8_t> app1 = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
        app1.insert(app1.end(), block.begin(), block.end());
        jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    }
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return fail("cannot write " + path);
    const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), f) == jpeg.size();
    if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail("cannot write " + path);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_exif_fixture <out.jpg> [latref|lat|lonref|lon|<tag>[:type]=value ...]\n");
        return 2;
    }
    std::vector<Entry> entries;
    for (int i = 2; i < argc; ++i) {
        Entry e;
        if (!parseEntry(argv[i], e)) return 2;
        entries.push_back(std::move(e));
    }
    std::vector<uint8_t> block;
    if (!entries.empty() && !exifBlock(entries, block)) return 1;
    return writePhoto(argv[1], block) ? 0 : 1;
}
