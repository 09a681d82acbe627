// The GDAL library opened on first use and its functions looked up by name.
#include "maps/ownmaps/gdal_calls.h"

#include "platform/shared_library.h"

namespace {

// KST_GDAL_LIBRARY: the library's soname, from the build's GDAL.
bool takeGdalCalls(GdalCalls& c, std::string& problem) {
    // The static keeps the library object beyond this call, because the pointers stored in `c` go
    // on being used after it returns.
    static SharedLibrary library(KST_GDAL_LIBRARY);
    // Each line pairs a field with the exported name to look up. A new GDAL function needs both a
    // field in GdalCalls and a line here.
    library.take(c.GDALAllRegister, "GDALAllRegister");
    library.take(c.GDALOpen, "GDALOpen");
    library.take(c.GDALClose, "GDALClose");
    library.take(c.GDALGetRasterXSize, "GDALGetRasterXSize");
    library.take(c.GDALGetRasterYSize, "GDALGetRasterYSize");
    library.take(c.GDALGetRasterCount, "GDALGetRasterCount");
    library.take(c.GDALGetRasterBand, "GDALGetRasterBand");
    library.take(c.GDALGetRasterDataType, "GDALGetRasterDataType");
    library.take(c.GDALRasterIO, "GDALRasterIO");
    library.take(c.GDALGetProjectionRef, "GDALGetProjectionRef");
    library.take(c.GDALGetGeoTransform, "GDALGetGeoTransform");
    library.take(c.GDALCreateWarpOptions, "GDALCreateWarpOptions");
    library.take(c.GDALDestroyWarpOptions, "GDALDestroyWarpOptions");
    library.take(c.GDALAutoCreateWarpedVRTEx, "GDALAutoCreateWarpedVRTEx");
    library.take(c.OSRNewSpatialReference, "OSRNewSpatialReference");
    library.take(c.OSRDestroySpatialReference, "OSRDestroySpatialReference");
    library.take(c.OSRImportFromEPSG, "OSRImportFromEPSG");
    library.take(c.OSRSetAxisMappingStrategy, "OSRSetAxisMappingStrategy");
    library.take(c.OSRExportToWkt, "OSRExportToWkt");
    library.take(c.OSRIsGeographic, "OSRIsGeographic");
    library.take(c.OSRIsSameEx, "OSRIsSameEx");
    library.take(c.OSRGetName, "OSRGetName");
    library.take(c.OSRGetAuthorityName, "OSRGetAuthorityName");
    library.take(c.OSRGetAuthorityCode, "OSRGetAuthorityCode");
    // GDALDestroyWarpOptions frees the band arrays inside the options, so the importer has to
    // allocate them with GDAL's own allocator.
    library.take(c.CPLMalloc, "CPLMalloc");
    // CPLFree is only a macro for VSIFree, so the real function name is looked up.
    library.take(c.VSIFree, "VSIFree");
    library.take(c.CPLErrorReset, "CPLErrorReset");
    library.take(c.CPLGetLastErrorMsg, "CPLGetLastErrorMsg");
    library.take(c.CPLSetConfigOption, "CPLSetConfigOption");
    // Read after the last take, so that it covers every lookup above.
    problem = library.problem();
    return library.complete();
}

}  // namespace

// The importer's gdal() helper dereferences this result unchecked, so readSource calls here first
// and stops the import on null.
const GdalCalls* gdalCalls(std::string* problem) { return callsOnFirstUse<GdalCalls, takeGdalCalls>(problem); }
