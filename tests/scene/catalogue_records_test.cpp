// The catalogue's records: taking a row, category arithmetic, re-linking,
// the files of one object, regional packages, previews and the two lists.

#include <gtest/gtest.h>

#include <cstring>

#include "catalogue_fixtures.h"

using namespace catalogue_test;

namespace {

// One package "demo" whose rows have the categories 0, 1, 0, 1, 1, 0.
void loadDemoPackage(const char* stem) {
    // The calling test passes its own stem and the whole path runs each time: fresh folder,
    // package written to disk, catalogue read back. Tests therefore see what the loader made of
    // the package, not the TestPackage itself.
    const auto data = freshCatalogue(stem);
    TestPackage p;
    // The index is the row, so category 0 is held by rows 0, 2 and 5 and category 1 by rows 1, 3
    // and 4. The expected numbers in CategoryArithmetic and RelinkingByName follow from this
    // order; changing it changes them.
    const int categories[] = {0, 1, 0, 1, 1, 0};
    // Row r gets the folder "obj" + r. Only row 4 carries flags, so it can be compared with a
    // plain neighbour such as row 3.
    for (int r = 0; r < 6; ++r)
        p.rows.push_back(typeLine(u"obj" + utf8ToUtf16(std::to_string(r)), categories[r], r, 200 + r,
                                  r == 4 ? uint32_t(RealSize | UserColour) : 0u, 1, 0, 0, 250.0f));
    writePackage(data, p);
    loadCatalogue();
    // A failed ASSERT returns from this helper only, and needs it to return void; the calling test
    // goes on after the failure.
    ASSERT_EQ(packageCount, 1);
}

// Builds a record from names and numbers alone, without asking the catalogue. Tests can so name
// packages, folders or rows that do not exist. Flags, style and colour stay 0 from the
// initialiser.
PoolObjectRecord recordOf(const char16_t* package, const char16_t* folder, int category, int row) {
    PoolObjectRecord r{};
    copyText16(r.packageName, 32, package);
    copyText16(r.objectFolder, 32, folder);
    setPoolCategory(r, category);
    setPoolRowIndex(r, row);
    return r;
}

// Values go in through the setters and are read back as raw bytes, so a layout change that setters
// and getters both followed would still fail here.
TEST(CatalogueRecords, FieldsSitAtTheirOffsets) {
    PoolObjectRecord r{};
    setPoolCategory(r, 0xBEEF);
    setPoolRowIndex(r, 9999);
    setPoolStyleIndex(r, 3);
    setPoolFlags(r, RealSizeOn | HasPlace);
    const auto* b = reinterpret_cast<const uint8_t*>(&r);
    // The low byte comes first: 0xBEEF must be stored as 0xEF, 0xBE, and 9999 (0x270F) as 0x0F,
    // 0x27.
    EXPECT_EQ(b[2] | b[3] << 8, 0xBEEF);
    EXPECT_EQ(b[4] | b[5] << 8, 9999);
    EXPECT_EQ(b[6], 3);
    uint32_t flags;
    std::memcpy(&flags, b + 8, 4);
    EXPECT_EQ(flags, uint32_t(RealSizeOn | HasPlace));
    // poolTypeName returns a pointer into the record, so its distance from the first byte is the
    // offset of the name.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(poolTypeName(r)) - b, 176);
}

TEST(CatalogueRecords, TakingARow) {
    loadDemoPackage("kst_catalogue_take");
    PoolObjectRecord r{};
    takePoolRow(r, 0, 4);
    EXPECT_EQ(utf16ToUtf8(poolPackagePath(r)), "demo");
    EXPECT_EQ(utf16ToUtf8(poolFolderName(r)), "obj4");
    EXPECT_EQ(utf16ToUtf8(poolTypeName(r)), "Type 4");
    EXPECT_EQ(poolFlags(r), uint32_t(RealSize | UserColour));
    EXPECT_EQ(r.floats[2], 8.0f);
    EXPECT_EQ(r.floats[6], 250.0f);   // real size only with RealSize
    // The same record is filled again. Row 3 has no RealSize, so floats[6] must go back from 250
    // to 1 instead of keeping what row 4 left.
    takePoolRow(r, 0, 3);
    EXPECT_EQ(r.floats[6], 1.0f);
    EXPECT_EQ(r.floats[7], 15.0f);
}

TEST(CatalogueRecords, CategoryArithmetic) {
    loadDemoPackage("kst_catalogue_arith");
    struct Case {
        int category, row;
        // The position counts from 0: category 1 has rows 1, 3, 4, so row 4 gives 2. A row outside
        // the category gives 0 too, the same as the first member.
        int count, position;
        // The expected row for n = 0 to 3. Index 3 is past the last member, and the value there
        // equals the category's count: 3 for categories 0 and 1, 0 for the empty category 7.
        int nth[4];
    } cases[] = {
        {1, 3, 3, 1, {1, 3, 4, 3}},
        {1, 4, 3, 2, {1, 3, 4, 3}},
        {1, 2, 3, 0, {1, 3, 4, 3}},   // row 2 is not of category 1
        {0, 5, 3, 2, {0, 2, 5, 3}},
        {7, 0, 0, 0, {0, 0, 0, 0}},   // no such category
    };
    for (const Case& c : cases) {
        // Names the failing case in one number: category 1, row 4 prints 104.
        SCOPED_TRACE(c.category * 100 + c.row);
        const PoolObjectRecord r = recordOf(u"demo", u"x", c.category, c.row);
        EXPECT_EQ(countCategoryItems(r), c.count);
        EXPECT_EQ(itemPosition(r), c.position);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(nthItemRow(r, n), c.nth[n]);
    }
    currentPackage = packageCount;   // Favourites: the list's count
    favouritesCount = 2;
    EXPECT_EQ(countCategoryItems(recordOf(u"demo", u"x", 0, 0)), 2);
    // The index after Favourites selects the last used list. Its count of 0 must win, although
    // "demo" has three rows of category 0.
    currentPackage = packageCount + 1;
    lastUsedCount = 0;
    EXPECT_EQ(countCategoryItems(recordOf(u"demo", u"x", 0, 0)), 0);
    // These globals outlive the test, so they are put back for whatever runs next in the same
    // process.
    favouritesCount = 0;
    currentPackage = 0;
}

TEST(CatalogueRecords, RelinkingByName) {
    loadDemoPackage("kst_catalogue_relink");
    struct Case {
        const char16_t *package, *folder;
        int row;
        int expectedRow, expectedCategory;
    } cases[] = {
        {u"demo", u"obj3", 3, 3, 9},    // the row still holds the name: untouched
        {u"demo", u"obj3", 0, 3, 1},    // found again by name, category follows
        {u"demo", u"gone", 2, 2, 9},    // unknown name: unchanged
        {u"other", u"obj3", 0, 0, 9},   // package not installed: unchanged
        {u"demo", u"", 0, 0, 9},        // no object: unchanged
        {u"demo", u"obj1", 900, 1, 1},  // a row past the end
    };
    for (const Case& c : cases) {
        // No row has category 9. An expected 9 therefore means that the record was left alone, any
        // other value that the category was taken from the row found.
        PoolObjectRecord r = recordOf(c.package, c.folder, 9, c.row);
        relinkPoolObject(&r);
        EXPECT_EQ(poolRowIndex(r), c.expectedRow) << utf16ToUtf8(c.folder);
        EXPECT_EQ(poolCategory(r), c.expectedCategory) << utf16ToUtf8(c.folder);
    }
    // There is no result to compare; the call only has to return.
    relinkPoolObject(nullptr);
}

TEST(CatalogueRecords, ObjectFilesStayInsideTheDataFolder) {
    loadDemoPackage("kst_catalogue_paths");
    const std::filesystem::path data = catalogueDataFolder();
    std::filesystem::path out;
    ASSERT_TRUE(poolModelPath(recordOf(u"demo", u"obj1", 1, 1), out));
    EXPECT_EQ(out, data / "3dpool/objects/demo/obj1/obj1.clw");
    // With true the style folder lies beside the objects and is named after the part before the
    // underscore; with false it lies inside the object's own folder. "tram_01" is no row of the
    // package, so the path comes from the names alone.
    ASSERT_TRUE(poolStyleFolder(u"demo", u"tram_01", 2, true, out));
    EXPECT_EQ(out, data / "3dpool/objects/demo/tramstyle2");
    ASSERT_TRUE(poolStyleFolder(u"demo", u"tram_01", 2, false, out));
    EXPECT_EQ(out, data / "3dpool/objects/demo/tram_01/style2");
    struct Hostile {
        const char16_t *package, *folder;
    } hostile[] = {{u"../..", u"obj1"}, {u"demo", u"../../etc"}, {u"demo", u"a/b"}, {u"..", u"x"}, {u"", u"x"}};
    // In each pair at least one name is empty, a parent step or more than one path component.
    // Neither path may be built, and the write must fail as well.
    for (const Hostile& h : hostile) {
        PoolObjectRecord r = recordOf(h.package, h.folder, 0, 0);
        EXPECT_FALSE(poolModelPath(r, out)) << utf16ToUtf8(h.package) << "/" << utf16ToUtf8(h.folder);
        EXPECT_FALSE(poolColourPrefPath(r, out));
        EXPECT_FALSE(writeColourPref(r, 0x11223344));
    }
    PoolObjectRecord escaping = recordOf(u"../../", u"../../x", 0, 0);
    EXPECT_FALSE(sanitizePoolRecord(escaping));
    EXPECT_EQ(escaping.packageName[0], 0);
    EXPECT_EQ(escaping.objectFolder[0], 0);
    // "color.prf" only for an installed package and one of its rows.
    EXPECT_FALSE(writeColourPref(recordOf(u"demo", u"not_a_row", 0, 0), 1));
    EXPECT_FALSE(writeColourPref(recordOf(u"other", u"obj1", 0, 0), 1));
    const PoolObjectRecord good = recordOf(u"demo", u"obj2", 0, 2);
    std::filesystem::create_directories(data / "3dpool/objects/demo/obj2");
    // Without a file the caller's default comes back.
    EXPECT_EQ(readColourPref(good, 0xFFFF0000u), 0xFFFF0000u);
    ASSERT_TRUE(writeColourPref(good, 0x80123456u));
    EXPECT_EQ(std::filesystem::file_size(data / "3dpool/objects/demo/obj2/color.prf"), 4u);
    // The default is now 0, so the expected colour can only come from the file.
    EXPECT_EQ(readColourPref(good, 0), 0x80123456u);
}

TEST(CatalogueRecords, RegionalPackages) {
    // An empty fallback means that there is no second package to try. Names are compared with case
    // ("Europa" fails), the bare prefix "tqv_" is not enough, and a name that already has the
    // prefix gets no further fallback.
    struct Case {
        const char16_t* name;
        bool regional;
        const char* fallback;
    } cases[] = {
        {u"europa", true, "tqv_europa"}, {u"asien", true, "tqv_asien"}, {u"lammea", true, "tqv_lammea"},
        {u"nordamerika", true, "tqv_nordamerika"}, {u"oceania", true, ""}, {u"tqv_oceania", true, ""},
        {u"zentralasien", true, ""}, {u"tqv_suedasien", true, ""}, {u"Europa", false, ""},
        {u"tqv_europa", true, ""}, {u"tqv_", false, ""}, {u"houses", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isRegionalObjectPackage(c.name), c.regional) << utf16ToUtf8(c.name);
        EXPECT_EQ(utf16ToUtf8(regionalFallbackPackage(c.name)), c.fallback) << utf16ToUtf8(c.name);
    }
}

TEST(CatalogueRecords, PreviewBackgroundBecomesTransparent) {
    loadDemoPackage("kst_catalogue_preview");
    // The pixels are planted in the catalogue's own buffer before the preview is asked for.
    // getPoolPreview must return this same pointer, so it changes the alpha in place and makes no
    // copy.
    uint8_t* px = const_cast<uint8_t*>(rowPreview(0, 1));
    ASSERT_NE(px, nullptr);
    // The second pixel differs by 2 in red alone; its alpha must stay 255, so a near match is not
    // keyed.
    const uint8_t corner[4] = {58, 58, 58, 255}, near[4] = {58, 58, 56, 255};   // B, G, R, A
    std::memcpy(px, corner, 4);
    std::memcpy(px + 4, near, 4);
    uint8_t* keyed = getPoolPreview(recordOf(u"demo", u"obj1", 1, 1));
    ASSERT_EQ(keyed, px);
    EXPECT_EQ(keyed[3], 0);
    EXPECT_EQ(keyed[7], 255);
    const size_t centre = (size_t(42) * kPreviewWidth + 56) * 4;
    EXPECT_EQ(keyed[centre + 3], 255);
    EXPECT_EQ(getPoolPreview(recordOf(u"other", u"obj1", 1, 1)), nullptr);
    EXPECT_EQ(getPoolPreview(recordOf(u"demo", u"obj1", 1, 5000)), nullptr);
}

// Row, style and colour are the parameters because they decide whether two list entries are the
// same; the folder is always "obj".
PoolObjectRecord listRecord(int row, int style, uint32_t colour, const char16_t* package = u"demo") {
    PoolObjectRecord r = recordOf(package, u"obj", 0, row);
    setPoolStyleIndex(r, style);
    r.colour = colour;
    return r;
}

// Passed as the thumbnail callback. The 77 shows that it wrote into the new entry's own buffer.
void markThumbnail(uint8_t* rgb) { rgb[0] = 77; }

TEST(CatalogueLists, AddIdentityDropAndRemove) {
    freshCatalogue("kst_catalogue_lists");
    // The counts below rely on both lists being empty after loading from the new folder.
    loadObjectLists();
    EXPECT_TRUE(addLastUsed(listRecord(1, 0, 5), markThumbnail));
    EXPECT_EQ(lastUsedList[0].thumbnail[0], 77);
    // The same row, style and colour, even of another package: the same entry.
    EXPECT_FALSE(addLastUsed(listRecord(1, 0, 5, u"other"), nullptr));
    EXPECT_TRUE(addLastUsed(listRecord(1, 0, 6), nullptr));
    EXPECT_EQ(lastUsedCount, 2u);
    EXPECT_EQ(lastUsedList[0].record.colour, 6u);
    // 51 additions go into 50 places, each at the front, so index i ends up holding row 50 - i.
    for (int k = 0; k < 51; ++k) addFavourite(listRecord(k, 0, 0), nullptr);
    EXPECT_EQ(favouritesCount, 50u);
    EXPECT_EQ(poolRowIndex(favouritesList[0].record), 50);
    EXPECT_EQ(poolRowIndex(favouritesList[49].record), 1);   // row 0, the oldest, dropped out
    favouriteIndex = 3;
    // Index 3 held row 47. The later entries move up, which brings row 46 to index 3, and the
    // selection steps back to 2.
    EXPECT_TRUE(removeFavourite());
    EXPECT_EQ(favouritesCount, 49u);
    EXPECT_EQ(favouriteIndex, 2);
    EXPECT_EQ(poolRowIndex(favouritesList[3].record), 46);
    favouritesCount = 1;
    favouriteIndex = 0;
    EXPECT_FALSE(removeFavourite());   // the only favourite: the list is empty
    EXPECT_EQ(favouritesCount, 0u);
    EXPECT_FALSE(removeFavourite());
}

TEST(CatalogueLists, FilesAlwaysHoldTheWholeArrays) {
    const auto data = freshCatalogue("kst_catalogue_listfiles");
    loadObjectLists();
    addFavourite(listRecord(2, 1, 9), markThumbnail);
    saveObjectLists();
    // 4 bytes of count and 50 entries of 28464 bytes; the other file is 4 + 20 x 28464. One
    // favourite and no last used object give the same sizes as full lists.
    EXPECT_EQ(std::filesystem::file_size(data / "lists/FavoritesList.bin"), 1423204u);
    EXPECT_EQ(std::filesystem::file_size(data / "lists/LastUsedList.bin"), 569284u);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(data / "lists")) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);   // no temporary file left behind
    // Cleared in memory, so the count of 1 below has to come from the file.
    favouritesCount = 0;
    loadObjectLists();
    ASSERT_EQ(favouritesCount, 1u);
    EXPECT_EQ(favouritesList[0].thumbnail[0], 77);
    EXPECT_EQ(poolStyleIndex(favouritesList[0].record), 1);
}

TEST(CatalogueLists, BadListFilesLoadAsEmptyLists) {
    const auto data = freshCatalogue("kst_catalogue_badlists");
    loadObjectLists();
    addFavourite(listRecord(2, 1, 9), nullptr);
    addLastUsed(listRecord(2, 1, 9), nullptr);
    saveObjectLists();
    const auto fav = data / "lists/FavoritesList.bin", last = data / "lists/LastUsedList.bin";
    struct Case {
        const char* what;
        std::filesystem::path file;
        // 51 and 21 are one more than the 50 and 20 places of the lists. The two size cases use
        // the valid count 1, so that only the length is wrong.
        uint32_t count;
        int64_t sizeChange;
    } cases[] = {
        {"favourites count 51", fav, 51, 0}, {"last used count 21", last, 21, 0},
        {"favourites short", fav, 1, -100},  {"last used long", last, 1, 8},
    };
    for (const Case& c : cases) {
        // Writes both files anew, so the damage of one case does not reach the next.
        saveObjectLists();
        // Opening for reading and writing keeps the contents; the write replaces just the count in
        // the first four bytes.
        std::fstream f(c.file, std::ios::in | std::ios::out | std::ios::binary);
        f.write(reinterpret_cast<const char*>(&c.count), 4);
        // Closed first, so that the buffered count is in the file before its size changes.
        f.close();
        std::filesystem::resize_file(c.file, uint64_t(int64_t(std::filesystem::file_size(c.file)) + c.sizeChange));
        loadObjectLists();
        const uint32_t count = c.file == fav ? favouritesCount : lastUsedCount;
        EXPECT_EQ(count, 0u) << c.what;
        favouritesCount = lastUsedCount = 1;   // both lists as before for the next case
    }
    // A list entry naming "../../" is cleared on loading.
    loadObjectLists();
    favouritesCount = 1;
    copyText16(favouritesList[0].record.packageName, 32, u"../../");
    saveObjectLists();
    loadObjectLists();
    EXPECT_EQ(favouritesList[0].record.packageName[0], 0);
}

}  // namespace
