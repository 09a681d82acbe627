// Font list: suffix rules, FreeType checks, sorting by display name with
// arrival order kept for equal names, and the fontconfig walk.
#include "maps/maps.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "support/test_stores.h"

namespace {

namespace fs = std::filesystem;

// Feeds font files to a font list held in global state and checks which are taken, in what order,
// and whether a name leads back to a path. Small copies of DejaVu fonts, a text file and a folder
// go through addFontFile; the walk over installed fonts then fills the same list on its own. Both
// list tests free the list before and after, because fontList and fontCount outlive a test. The
// look-up test works from registered folders instead of building the list.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// Walks the next links and compares each prev with the node just left, so a broken back link fails
// in whichever test calls this. The pairs come out in list order, which lets a caller check
// sorting and content in one comparison.
std::vector<std::pair<std::string, std::string>> listed() {
    std::vector<std::pair<std::string, std::string>> out;
    const FontListNode* prev = nullptr;
    for (const FontListNode* n = fontList; n; prev = n, n = n->next) {
        EXPECT_EQ(n->prev, prev);
        out.emplace_back(utf16ToUtf8(n->fileName), utf16ToUtf8(n->displayName));
    }
    return out;
}

TEST(FontList, AcceptsReadableFontsAndSortsThem) {
    ASSERT_TRUE(fs::exists(kDejaVu / "DejaVuSans.ttf")) << "fonts-dejavu-core is missing";
    fs::path dir = kst_test::makeTempFolder("kst_fonts");
    struct Copy {
        const char* from;
        std::string to;
    } copies[] = {
        {"DejaVuSansMono.ttf", "mono.OTF"},
        {"DejaVuSans.ttf", "ARIAL.TTF"},
        {"DejaVuSans.ttf", "arial.Ttf"},        // not one of the four suffix forms
        {"DejaVuSans-Bold.ttf", "bold.ttf"},
        {"DejaVuSans.ttf", "second.otf"},       // same display name as ARIAL.TTF, arrives later
        {"DejaVuSans.ttf", std::string(85, 'n') + ".ttf"},  // name longer than the field
    };
    for (const auto& c : copies) fs::copy_file(kDejaVu / c.from, dir / c.to);
    std::ofstream(dir / "junk.ttf") << "not a font";
    fs::create_directories(dir / "folder.ttf");
    freeFontList();
    // The order of these calls is the arrival order that decides between equal display names, so
    // ARIAL.TTF has to be offered before second.otf.
    for (const auto& c : copies) addFontFile(programPath(dir / c.to).c_str(), false);
    addFontFile(programPath(dir / "junk.ttf").c_str(), false);
    addFontFile(programPath(dir / "folder.ttf").c_str(), true);
    using List = std::vector<std::pair<std::string, std::string>>;
    // Sorted by display name, not file name: by file name ARIAL.TTF would come before bold.ttf. Of
    // the six copies, arial.Ttf and the 89-character name are dropped, as are the text file and
    // the folder.
    EXPECT_EQ(listed(), (List{{"bold.ttf", "DejaVu Sans Bold"},
                              {"ARIAL.TTF", "DejaVu Sans Book"},
                              {"second.otf", "DejaVu Sans Book"},
                              {"mono.OTF", "DejaVu Sans Mono Book"}}));
    EXPECT_EQ(fontCount, 4);
    freeFontList();
    EXPECT_EQ(fontList, nullptr);
    EXPECT_EQ(fontCount, 0);
    fs::remove_all(dir);
}

TEST(FontList, FontconfigWalkGivesASortedList) {
    freeFontList();
    EXPECT_GT(buildFontList(), 0);
    // listed() counts the nodes by walking them, so the separate counter is checked against the
    // real list.
    EXPECT_EQ(fontCount, int32_t(listed().size()));
    for (const FontListNode* n = fontList; n && n->next; n = n->next) {
        std::string a = utf16ToUtf8(n->displayName), b = utf16ToUtf8(n->next->displayName);
        // The cast matters because UTF-8 bytes above 127 may be negative as char, and tolower is
        // undefined for negative values other than EOF.
        for (auto& ch : a) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (auto& ch : b) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_LE(a, b);
    }
    freeFontList();
}

}  // namespace

TEST(FontList, ListedNamesLeadBackToTheirFiles) {
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("kst_font_lookup_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "kst-cut.ttf", std::ios::binary) << "not a font";   // fontconfig cannot read it
    ASSERT_TRUE(addFontFolder(folder.c_str()));
    ASSERT_TRUE(addFontFolder("/usr/share/wine/fonts"));
    struct Case {
        const char16_t* name;
        const char* path;   // null: refused or nowhere
    };
    const std::string cut = (folder / "kst-cut.ttf").string();
    const Case cases[] = {
        {u"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {u"tahoma.ttf", "/usr/share/wine/fonts/tahoma.ttf"},
        {u"kst-cut.ttf", cut.c_str()},
        {u"", nullptr},
        {u"nowhere-at-all.ttf", nullptr},
        {u"../dejavu/DejaVuSans.ttf", nullptr},
        {u"dejavu\\DejaVuSans.ttf", nullptr},
        {u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr},
        {u"..", nullptr},
    };
    // Names holding a slash or backslash are refused even when they would lead to an existing
    // font, as the absolute DejaVu path does; so is "..".
    for (const Case& c : cases) {
        // A failed look-up has to leave the output alone, which shows as the text "unchanged"
        // surviving.
        std::string path = "unchanged";
        EXPECT_EQ(findFontFilePath(c.name, &path), c.path != nullptr) << utf16ToUtf8(c.name);
        EXPECT_EQ(path, c.path ? c.path : "unchanged") << utf16ToUtf8(c.name);
    }
    fs::remove_all(folder);
}
