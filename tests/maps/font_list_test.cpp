// Font list: suffix rules, FreeType checks, sorting by display name with
// arrival order kept for equal names, and the fontconfig walk.
#include "maps/maps.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_stores.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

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
    for (const auto& c : copies) addFontFile(programPath(dir / c.to).c_str(), false);
    addFontFile(programPath(dir / "junk.ttf").c_str(), false);
    addFontFile(programPath(dir / "folder.ttf").c_str(), true);
    using List = std::vector<std::pair<std::string, std::string>>;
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
    EXPECT_EQ(fontCount, int32_t(listed().size()));
    for (const FontListNode* n = fontList; n && n->next; n = n->next) {
        std::string a = utf16ToUtf8(n->displayName), b = utf16ToUtf8(n->next->displayName);
        for (auto& ch : a) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (auto& ch : b) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_LE(a, b);
    }
    freeFontList();
}

}  // namespace
