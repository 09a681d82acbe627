// file_bytes.h: a whole file in memory for reading, taken in one step (private
// to kst_files). The project loader and the track import read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// A regular file mapped read-only, or read with a single read() into one
// private buffer when `writable` or where it cannot be mapped. The program's own
// writers replace files by rename, so a mapped file is never cut under a reader.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    // False when the file cannot be opened, is not a regular file or cannot be read.
    bool open(const std::filesystem::path& path, bool writable = false);
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};
