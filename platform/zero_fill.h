// zero_fill.h: setting a large table to zero without making its pages resident.
#pragma once

#include <cstddef>

// Sets `bytes` bytes at `data` to zero, writing only the pages of it that hold
// something. The program's fixed-capacity tables are megabytes that a new
// project leaves untouched: a plain memset writes every page of them and the
// system backs each with memory, while a page that is only read stays the
// system's shared page of zeros.
void zeroFill(void* data, size_t bytes);

// Sets `bytes` bytes at `data` to zero and hands the whole pages among them
// back to the system, for a table of the program's own (static, or from the
// heap; not a mapping of a file) that is done with for now: read again, such
// a page is the shared page of zeros, written again it is backed anew.
void zeroAndUnback(void* data, size_t bytes);
