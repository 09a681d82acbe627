// Files that never appear half-written under their real name: written to a
// temporary name in the same folder, flushed to disk, renamed over the target.
#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Writes all of [data, data + size) to fd; false on any error.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

ReplacingFileWriter::ReplacingFileWriter(const std::filesystem::path& file, size_t bufferBytes) : file_(file) {
    if (file.empty() || file.filename().empty()) return;
    // Same folder as the target, so that rename() replaces it in one step.
    temp_ = file;
    temp_ += ".tmp" + std::to_string(::getpid());
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    if (bufferBytes) buffer_ = static_cast<char*>(std::malloc(bufferBytes));
    capacity_ = buffer_ ? bufferBytes : 0;
}

ReplacingFileWriter::~ReplacingFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
    std::free(buffer_);
}

bool ReplacingFileWriter::flushBuffer() {
    if (failed_ || fd_ < 0) return false;
    if (used_ && !writeAll(fd_, buffer_, used_)) failed_ = true;
    used_ = 0;
    return !failed_;
}

bool ReplacingFileWriter::write(const void* data, size_t size) {
    if (failed_ || fd_ < 0) return false;
    if (size == 0) return true;
    const char* p = static_cast<const char*>(data);
    if (size <= capacity_ - used_) {
        std::memcpy(buffer_ + used_, p, size);
        used_ += size;
        return true;
    }
    if (!flushBuffer()) return false;
    if (size < capacity_) {
        std::memcpy(buffer_, p, size);
        used_ = size;
        return true;
    }
    // Blocks as large as the buffer go straight to the file.
    if (!writeAll(fd_, p, size)) failed_ = true;
    return !failed_;
}

bool ReplacingFileWriter::commit() {
    if (fd_ < 0) return false;
    bool ok = flushBuffer() && ::fsync(fd_) == 0;
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    if (ok && std::rename(temp_.c_str(), file_.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp_.c_str());
    failed_ = !ok;
    return ok;
}

bool writeFileReplacing(const std::filesystem::path& file, const void* data, size_t size) {
    ReplacingFileWriter out(file, 0);
    return out.isOpen() && out.write(data, size) && out.commit();
}
