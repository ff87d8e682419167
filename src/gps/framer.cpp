// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/framer.h"

#include <algorithm>

namespace zentrav {

// Back to the start-of-stream state: inside a piece not begun by "$", with nothing kept; the
// dropped count is not reset.
void NmeaFramer::reset() {
    inPiece_ = true;
    pieceAfterDollar_ = false;
    tailSize_ = 0;
}

void ReadText::add(std::string_view bytes) {
    if (full_) return;
    // Only the room left is taken: with 4000 bytes held and kBytes 4096, 96 bytes of the read are
    // looked at.
    const std::string_view part = bytes.substr(0, kBytes - std::min(kBytes, text_.size()));
    for (std::size_t n = 0; n < part.size(); ++n) {
        const char c = part[n];
        const bool leading = text_.empty() && n == 0;
        // The "$" in the very first byte of the text is not counted; the third further one ends
        // the text and is kept in it.
        if (c == '\0' || (c == '$' && !leading && ++dollars_ >= kPieces)) {
            text_.append(part.substr(0, n + 1));
            full_ = true;
            return;
        }
    }
    text_.append(part);
    full_ = text_.size() >= kBytes;
}

void ReadText::restart(const NmeaFramer& framer) {
    clear();
    if (!framer.midPiece()) return;
    if (framer.tailAfterDollar()) text_ += '$';
    text_.append(framer.tail());
}

void ReadText::clear() {
    text_.clear();
    full_ = false;
    dollars_ = 0;
}

}  // namespace zentrav
