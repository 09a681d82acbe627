// freeimage_calls.h: the FreeImage functions the export calls (still pictures
// written, the map preview's picture read), taken from the library when one
// of them is first needed: FreeImage and the image libraries it brings
// (OpenEXR, LibRaw, JPEG XR, WebP and others) cost every process that links
// them some 3.6 MB of resident memory from its start. Private to export/.
#pragma once

#include <FreeImage.h>

#include <string>

struct FreeImageCalls {
    decltype(&::FreeImage_Allocate) FreeImage_Allocate;
    decltype(&::FreeImage_Unload) FreeImage_Unload;
    decltype(&::FreeImage_GetScanLine) FreeImage_GetScanLine;
    decltype(&::FreeImage_OpenMemory) FreeImage_OpenMemory;
    decltype(&::FreeImage_SaveToMemory) FreeImage_SaveToMemory;
    decltype(&::FreeImage_AcquireMemory) FreeImage_AcquireMemory;
    decltype(&::FreeImage_CloseMemory) FreeImage_CloseMemory;
    decltype(&::FreeImage_GetFileType) FreeImage_GetFileType;
    decltype(&::FreeImage_Load) FreeImage_Load;
    decltype(&::FreeImage_ConvertTo24Bits) FreeImage_ConvertTo24Bits;
    decltype(&::FreeImage_Rescale) FreeImage_Rescale;
};

// The functions, the library loaded by the first call and kept for the
// process; null when the library or one of them cannot be had, with the
// reason in `problem`. The table's functions take every argument (no defaults).
const FreeImageCalls* freeImageCalls(std::string* problem = nullptr);
