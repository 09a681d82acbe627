// bulk_memory.h: large zeroed blocks mapped in one step (private to kst_files).
//
// Touching fresh memory page by page costs a fault per 4 KB page, and on some
// virtual machines each first touch is many times dearer than filling the
// page. A bulk block asks for huge pages and has the kernel map the whole
// block at once; the track table and the bytes of a file being read go here.
#pragma once

#include <cstddef>

// A zeroed block of at least `bytes`, or null when memory is short. Small
// blocks come from calloc; either kind is given back with freeBulk.
void* allocateBulk(size_t bytes);
// Gives back a block of allocateBulk (null does nothing); `bytes` as asked.
void freeBulk(void* block, size_t bytes);
