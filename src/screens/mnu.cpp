#include "screens/mnu.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/globals.h"
#include "app/tappl.h"
#include "kit/probe.h"
#include "screens/caldisrum.h"
#include "screens/convlatlon.h"

namespace zentrav {

namespace {

// Until the full menu exists: a modal box with the two calculator screens and "SALIR".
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
    auto* convert = new QPushButton(QStringLiteral("Lat,Lon"), &dialog);
    auto* bearing = new QPushButton(QStringLiteral("Rumbo"), &dialog);
    auto* exit = new QPushButton(QStringLiteral("SALIR"), &dialog);
    layout->addWidget(convert);
    layout->addWidget(bearing);
    layout->addWidget(exit);
    QObject::connect(convert, &QPushButton::clicked, [] { CONVLATLON(); });
    QObject::connect(bearing, &QPushButton::clicked, [] { CALDISRUM(); });
    QObject::connect(exit, &QPushButton::clicked, [] { OAPPL->END(); });
    installStartupProbe(&dialog);
    dialog.exec();
}

}  // namespace zentrav
