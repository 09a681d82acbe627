// The extensions given to names typed in save dialogs: one rule, fifteen
// extensions.
#include "files/files.h"

#include "platform/platform.h"

// Makes a typed file name end in a given extension, in place in the caller's buffer; the
// fixed-extension functions below just pass their literal to it. False means the name was left as
// it was.
bool ensureExtension(char16_t* name, size_t capacity, const char16_t* extension) {
    if (!name || capacity == 0) return false;
    const size_t n = textLength16(name, capacity);
    if (n >= capacity) return false;  // not terminated: not a name we may touch
    const size_t k = textLength16(extension);
    if (hasExtension(name, extension)) {  // mixed case matches, digits must be equal
        // The length stays the same, so no room check is needed: for "MAP.PNG", n = 7 and k = 4,
        // and "png" goes over units 4 to 6. The dot already matches, so i starts at 1.
        for (size_t i = 1; i < k; ++i) name[n - k + i] = extension[i];
        return true;
    }
    // The 1 is for the terminator: "track" with ".png" needs 5 + 4 + 1 = 10 units.
    if (n + k + 1 > capacity) return false;
    // Running to i == k copies the terminator too. Another extension is kept, so "a.bmp" becomes
    // "a.bmp.png".
    for (size_t i = 0; i <= k; ++i) name[n + i] = extension[i];
    return true;
}

bool ensurePrjExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".prj"); }
// When this fails, saveFontStyleFile returns before writing anything.
bool ensureFntExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".fnt"); }
bool ensureBmpExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".bmp"); }
bool ensureJpgExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".jpg"); }
bool ensurePngExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".png"); }
bool ensurePpmExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".ppm"); }
bool ensureTgaExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".tga"); }
bool ensureTifExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".tif"); }
bool ensureWebpExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".webp"); }
bool ensureAviExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".avi"); }
bool ensureMovExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".mov"); }
bool ensureMp4Extension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".mp4"); }
bool ensureWmvExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".wmv"); }
bool ensureDvExtension(char16_t* name, size_t capacity) { return ensureExtension(name, capacity, u".dv"); }
// The longest extension here: appending takes 9 free units, terminator included.
bool ensureMbtilesExtension(char16_t* name, size_t capacity) {
    return ensureExtension(name, capacity, u".mbtiles");
}
