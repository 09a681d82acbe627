// platform.h: the Linux services every subsystem may use, without X11.
//
// Sections
//   1. UTF-16 text in fixed buffers (the program's strings are char16_t)
//   2. UTF-16 <-> UTF-8 conversion (the only place that converts)
//   3. Paths: UTF-16 relative paths joined in fixed buffers, native paths
//   4. Host checks
//   5. Special folders (the common application data folder)
//   6. Registry file (read-only installation values)
//   7. Whole-file writes (temporary file, then rename)
//
// Window, event and painting services live in platform/x11/ (kst_platform_x11);
// nothing here includes an X11 or OpenSceneGraph header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// ---- 4. Host checks ---------------------------------------------------------
// Records are dumped to files as they lie in memory: little-endian x86-64 only.
static_assert(sizeof(void*) == 8, "the program is built for 64-bit hosts");
static_assert(sizeof(char16_t) == 2, "UTF-16 units are 2 bytes");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "records are little-endian dumps: the host must be little-endian"
#endif

// ---- 1. UTF-16 text in fixed buffers ---------------------------------------
// Length up to the terminator, never reading past `capacity` units.
size_t textLength16(const char16_t* s, size_t capacity = SIZE_MAX);
// Copies src into dst[capacity], cut to fit, always terminated. Returns the
// units copied (without the terminator). capacity 0 writes nothing.
size_t copyText16(char16_t* dst, size_t capacity, const char16_t* src);
size_t copyText16(char16_t* dst, size_t capacity, std::u16string_view src);
// Appends src to the text in dst[capacity]; false (dst unchanged) if it would not fit.
bool appendText16(char16_t* dst, size_t capacity, std::u16string_view src);
// Forces a terminator inside dst[capacity] (for text read from a file).
void terminateText16(char16_t* dst, size_t capacity);
// Compares two terminated texts unit by unit: <0, 0, >0.
int compareText16(const char16_t* a, const char16_t* b);

// ---- 2. UTF-16 <-> UTF-8 ---------------------------------------------------
// Unpaired surrogates and malformed UTF-8 become U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);
std::string utf16ToUtf8(const char16_t* s);  // up to the terminator; null gives ""
std::u16string utf8ToUtf16(std::string_view s);
// Into a fixed buffer, cut on a character boundary, always terminated.
// Returns the units written (without the terminator).
size_t utf8ToUtf16(std::string_view s, char16_t* dst, size_t capacity);

// ---- 3. Paths --------------------------------------------------------------
// The program builds paths as UTF-16 text with '\' separators (folder plus a
// relative part). These helpers join them in fixed buffers and turn them into
// native paths ('/' separators, UTF-8) at the operating-system boundary.

// dst = base + separator + rel (no doubled separator). false, dst unchanged, if
// it would not fit.
bool joinPath16(char16_t* dst, size_t capacity, const char16_t* base, const char16_t* rel);
// A UTF-16 program path as a native path: '\' become '/'.
std::filesystem::path nativePath(const char16_t* path16);
std::filesystem::path nativePath(std::u16string_view path16);
// A native path as UTF-16 program text (separators stay '/').
std::u16string programPath(const std::filesystem::path& p);
// True when `name` is a plain file or folder name: not empty, not "." or
// "..", no '/', '\' or NUL. Names read from files pass this before joining.
bool isPlainName16(std::u16string_view name);
bool isPlainName(std::string_view name);
// True when `name` ends with `extension` (like ".gpx"), letter case ignored
// (ASCII): the program's one extension compare.
bool hasExtension(const char16_t* name, const char16_t* extension);
bool hasExtensionA(const char* name, const char* extension);
// The folder of the running executable (from /proc/self/exe).
std::filesystem::path programFolder();

// ---- 5. Special folders ------------------------------------------------------
// What stands in for the system's special folders. Tests point XDG_DATA_HOME at
// a temporary folder.

enum class FolderStatus { ok, noHome, createFailed };
// The common application data folder: $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share (the home folder from the password database
// when HOME is unset). With create, the folder and its parents are made when
// missing. On failure `folder` is left unchanged.
FolderStatus commonAppDataFolder(std::filesystem::path& folder, bool create);

// ---- 6. Registry file (read only) ----------------------------------------------
// What stands in for the system registry: a UTF-8 text file "registry.ini"
// beside the program, or the file named by $KST_REGISTRY. Sections are named by
// the key path ("[SOFTWARE\Quillmarch\Kestrane\DataBase]"), values are
// NAME=value lines; blank lines and lines starting with ';' or '#' are skipped.
// Key paths and value names compare without regard to ASCII case, as registry
// names do. The program never writes the file.

enum class RegistryStatus { ok, noFile, noValue, tooLong };
// Key and value of the installation data folder.
inline constexpr const char16_t* kRegistryDataBaseKey = u"SOFTWARE\\Quillmarch\\Kestrane\\DataBase";
inline constexpr const char16_t* kRegistryDataBaseValue = u"DATABASEDIR";
// Key prefix (followed by a map name) and value of an installed map's folder.
inline constexpr const char16_t* kRegistryEarthMapsKey = u"SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\";
inline constexpr const char16_t* kRegistryMapDirValue = u"MapDir";

// The registry file in use: $KST_REGISTRY when set and not empty, else
// "registry.ini" in the program's folder.
std::filesystem::path registryFilePath();
// Reads value `name` of key `keyPath` into dst[capacity] (always terminated).
// noFile: the file cannot be read; noValue: key or value missing; tooLong: the
// value does not fit (dst then holds "").
RegistryStatus readRegistryString(const char16_t* keyPath, const char16_t* name,
                                  char16_t* dst, size_t capacity);
// The installation data folder (DATABASEDIR of the DataBase key).
RegistryStatus readDataBaseDir(char16_t* dst, size_t capacity);
// The folder of installed map `mapName` (MapDir of EarthMaps\<mapName>).
RegistryStatus readMapDir(const char16_t* mapName, char16_t* dst, size_t capacity);

// ---- 7. Whole-file writes ------------------------------------------------------
// Writes `size` bytes to a temporary file in the folder of `file`, flushes it
// to disk and renames it over `file`. On any failure the temporary file is
// removed, `file` keeps its old content, and the result is false.
bool writeFileReplacing(const std::filesystem::path& file, const void* data, size_t size);

// The same for a file written in pieces: write() collects the pieces in a
// buffer of `bufferBytes` (larger pieces go straight to the temporary file),
// commit() flushes, syncs once and renames. A writer destroyed before a
// successful commit removes its temporary file and leaves `file` as it was.
class ReplacingFileWriter {
public:
    explicit ReplacingFileWriter(const std::filesystem::path& file, size_t bufferBytes = size_t(1) << 20);
    ~ReplacingFileWriter();
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;
    // True when the temporary file was created.
    bool isOpen() const { return fd_ >= 0; }
    // Appends bytes; false once any write has failed (later writes do nothing).
    bool write(const void* data, size_t size);
    // Flush, fsync, close, rename over the target; false leaves the target as it was.
    bool commit();

private:
    bool flushBuffer();
    std::filesystem::path file_, temp_;
    int fd_ = -1;
    char* buffer_ = nullptr;
    size_t capacity_ = 0, used_ = 0;
    bool failed_ = false;
};
