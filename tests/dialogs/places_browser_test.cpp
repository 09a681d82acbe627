// The places browser over a small place file: which fields each mode offers,
// finding a place, moving the list, the coordinate fields, what Ok and Cancel
// hand back, and buffers that stay within their bounds.
#include "dialog_window.h"
#include "place_file_builder.h"

#include <cmath>
#include <string>

#include "dialogs/places_browser.h"
#include "platform/keys.h"
#include "project/project.h"

namespace {

// Drives the places browser with scripted input over a database of fourteen places. SetUp builds
// and loads the places before the dialog opens, and TearDown frees them, since the database is
// global. A test queues its steps with then() and calls open(), which returns the chosen place
// after Ok (100) and null after Cancel (101). Input given in one step is checked in a step nested
// inside it, once the dialog has dealt with it.
struct PlacesBrowserTest : DialogWindowFixture {
    // Starts at a value the dialog does not write, so a 0 or 1 found afterwards came from the
    // dialog.
    int32_t createText = -5;

    void SetUp() override {
        DialogWindowFixture::SetUp();
        PlaceFileBuilder b;
        // Twelve places in Germany, Zurich in Switzerland, and a place with very many names.
        for (int k = 0; k < 12; ++k)
            b.add(placeCountry("DE"), 0, u"Ort " + std::u16string(1, char16_t(u'A' + k)), u"", 2000 + k, 0,
                  float(10 + k), float(50));
        b.add(placeCountry("CH"), 0, u"Z\u00fcrich", u"Zurich,Zurigo,Turicum", 400000, 1002, 8.54f, 47.37f);
        std::u16string many;
        // Gives "N0,N1,...,N9,N0,..." with 500 names and no leading comma, more than the list of
        // alternates will show.
        for (int k = 0; k < 500; ++k) many += (k ? u"," : u"") + std::u16string(u"N") + char16_t(u'0' + k % 10);
        b.add(placeCountry("FR"), 0, std::u16string(300, u'x'), many, 100, 0, 2.0f, 48.0f);
        ASSERT_EQ(loadPlaceDatabaseFromImage(b.bytes.data(), b.bytes.size(), 1000), 0);
    }
    void TearDown() override {
        freePlaceDatabase();
        DialogWindowFixture::TearDown();
    }
    PlaceChoice* open(int32_t mode) { return PlacesBrowserDialog(mode, kWidth, kHeight, &createText); }
    static const Control* at(uint32_t id) { return control(id); }
    static int32_t position() { return at(200)->position; }
    static std::u16string text(uint32_t id) { return at(id)->text; }
    // Empties the search field with 45 backspaces (character 8), types the text and starts the
    // search. The results are there for the next step, not for the lines right after the call.
    static void search(const char16_t* s) {
        clickControl(204);
        for (int k = 0; k < 45; ++k) ScriptedInput::character(8);
        ScriptedInput::type(s);
        ScriptedInput::key(kVkReturn);
        clickControl(313);
    }
};

}  // namespace

TEST_F(PlacesBrowserTest, EachModeOffersItsFields) {
    const struct { int32_t mode; int32_t usableTexts; bool checkBox; } cases[] = {
        {0, 0, false}, {1, 5, true}, {3, 1, true}, {4, 5, false},
    };
    for (const auto& c : cases) {
        then([&] {
            for (uint32_t k = 0; k < 5; ++k) {
                // Usable fields come first: in mode 3 the count is 1, so text 211 and its copy
                // button 304 work while 212 to 215 and 305 to 308 are disabled.
                const bool usable = int32_t(k) < c.usableTexts;
                EXPECT_EQ((at(211 + k)->flags & kControlDisabled) == 0, usable) << c.mode << " field " << k;
                EXPECT_EQ((at(304 + k)->flags & kControlDisabled) == 0, usable) << c.mode << " copy " << k;
            }
            EXPECT_EQ(at(208)->visible == 1, c.checkBox) << c.mode;
            clickControl(101);
        });
        createText = -5;
        EXPECT_EQ(open(c.mode), nullptr);
        // Cancel writes the value too, and it is 1 even in the modes that hide the check box.
        EXPECT_EQ(createText, 1);
    }
}

TEST_F(PlacesBrowserTest, FindsAPlaceAndHandsBackTheFields) {
    then([&] {
        // The first result stands in the middle row after every search.
        EXPECT_EQ(position(), 0);
        search(u"Z\u00fcrich");
        then([&] {
            EXPECT_EQ(position(), 0);
            EXPECT_EQ(text(211), u"Z\u00fcrich");
            EXPECT_NEAR(parseLongitudeText(at(209)->text), 8.54, 0.01);
            EXPECT_NEAR(parseLatitudeText(at(210)->text), 47.37, 0.01);
            // A copy button puts the highlighted alternate row (row 0, the main name) into its field.
            clickControl(312);
            // The click on 312 has moved the highlight from row 0 to row 1, "Zurich", so this
            // copies the first alternate into field 212. In the other order the main name would
            // land there.
            clickControl(305);
            then([&] {
                EXPECT_EQ(text(212), u"Zurich");
                // Longitude 200 is shown as 180.
                clickControl(209);
                // The backspaces clear the longitude already shown; without them 200 would be
                // added to the old text. Return then makes the dialog take the value over.
                for (int k = 0; k < 35; ++k) ScriptedInput::character(8);
                ScriptedInput::type(u"200");
                ScriptedInput::key(kVkReturn);
                then([&] {
                    EXPECT_NEAR(parseLongitudeText(at(209)->text), 180.0, 1e-6);
                    clickControl(100);
                });
            });
        });
    });
    PlaceChoice* c = open(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::u16string(c->name), u"Z\u00fcrich");
    // The longitude comes from the edited field, not from the place record, which still says 8.54.
    EXPECT_NEAR(c->longitude, 180.0, 1e-4);
    EXPECT_NEAR(c->latitude, 47.37, 0.01);
    EXPECT_EQ(std::u16string(c->texts[1]), u"Zurich");
    EXPECT_EQ(c->population, 400000u);
}

TEST_F(PlacesBrowserTest, TheListMovesByRowsAndStopsAtItsEnds) {
    then([&] {
        // The scroll total is ten more than the number of entries, so this gives the entries
        // themselves.
        const int32_t count = getScrollTotal(openDialog()->controls(), 200) - 10;
        ASSERT_GE(count, 12);
        clickControl(201);   // up on the first entry
        // count is captured by value in each nested step, because the step that declared it has
        // returned by the time the inner one runs.
        then([&, count] {
            EXPECT_EQ(position(), 0);
            for (int k = 0; k < 7; ++k) clickControl(202);
            then([&, count] {
                EXPECT_EQ(position(), 7);
                const Control* rows = at(203);
                // Rows are 19 high, and the current entry stands in row 5 of the eleven. With
                // entry 7 there, row 1 shows 7 - 4 = 3, and a click makes that entry current.
                ScriptedInput::click(rows->x + 5, rows->y + 1 * 19 + 5);   // the second visible row
                then([&, count] {
                    EXPECT_EQ(position(), 3);
                    const Control* rows2 = at(203);
                    // Row 10 lies five below the middle, so each click moves by five until the
                    // end: with 14 entries the positions are 8, 13, 13, 13.
                    for (int k = 0; k < 4; ++k) ScriptedInput::click(rows2->x + 5, rows2->y + 10 * 19 + 5);
                    then([&, count] {
                        EXPECT_EQ(position(), count - 1);   // never past the last entry
                        clickControl(202);
                        then([&, count] {
                            EXPECT_EQ(position(), count - 1);
                            clickControl(101);
                        });
                    });
                });
            });
        });
    });
    EXPECT_EQ(open(0), nullptr);
}

TEST_F(PlacesBrowserTest, LongNamesAndManyAlternatesStayInBoundsAndOptionsLast) {
    then([&] {
        search(u"xxx");
        then([&] {
            EXPECT_EQ(text(211).size(), 255u);   // a 300-unit name cut to the field
            // The main name and its 500 alternates would make 501 rows; the list stops at 400.
            EXPECT_EQ(getScrollTotal(openDialog()->controls(), 310) - 10, 400);
            clickControl(300);   // case-sensitive search on
            clickControl(208);   // no stopover text
            clickControl(101);
        });
    });
    EXPECT_EQ(open(1), nullptr);
    // The box was unticked before Cancel, so the choice is handed back although no place is.
    EXPECT_EQ(createText, 0);
    then([&] {
        EXPECT_EQ(at(300)->checked, 1);
        EXPECT_EQ(at(208)->checked, 0);
        EXPECT_EQ(text(204), u"");   // the search text starts afresh
        clickControl(101);
    });
    EXPECT_EQ(open(1), nullptr);
    // The options outlive the dialog, so a third opening switches both back for the tests that
    // follow.
    then([&] {
        clickControl(300);
        clickControl(208);
        clickControl(101);
    });
    EXPECT_EQ(open(1), nullptr);
    EXPECT_EQ(createText, 1);
}

TEST(PlacesBrowserRows, AlternateNamesSplitWithinTheRows) {
    static char16_t rows[kAlternateRows][kAlternateRowUnits];
    PlaceRecord p{};
    p.name = u"Main";
    // At 199 units this name is too long for a row and ends the split: only "Main", "a" and "b"
    // are listed, and the "c" behind it is dropped as well.
    const std::u16string longName(199, u'y');
    const std::u16string tooLong = u"a,b," + longName + u",c";
    // The main name takes row 0 and counts towards the capacity, so "a,b,c,d" with room for 3
    // keeps "Main", "a" and "b". An empty name between two commas gets a row of its own, which
    // makes "a,,b" four rows.
    const struct { const char16_t* alternates; int32_t capacity; int32_t rows; } cases[] = {
        {u"", kAlternateRows, 1}, {u"a,b", kAlternateRows, 3}, {tooLong.c_str(), kAlternateRows, 3},
        {u"a,b,c,d", 3, 3}, {u"a,,b", kAlternateRows, 4},
    };
    for (const auto& c : cases) {
        p.alternateNames = c.alternates;
        EXPECT_EQ(splitAlternateNames(p, rows, c.capacity), c.rows);
        EXPECT_EQ(std::u16string(rows[0]), u"Main");
    }
}
