// catalogue_internal.h: helpers shared by the catalogue's own files.
#pragma once

#include <cstddef>

// One plain file-name component (no '/', '\', "..", NUL) of 1 .. units - 1 characters.
bool fitsAsName(const char16_t* text, size_t units);
