// SPDX-License-Identifier: GPL-3.0-or-later
// The link's state machine: the status words derived from each state, the lost link after ten
// reads without a sentence, the speed hunt's count, and the source's conditions a user is told of.
#include "gps/link.h"

#include <gtest/gtest.h>

namespace zentrav {
namespace {

// Every case starts from a fresh LinkState, drives it through one call sequence and checks up(),
// message() and link() together, so a state whose words and value disagree shows up. The two open
// failures fix the layout of the port number: 4 is written after a blank, and 12 fills both
// places.
TEST(Link, EachStateHasItsWords) {
    const struct {
        const char* what;
        // A plain function pointer; the captureless lambdas in the table convert to it.
        void (*drive)(LinkState&);
        bool up;
        const char* message;
        GpsLink link;
    } cases[] = {
        {"created", [](LinkState&) {}, false, "INIT", GpsLink::Idle},
        {"open failed", [](LinkState& l) { l.openFailed(4); }, false, "FALLO AL ABRIR EL COM: 4", GpsLink::OpenFailed},
        {"open failed, port 12", [](LinkState& l) { l.openFailed(12); }, false, "FALLO AL ABRIR EL COM:12",
         GpsLink::OpenFailed},
        {"open, waiting", [](LinkState& l) { l.opened(); }, true, "PUERTO ABIERTO", GpsLink::Waiting},
        {"receiving",
         [](LinkState& l) {
             l.opened();
             l.sentence();
         },
         true, "OK", GpsLink::Receiving},
        {"disconnected",
         [](LinkState& l) {
             l.opened();
             l.sentence();
             l.disconnected();
         },
         false, "DESCONECTADO DEL GPS", GpsLink::Disconnected},
    };
    for (const auto& c : cases) {
        LinkState l;
        c.drive(l);
        EXPECT_EQ(l.up(), c.up) << c.what;
        EXPECT_EQ(l.message(), c.message) << c.what;
        EXPECT_EQ(l.link(), c.link) << c.what;
    }
}

// Each of the first kRetryLimit silent reads raises retries() by one while the words stay "OK".
// Only the read after them turns the link Lost and up() false.
TEST(Link, TheEleventhReadWithoutASentenceLosesIt) {
    LinkState l;
    l.opened();
    l.sentence();
    for (int k = 1; k <= LinkState::kRetryLimit; ++k) {
        l.readClosed(false, false, false);
        EXPECT_EQ(l.retries(), k);
        EXPECT_EQ(l.message(), "OK") << k;
    }
    l.readClosed(false, false, false);
    EXPECT_FALSE(l.up());
    EXPECT_EQ(l.message(), "PERDIDA CONEXION");
    EXPECT_EQ(l.link(), GpsLink::Lost);
    // A read with a sentence resets the count but not the words; a decoded sentence brings it back.
    l.readClosed(true, true, false);
    EXPECT_EQ(l.retries(), 0);
    EXPECT_EQ(l.message(), "PERDIDA CONEXION");
    l.sentence();
    EXPECT_EQ(l.message(), "OK");
    EXPECT_TRUE(l.up());
}

// In these calls the arguments of readClosed are: a sentence in the read, bytes in the read, and
// whether the speed may be hunted. Garbage reads count toward three, and the third returns true.
// The count then restarts, and a silent read or a sentence clears it and leaves Hunting.
TEST(Link, BytesWithoutASentenceHuntTheSpeed) {
    LinkState l;
    l.opened();
    EXPECT_FALSE(l.readClosed(false, true, true));
    EXPECT_EQ(l.link(), GpsLink::Hunting);
    EXPECT_FALSE(l.readClosed(false, true, true));
    EXPECT_TRUE(l.readClosed(false, true, true)) << "the third read in a row moves the speed";
    EXPECT_FALSE(l.readClosed(false, true, true)) << "and the count starts again";
    EXPECT_FALSE(l.readClosed(false, false, true)) << "a silent read is no garbage";
    EXPECT_EQ(l.link(), GpsLink::Waiting);
    EXPECT_FALSE(l.readClosed(false, true, true));
    EXPECT_FALSE(l.readClosed(false, true, true));
    EXPECT_FALSE(l.readClosed(true, true, true)) << "a sentence ends the hunt";
    EXPECT_NE(l.link(), GpsLink::Hunting);
    // With the last argument false, garbage never counts toward a move, however many reads come in
    // a row.
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(l.readClosed(false, true, false)) << "a fixed speed is never hunted";
}

}  // namespace
}  // namespace zentrav
