// fp_control.cpp: the x87 control and status words, MXCSR, and double
// classification, acting on the calling thread's floating-point state.
#include "imaging/imaging.h"

#include <immintrin.h>

#include <cstring>

namespace {

// Portable values of the six exception bits (x87 bits 0..5).
constexpr uint32_t kPortableException[6] = {0x10, 0x80000, 0x08, 0x04, 0x02, 0x01};

// Control-word masks and status-word flags share bit positions 0 to 5, so one loop serves both;
// higher bits are ignored. For example, 0x05 (bits 0 and 2) gives 0x10 | 0x08 = 0x18.
uint32_t exceptionsToPortable(uint16_t word) {
    uint32_t p = 0;
    for (int b = 0; b < 6; ++b)
        if (word & (1u << b)) p |= kPortableException[b];
    return p;
}

uint16_t controlFromPortable(uint32_t p) {
    uint16_t w = 0;
    for (int b = 0; b < 6; ++b)
        if (p & kPortableException[b]) w |= uint16_t(1u << b);
    w |= uint16_t(((p >> 8) & 3u) << 10);  // rounding
    const uint32_t prec = p & 0x30000;
    // The two precision encodings run in opposite directions: portable 0 becomes field 3 (64-bit),
    // 0x10000 becomes 2 (53-bit), and 0x20000 becomes 0 (24-bit). 0x30000 also lands on 0, so it
    // reads back as 0x20000.
    w |= uint16_t((prec == 0 ? 3u : prec == 0x10000 ? 2u : 0u) << 8);
    if (p & 0x40000) w |= 1u << 12;
    return w;
}

uint32_t controlToPortable(uint16_t w) {
    uint32_t p = exceptionsToPortable(w);
    p |= uint32_t((w >> 10) & 3u) << 8;
    const uint32_t prec = (w >> 8) & 3u;
    p |= prec == 0 ? 0x20000u : prec == 2 ? 0x10000u : 0u;  // 3 (64-bit) and reserved 1 read as 0
    if (w & (1u << 12)) p |= 0x40000;
    return p;
}

}  // namespace

uint16_t getX87ControlWord() {
    uint16_t w;
    __asm__ __volatile__("fnstcw %0" : "=m"(w));
    return w;
}

void setX87ControlWord(uint16_t value) { __asm__ __volatile__("fldcw %0" : : "m"(value)); }

uint16_t setX87ControlBits(uint16_t value, uint16_t mask) {
    const uint16_t old = getX87ControlWord();
    setX87ControlWord(uint16_t((old & ~mask) | (value & mask)));
    return old;
}

uint16_t updateX87ControlBits(uint16_t value, uint16_t mask) {
    const uint16_t old = getX87ControlWord();
    // value is not masked here, so it must have no bits outside mask; a stray bit would defeat the
    // comparison and reach the control word.
    if ((old & mask) != value) setX87ControlWord(uint16_t((old & ~mask) | value));
    return old;
}

uint16_t getX87StatusWord() {
    uint16_t w;
    __asm__ __volatile__("fnstsw %0" : "=m"(w));
    return w;
}

uint16_t takeX87StatusWord() {
    const uint16_t w = getX87StatusWord();
    // The read has to come first, because fnclex wipes the flags being returned.
    __asm__ __volatile__("fnclex");
    return w;
}

uint32_t setX87ControlPortable(uint32_t value, uint32_t mask) {
    const uint32_t current = controlToPortable(getX87ControlWord());
    const uint32_t next = (current & ~mask) | (value & mask);
    setX87ControlWord(controlFromPortable(next));
    // This is the computed value, not a fresh read of the control word.
    return next;
}

uint32_t getX87StatusPortable() { return exceptionsToPortable(getX87StatusWord()); }

uint32_t takeX87StatusPortable() { return exceptionsToPortable(takeX87StatusWord()); }

uint32_t getMxcsr() { return _mm_getcsr(); }

void setMxcsr(uint32_t value) { _mm_setcsr(value); }

uint32_t setMxcsrBits(uint32_t value, uint32_t mask) {
    const uint32_t old = _mm_getcsr();
    // Setting a reserved MXCSR bit makes the load fault, so value and mask must stay within
    // supported bits.
    _mm_setcsr((old & ~mask) | (value & mask));
    return old;
}

uint32_t setMxcsrRounding(uint32_t mode) {
    const uint32_t old = _mm_getcsr();
    // mode is already in position at bits 13 and 14: 0x1F80 with mode 0x6000 becomes 0x7F80.
    if ((old & 0x6000u) != mode) _mm_setcsr((old & ~0x6000u) | mode);
    return old;
}

uint32_t resetMxcsr() {
    const uint32_t old = _mm_getcsr();
    // All six exceptions masked, flags clear, round to nearest, denormals kept.
    _mm_setcsr(0x1F80);
    return old;
}

__attribute__((target("fxsr"))) int hasDenormalsAreZero() {
    // FXSAVE stores 512 bytes and faults unless the address is 16-byte aligned.
    alignas(16) uint8_t area[512];
    std::memset(area, 0, sizeof(area));
    _fxsave(area);
    uint32_t mask;
    // Bytes 28 to 31 hold MXCSR_MASK; zero means the processor reports no mask, which implies no
    // denormals-are-zero support.
    std::memcpy(&mask, area + 28, 4);
    return mask != 0 && (mask & 0x40) ? 1 : 0;
}

int isNanDouble(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, 8);
    // An all-ones exponent with a zero fraction is infinity, so the fraction must be nonzero too.
    return ((bits >> 52) & 0x7FF) == 0x7FF && (bits & ((uint64_t(1) << 52) - 1)) != 0 ? 1 : 0;
}

int isFiniteDouble(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, 8);
    // Infinities and NaNs share exponent 0x7FF; zeros and denormals have exponent 0 and count as
    // finite.
    return ((bits >> 52) & 0x7FF) == 0x7FF ? 0 : 1;
}
