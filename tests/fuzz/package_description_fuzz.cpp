// Fuzz entry: any bytes as a package description file ("3dpool/info/*.kst"):
// its keys into a slot, then its type rows.
#include "fuzz_input.h"
#include "catalogue/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folder = (setCatalogueDataFolder(kst_fuzz::inputFolder()), true);
    (void)folder;
    kst_fuzz::writeInput(data, size, "3dpool/info/fuzz.kst");
    PoolPackage package{};
    PackageStatus why;
    readPackageInfo(u"fuzz.kst", package, &why);
    currentPackage = 0;
    readPackageTypes(u"fuzz.kst");
    return 0;
}
