// place_file_builder.h: writes place-file records in memory for the tests.
#pragma once

#include "dialogs/places.h"

#include <cstring>
#include <string>
#include <vector>

// Builds a place file's bytes in memory, so tests can load places without a file. Each add()
// appends a fixed record and two strings of 16-bit units, low byte first, and returns the builder
// for chaining. Countries are two letters packed into one number, "DE" giving 0x4445.
inline uint16_t placeCountry(const char* a2) { return uint16_t((a2[0] << 8) | a2[1]); }

struct PlaceFileBuilder {
    std::vector<uint8_t> bytes;

    void units(const std::u16string& s) {
        for (char16_t c : s) {
            bytes.push_back(uint8_t(c & 0xFF));
            bytes.push_back(uint8_t(c >> 8));
        }
    }
    // A string by the file's rule: an empty one is two 0 units.
    void string(const std::u16string& s) {
        units(s.empty() ? std::u16string(2, u'\0') : s + u'\0');
    }
    PlaceFileBuilder& add(uint16_t country, uint32_t region, const std::u16string& name,
                          const std::u16string& alternates = u"", uint32_t population = 1000,
                          int16_t kind = 0, float lon = 1.0f, float lat = 2.0f) {
        PlaceFileRecord r{lon, lat, population, region, kind, country};
        // The record's memory image is the file format, so PlaceFileRecord's layout decides these
        // bytes.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
        bytes.insert(bytes.end(), p, p + sizeof r);
        string(name);
        string(alternates);
        return *this;
    }
};
