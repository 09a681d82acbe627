// image_files.cpp: pictures written by the export: sequence names, extensions
// and the FreeImage save, always under a temporary name renamed over the
// target so that a failed save keeps an older file of that name.
#include <cstdio>
#include <cstring>

#include "export/export_run.h"
#include "export/freeimage_calls.h"
#include "platform/platform.h"

namespace {

// FreeImage format and flags of each ExportImageType (the library's numbers).
struct ImageFormatRow {
    FREE_IMAGE_FORMAT format;
    int flags;                 // JPEG: ORed with the quality
    const char16_t* extension;
};
const ImageFormatRow kImageFormats[] = {
    {FIF_BMP, 0, u".bmp"},
    {FIF_JPEG, JPEG_PROGRESSIVE, u".jpg"},
    {FIF_PNG, PNG_Z_BEST_COMPRESSION, u".png"},
    {FIF_PPM, 0, u".ppm"},
    {FIF_TARGA, 0, u".tga"},
    {FIF_TIFF, TIFF_LZW, u".tif"},
    {FIF_WEBP, WEBP_LOSSLESS, u".webp"},
};
static_assert(sizeof kImageFormats / sizeof kImageFormats[0] == size_t(ExportImageType::Count),
              "one row per image type");
static_assert(FIF_BMP == 0 && FIF_JPEG == 2 && FIF_PNG == 13 && FIF_PPM == 14 && FIF_TARGA == 17 &&
                  FIF_TIFF == 18 && FIF_WEBP == 35,
              "FreeImage's format numbers");

bool validType(int type) { return type >= 0 && type < int(ExportImageType::Count); }

}  // namespace

const char16_t* imageSequenceExtension(int exportImageFormat) {
    return kImageFormats[validType(exportImageFormat) ? exportImageFormat : int(ExportImageType::Jpeg)].extension;
}

std::u16string withImageExtension(const std::u16string& name, const char16_t* extension) {
    const std::u16string ext = extension ? extension : u"";
    if (ext.empty()) return name;
    // The extension already there in any case is written as the format's.
    if (hasExtension(name.c_str(), ext.c_str())) return name.substr(0, name.size() - ext.size()) + ext;
    return name + ext;
}

std::u16string sequenceFileName(const std::u16string& baseName, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", number);
    std::u16string numberText;
    for (const char* p = digits; *p; ++p) numberText += char16_t(*p);
    const size_t dot = baseName.find_last_of(u'.');
    const size_t slash = baseName.find_last_of(u"/\\");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return baseName + u"_" + numberText;
    return baseName.substr(0, dot) + u"_" + numberText + baseName.substr(dot);
}

bool saveBgrImageFile(const std::filesystem::path& file, const uint8_t* bgr, int width, int height,
                      size_t rowStep, int imageType, int jpegQuality, ExportImageType otherAs) {
    if (width <= 0 || height <= 0 || file.empty()) return false;
    const ImageFormatRow& row = kImageFormats[validType(imageType) ? imageType : int(otherAs)];
    const FreeImageCalls* fi = freeImageCalls();
    if (!fi) return false;
    FIBITMAP* bitmap = fi->FreeImage_Allocate(width, height, 24, 0, 0, 0);
    if (!bitmap) return false;
    if (bgr) {
        // FreeImage keeps scan lines bottom up; its 24-bit byte order is B, G, R here.
        for (int r = 0; r < height; ++r)
            std::memcpy(fi->FreeImage_GetScanLine(bitmap, height - 1 - r), bgr + size_t(r) * rowStep,
                        size_t(width) * 3);
    }
    const int flags = row.format == FIF_JPEG ? (jpegQuality | row.flags) : row.flags;
    // Encoded in memory, then written whole beside the target and renamed over it.
    FIMEMORY* memory = fi->FreeImage_OpenMemory(nullptr, 0);
    bool ok = memory && fi->FreeImage_SaveToMemory(row.format, bitmap, memory, flags) != 0;
    fi->FreeImage_Unload(bitmap);
    BYTE* data = nullptr;
    DWORD size = 0;
    ok = ok && fi->FreeImage_AcquireMemory(memory, &data, &size) && data && size > 0;
    ok = ok && writeFileReplacing(file, data, size);
    if (memory) fi->FreeImage_CloseMemory(memory);
    return ok;
}
