// Folder trees on POSIX: remove, copy, move and walk, never following links.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

namespace {

// Units in the path buffer that walkDirectory rewrites in place, terminator included, so its
// caller must pass a buffer of at least this size.
constexpr size_t kWalkPathCapacity = 260;

std::string native(const char16_t* path) { return nativePath(path).string(); }

// The names in a folder, without "." and "..", sorted so that every walk and
// copy goes in the same order.
bool listFolder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    // All names are collected and the folder is closed before a caller acts on them, so deleting
    // entries cannot disturb the reading and recursion does not hold a folder open per level.
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

// Adds the owner's write bit and keeps the other mode bits: 0444 becomes 0644. A missing path
// gives false.
bool makeWritable(const std::string& path) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;  // a link has no bits of its own to clear
    return (st.st_mode & S_IWUSR) || chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

// Works depth first and goes on after a failed entry, so false can mean a partly removed tree. The
// start must be a real folder; a link to one is refused.
bool deleteNative(const std::string& folder) {
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // POSIX wants write permission on the folder, not on the file, to remove an entry, so only
    // folders are made writable.
    bool ok = makeWritable(folder);
    std::vector<std::string> names;
    if (!listFolder(folder, names)) return false;
    for (const auto& name : names) {
        std::string entry = folder + "/" + name;
        struct stat est{};
        if (lstat(entry.c_str(), &est) != 0) { ok = false; continue; }
        // lstat reports a link to a folder as a link, so it goes to unlink and its target stays.
        if (S_ISDIR(est.st_mode)) {
            if (!deleteNative(entry)) ok = false;
        } else if (unlink(entry.c_str()) != 0) {
            ok = false;
        }
    }
    if (rmdir(folder.c_str()) != 0) ok = false;
    return ok;
}

bool copyFileExclusive(const std::string& from, const std::string& to, mode_t mode) {
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    // Like the system copy that refuses to overwrite: an existing file stays.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode | S_IWUSR);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) { ok = false; break; }
        // write may take fewer bytes than offered: if 40000 of 65536 go out, the next call sends
        // the remaining 25536 from buf + 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, size_t(n - done));
            if (w <= 0) { ok = false; break; }
            done += w;
        }
        if (!ok) break;
    }
    close(in);
    // close can report a write error that was held back until then, so it counts as well.
    if (close(out) != 0) ok = false;
    // Reached only after O_EXCL created the file here, so this removes a partial copy and not a
    // file that was there before.
    if (!ok) unlink(to.c_str());
    return ok;
}

bool copyNative(const std::string& source, const std::string& destination) {
    bool ok = mkdir(destination.c_str(), 0755) == 0;
    struct stat sst{};
    if (lstat(source.c_str(), &sst) != 0 || !S_ISDIR(sst.st_mode)) return false;
    std::vector<std::string> names;
    if (!listFolder(source, names)) return false;
    for (const auto& name : names) {
        std::string from = source + "/" + name, to = destination + "/" + name;
        struct stat st{};
        if (lstat(from.c_str(), &st) != 0) { ok = false; continue; }
        if (S_ISDIR(st.st_mode)) {
            if (!copyNative(from, to)) ok = false;
        } else if (S_ISLNK(st.st_mode)) {
            // Copied as the link it is, never as what it points to.
            std::vector<char> target(size_t(st.st_size) + 1 + 4096);
            // readlink adds no terminator, so its return value bounds the text. The extra 4096
            // units cover file systems that report a link's size as 0.
            ssize_t n = readlink(from.c_str(), target.data(), target.size() - 1);
            if (n < 0 || symlink(std::string(target.data(), size_t(n)).c_str(), to.c_str()) != 0) ok = false;
        } else if (S_ISREG(st.st_mode)) {
            if (!copyFileExclusive(from, to, st.st_mode & 0777)) ok = false;
        } else {
            ok = false;  // devices, pipes and sockets are not copied
        }
    }
    return ok;
}

// Windows file patterns: "*.*" matches every name; letter case does not count.
bool matchesPattern(const std::string& pattern, const std::string& name) {
    // fnmatch would demand a real dot for "*.*", so "README" needs this shortcut to match.
    if (pattern == "*.*" || pattern == "*") return true;
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

}  // namespace

int32_t clearReadOnly(const char16_t* path) { return path && makeWritable(native(path)) ? 1 : 0; }

int32_t deleteTree(const char16_t* path) { return path && deleteNative(native(path)) ? 1 : 0; }

int32_t copyTree(const char16_t* source, const char16_t* destination) {
    return source && destination && copyNative(native(source), native(destination)) ? 1 : 0;
}

int32_t moveTree(const char16_t* source, const char16_t* destination) {
    int32_t copied = copyTree(source, destination);
    int32_t removed = deleteTree(source);
    return copied && removed ? 1 : 0;
}

// `path` is both input and scratch space: names are written straight after its text, so it must
// end with a separator, and it is not restored on return. The pattern filters what is reported,
// not which subfolders are entered.
bool walkDirectory(char16_t* path, const char16_t* pattern, bool recurse, WalkCallback callback, void* context) {
    if (!path || !pattern || !callback) return true;
    size_t insert = textLength16(path, kWalkPathCapacity);
    if (insert >= kWalkPathCapacity) return true;
    std::string folder = native(path);
    std::string pattern8 = utf16ToUtf8(pattern);
    std::vector<std::string> names;
    if (!listFolder(folder, names)) return true;
    if (insert + textLength16(pattern) < kWalkPathCapacity) {
        for (const auto& name : names) {
            if (!matchesPattern(pattern8, name)) continue;
            std::u16string name16 = utf8ToUtf16(name);
            // Leaves a unit for the terminator: after a 250-unit folder, a name of 9 units fits
            // and one of 10 is skipped.
            if (insert + name16.size() >= kWalkPathCapacity) continue;
            copyText16(path + insert, kWalkPathCapacity - insert, name16);
            struct stat st{};
            if (lstat((folder + "/" + name).c_str(), &st) != 0) continue;
            FindRecord record{S_ISDIR(st.st_mode), S_ISLNK(st.st_mode), uint64_t(st.st_size), path + insert};
            callback(path, record, context);
        }
    }
    if (!recurse || insert + 1 >= kWalkPathCapacity) return true;
    // Subfolders come after this folder's own matches. Because lstat is used, links to folders are
    // not entered, which keeps a link cycle from recursing forever.
    for (const auto& name : names) {
        struct stat st{};
        if (lstat((folder + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::u16string name16 = utf8ToUtf16(name);
        if (insert + 1 + name16.size() >= kWalkPathCapacity) continue;
        copyText16(path + insert, kWalkPathCapacity - insert, name16 + u"/");
        walkDirectory(path, pattern, recurse, callback, context);
    }
    return true;
}
