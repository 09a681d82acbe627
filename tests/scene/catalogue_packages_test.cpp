// The catalogue's packages: tokenizers, description keys and rows, place
// lists, style names, package data files and refused (hostile) packages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue_fixtures.h"
#include "files/message_boxes.h"
#include "files/ui_text.h"

using namespace catalogue_test;

namespace {

// Checks how packages are read, from single tokens up to a whole catalogue load. The token and
// name tests run on bytes made in memory, and the package data tests open single files. The load
// tests write packages into a fresh temporary folder, call loadCatalogue and then look at
// packageTable, the rows and the category items. Language settings, message box services and the
// error log are shared by the whole program, so tests that change the settings or services put
// them back, and the log is cleared before use.
struct ErrorLog {
    static std::vector<std::u16string>& lines() {
        static std::vector<std::u16string> l;
        return l;
    }
    // Joins the first three strings with bars and leaves out the fourth, so a whole error can be
    // compared as one string.
    static void box(const char16_t* a, const char16_t* b, const char16_t* c, const char16_t*) {
        lines().push_back(std::u16string(a) + u"|" + b + u"|" + c);
    }
};

TokenSource sourceOf(const std::vector<uint8_t>& bytes) {
    TokenSource s;
    s.bytes = bytes;
    return s;
}

// Copies the UTF-16 units as they lie in memory, two bytes each and with no byte order mark: three
// characters give six bytes.
std::vector<uint8_t> plainBytes(std::u16string_view text) {
    std::vector<uint8_t> b(text.size() * 2);
    std::memcpy(b.data(), text.data(), b.size());
    return b;
}

// The tokens of a text as "kind:token" items.
std::vector<std::string> tokens(TokenSource s, bool scrambled) {
    std::vector<std::string> out;
    char16_t buf[kTokenUnits];
    // The bound ends the loop even if a tokenizer never reports the end, so such an error shows as
    // a wrong list and not as a hang.
    for (int guard = 0; guard < 100; ++guard) {
        const int kind = scrambled ? readScrambledToken(s, buf) : readPlainToken(s, buf);
        // Added before the end check, because the last token can arrive together with kind -1.
        out.push_back(std::to_string(kind) + ":" + utf16ToUtf8(buf));
        if (kind == -1) break;
    }
    return out;
}

// The expected kinds are 1 for a token that starts with #, 0 for another value, 2 for a line end
// and -1 for the end of the text. In the plain reader an opening quote keeps spaces inside the
// token and is dropped. A quote in the middle, as in x"y", stays, while the closing one ends the
// token.
TEST(CatalogueTokens, ScrambledAndPlainTokenizers) {
    struct Case {
        std::u16string text;
        bool scrambled;
        std::vector<std::string> expected;
    } cases[] = {
        {u"#NAME\tabc\r\n", true, {"1:#NAME", "0:abc", "2:", "-1:"}},
        {u"  a b\r\n\r\n", true, {"0:a", "0:b", "2:", "2:", "-1:"}},
        // Lines ended by a line feed alone run into the next token.
        {u"#PATH x\nnext y\r\n", true, {"1:#PATH", "0:x\nnext", "0:y", "2:", "-1:"}},
        // The end of the file inside a token returns -1 with the token.
        {u"a\tlast", true, {"0:a", "-1:last"}},
        {u"#NAME_ENG \"Red roof\"\r\n", false, {"1:#NAME_ENG", "0:Red roof", "2:", "-1:"}},
        {u"x\"y\" z\r\n", false, {"0:x\"y", "0:z", "2:", "-1:"}},
    };
    for (const Case& c : cases) {
        // Each text is encoded for the reader that will take it; the scrambled reader would not
        // find these tokens in plain bytes.
        const auto bytes = c.scrambled ? scrambleDescription(c.text) : plainBytes(c.text);
        EXPECT_EQ(tokens(sourceOf(bytes), c.scrambled), c.expected) << utf16ToUtf8(c.text);
    }
}

TEST(CatalogueTokens, OverlongTokenIsCutAndMarked) {
    TokenSource s = sourceOf(scrambleDescription(std::u16string(600, u'a') + u"\r\n"));
    char16_t buf[kTokenUnits];
    // A cut token still comes back as an ordinary value, so only the overlong mark tells a caller
    // that text was lost.
    EXPECT_EQ(readScrambledToken(s, buf), 0);
    // One unit of the buffer is kept for the terminating zero.
    EXPECT_EQ(textLength16(buf), size_t(kTokenUnits - 1));
    EXPECT_TRUE(s.overlong);
}

// Setting 0 follows the user's primary language, while 1, 2 and 3 pick German, English and French
// directly. A language without a name in the text falls back to English, as Italian does both
// through setting 0 and through setting 4.
TEST(CatalogueNames, StyleNameOfTheLanguage) {
    const std::u16string all = u"#NAME_GER\tRot\r\n#NAME_ENG \"Dark red\"\r\n#NAME_FRA\tRouge\r\n";
    struct Case {
        std::u16string text;
        int setting;
        uint16_t primary;
        const char* expected;
    } cases[] = {
        {all, 0, kPrimaryLanguageGerman, "Rot"},  {all, 0, kPrimaryLanguageFrench, "Rouge"},
        {all, 0, kPrimaryLanguageItalian, "Dark red"}, {all, 1, 0, "Rot"},
        {all, 2, 0, "Dark red"}, {all, 3, 0, "Rouge"}, {all, 4, 0, "Dark red"},
        {u"#NAME_ENG\tOnly\r\n", 1, 0, "Only"},
        // A key without a value on its line selects nothing on the next.
        {u"#NAME_GER\r\nstray\r\n#NAME_ENG\tE\r\n", 1, 0, "E"},
    };
    // Both globals outlive the test and decide which texts others read. The checks in the loop are
    // EXPECT, which goes on after a failure, so the restore below is reached.
    const int savedLanguage = uiLanguage;
    const uint16_t savedPrimary = userPrimaryLanguage;
    for (const Case& c : cases) {
        uiLanguage = c.setting;
        userPrimaryLanguage = c.primary;
        TokenSource s = sourceOf(plainBytes(c.text));
        EXPECT_EQ(utf16ToUtf8(readLocalizedName(s)), c.expected) << c.setting << " " << c.primary;
    }
    uiLanguage = savedLanguage;
    userPrimaryLanguage = savedPrimary;
}

TEST(CataloguePackageData, TextsPreviewsAndUnknownIds) {
    const auto data = freshCatalogue("kst_catalogue_data");
    TestPackage p;
    // Three previews are written, with ids 0 to 2; the package texts have the ids 100, 1, 2 and
    // 200 to 239.
    writeBytes(data / "p.kpkg", buildPackageData(testContent(p, 3)));
    PackageDataStatus status;
    PackageResources* r = openPackageResources(data / "p.kpkg", &status);
    ASSERT_NE(r, nullptr);
    const int savedLanguage = uiLanguage;
    uiLanguage = 1;
    // Setting 1 is German, and the fixture puts "DE " before the English text in that column.
    EXPECT_EQ(utf16ToUtf8(static_cast<const char16_t*>(packageApplyEffect(r, 100))), "DE Package demo");
    uiLanguage = 4;   // no Italian text: English
    EXPECT_EQ(utf16ToUtf8(static_cast<const char16_t*>(packageApplyEffect(r, 100))), "Package demo");
    uiLanguage = savedLanguage;
    auto* px = static_cast<uint8_t*>(const_cast<void*>(packageApplyEffect(r, kPreviewIdBase + 2)));
    ASSERT_NE(px, nullptr);
    // Pixel 56, 42 lies inside the coloured square, which covers 40 to 71 across and 26 to 57
    // down. Pixels are four bytes with red at offset 2, and preview 2 has red 200 - 2 = 198.
    const size_t centre = (size_t(42) * kPreviewWidth + 56) * 4;
    EXPECT_EQ(px[centre + 2], 198);
    px[0] = 1;   // writable in place
    // A second lookup sees the changed byte, so both calls give the same pixels and not a new
    // copy.
    EXPECT_EQ(static_cast<const uint8_t*>(packageApplyEffect(r, kPreviewIdBase + 2))[0], 1);
    // 99 is no text id, and preview 3 is one past the last; both give null.
    EXPECT_EQ(packageApplyEffect(r, 99), nullptr);
    EXPECT_EQ(packageApplyEffect(r, kPreviewIdBase + 3), nullptr);
    closePackageResources(r);
}

TEST(CataloguePackageData, DamagedFilesAreRefused) {
    const auto data = freshCatalogue("kst_catalogue_damaged");
    TestPackage p;
    // The cases below start from this intact file. Each patch changes a single 32-bit field, so a
    // refusal can be put down to that field alone.
    const std::vector<uint8_t> good = buildPackageData(testContent(p, 2));
    auto patched = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    uint32_t firstPreviewOffset;
    std::memcpy(&firstPreviewOffset, good.data() + (good[24] | good[25] << 8) + 4, 4);
    // Puts the index position together from bytes 24 and 25, low byte first: 0x10 and 0x02 would
    // give 0x0210. This holds while the index starts below 65536. The offset of the first entry
    // lies four bytes into it.
    const size_t previewIndex = good[24] | good[25] << 8;
    // The patched preview offset leaves 100 bytes to the end of the file, too few for one picture,
    // and the size field claims one byte more than there is. Only the older version expects
    // obsolete, since the rest of that file is intact.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        PackageDataStatus expected;
    } cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), PackageDataStatus::damaged},
        {"garbage", std::vector<uint8_t>(4000, 0xAB), PackageDataStatus::damaged},
        {"tiny", std::vector<uint8_t>(good.begin(), good.begin() + 10), PackageDataStatus::damaged},
        {"text count", patched(12, 0xFFFFFFF0u), PackageDataStatus::damaged},
        {"preview count", patched(16, 100000), PackageDataStatus::damaged},
        {"text index", patched(20, uint32_t(good.size() - 4)), PackageDataStatus::damaged},
        {"preview offset", patched(previewIndex + 4, uint32_t(good.size() - 100)), PackageDataStatus::damaged},
        {"text offset", patched(kPackageDataHeaderBytes + 4, 0xFFFFFFFFu), PackageDataStatus::damaged},
        {"size field", patched(28, uint32_t(good.size() + 1)), PackageDataStatus::damaged},
        {"older version", patched(4, kPackageDataVersion - 1), PackageDataStatus::obsolete},
    };
    for (const Case& c : cases) {
        writeBytes(data / "x.kpkg", c.bytes);
        // Starts as ok, so an open that returned null without setting a status would fail the
        // check.
        PackageDataStatus status = PackageDataStatus::ok;
        EXPECT_EQ(openPackageResources(data / "x.kpkg", &status), nullptr) << c.what;
        EXPECT_EQ(status, c.expected) << c.what;
    }
    PackageDataStatus status;
    EXPECT_EQ(openPackageResources(data / "none.kpkg", &status), nullptr);
    EXPECT_EQ(status, PackageDataStatus::missing);
    // Index entries that all name the same bytes: more previews or text than the
    // file can hold are refused before anything is allocated for them (the
    // test's sanitizer allows no allocation over 256 MB).
    const std::filesystem::path inputs =
        std::filesystem::path(std::getenv("KST_TEST_DATA") ? std::getenv("KST_TEST_DATA") : "tests/data") / "fuzz" /
        "package_data";
    for (const char* name : {"preview_count_past_file.kpkg", "text_units_past_file.kpkg"}) {
        // Set back each time; otherwise the damaged status of the file before could hide a status
        // left unset.
        status = PackageDataStatus::ok;
        EXPECT_EQ(openPackageResources(inputs / name, &status), nullptr) << name;
        EXPECT_EQ(status, PackageDataStatus::damaged) << name;
    }
}

TEST(CataloguePackages, KeysRowsAndPlaceList) {
    const auto data = freshCatalogue("kst_catalogue_keys");
    TestPackage p;
    // The header replaces all of the usual key lines, so this package has neither #PRODNUM nor
    // #DESCRIPTION.
    p.header = u"#NAME\tdemo\r\n#PATH\tdemo\tsecond\r\n#PRODNAME\t100\r\n#MAXTYPES\t2\r\n#TYPE\r\n";
    // typeLine gives 16 columns, and four more make a line of 20 tokens.
    std::u16string twenty = typeLine(u"wide", 1, 1, 201) + u"\t16\t17\t18\t19";
    p.rows = {typeLine(u"house", 0, 0, 200), twenty, u"#KEEP", typeLine(u"after_key", 1, 2, 202),
              u"cut\t0\t3\t203\t0\t0\t1\t2\t3\t4", typeLine(u"house", 0, 4, 204, 0, 3)};
    writePackage(data, p);
    // The temporary stream closes at the end of this statement, so the place list is complete on
    // disk before loadCatalogue runs. Only the first point has both coordinates and a matching
    // row.
    std::ofstream(infoFolder(data) / "demogps.xml")
        << "<Points><Point id=\"house\" lon=\"8.5\" lat=\"47.25\"/><Point id=\"nothing\" lon=\"1\" lat=\"2\"/>"
           "<Point id=\"wide\" lon=\"3\"/></Points>";
    loadCatalogue();
    ASSERT_EQ(packageCount, 1);
    const PoolPackage& pk = packageTable[0];
    EXPECT_EQ(utf16ToUtf8(pk.path), "demo");   // the second value of "#PATH" is ignored
    EXPECT_EQ(pk.displayNameId, 100);
    EXPECT_EQ(pk.subcategoryCount, 2);
    EXPECT_EQ(pk.rowCount, 5);                 // every line with a first value, the cut one too
    // The two house rows share a folder name, but only the first gets the point's longitude and
    // HasPlace. A point is thus given to the first row of its name.
    struct Row {
        const char* folder;
        int category, preview;
        float lon;
        uint32_t flags;
    } rows[] = {
        {"house", 0, 0, 8.5f, HasPlace},
        {"wide", 1, 1, 0, 0},          // 20 tokens: 16 stored; no "lat": no place
        {"after_key", 1, 2, 0, 0},     // a key inside "#TYPE" does not end it
        {"house", 0, 4, 0, 0},         // the 10-token line was overwritten by the next one
    };
    // Four rows are checked although five lines were counted, because the cut line's row was
    // filled again by the complete line after it.
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const PoolTypeRow* row = packageRow(0, r);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(utf16ToUtf8(row->folderName), rows[r].folder);
        EXPECT_EQ(row->category, rows[r].category);
        EXPECT_EQ(row->previewId, rows[r].preview);
        EXPECT_EQ(row->placementDefaults[0], rows[r].lon);
        EXPECT_EQ(uint32_t(row->flags), rows[r].flags);
        // 15 is the last of the 16 columns, so this shows that the whole line was read and that
        // the extra values of the wide row did not replace it.
        EXPECT_EQ(row->placementDefaults[7], 15.0f);
    }
    EXPECT_EQ(packageRow(0, 0)->placementDefaults[1], 47.25f);
    EXPECT_EQ(packageRow(0, 3)->styleCount, 3);
    // The package's text 100 comes first, then the two fixed lists; the escaped bytes are a bullet
    // in UTF-8.
    EXPECT_EQ(utf16ToUtf8(catalogueMainCategoryItems()), "Package demo|\xE2\x80\xA2 Favorite|\xE2\x80\xA2 Last used");
}

TEST(CataloguePackages, HostilePackagesAreRefusedWithOneErrorEach) {
    const auto data = freshCatalogue("kst_catalogue_hostile");
    MessageBoxServices boxes{};
    boxes.errorBox = ErrorLog::box;
    setMessageBoxServices(boxes);
    // The log is static and would otherwise still hold lines from an earlier test.
    ErrorLog::lines().clear();
    // File, name and path are given separately, so an error line shows which of them was used.
    auto pkg = [](const char16_t* file, const char16_t* name, const char16_t* path) {
        TestPackage p;
        p.file = file;
        p.name = name;
        p.path = path;
        p.rows = {typeLine(u"obj", 0, 0, 200)};
        return p;
    };
    TestPackage escapeName = pkg(u"a1.kst", u"../x", u"a1");
    TestPackage escapePath = pkg(u"a2.kst", u"a2", u"..");
    TestPackage longName = pkg(u"a3.kst", u"a3", std::u16string(600, u'p').c_str());
    // 32 units are refused although that is far below the 600 of the case before: the limit here
    // is the path's own field.
    TestPackage wideField = pkg(u"a4.kst", u"a4", std::u16string(32, u'q').c_str());
    TestPackage badFolder = pkg(u"a5.kst", u"a5", u"a5");
    badFolder.rows = {typeLine(u"..\\up", 0, 0, 200)};
    TestPackage manyRows = pkg(u"a6.kst", u"a6", u"a6");
    manyRows.rows.assign(10001, u"r\t0");
    // The path differs from the file name because an obsolete package is reported by its path and
    // the damaged ones by file name.
    TestPackage obsolete = pkg(u"a7.kst", u"a7", u"old_one");
    obsolete.dataVersion = kPackageDataVersion - 1;
    TestPackage damaged = pkg(u"a8.kst", u"a8", u"a8");
    TestPackage noData = pkg(u"a9.kst", u"a9", u"a9");
    // A package without its data file gets no line in the expected errors and is not counted
    // either.
    noData.withData = false;
    for (const TestPackage* p : {&escapeName, &escapePath, &longName, &wideField, &badFolder, &manyRows, &obsolete,
                                 &damaged, &noData})
        writePackage(data, *p);
    // Must follow the loop above, which writes a good data file for this package.
    writeBytes(infoFolder(data) / "a8.kpkg", std::vector<uint8_t>(100, 7));
    // 21 good packages: the 21st has no row table and is refused.
    for (int k = 0; k < 21; ++k) {
        // Two digits keep name order equal to number order, so g20 is the one left over.
        const std::u16string n = u"g" + utf8ToUtf16(k < 10 ? "0" + std::to_string(k) : std::to_string(k));
        writePackage(data, pkg((n + u".kst").c_str(), n.c_str(), n.c_str()));
    }
    loadCatalogue();
    EXPECT_EQ(packageCount, kPackagesWithRows);
    EXPECT_EQ(utf16ToUtf8(packageTable[19].path), "g19");
    const std::u16string refused = std::u16string(uiText(44)) + u"|";
    const std::vector<std::u16string> expected = {
        refused + u"a1.kst|" + uiText(46), refused + u"a2.kst|" + uiText(46), refused + u"a3.kst|" + uiText(46),
        refused + u"a4.kst|" + uiText(46), refused + u"a5.kst|" + uiText(46), refused + u"a6.kst|" + uiText(46),
        refused + u"old_one|" + uiText(45), refused + u"a8.kst|" + uiText(46), refused + u"g20.kst|" + uiText(46),
    };
    // Comparing the whole lists also checks the order and catches a package reported twice.
    EXPECT_EQ(ErrorLog::lines(), expected);
    // Nothing was written anywhere by reading.
    EXPECT_FALSE(std::filesystem::exists(data / "x"));
    // Removes the logging box, so later tests do not write into this log.
    setMessageBoxServices(MessageBoxServices{});
}

// A description's ending is found whatever its letter case; other files are no packages.
TEST(CataloguePackages, DescriptionsAreFoundWhateverTheEndingsCase) {
    const auto data = freshCatalogue("kst_catalogue_case");
    // The stems of the .kst files differ in more than case, so the files stay apart on a file
    // system that ignores case. Their contents are all valid, which leaves the ending as the only
    // reason to pass one over.
    for (const char16_t* file : {u"lower.kst", u"upper.KST", u"mixed.Kst", u"other.kstx", u"other.txt"}) {
        TestPackage p;
        p.file = file;
        p.name = p.path = std::u16string(file).substr(0, std::u16string(file).find(u'.'));
        p.rows = {typeLine(u"obj", 0, 0, 200)};
        writePackage(data, p);
    }
    loadCatalogue();
    ASSERT_EQ(packageCount, 3);
    std::vector<std::string> paths;
    for (int p = 0; p < packageCount; ++p) paths.push_back(utf16ToUtf8(packageTable[p].path));
    // Sorted first, so the test does not depend on the order in which the files were found.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"lower", "mixed", "upper"}));
}

TEST(CataloguePackages, NoPackageFolderLeavesOnlyTheLists) {
    // Creates the data folder and its lists folder, but not 3dpool/info, so loadCatalogue has
    // nowhere to look for packages.
    freshCatalogue("kst_catalogue_empty");
    loadCatalogue();
    EXPECT_EQ(packageCount, 0);
    EXPECT_EQ(utf16ToUtf8(catalogueMainCategoryItems()), "\xE2\x80\xA2 Favorite|\xE2\x80\xA2 Last used");
}

}  // namespace
