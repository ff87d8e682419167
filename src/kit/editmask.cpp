// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/editmask.h"

#include <algorithm>

#include "core/text.h"

namespace zentrav {

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Letters of the single-byte character set: A-Z, a-z and the accented letters of ISO 8859-1.
bool isLetter(unsigned char c) {
    // From 0xC0 upward, the multiplication sign 0xD7 and the division sign 0xF7 are excluded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool isNumericPicture(std::string_view picture) {
    // "99.99" is numeric, while "9.9.9", "99-9" and the empty picture are not, so those are
    // handled as text pictures.
    if (picture.empty() || std::count(picture.begin(), picture.end(), '.') > 1) return false;
    return std::all_of(picture.begin(), picture.end(), [](char c) { return c == '9' || c == '.'; });
}

}  // namespace

EditMask::EditMask(std::string_view picture) : picture_(picture), numeric_(isNumericPicture(picture)) {
    if (numeric_) {
        const std::size_t p = picture_.find('.');
        // For "99.99" the point is at index 2; "999" has none and keeps -1.
        point_ = p == std::string::npos ? -1 : static_cast<int>(p);
    }
}

bool EditMask::editable(int pos) const {
    if (pos < 0 || pos >= length()) return false;
    const char p = picture_[static_cast<std::size_t>(pos)];
    if (numeric_) return p == '9';
    return p == '9' || p == '!' || p == 'X' || p == 'A';
}

int EditMask::first() const { return next(-1); }

int EditMask::next(int pos) const {
    // Starting from max(pos + 1, 0) lets next(-1) scan from position 0, which is how first()
    // works.
    for (int i = std::max(pos + 1, 0); i < length(); ++i)
        if (editable(i)) return i;
    return length();
}

int EditMask::previous(int pos) const {
    // The start is clamped to the last position, so a cursor at or past the end still finds the
    // last editable position.
    for (int i = std::min(pos - 1, length() - 1); i >= 0; --i)
        if (editable(i)) return i;
    return -1;
}

std::string EditMask::blank() const {
    std::string text(picture_);
    for (int i = 0; i < length(); ++i)
        if (editable(i)) text[static_cast<std::size_t>(i)] = ' ';
    return text;
}

EditMask::Typed EditMask::type(std::string& text, int cursor, unsigned char c) const {
    Typed refused{false, cursor, false};
    // The text is first brought to the picture's length, so later indexing by cursor stays inside
    // it.
    if (static_cast<int>(text.size()) != length()) text = padRight(text, picture_.size());
    if (cursor < 0 || cursor >= length()) return refused;
    // A cursor on a fixed position moves to the next editable one. In "99/99", a cursor at 2 types
    // into position 3.
    if (!editable(cursor)) cursor = next(cursor);
    if (cursor >= length()) return refused;

    auto put = [&](unsigned char ch) {
        text[static_cast<std::size_t>(cursor)] = static_cast<char>(ch);
        const int after = next(cursor);
        // filledLast is set when no editable position follows the one just typed.
        return Typed{true, after, after >= length()};
    };

    const char slot = picture_[static_cast<std::size_t>(cursor)];
    if (!numeric_) {
        switch (slot) {
        case '9':
            return isDigit(c) ? put(c) : refused;
        case 'A':
            return isLetter(c) ? put(c) : refused;
        case '!':
            if (c < 32 || c == 127) return refused;
            // A letter typed into a "!" position is upper-cased before it is stored.
            return put(static_cast<unsigned char>(upperLatin1(std::string(1, static_cast<char>(c)))[0]));
        default:  // 'X'
            return c < 32 || c == 127 ? refused : put(c);
        }
    }

    // In "99.99", cursors 0 and 1 are in the whole part and cursors 3 and 4 are not.
    const bool inWhole = point_ < 0 || cursor < point_;
    if (isDigit(c)) return put(c);
    if (c == '-') {
        // A minus is taken only once, in the whole part, with nothing but blanks before the
        // cursor.
        if (!inWhole || text.find('-') != std::string::npos) return refused;
        for (int i = 0; i < cursor; ++i)
            if (text[static_cast<std::size_t>(i)] != ' ') return refused;
        return put(c);
    }
    if (c == '.' || c == ',') {
        if (point_ < 0) return refused;
        // A point typed among the decimals is accepted but changes nothing, so the cursor stays
        // where it is.
        if (!inWhole) return Typed{true, cursor, false};
        // "99.99" holding "5 .  " with a point typed at cursor 1: the whole part "5" becomes " 5",
        // the text becomes " 5.  " and the cursor goes to 3. A point in the last place sends the
        // cursor to length().
        const std::string whole = ALLTRIM(std::string_view(text).substr(0, static_cast<std::size_t>(point_)));
        text.replace(0, static_cast<std::size_t>(point_), padLeft(whole, static_cast<std::size_t>(point_)));
        return Typed{true, point_ + 1 < length() ? point_ + 1 : length(), false};
    }
    return refused;
}

int EditMask::backspace(std::string& text, int cursor) const {
    const int before = previous(cursor);
    // With no editable position before the cursor, the text and the cursor stay unchanged.
    if (before < 0) return cursor;
    text[static_cast<std::size_t>(before)] = ' ';
    return before;
}

void EditMask::erase(std::string& text, int cursor) const {
    // Fixed positions, such as a numeric point, are never blanked.
    if (editable(cursor)) text[static_cast<std::size_t>(cursor)] = ' ';
}

void EditMask::erase(std::string& text, int from, int to) const {
    // The range is clamped to the text, so out-of-range bounds blank only what lies inside it.
    for (int i = std::max(from, 0); i < std::min(to, length()); ++i) erase(text, i);
}

}  // namespace zentrav
