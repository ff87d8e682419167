// SPDX-License-Identifier: GPL-3.0-or-later
// The editing rules of a picture mask, apart from any widget: which positions take which
// characters, what a typed character does to the field's text and where the cursor goes next.
//
//   picture        kind      positions
//   "999"          numeric   three places for digits and a minus sign
//   "99.99"        numeric   two places, the point, two decimals
//   "999.999999"   numeric   three places, the point, six decimals
//   "!!99!!"       text      "!" any character, letters turned to upper case; "9" digits only
//
// A numeric picture holds only "9" and at most one point. In a text picture "9" takes digits, "!"
// any character (letters upper-cased), "X" any character, "A" letters; any other character is a
// fixed position that the cursor skips.
#pragma once

#include <string>
#include <string_view>

namespace zentrav {

class EditMask {
public:
    explicit EditMask(std::string_view picture);

    const std::string& picture() const { return picture_; }
    bool numeric() const { return numeric_; }
    int length() const { return static_cast<int>(picture_.size()); }
    // Index of the point in a numeric picture, or -1.
    int point() const { return point_; }

    bool editable(int pos) const;
    // The first editable position, the next one after `pos` and the one before it; length() when
    // there is no next one, -1 when there is no previous one.
    int first() const;
    int next(int pos) const;
    int previous(int pos) const;

    // The text of an emptied field: blanks in every editable position (a numeric field keeps its
    // point).
    std::string blank() const;

    struct Typed {
        bool accepted = false;
        int cursor = 0;           // where the cursor goes
        bool filledLast = false;  // the last position has been filled: the field is complete
    };
    // Types one character (a byte of the program's character set) at `cursor` into `text`, which
    // has the picture's length. A refused character leaves the text and the cursor as they were.
    //   digits        at a digit position
    //   minus         numeric: at a whole-number position with only blanks before it and no minus yet
    //   point, comma  numeric with decimals: the whole part typed so far is right-aligned before the
    //                 point and the cursor jumps to the first decimal; in the decimals it changes nothing
    Typed type(std::string& text, int cursor, unsigned char c) const;

    // Backspace: blanks the editable position before the cursor; returns the new cursor.
    int backspace(std::string& text, int cursor) const;
    // Delete: blanks the position under the cursor; with a selection, every editable position from
    // `from` up to (not including) `to`.
    void erase(std::string& text, int cursor) const;
    void erase(std::string& text, int from, int to) const;

private:
    std::string picture_;
    bool numeric_ = false;
    int point_ = -1;
};

}  // namespace zentrav
