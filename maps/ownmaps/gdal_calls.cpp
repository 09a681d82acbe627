// The GDAL library opened on first use and its functions looked up by name.
#include "maps/ownmaps/gdal_calls.h"

#include <dlfcn.h>

namespace {

// The library's run-time name (its soname), from the build's GDAL.
constexpr char kGdalLibrary[] = KST_GDAL_LIBRARY;

template <class F>
bool lookUp(void* library, F& slot, const char* name, std::string& missing) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    if (!slot && missing.empty()) missing = name;
    return slot != nullptr;
}

struct LoadedGdal {
    GdalCalls calls{};
    bool usable = false;
    std::string problem;
};

LoadedGdal load() {
    LoadedGdal g;
    void* library = dlopen(kGdalLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        g.problem = std::string(kGdalLibrary) + " cannot be loaded" + (why ? std::string(": ") + why : "");
        return g;
    }
    GdalCalls& c = g.calls;
    std::string missing;
    const bool all =
        lookUp(library, c.GDALAllRegister, "GDALAllRegister", missing) &
        lookUp(library, c.GDALOpen, "GDALOpen", missing) & lookUp(library, c.GDALClose, "GDALClose", missing) &
        lookUp(library, c.GDALGetRasterXSize, "GDALGetRasterXSize", missing) &
        lookUp(library, c.GDALGetRasterYSize, "GDALGetRasterYSize", missing) &
        lookUp(library, c.GDALGetRasterCount, "GDALGetRasterCount", missing) &
        lookUp(library, c.GDALGetRasterBand, "GDALGetRasterBand", missing) &
        lookUp(library, c.GDALGetRasterDataType, "GDALGetRasterDataType", missing) &
        lookUp(library, c.GDALRasterIO, "GDALRasterIO", missing) &
        lookUp(library, c.GDALGetProjectionRef, "GDALGetProjectionRef", missing) &
        lookUp(library, c.GDALGetGeoTransform, "GDALGetGeoTransform", missing) &
        lookUp(library, c.GDALCreateWarpOptions, "GDALCreateWarpOptions", missing) &
        lookUp(library, c.GDALDestroyWarpOptions, "GDALDestroyWarpOptions", missing) &
        lookUp(library, c.GDALAutoCreateWarpedVRTEx, "GDALAutoCreateWarpedVRTEx", missing) &
        lookUp(library, c.OSRNewSpatialReference, "OSRNewSpatialReference", missing) &
        lookUp(library, c.OSRDestroySpatialReference, "OSRDestroySpatialReference", missing) &
        lookUp(library, c.OSRImportFromEPSG, "OSRImportFromEPSG", missing) &
        lookUp(library, c.OSRSetAxisMappingStrategy, "OSRSetAxisMappingStrategy", missing) &
        lookUp(library, c.OSRExportToWkt, "OSRExportToWkt", missing) &
        lookUp(library, c.OSRIsGeographic, "OSRIsGeographic", missing) &
        lookUp(library, c.OSRIsSameEx, "OSRIsSameEx", missing) & lookUp(library, c.OSRGetName, "OSRGetName", missing) &
        lookUp(library, c.OSRGetAuthorityName, "OSRGetAuthorityName", missing) &
        lookUp(library, c.OSRGetAuthorityCode, "OSRGetAuthorityCode", missing) &
        lookUp(library, c.CPLMalloc, "CPLMalloc", missing) & lookUp(library, c.VSIFree, "VSIFree", missing) &
        lookUp(library, c.CPLErrorReset, "CPLErrorReset", missing) &
        lookUp(library, c.CPLGetLastErrorMsg, "CPLGetLastErrorMsg", missing) &
        lookUp(library, c.CPLSetConfigOption, "CPLSetConfigOption", missing);
    g.usable = all;
    if (!all) g.problem = std::string(kGdalLibrary) + " has no function " + missing;
    return g;
}

}  // namespace

const GdalCalls* gdalCalls(std::string* problem) {
    static const LoadedGdal loaded = load();
    if (problem) *problem = loaded.problem;
    return loaded.usable ? &loaded.calls : nullptr;
}
