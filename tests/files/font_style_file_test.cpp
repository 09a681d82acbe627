// Font-style files: layout, magic and version checks, short files, names.
#include <gtest/gtest.h>

#include <cstring>

#include "file_fakes.h"
#include "platform/platform.h"

namespace {

class FontStyleFiles : public ::testing::Test {
protected:
    // The fakes go in before the project is reset, so calls made by the reset reach them and not
    // real services.
    void SetUp() override {
        log_ = &installFakeFileServices();
        resetProjectForTest(25.0);
        setDefaultSettings(programSettings, u"");
    }
    std::u16string path(const char* name) const { return u16(data_.data() / name); }
    // Built with the fixture object, before SetUp runs, so XDG_DATA_HOME already points at the
    // temporary folder when the first project code is called.
    TempDataFolder data_;
    FileServiceLog* log_ = nullptr;
};

TEST_F(FontStyleFiles, SavedStyleIsMagicVersionAndTheRecord) {
    projectHeader.currentFontStyle = 3;
    log_->pickedPath = path("Title.FNT");
    EXPECT_EQ(saveFontStyleFile(), 0);
    const std::vector<uint8_t> b = readBytes(data_.data() / "Title.fnt");
    // 4 bytes of magic, 4 of version and the 188-byte style record.
    ASSERT_EQ(b.size(), 196u);
    // Both numbers are stored low byte first: 00 01 00 00 is 256.
    const uint8_t head[8] = {0x32, 0x54, 0x46, 0x4B, 0x00, 0x01, 0x00, 0x00};  // "KFT2", 256
    EXPECT_EQ(std::memcmp(b.data(), head, 8), 0);
    const std::u16string name = u"verdana.ttf";
    // The extra 2 bytes take in the terminating zero unit, so a longer name that merely begins the
    // same would fail.
    EXPECT_EQ(std::memcmp(b.data() + 8, name.c_str(), name.size() * 2 + 2), 0);
    int16_t size;
    std::memcpy(&size, b.data() + 8 + 184, 2);
    EXPECT_EQ(size, 160);
    // The picked name ended in ".FNT"; the file on disk and the remembered path both carry ".fnt".
    EXPECT_EQ(std::u16string(programSettings.fontStyleFolder), path("Title.fnt"));
    EXPECT_EQ(log_->count("pickFile(1,572,"), 1);
}

TEST_F(FontStyleFiles, LoadChangesOnlyTheCurrentStyle) {
    FontStyle style = projectHeader.fontStyles[0];
    copyText16(style.fontFile, 80, u"georgia.ttf");
    style.fontSize = 321;
    ASSERT_TRUE(writeFontStyleFile(path("g.fnt").c_str(), style));
    projectHeader.currentFontStyle = 5;
    std::unique_ptr<ProjectHeader> before(new ProjectHeader(projectHeader));
    log_->pickedPath = path("g.fnt");
    EXPECT_EQ(loadFontStyleFile(), 0);
    EXPECT_EQ(projectHeader.fontStyles[5].fontSize, 321);
    EXPECT_EQ(std::u16string(projectHeader.fontStyles[5].fontFile), u"georgia.ttf");
    // Compares the whole 188-byte records, so a load that wrote into a neighbouring style shows up
    // whichever field it touched.
    for (int i = 0; i < kFontStyleCount; ++i)
        if (i != 5) { EXPECT_EQ(std::memcmp(&projectHeader.fontStyles[i], &before->fontStyles[i], 188), 0) << i; }
}

// A refused file and a cancelled dialog give -1, a file that can't be opened gives 0. The header
// is compared once at the end, so none of the calls may have changed a byte of it.
TEST_F(FontStyleFiles, WrongFilesChangeNothing) {
    std::vector<uint8_t> b(196);
    const uint32_t magic = kFontStyleMagic;
    const int32_t version = 257;
    std::memcpy(b.data(), &magic, 4);
    std::memcpy(b.data() + 4, &version, 4);
    writeBytes(data_.data() / "v.fnt", b);
    std::unique_ptr<ProjectHeader> before(new ProjectHeader(projectHeader));
    log_->pickedPath = path("v.fnt");
    EXPECT_EQ(loadFontStyleFile(), -1);
    b[0] = 0;
    writeBytes(data_.data() / "v.fnt", b);
    EXPECT_EQ(loadFontStyleFile(), -1);
    log_->pickedPath = path("missing.fnt");
    EXPECT_EQ(loadFontStyleFile(), 0);            // cannot be opened: nothing read
    log_->pickCancels = true;
    EXPECT_EQ(loadFontStyleFile(), -1);
    EXPECT_EQ(saveFontStyleFile(), -1);
    EXPECT_EQ(std::memcmp(before.get(), &projectHeader, sizeof projectHeader), 0);
}

TEST_F(FontStyleFiles, ShortFileAndNamesFromTheFile) {
    FontStyle style = projectHeader.fontStyles[1];
    style.fontSize = 999;
    style.textColour = 0xFF00FF00;
    ASSERT_TRUE(writeFontStyleFile(path("s.fnt").c_str(), style));
    std::vector<uint8_t> b = readBytes(data_.data() / "s.fnt");
    // Leaves 172 bytes. The size, checked above at record offset 184, lies beyond the 164 record
    // bytes kept.
    b.resize(8 + 164);                                // up to the text colour
    writeBytes(data_.data() / "s.fnt", b);
    FontStyle target = projectHeader.fontStyles[2];
    EXPECT_EQ(readFontStyleFile(path("s.fnt").c_str(), &target), 0);
    EXPECT_EQ(target.textColour, 0xFF00FF00u);
    // The target began as a copy of style 2 and still has that size, not the 999 written to the
    // full file: fields beyond the end keep their old values.
    EXPECT_EQ(target.fontSize, projectHeader.fontStyles[2].fontSize);  // not in the short file
    // a name that would leave the font folder, or without terminator, is not taken
    copyText16(style.fontFile, 80, u"../../secret");
    ASSERT_TRUE(writeFontStyleFile(path("p.fnt").c_str(), style));
    EXPECT_EQ(readFontStyleFile(path("p.fnt").c_str(), &target), 0);
    // The target held a name from the previous read, so an empty one here shows that it was
    // cleared and not just left alone.
    EXPECT_EQ(target.fontFile[0], 0);
    // Fills every unit including the last, so the stored name has no terminator.
    for (char16_t& c : style.fontFile) c = u'a';
    ASSERT_TRUE(writeFontStyleFile(path("t.fnt").c_str(), style));
    EXPECT_EQ(readFontStyleFile(path("t.fnt").c_str(), &target), 0);
    // Of the 80 units the last has become the terminator, which leaves 79.
    EXPECT_EQ(textLength16(target.fontFile, 80), 79u);
}

}  // namespace
