// dv_raw_file.cpp: raw ".dv" files, compressed frames one after the other.
#include "export/dv_encoder.h"
#include "export/movie_internal.h"

#include <cstdio>

// Frames are appended through stdio to a temporary file, which close() commits once everything is
// flushed and otherwise discards. A non-null handle means open: writeFrame() and close() refuse
// without one, and open() refuses while one exists.
struct DvRawFileWriter::File {
    TempMovieFile temp;
    std::FILE* handle = nullptr;
};

DvRawFileWriter::DvRawFileWriter() = default;

// Destruction without close() abandons the recording.
DvRawFileWriter::~DvRawFileWriter() {
    if (file_ && file_->handle) {
        std::fclose(file_->handle);
        file_->temp.discard();
    }
}

bool DvRawFileWriter::open(const std::filesystem::path& path) {
    if (file_ && file_->handle) return false;
    file_ = std::make_unique<File>();
    file_->temp.setTarget(path);
    file_->handle = std::fopen(file_->temp.temp.c_str(), "wb");
    frames_ = 0;
    return file_->handle != nullptr;
}

bool DvRawFileWriter::writeFrame(const uint8_t* frame, size_t bytes) {
    if (!file_ || !file_->handle || !frame) return false;
    if (bytes != kDvFrameBytesNtsc && bytes != kDvFrameBytesPal) return false;
    if (std::fwrite(frame, 1, bytes, file_->handle) != bytes) return false;
    ++frames_;
    return true;
}

bool DvRawFileWriter::close() {
    if (!file_ || !file_->handle) return false;
    const bool flushed = std::fflush(file_->handle) == 0;
    const bool closed = std::fclose(file_->handle) == 0;
    // Cleared on success and failure alike, because fclose has ended the stream either way and the
    // destructor would otherwise close it again.
    file_->handle = nullptr;
    if (!flushed || !closed) {
        file_->temp.discard();
        return false;
    }
    return file_->temp.commit();
}
