// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zentrav.h"

// QApplication may remove its own options from argc and argv, which is why MAIN takes argc by
// reference.
int main(int argc, char** argv) { return zentrav::MAIN(argc, argv); }
