// mapped_image.h: pictures of the sky's large images and tables whose pixels
// are a mapping of their own (a file's pages, or anonymous pages), unmapped
// with the picture. Made on a worker thread, such a picture leaves nothing in
// that thread's allocator arena, whose free top the allocator never hands
// back to the system.
#pragma once

#include <cstddef>

#include <sys/mman.h>

#include <osg/Image>

namespace KST {

class MappedImage : public osg::Image {
public:
    // Takes the mapping: the picture unmaps it when it goes.
    MappedImage(void* pages, size_t bytes) : pages_(pages), bytes_(bytes) {}

protected:
    ~MappedImage() override { munmap(pages_, bytes_); }

private:
    void* pages_;
    size_t bytes_;
};

// Private anonymous pages of `bytes` for a buffer (MAP_FAILED when none
// could be had), unmapped with the owner unless released.
class AnonymousPages {
public:
    explicit AnonymousPages(size_t bytes)
        : pages_(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)), bytes_(bytes) {}
    ~AnonymousPages() {
        if (pages_ != MAP_FAILED) munmap(pages_, bytes_);
    }
    AnonymousPages(const AnonymousPages&) = delete;
    AnonymousPages& operator=(const AnonymousPages&) = delete;
    bool valid() const { return pages_ != MAP_FAILED; }
    unsigned char* data() const { return static_cast<unsigned char*>(pages_); }
    size_t size() const { return bytes_; }
    void* release() {
        void* p = pages_;
        pages_ = MAP_FAILED;
        return p;
    }

private:
    void* pages_;
    size_t bytes_;
};

}  // namespace KST
