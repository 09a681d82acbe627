// Small object packages written into a temporary data folder for the
// catalogue's tests: scrambled description files, package data files, place
// lists and object folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "catalogue/catalogue.h"
#include "support/test_stores.h"

namespace catalogue_test {

// One "#TYPE" line: the 16 columns, tab-separated.
inline std::u16string typeLine(const std::u16string& folder, int category, int previewId, int typeNameId,
                               uint32_t flags = 0, int styleCount = 1, float lon = 0, float lat = 0,
                               float realSize = 1) {
    auto n = [](double v) { return utf8ToUtf16(std::to_string(v)); };
    auto i = [](long long v) { return utf8ToUtf16(std::to_string(v)); };
    std::u16string s = folder + u"\t" + i(category) + u"\t" + i(previewId) + u"\t" + i(typeNameId) + u"\t" +
                       i(typeNameId + 500) + u"\t" + i(flags) + u"\t" + n(lon) + u"\t" + n(lat);
    for (int k = 8; k < 12; ++k) s += u"\t" + n(k);
    s += u"\t" + i(styleCount) + u"\t0\t" + n(realSize) + u"\t15";
    return s;
}

struct TestPackage {
    std::u16string file = u"demo.kst";
    std::u16string name = u"demo";
    std::u16string path = u"demo";
    int subcategories = 2;
    int description = 0;
    std::vector<std::u16string> rows;    // "#TYPE" lines
    std::u16string header;               // replaces the key lines when not empty
    bool withData = true;
    uint32_t dataVersion = kPackageDataVersion;
};

inline void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::filesystem::path infoFolder(const std::filesystem::path& data) { return data / "3dpool" / "info"; }

inline std::u16string descriptionText(const TestPackage& p) {
    std::u16string s = p.header;
    if (s.empty())
        s = u"#NAME\t" + p.name + u"\r\n#PATH\t" + p.path + u"\r\n#PRODNAME\t100\r\n#PRODNUM\t7\r\n#MAXTYPES\t" +
            utf8ToUtf16(std::to_string(p.subcategories)) + u"\r\n#DESCRIPTION\t" +
            utf8ToUtf16(std::to_string(p.description)) + u"\r\n#TYPE\r\n";
    for (const std::u16string& r : p.rows) s += r + u"\r\n";
    return s;
}

// A preview: grey-58 ground with an opaque square of the given colour in the middle.
inline std::vector<uint8_t> testPreview(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(kPreviewBytes);
    for (int y = 0; y < kPreviewHeight; ++y)
        for (int x = 0; x < kPreviewWidth; ++x) {
            uint8_t* q = &px[(size_t(y) * kPreviewWidth + x) * 4];
            const bool inside = x >= 40 && x < 72 && y >= 26 && y < 58;
            q[0] = inside ? b : 58;
            q[1] = inside ? g : 58;
            q[2] = inside ? r : 58;
            q[3] = 255;
        }
    return px;
}

// Texts: 100 the package name, 1..subcategories, type names 200+ and style names 700+.
inline PackageDataContent testContent(const TestPackage& p, int previews) {
    PackageDataContent c;
    c.version = p.dataVersion;
    auto add = [&](uint32_t id, const std::u16string& en) {
        c.texts.push_back({id, {u"DE " + en, en, u"FR " + en, u""}});
    };
    add(100, u"Package " + p.name);
    for (int k = 1; k <= p.subcategories; ++k) add(uint32_t(k), u"Sub " + utf8ToUtf16(std::to_string(k)));
    for (int k = 0; k < 40; ++k) add(200 + uint32_t(k), u"Type " + utf8ToUtf16(std::to_string(k)));
    for (int k = 0; k < previews; ++k)
        c.previews.push_back({uint32_t(k), testPreview(uint8_t(200 - k), 20, uint8_t(10 + k))});
    return c;
}

inline void writePackage(const std::filesystem::path& data, const TestPackage& p) {
    writeBytes(infoFolder(data) / nativePath(p.file), scrambleDescription(descriptionText(p)));
    if (p.withData)
        writeBytes(infoFolder(data) / nativePath(p.name + u".kpkg"), buildPackageData(testContent(p, 8)));
}

// The record of a loaded package's row, found by folder name (empty record when none).
inline PoolObjectRecord catalogueRowRecord(const char16_t* path, const char16_t* folder) {
    const int p = packageIndexOf(path);
    for (int r = 0; p >= 0 && r < packageTable[p].rowCount; ++r)
        if (compareText16(typeRowTable[p][r].folderName, folder) == 0) {
            PoolObjectRecord rec{};
            takePoolRow(rec, p, r);
            setPoolRowIndex(rec, r);
            setPoolCategory(rec, typeRowTable[p][r].category);
            return rec;
        }
    return PoolObjectRecord{};
}

// A fresh data folder set as the catalogue's, tables reset.
inline std::filesystem::path freshCatalogue(const char* stem) {
    const std::filesystem::path data = kst_test::makeTempFolder(stem);
    resetCatalogue();
    setCatalogueDataFolder(data);
    setObjectListFolder(data / "lists");
    std::filesystem::create_directories(data / "lists");
    return data;
}

}  // namespace catalogue_test
