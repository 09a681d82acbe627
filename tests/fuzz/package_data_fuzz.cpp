// Fuzz entry: any bytes as an object package's data file (".kpkg"); every
// text and preview id the file may name is asked for.
#include "fuzz_input.h"
#include "catalogue/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PackageDataStatus status;
    PackageResources* r = openPackageResources(kst_fuzz::writeInput(data, size, "package.kpkg"), &status);
    if (!r) return 0;
    for (uint32_t id = 0; id < 64; ++id) {
        packageApplyEffect(r, id);
        packageApplyEffect(r, kPreviewIdBase + id);
    }
    closePackageResources(r);
    return 0;
}
