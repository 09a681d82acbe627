// gdal_calls.h: the GDAL functions the own-map importer calls, taken from the
// library when an import first needs them. GDAL and the libraries it brings
// (PROJ, GEOS, poppler, xerces and about fifty more) cost every process that
// links them some 18 MB of resident memory from its start, and only an import
// uses them. Private to maps/ownmaps.
#pragma once

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include <string>

struct GdalCalls {
    decltype(&::GDALAllRegister) GDALAllRegister;
    decltype(&::GDALOpen) GDALOpen;
    decltype(&::GDALClose) GDALClose;
    decltype(&::GDALGetRasterXSize) GDALGetRasterXSize;
    decltype(&::GDALGetRasterYSize) GDALGetRasterYSize;
    decltype(&::GDALGetRasterCount) GDALGetRasterCount;
    decltype(&::GDALGetRasterBand) GDALGetRasterBand;
    decltype(&::GDALGetRasterDataType) GDALGetRasterDataType;
    decltype(&::GDALRasterIO) GDALRasterIO;
    decltype(&::GDALGetProjectionRef) GDALGetProjectionRef;
    decltype(&::GDALGetGeoTransform) GDALGetGeoTransform;
    decltype(&::GDALCreateWarpOptions) GDALCreateWarpOptions;
    decltype(&::GDALDestroyWarpOptions) GDALDestroyWarpOptions;
    decltype(&::GDALAutoCreateWarpedVRTEx) GDALAutoCreateWarpedVRTEx;
    decltype(&::OSRNewSpatialReference) OSRNewSpatialReference;
    decltype(&::OSRDestroySpatialReference) OSRDestroySpatialReference;
    decltype(&::OSRImportFromEPSG) OSRImportFromEPSG;
    decltype(&::OSRSetAxisMappingStrategy) OSRSetAxisMappingStrategy;
    decltype(&::OSRExportToWkt) OSRExportToWkt;
    decltype(&::OSRIsGeographic) OSRIsGeographic;
    decltype(&::OSRIsSameEx) OSRIsSameEx;
    decltype(&::OSRGetName) OSRGetName;
    decltype(&::OSRGetAuthorityName) OSRGetAuthorityName;
    decltype(&::OSRGetAuthorityCode) OSRGetAuthorityCode;
    decltype(&::CPLMalloc) CPLMalloc;
    decltype(&::VSIFree) VSIFree;
    decltype(&::CPLErrorReset) CPLErrorReset;
    decltype(&::CPLGetLastErrorMsg) CPLGetLastErrorMsg;
    decltype(&::CPLSetConfigOption) CPLSetConfigOption;
};

// The functions, the library loaded by the first call and kept for the
// process; null when the library or one of them cannot be had, with the
// reason in `problem` (the library's file name and the loader's words).
const GdalCalls* gdalCalls(std::string* problem = nullptr);
