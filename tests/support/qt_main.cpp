// SPDX-License-Identifier: GPL-3.0-or-later
// Entry of the widget tests: one QApplication for the whole binary (on the offscreen platform, set
// by the test registration), then every test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
