#include "screens/mnu.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/globals.h"
#include "app/tappl.h"
#include "kit/probe.h"

namespace zentrav {

namespace {

// Until the full menu exists: a modal box whose only way out is "SALIR".
class MenuDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}
};

}  // namespace

void MNU() {
    MenuDialog dialog(OWND);
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&dialog);
    auto* exit = new QPushButton(QStringLiteral("SALIR"), &dialog);
    layout->addWidget(exit);
    QObject::connect(exit, &QPushButton::clicked, [] { OAPPL->END(); });
    installStartupProbe(&dialog);
    dialog.exec();
}

}  // namespace zentrav
