// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/mnu.h"

#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>

#include "app/globals.h"
#include "app/tappl.h"
#include "kit/accessible.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "kit/messagebox.h"
#include "screens/caldisrum.h"
#include "screens/convlatlon.h"
#include "screens/gps.h"
#include "screens/sobre.h"
#include "screens/stsbat.h"

namespace zentrav {

namespace {

// Ids in the dialog template: six buttons from 4001 to 4006, the group box 4007 and the logo 200.
constexpr int kFirstButton = 4001;
constexpr int kButtons = 6;
constexpr int kGroup = 4007;
constexpr int kLogo = 200;

// The icon strip, in pixels of the dialog's client area: right of the logo, below the group box.
const struct {
    const char* bitmap;
    const char* name;  // what a screen reader says
    QRect at;
} kIcons[] = {
    {"FIN", "Salir", {180, 275, 20, 20}},
    {"AYUDA", "Sobre Zentrav", {160, 275, 20, 20}},
    {"PWR", "Estado de la bateria", {140, 275, 20, 20}},
};
// The panel rectangle encloses the icons, which span x 140 to 200 and y 275 to 295, with a margin.
const QRect kPanel(120, 271, 120, 30);

// Up arrow on the first button: the focus goes to the last one ("SALIR").
class UpToLast : public QObject {
public:
    UpToLast(QObject* parent, QPushButton* last) : QObject(parent), last_(last) {}
    // Only an Up key press is consumed; every other event goes on to the first button.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up) {
            last_->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }

private:
    QPushButton* last_;
};

void endApplication() {
    // With no application object, exiting does nothing.
    if (OAPPL) OAPPL->END();
}

}  // namespace

std::vector<QPushButton*> INIBTN(Dialog& menu) {
    std::vector<QPushButton*> made;
    for (const auto& icon : kIcons) {
        auto* button = new QPushButton;
        button->setFlat(true);
        button->setIcon(QIcon(resourceBitmap(QLatin1String(icon.bitmap))));
        button->setIconSize(QSize(16, 16));
        button->setAccessibleName(QString::fromUtf8(icon.name));
        button->setToolTip(QString::fromUtf8(icon.name));
        // `made` keeps the order of `kIcons`, so index 0 is FIN, 1 is AYUDA and 2 is PWR, as the
        // wiring below expects.
        made.push_back(menu.addControl(button, Form::kNoId, icon.at));
    }
    // The panel frames the three icons and lies behind them; it never reacts, and readers pass
    // over it.
    auto* panel = new QPushButton;
    panel->setAutoDefault(false);
    panel->setFocusPolicy(Qt::NoFocus);
    hideFromReaders(panel);
    menu.addControl(panel, Form::kNoId, kPanel);
    panel->setEnabled(false);
    // The panel was added after the icons and so lies above them. FIN was added first, so stacking
    // the panel just under FIN puts it below all three icons.
    panel->stackUnder(made.front());
    made.push_back(panel);

    menu.form().onClick(made[0], endApplication);
    menu.form().onClick(made[1], [] { SOBRE(); });
    menu.form().onClick(made[2], [] { STSBAT(); });
    return made;
}

void MNUPRI(const std::vector<QPushButton*>& buttons, GroupFrame* group) {
    group->setTitle(QStringLiteral("Menu Principal"));
    // When no form is found, captions are still set but no button gets an action.
    Form* form = Form::of(group);
    const struct {
        const char* caption;
        std::function<void()> action;
    } wiring[] = {
        {"Lat,Lon", [] { CONVLATLON(); }},
        {"Rumbo", [] { CALDISRUM(); }},
        {"GPS", [] { GPS(); }},
        {nullptr, {}},
        {nullptr, {}},
        {"SALIR", endApplication},
    };
    // The loop stops at whichever list is shorter; buttons beyond the six slots are left as they
    // are.
    for (std::size_t i = 0; i < buttons.size() && i < std::size(wiring); ++i) {
        QPushButton* b = buttons[i];
        // An empty slot is hidden and also leaves the focus chain, so arrow keys skip it.
        if (!wiring[i].caption) {
            b->hide();
            b->setFocusPolicy(Qt::NoFocus);
            continue;
        }
        b->setText(QString::fromLatin1(wiring[i].caption));
        b->setAccessibleName(b->text());
        if (form) form->onClick(b, wiring[i].action);
    }
    // The filter is a child of the first button and goes with it; this needs a non-empty button
    // list.
    buttons.front()->installEventFilter(new UpToLast(buttons.front(), buttons.back()));
}

bool CTRLESC(const std::vector<QPushButton*>&, GroupFrame*) {
    // Ending the application is the only way out, since the handler returns false whatever the
    // answer.
    if (programMessages().question("Terminar Aplicacion", OAPPL ? OAPPL->cName : "Zentrav")) endApplication();
    return false;
}

Menu::Menu() : dialog_(std::make_unique<Dialog>(QStringLiteral("MNU"), OWND)) {
    Dialog& d = *dialog_;
    // The six buttons are gathered in id order when the menu is built, before the dialog runs.
    for (int i = 0; i < kButtons; ++i) aBtn_.push_back(d.button(kFirstButton + i));
    GroupFrame* group = d.group(kGroup);
    d.picture(kLogo)->load(QStringLiteral("LOGO"));
    // The icon strip and the captions are made only when the dialog starts.
    d.onStart([this, group] {
        icons_ = INIBTN(*dialog_);
        MNUPRI(aBtn_, group);
    });
    d.onCloseCheck([this, group] { return CTRLESC(aBtn_, group); });
}

// Releases the logo picture loaded in the constructor.
Menu::~Menu() { dialog_->picture(kLogo)->release(); }

void MNU() {
    // The menu lives on the stack until `run` returns.
    Menu menu;
    menu.dialog().run();
}

}  // namespace zentrav
