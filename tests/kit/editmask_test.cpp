// SPDX-License-Identifier: GPL-3.0-or-later
// The picture rules apart from the widget: what each typed character does to the text and the
// cursor, for the five pictures of the program.
#include <gtest/gtest.h>

#include <string>

#include "kit/editmask.h"

namespace zentrav {
namespace {

// Types `keys` one by one from the first position of an emptied field; stops at the first refused
// character and tells its index.
struct Outcome {
    std::string text;
    int cursor = 0;
    bool filledLast = false;
    int refusedAt = -1;
};

// Takes `text` by value, so the caller's start string is never changed; `mask.type` edits this
// copy in place, and the copy is what the result reports.
Outcome typeAll(const EditMask& mask, std::string text, const std::string& keys) {
    Outcome o;
    // Typing begins at the mask's own first position, not at 0, so pictures that start with a
    // fixed character are handled the way the widget handles them.
    int cursor = mask.first();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The cast to unsigned char makes bytes above 127, such as the accented `\xF1` in the
        // cases, reach the mask as 0 to 255 instead of a negative char.
        const EditMask::Typed t = mask.type(text, cursor, static_cast<unsigned char>(keys[i]));
        // On a refusal the loop stops. Text, cursor and filledLast stay as the last accepted key
        // left them, so "1-" into 999 reports "1  ", cursor 1 and refusedAt 1.
        if (!t.accepted) {
            o.refusedAt = static_cast<int>(i);
            break;
        }
        // The cursor comes from the mask and may jump past a fixed position. For example, "15"
        // into 99.99 ends at 3, past the point at index 2.
        cursor = t.cursor;
        // Only the last accepted key counts. "123" into 999 ends true because the third digit
        // fills the last position.
        o.filledLast = t.filledLast;
    }
    o.text = text;
    o.cursor = cursor;
    return o;
}

// Each row types its keys into a freshly emptied field of its picture and compares all four parts
// of the outcome. One row per rule keeps a change in the mask's behaviour pointing at the rule it
// broke.
TEST(EditMask, TypedCharactersFollowThePicture) {
    const struct {
        const char* name;
        const char* picture;
        std::string keys;
        std::string text;
        int cursor;
        bool filledLast;
        int refusedAt;
    } cases[] = {
        {"negative degrees", "999", "-3", "-3 ", 2, false, -1},
        {"negative zero", "999", "-0", "-0 ", 2, false, -1},
        {"three digits fill the field", "999", "123", "123", 3, true, -1},
        {"minus after a digit", "999", "1-", "1  ", 1, false, 1},
        {"second minus", "999", "--", "-  ", 1, false, 1},
        {"point without decimals", "999", "1.", "1  ", 1, false, 1},
        {"letter in a number", "999", "a", "   ", 0, false, 0},
        {"blank in a number", "999", " ", "   ", 0, false, 0},
        {"digits skip the point", "99.99", "15", "15.  ", 3, false, -1},
        {"point right-aligns the whole part", "99.99", "5.", " 5.  ", 3, false, -1},
        {"comma as the point", "99.99", "5,25", " 5.25", 5, true, -1},
        {"point among the decimals changes nothing", "99.99", "1.2.3", " 1.23", 5, true, -1},
        {"minus among the decimals", "99.99", "1.-", " 1.  ", 3, false, 2},
        {"negative fraction of a degree", "999.999999", "-0.5", " -0.5     ", 5, false, -1},
        {"whole latitude", "999.999999", "39.437500", " 39.437500", 10, true, -1},
        {"latitude of 90", "999.999999", "90", "90 .      ", 2, false, -1},
        {"longitude west", "9999.999999", "-2.5", "  -2.5     ", 6, false, -1},
        {"lower case locator", "!!99!!", "jm19jk", "JM19JK", 6, true, -1},
        {"letter where a digit goes", "!!99!!", "JMx", "JM    ", 2, false, 2},
        {"accented letter upper-cased", "!!99!!", "\xF1", "\xD1     ", 1, false, -1},
        {"any character where ! stands", "!!99!!", "S.", "S.    ", 2, false, -1},
        {"square only", "!!99!!", "in80", "IN80  ", 4, false, -1},
    };
    for (const auto& c : cases) {
        const EditMask mask(c.picture);
        // Numeric pictures start from `blank()`, which keeps the point in place ("  .  " for
        // 99.99). Other pictures start as plain spaces, six for "!!99!!", which is also what
        // `blank()` gives for that picture.
        const std::string start = mask.numeric() ? mask.blank() : std::string(mask.picture().size(), ' ');
        const Outcome o = typeAll(mask, start, c.keys);
        // The message names the case, the keys and the picture, so a failure inside the table says
        // which row it was.
        EXPECT_EQ(o.text, c.text) << c.name << ": \"" << c.keys << "\" into " << c.picture;
        EXPECT_EQ(o.cursor, c.cursor) << c.name;
        EXPECT_EQ(o.filledLast, c.filledLast) << c.name;
        EXPECT_EQ(o.refusedAt, c.refusedAt) << c.name;
    }
}

TEST(EditMask, PositionsAndErasing) {
    const EditMask seconds("99.99");
    EXPECT_TRUE(seconds.numeric());
    // The point sits at index 2 of "99.99".
    EXPECT_EQ(seconds.point(), 2);
    EXPECT_EQ(seconds.blank(), "  .  ");
    // `next` and `previous` step over the point in both directions: 1 goes to 3, and 3 goes back
    // to 1.
    EXPECT_EQ(seconds.next(1), 3) << "the point is skipped";
    EXPECT_EQ(seconds.previous(3), 1);
    // From the last index, 4, `next` gives 5, one past the end, rather than clamping.
    EXPECT_EQ(seconds.next(4), 5) << "past the last position";

    const struct {
        const char* picture;
        std::string text;
        int cursor;
        bool backspace;  // else delete
        std::string after;
        int cursorAfter;
    } cases[] = {
        {"999", "123", 3, true, "12 ", 2},
        {"99.99", "12.34", 3, true, "1 .34", 1},
        {"99.99", "12.34", 0, true, "12.34", 0},
        {"99.99", "12.34", 3, false, "12. 4", 3},
        {"!!99!!", "JM19JK", 2, false, "JM 9JK", 2},
    };
    for (const auto& c : cases) {
        const EditMask mask(c.picture);
        std::string text = c.text;
        int cursor = c.cursor;
        // Backspace returns the new cursor while erase leaves it alone. For example, "12.34" at 3
        // blanks index 1, skipping the point, and returns 1; at 0 there is nothing before the
        // cursor, so the text stays as it was.
        if (c.backspace)
            cursor = mask.backspace(text, cursor);
        else
            mask.erase(text, cursor);
        EXPECT_EQ(text, c.after) << c.picture << " \"" << c.text << "\" at " << c.cursor;
        EXPECT_EQ(cursor, c.cursorAfter) << c.picture << " \"" << c.text << "\" at " << c.cursor;
    }
    EXPECT_FALSE(EditMask("!!99!!").numeric());
    // A picture with more than one point is not treated as numeric, so it gets none of the number
    // rules.
    EXPECT_FALSE(EditMask("99.9.9").numeric()) << "two points make no number";

    // Emptying a text field, and a selection in any field: blanks in the editable positions only.
    EXPECT_EQ(EditMask("!!99!!").blank(), "      ");
    // `blank()` clears only the editable positions; a fixed character such as '-' is kept.
    EXPECT_EQ(EditMask("99-99").blank(), "  -  ") << "a fixed position stays";
    const struct {
        const char* picture;
        std::string text;
        int from, to;
        std::string after;
    } selections[] = {
        {"!!99!!", "JM19JK", 0, 6, "      "},
        {"!!99!!", "JM19JK", 2, 4, "JM  JK"},
        {"999.999999", " 39.437500", 1, 7, "   .   500"},
        {"9999", "-122", 0, 9, "    "},
    };
    // `erase(text, from, to)` blanks the editable positions in the half-open range [from, to).
    // Traced: " 39.437500" from 1 to 7 blanks indexes 1, 2, 4, 5 and 6, keeps the point at 3 and
    // leaves "500" from 7 on. A `to` past the end, 9 on a four-character field, clears the whole
    // field.
    for (const auto& c : selections) {
        std::string text = c.text;
        EditMask(c.picture).erase(text, c.from, c.to);
        EXPECT_EQ(text, c.after) << c.picture << " \"" << c.text << "\" from " << c.from << " to " << c.to;
    }
}

}  // namespace
}  // namespace zentrav
