#include "kit/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "kit/qtext.h"

namespace zentrav {

bool showMessageBox(BoxKind kind, const std::string& text, const std::string& title, QWidget* owner) {
    if (!owner) owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(qs(title));
    box.setText(qs(text));
    QPushButton* yes = nullptr;
    switch (kind) {
    case BoxKind::Stop:
        box.setIcon(QMessageBox::Critical);
        box.setDefaultButton(box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole));
        break;
    case BoxKind::Information:
        box.setIcon(QMessageBox::Information);
        box.setDefaultButton(box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole));
        break;
    case BoxKind::Question: {
        box.setIcon(QMessageBox::Question);
        yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        break;
    }
    }
    box.exec();
    return yes && box.clickedButton() == yes;
}

bool QtMessages::show(BoxKind kind, const std::string& text, const std::string& title) {
    return showMessageBox(kind, text, title);
}

Messages& programMessages() {
    static QtMessages messages;
    return messages;
}

}  // namespace zentrav
