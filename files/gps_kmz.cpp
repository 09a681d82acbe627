// gps_kmz.cpp: the KML document inside a KMZ archive (a ZIP file).
//
// The archive is read from memory and its last ".kml" entry is inflated into
// memory: nothing is written to disk, so entry names never become paths (no
// folder to create or clean up, no ".." or absolute names, no links to follow).
// The inflated size is bounded whatever the entry header claims, and the entry's
// CRC is checked when it has been read.
#include "files/gps_reader.h"
#include "platform/platform.h"

#include <unzip.h>

#include <cstring>

namespace {

// Largest KML document taken from an archive; far above real tracks (a
// 100,000-point track is about 10 MB of KML).
constexpr uint64_t kKmzEntryMax = 256ull << 20;
constexpr size_t kKmzBlock = 8192;

struct MemoryZip {
    std::string_view bytes;
    uint64_t pos;
    uint64_t furthest;  // the end of the furthest read: where reading stopped
};

voidpf ZCALLBACK memOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* m = static_cast<MemoryZip*>(stream);
    uint64_t left = m->bytes.size() - m->pos;
    uLong n = size < left ? size : uLong(left);
    if (n) std::memcpy(buf, m->bytes.data() + m->pos, n);
    m->pos += n;
    if (m->pos > m->furthest) m->furthest = m->pos;
    return n;
}

uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream) { return static_cast<MemoryZip*>(stream)->pos; }

long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* m = static_cast<MemoryZip*>(stream);
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
                    : origin == ZLIB_FILEFUNC_SEEK_CUR ? m->pos
                                                       : m->bytes.size();
    if (offset > m->bytes.size() - base) return -1;
    m->pos = base + offset;
    return 0;
}

int ZCALLBACK memClose(voidpf, voidpf) { return 0; }
int ZCALLBACK memError(voidpf, voidpf) { return 0; }

// Finds the last ".kml" file entry (a later one replaces an earlier one):
// 1 found, 0 the directory holds none, -1 the directory cannot be read.
int findLastKml(unzFile zip, unz64_file_pos& found)
{
    bool any = false;
    int r = unzGoToFirstFile(zip);
    while (r == UNZ_OK) {
        unz_file_info64 info;
        char name[513];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            return -1;
        name[sizeof name - 1] = '\0';
        bool folder = info.crc == 0 && info.compressed_size == 0 && info.uncompressed_size == 0;
        if (!folder && hasExtensionA(name, ".kml")) {
            if (unzGetFilePos64(zip, &found) != UNZ_OK) return -1;
            any = true;
        }
        r = unzGoToNextFile(zip);
    }
    if (r != UNZ_END_OF_LIST_OF_FILE) return -1;
    return any ? 1 : 0;
}

bool inflateCurrent(unzFile zip, std::string& out)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    char block[kKmzBlock];
    bool ok = true;
    for (;;) {
        int n = unzReadCurrentFile(zip, block, sizeof block);
        if (n < 0 || out.size() + size_t(n) > kKmzEntryMax) {
            ok = false;
            break;
        }
        if (n == 0) break;
        out.append(block, size_t(n));
    }
    int closed = unzCloseCurrentFile(zip);  // UNZ_CRCERROR when the data was damaged
    return ok && closed == UNZ_OK;
}

}  // namespace

int unpackKmz(std::string_view archive, std::string& kml)
{
    kml.clear();
    MemoryZip source{archive, 0, 0};
    zlib_filefunc64_def io{memOpen, memRead, memWrite, memTell, memSeek, memClose, memError, &source};
    unzFile zip = unzOpen2_64("kmz", &io);
    unz64_file_pos pos{};
    const int entry = zip ? findLastKml(zip, pos) : -1;
    const bool ok = entry == 1 && unzGoToFilePos64(zip, &pos) == UNZ_OK && inflateCurrent(zip, kml);
    if (zip) unzClose(zip);
    // An archive (it starts with a file entry's signature) that cannot be read
    // is damaged; one without a KML document is not a track.
    if (!ok && entry != 0 && archive.substr(0, 4) == std::string_view("PK\x03\x04", 4))
        gpsReportDamage(archive, size_t(source.furthest), false);
    if (!ok) kml.clear();
    return ok ? 0 : -1;
}
