// photo_gps.h: the GPS position a camera stored in a photo's EXIF data, for
// placing a picture object where the photo was taken. Only the JPEG's APP1
// EXIF block is read (libexif); no pixels are decoded and no message is shown.
#pragma once

#include <cstddef>
#include <cstdint>

// Longitude and latitude (degrees, east and north positive) of the photo at
// `path` (UTF-16): 1 and both written when a coordinate was found, else 0 with
// both untouched. A coordinate tag that is not three unsigned rationals counts
// as 0.0; a position that is not finite or lies beyond 90 degrees latitude or
// 180 degrees longitude gives 0, and so does an EXIF block that is damaged.
int readPhotoGpsPosition(const char16_t* path, double* longitude, double* latitude);

// The same over the photo's bytes in memory.
int readPhotoGpsPositionBytes(const uint8_t* bytes, size_t size, double* longitude, double* latitude);
