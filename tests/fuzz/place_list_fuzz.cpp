// Fuzz entry: any bytes as a package's place list ("<name>gps.xml" beside its
// description), read into the type rows of a package with three rows.
#include <cstring>

#include "fuzz_input.h"
#include "catalogue/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folder = [] {
        setCatalogueDataFolder(kst_fuzz::inputFolder());
        const uint8_t none = 0;
        kst_fuzz::writeInput(&none, 0, "3dpool/info/fuzz.kst");
        return true;
    }();
    (void)folder;
    kst_fuzz::writeInput(data, size, "3dpool/info/fuzzgps.xml");
    currentPackage = 0;
    packageTable[0].rowCount = 3;
    const char16_t* names[3] = {u"tower", u"bridge", u"a"};
    for (int r = 0; r < 3; ++r) {
        std::memset(typeRowTable[0][r].folderName, 0, sizeof typeRowTable[0][r].folderName);
        std::memcpy(typeRowTable[0][r].folderName, names[r], std::char_traits<char16_t>::length(names[r]) * 2);
    }
    readPackageTypes(u"fuzz.kst");
    return 0;
}
