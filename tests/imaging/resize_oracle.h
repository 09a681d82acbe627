// resize_oracle.h: plain scalar resize written from the resize rules, one
// output pixel at a time (no row buffers, no row reuse, no vector code). Every
// instruction-set build of the resize cores is checked against it.
#pragma once

#include "imaging/imaging.h"

// Same arguments, checks, statuses and output as resizeCore.
ImageStatus oracleResizeCore(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep,
                             ImageRect* srcRoi, void* dst, int32_t dstStep, ImageSize dstSize, double xFactor,
                             double yFactor, double xShift, double yShift, int32_t channels, int32_t layout,
                             int32_t elementType, int32_t planar, int32_t interpolation, int32_t mappingMode);

// Same arguments, checks, statuses and output as resizeSupersampleCore.
ImageStatus oracleSupersampleCore(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect* srcRoi, void* dst,
                                  int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                  int32_t channels, int32_t layout, int32_t elementType, int32_t planar);
