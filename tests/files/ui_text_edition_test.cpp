// Linked with the Dunmere edition: the texts that name the edition follow it.
#include <gtest/gtest.h>

#include <string>

#include "files/files.h"

TEST(UiTextEdition, TextsCarryTheEditionOfTheBuild) {
    for (UiLanguage l : {UiLanguage::german, UiLanguage::english, UiLanguage::french, UiLanguage::italian}) {
        const std::u16string title = uiTextIn(l, 90), reinstall = uiTextIn(l, 19);
        EXPECT_EQ(title.rfind(u"Kestrane 19 Dunmere    ", 0), 0u);
        EXPECT_NE(reinstall.find(u"Kestrane 19 Dunmere"), std::u16string::npos);
        EXPECT_EQ(title.find(u"Corvane"), std::u16string::npos);
    }
}
