// The FreeImage library opened on first use and its functions looked up by name.
#include "export/freeimage_calls.h"

#include "platform/shared_library.h"

namespace {

// KST_FREEIMAGE_SONAME: the library's soname, from the build's FreeImage.
bool takeFreeImageCalls(FreeImageCalls& c, std::string& problem) {
    static SharedLibrary library(KST_FREEIMAGE_SONAME);
    library.take(c.FreeImage_Allocate, "FreeImage_Allocate");
    library.take(c.FreeImage_Unload, "FreeImage_Unload");
    library.take(c.FreeImage_GetScanLine, "FreeImage_GetScanLine");
    library.take(c.FreeImage_OpenMemory, "FreeImage_OpenMemory");
    library.take(c.FreeImage_SaveToMemory, "FreeImage_SaveToMemory");
    library.take(c.FreeImage_AcquireMemory, "FreeImage_AcquireMemory");
    library.take(c.FreeImage_CloseMemory, "FreeImage_CloseMemory");
    library.take(c.FreeImage_GetFileType, "FreeImage_GetFileType");
    library.take(c.FreeImage_Load, "FreeImage_Load");
    library.take(c.FreeImage_ConvertTo24Bits, "FreeImage_ConvertTo24Bits");
    library.take(c.FreeImage_Rescale, "FreeImage_Rescale");
    problem = library.problem();
    return library.complete();
}

}  // namespace

const FreeImageCalls* freeImageCalls(std::string* problem) {
    return callsOnFirstUse<FreeImageCalls, takeFreeImageCalls>(problem);
}
