// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting the receiver's bytes into sentences: pieces handed on oldest first with their checksum,
// a sentence cut by the end of a read finished by the next, over-long pieces dropped without
// growing memory, and the text of a read kept as far as its first three pieces.
#include "gps/framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentrav {
namespace {

// The framer hands a piece on without its opening $ but with its checksum and CR LF, so both
// sentences are written that way and each test adds the $ itself.
const std::string kGga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// The defaulted comparison lets EXPECT_EQ compare whole lists of pieces: their order, their text
// and their checksum verdict.
struct Seen {
    std::string text;
    bool ok;
    bool operator==(const Seen&) const = default;
};

// All reads go to the same framer in turn, so a piece begun in one read can end in a later one.
// Each piece's text is copied inside the callback, in the order the callback sees them.
std::vector<Seen> cut(NmeaFramer& framer, const std::vector<std::string>& reads) {
    std::vector<Seen> seen;
    for (const std::string& r : reads)
        framer.push(r, [&](const NmeaPiece& p) { seen.push_back({std::string(p.text), p.checksumOk}); });
    return seen;
}

// Used in failure messages. For example, {{"A", true}, {"B", false}} prints as "[A]ok [B]bad ".
std::string show(const std::vector<Seen>& seen) {
    std::string s;
    for (const Seen& p : seen) s += "[" + p.text + (p.ok ? "]ok " : "]bad ");
    return s;
}

TEST(Framer, CutsReadsIntoPieces) {
    // Only the checksum digits differ from kGga. The last four characters are replaced by "46" and
    // a new CR LF.
    const std::string badGga = kGga.substr(0, kGga.size() - 4) + "46\r\n";
    const struct {
        const char* what;
        std::vector<std::string> reads;
        std::vector<Seen> pieces;
        std::string tail;
    } cases[] = {
        {"two sentences and an unfinished third", {"$" + kGga + "$" + kRmc + "$GPGSV,3,1,1"},
         {{kGga, true}, {kRmc, true}}, "GPGSV,3,1,1"},
        {"a sentence cut between two reads", {"$" + kGga.substr(0, 20), kGga.substr(20)}, {{kGga, true}}, ""},
        {"cut three times", {"$GP", "GGA", kGga.substr(5)}, {{kGga, true}}, ""},
        {"a wrong checksum is handed on as such", {"$" + badGga}, {{badGga, false}}, ""},
        {"the start of the stream is a piece without its $", {kGga.substr(30) + "$" + kRmc},
         {{kGga.substr(30), false}, {kRmc, true}}, ""},
        {"a $ ends a piece without its line end", {"$GPGGA,1$" + kRmc}, {{"GPGGA,1", false}, {kRmc, true}}, ""},
        {"a NUL ends a piece, and what follows up to a $ is no piece",
         {std::string("$GPGGA,1\0junk\n$", 15) + kRmc}, {{"GPGGA,1", false}, {kRmc, true}}, ""},
        {"between a line end and a $ nothing counts", {"$" + kGga + "noise\r\n$" + kRmc},
         {{kGga, true}, {kRmc, true}}, ""},
        {"a lone LF ends a piece", {"$GPTXT,1\n$" + kRmc}, {{"GPTXT,1\n", false}, {kRmc, true}}, ""},
    };
    // A new framer for each case means no unfinished piece carries over from one case to the next.
    // tail() is what is still held after the last read.
    for (const auto& c : cases) {
        NmeaFramer framer;
        const std::vector<Seen> seen = cut(framer, c.reads);
        EXPECT_EQ(seen, c.pieces) << c.what << ": " << show(seen);
        EXPECT_EQ(std::string(framer.tail()), c.tail) << c.what;
    }
}

// The stops are looked for eight bytes at a time: each of them at every place around a word's end.
TEST(Framer, EachStopEndsThePieceWhereverItFalls) {
    for (const char stop : {'$', '\n', '\0'}) {
        // With the leading $ counted, lengths 1 to 18 put the stop at every offset of two
        // eight-byte words and just past them.
        for (std::size_t n = 1; n <= 18; ++n) {
            const std::string letters(n, 'A');
            NmeaFramer framer;
            const std::vector<Seen> seen = cut(framer, {"$" + letters + stop + "$" + kRmc});
            // A LF stays inside the piece it ends, while a $ or a NUL is left out of it.
            const std::string piece = stop == '\n' ? letters + "\n" : letters;
            EXPECT_EQ(seen, (std::vector<Seen>{{piece, false}, {kRmc, true}})) << int(stop) << " after " << n << ": " << show(seen);
        }
    }
}

TEST(Framer, APieceLongerThanAnySentenceIsDroppedWithoutGrowing) {
    // With its $ and no end, this is already longer than the longest piece that is kept.
    const std::string junk(kSentenceBytes, 'x');
    const struct {
        const char* what;
        std::vector<std::string> reads;
    } cases[] = {
        {"in one read", {"$" + junk + "\r\n$" + kGga}},
        {"growing over several reads", {"$" + junk.substr(0, 700), junk.substr(700), "yyy\r\nzzz$" + kGga}},
        {"a flood without any end", {"$" + junk, junk, junk, junk, "$" + kGga}},
    };
    for (const auto& c : cases) {
        NmeaFramer framer;
        const std::vector<Seen> seen = cut(framer, c.reads);
        EXPECT_EQ(seen, (std::vector<Seen>{{kGga, true}})) << c.what << ": " << show(seen);
        // The count of dropped bytes must exceed kSentenceBytes, and nothing may be left in the
        // tail. Together these show the junk was thrown away, not kept.
        EXPECT_GT(framer.droppedBytes(), kSentenceBytes) << c.what;
        EXPECT_TRUE(framer.tail().empty()) << c.what;
    }
    // The longest piece that is kept is handed on whole.
    NmeaFramer framer;
    // 5 characters of "PXXX,", then kSentenceBytes - 7 letters, then CR LF come to exactly
    // kSentenceBytes. It is sent in two reads so the framer has to join it.
    const std::string longest = "PXXX," + std::string(kSentenceBytes - 7, 'a') + "\r\n";
    ASSERT_EQ(longest.size(), kSentenceBytes);
    const std::vector<Seen> seen = cut(framer, {"$" + longest.substr(0, 500), longest.substr(500)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, longest);
}

TEST(Framer, ResetForgetsTheUnfinishedPiece) {
    NmeaFramer framer;
    cut(framer, {"$" + kGga.substr(0, 30)});
    framer.reset();
    // After reset() the rest of the sentence arrives with no $ before it. It is then a piece at
    // the start of the stream, and its checksum fails.
    const std::vector<Seen> seen = cut(framer, {kGga.substr(30)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, kGga.substr(30)) << "only what came after the reset";
    EXPECT_FALSE(seen[0].ok);
}

TEST(ReadTextTest, KeepsTheFirstThreePieces) {
    const struct {
        const char* what;
        std::vector<std::string> adds;
        std::string text;
    } cases[] = {
        {"four pieces: up to the $ that ends the third", {"$A\r\n$B\r\n$C\r\n$D\r\n"}, "$A\r\n$B\r\n$C\r\n$"},
        {"over several arrivals", {"$A\r\n", "$B\r\n$C", "\r\n$D"}, "$A\r\n$B\r\n$C\r\n$"},
        {"a NUL ends the text", {std::string("$A\0$B", 5)}, std::string("$A\0", 3)},
        {"no leading $", {"x\r\n$B\r\n$C\r\n$D"}, "x\r\n$B\r\n$C\r\n$"},
    };
    for (const auto& c : cases) {
        ReadText text;
        for (const std::string& a : c.adds) text.add(a);
        EXPECT_EQ(text.text(), c.text) << c.what;
    }
    // A read with no "$" is kept only up to a few sentences' worth.
    ReadText text;
    // Ten reads of kSentenceBytes with no $ give 10 × kSentenceBytes in all. Only 4 ×
    // kSentenceBytes of it is kept.
    for (int i = 0; i < 10; ++i) text.add(std::string(kSentenceBytes, 'x'));
    EXPECT_EQ(text.text().size(), 4 * kSentenceBytes);
}

TEST(ReadTextTest, TheNextReadBeginsWithTheUnfinishedPiece) {
    NmeaFramer framer;
    ReadText text;
    const std::string bytes = "$" + kGga + "$GPRMC,1235";
    text.add(bytes);
    cut(framer, {bytes});
    // restart() begins the text again from the framer's unfinished piece with its $ put back, so
    // the text becomes "$GPRMC,1235".
    text.restart(framer);
    EXPECT_EQ(text.text(), "$GPRMC,1235");
    framer.reset();
    // After reset() the framer holds nothing unfinished, so the restarted text is empty.
    text.restart(framer);
    EXPECT_EQ(text.text(), "") << "after a reset nothing is unfinished";
}

}  // namespace
}  // namespace zentrav
