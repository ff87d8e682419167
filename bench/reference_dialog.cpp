// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up benchmark: a bare Qt 6 program that shows a six-button modal
// dialog and nothing else, measured by the same preloaded probe as the program.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    auto* grid = new QGridLayout(&dialog);
    for (int i = 0; i < 6; ++i) grid->addWidget(new QPushButton(QStringLiteral("Button"), &dialog), i / 2, i % 2);
    return dialog.exec();
}
