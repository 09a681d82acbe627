// Every row caption of the settings dialogs fits its label box in each of the
// four languages, measured with the font it is drawn in; and each choice list
// is in the language of its table (the own format of the video templates is
// the same words as in the DV list).
#include "dialogs/dialog_caption.h"
#include "dialogs/dialog_frame.h"

#include "files/ui_text.h"
#include "gui/font.h"
#include "gui/skins/skins.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Table {
    const char* dialog;
    const DialogCaption* rows;
    int32_t count;
};
const Table kTables[] = {
    {"project settings", kProjectSettingsCaptions, 9},
    {"video output", kVideoOutputCaptions, 10},
    {"GPS import options", kGpsImportCaptions, 9},
};
const char* const kLanguages[] = {"German", "English", "French", "Italian"};

std::u16string lastEntry(const char16_t* text) {
    const std::u16string s(text);
    return s.substr(s.rfind(u'|') + 1);
}

}  // namespace

TEST(DialogCaptions, EveryCaptionFitsItsBoxInEveryLanguage) {
    ASSERT_TRUE(createUiFonts(0));
    bindDialogSkin();
    for (int32_t l = 0; l < int32_t(UiLanguage::Count); ++l)
        for (const Table& t : kTables)
            for (int32_t k = 0; k < t.count; ++k) {
                const DialogCaption& c = t.rows[k];
                const char16_t* text = uiTextIn(UiLanguage(l), UiTextId(c.text));
                ASSERT_NE(text, nullptr);
                EXPECT_NE(text[0], 0) << t.dialog << " " << c.id << " in " << kLanguages[l];
                ASSERT_NE(dialogSkin.fonts[c.font], nullptr);
                EXPECT_LE(measureTextWidth(text, dialogSkin.fonts[c.font]), c.w)
                    << t.dialog << ": text " << c.text << " of label " << c.id << " in " << kLanguages[l];
            }
    freeUiFonts();
}

TEST(DialogCaptions, TheOwnVideoFormatIsNamedInTheChosenLanguage) {
    for (int32_t l = 0; l < int32_t(UiLanguage::Count); ++l)
        EXPECT_EQ(lastEntry(uiTextIn(UiLanguage(l), 577)), lastEntry(uiTextIn(UiLanguage(l), 578))) << kLanguages[l];
}
