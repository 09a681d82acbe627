// Zeroing a table without writing its zero pages: every byte that held
// something is zero afterwards, and pages that held only zeros stay unbacked.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "platform/zero_fill.h"
#include "tests/platform/resident_pages.h"

namespace {

constexpr size_t kPage = 4096;

TEST(ZeroFill, ClearsEveryByteThatHeldSomething) {
    // A buffer of five pages; the filled range starts and ends off the page
    // boundaries. Offsets relative to the first page boundary inside it.
    const struct {
        const char* what;
        long start, end;                 // the range given to zeroFill
        std::vector<long> written;       // bytes set to 0xA5 before
    } kCases[] = {
        {"one byte in the middle of a page", 0, 3 * kPage, {kPage + 1000}},
        {"the first and the last byte", 17, 3 * kPage - 5, {17, 3 * kPage - 6}},
        {"bytes on both sides of a boundary", 100, 2 * kPage + 100, {kPage - 1, kPage, 2 * kPage + 99}},
        {"a whole page", 0, 2 * kPage, {}},
        {"a range inside one page", 10, 30, {10, 29}},
    };
    for (const auto& c : kCases) {
        std::vector<unsigned char> buffer(6 * kPage, 0);
        unsigned char* base = buffer.data() + (kPage - reinterpret_cast<uintptr_t>(buffer.data()) % kPage);
        if (c.written.empty()) std::memset(base, 0xA5, kPage);
        for (long at : c.written) base[at] = 0xA5;
        // Bytes just outside the range keep what they hold.
        base[c.end] = 0x5A;
        if (c.start > 0) base[c.start - 1] = 0x5A;
        zeroFill(base + c.start, size_t(c.end - c.start));
        for (long i = c.start; i < c.end; ++i) ASSERT_EQ(base[i], 0) << c.what << ": byte " << i;
        EXPECT_EQ(base[c.end], 0x5A) << c.what << ": the byte after the range";
        if (c.start > 0) EXPECT_EQ(base[c.start - 1], 0x5A) << c.what << ": the byte before the range";
    }
}

TEST(ZeroFill, PagesThatHeldOnlyZerosStayUnbacked) {
    constexpr size_t kPages = 1024;
    void* map = mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* table = static_cast<unsigned char*>(map);
    table[3 * kPage + 5] = 1;
    table[700 * kPage] = 1;
    ASSERT_EQ(ownResidentPages(table, kPages * kPage), 2);
    zeroFill(table, kPages * kPage);
    EXPECT_EQ(ownResidentPages(table, kPages * kPage), 2) << "the two written pages only";
    EXPECT_EQ(table[3 * kPage + 5], 0);
    EXPECT_EQ(table[700 * kPage], 0);
    munmap(map, kPages * kPage);
}

// A table done with for now: every byte of the range reads zero, the bytes
// either side keep theirs, and of its pages only those the range covers in
// part stay backed.
TEST(ZeroFill, ZeroAndUnbackHandsTheWholePagesBack) {
    constexpr size_t kPages = 8;
    const struct {
        const char* what;
        size_t start, end;   // the range, from the mapping's start
        long backedAfter;    // of the eight written pages
    } kCases[] = {
        {"whole pages", kPage, 5 * kPage, 4},
        {"off the boundaries at both ends", kPage + 100, 5 * kPage - 7, 6},
        {"inside one page", 2 * kPage + 10, 2 * kPage + 30, 8},
        {"from one page's end to the next one's start", 3 * kPage - 1, 3 * kPage + 1, 8},
        {"the whole mapping", 0, kPages * kPage, 0},
    };
    for (const auto& c : kCases) {
        void* map = mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        auto* table = static_cast<unsigned char*>(map);
        std::memset(table, 0xA5, kPages * kPage);
        zeroAndUnback(table + c.start, c.end - c.start);
        for (size_t i = 0; i < kPages * kPage; ++i)
            ASSERT_EQ(table[i], i >= c.start && i < c.end ? 0 : 0xA5) << c.what << ": byte " << i;
        // The pages given up are read again above, as the system's page of zeros.
        EXPECT_EQ(ownResidentPages(table, kPages * kPage), c.backedAfter) << c.what;
        munmap(map, kPages * kPage);
    }
}

}  // namespace
