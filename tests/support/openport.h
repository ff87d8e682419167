// SPDX-License-Identifier: GPL-3.0-or-later
// A test with a port open on a pseudo-terminal: the slave end is "Com4:" (ZENTRAV_COM4) and
// `handle` is what OPENCOM gave at 4800 baud; the test plays the receiver on `pty`.
#pragma once

#include <gtest/gtest.h>

#include "core/messages.h"
#include "serial/comport.h"
#include "support/pty.h"

namespace zentrav::test {

class OpenPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        handle = OPENCOM(messages, 4, 4800);
        ASSERT_GT(handle, 0);
    }
    void TearDown() override { COMCLOSE(handle); }
    Pty pty;
    ScopedEnv device{"ZENTRAV_COM4", pty.path()};
    RecordingMessages messages;
    int handle = -1;
};

}  // namespace zentrav::test
