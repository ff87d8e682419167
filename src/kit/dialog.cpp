// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/dialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "kit/minimise.h"

#include "core/error.h"
#include "kit/accessible.h"
#include "kit/controls.h"
#include "kit/form.h"
#include "kit/maskededit.h"
#include "kit/qtext.h"
#include "kit/units.h"

namespace zentrav {

namespace {

// The templates' 8-point system font at 1.75 pixels a unit: characters of about 7 x 14 pixels
// (four horizontal and eight vertical units). A narrow sans face keeps "999.999999" readable
// inside its 84-pixel field.
constexpr int kFontPixels = 11;

// Owner order: the open modal window, then the active window, then the pocket screen.
QWidget* defaultOwner() {
    if (QWidget* modal = activeModal()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return pocketScreen();
}

QString withoutAccessKey(QString caption) { return caption.remove(QLatin1Char('&')); }

// A text placed at the dialog's edge would touch the frame: it keeps a few pixels away.
constexpr int kTextGapPx = 3;
void keepOffTheEdges(QLabel* label, const QRect& at, const QSize& dialog) {
    const int left = unitsToPixels(at.x());
    // The right gap is measured to the dialog's edge or the screen's edge, whichever is nearer.
    const int right = std::min(unitsToPixels(dialog.width()), kScreenWidthPx) - unitsToPixels(at.x() + at.width());
    // Only a text closer than 3 pixels to an edge gets a margin, making up the difference: 1 pixel
    // from the edge gives a 2-pixel margin. A margin is never negative.
    label->setContentsMargins(std::max(0, kTextGapPx - left), 0, std::max(0, kTextGapPx - right), 0);
}

}  // namespace

QFont kitFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(kFontPixels);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

Dialog::Dialog(const QString& templateName, QWidget* owner)
    : QDialog(owner ? owner : defaultOwner()), template_(loadDialogTemplate(templateName)), form_(new Form(this)) {
    installKitAccessibility();
    setObjectName(templateName);
    if (template_.hasCaption) setWindowTitle(template_.caption);
    // A template without a caption makes a frameless dialog, which paintEvent draws a border
    // around.
    setUp(template_.hasCaption ? Qt::WindowFlags() : Qt::FramelessWindowHint, dialogPixels(template_.units));
    // Readers announce the dialog by what the user sees, never by the template's own name.
    setAccessibleName(template_.hasCaption ? template_.caption : template_.accessibleName);

    std::vector<QWidget*> frames;
    // Each template control becomes a widget registered with the form under its id. Only edits and
    // labels get a refresh action; the rest pass an empty one.
    for (const ControlTemplate& c : template_.controls) {
        QWidget* w = nullptr;
        std::function<void()> refresh;
        switch (c.kind) {
        case ControlKind::Edit: {
            auto* edit = new MaskedEdit(this);
            edit->setAccessibleName(c.name);
            refresh = [edit] { edit->refresh(); };
            w = edit;
            break;
        }
        case ControlKind::Label: {
            auto* label = new Label(this);
            label->setBytes(bytesOf(c.text));
            // Vertical centring is added to whatever horizontal alignment the template gives.
            label->setAlignment(c.align | Qt::AlignVCenter);
            keepOffTheEdges(label, c.units, template_.units);
            // A label is read by its text; a result label whose text changes carries a name too.
            if (!c.name.isEmpty()) label->setAccessibleName(c.name);
            refresh = [label] { label->refresh(); };
            w = label;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(c.text, this);
            button->setAccessibleName(withoutAccessKey(c.text));
            // Cancel goes through reject(), so the close check and the form's leave handling run
            // for it too.
            if (c.id == kCancelId) {
                connect(button, &QPushButton::clicked, this, &Dialog::reject);
                form_->setCancelControl(button);
            }
            w = button;
            break;
        }
        case ControlKind::Group: {
            auto* group = new GroupFrame(this);
            group->setTitle(c.text);
            frames.push_back(group);
            w = group;
            break;
        }
        case ControlKind::Picture: {
            auto* picture = new Picture(this);
            picture->setAccessibleName(c.name);
            w = picture;
            break;
        }
        }
        // Template units are converted to pixels here; hidden controls are still created and
        // registered.
        w->setGeometry(unitsToPixels(c.units));
        w->setVisible(!c.hidden);
        form_->add(w, c.id, std::move(refresh));
    }
    // Frames lie behind what they frame.
    for (QWidget* frame : frames) frame->lower();
}

// A dialog with no template: the caption fields are filled so that title, accessible name and
// painting behave as for a captioned template.
Dialog::Dialog(const QString& title, const QSize& pixels, QWidget* owner)
    : QDialog(owner ? owner : defaultOwner()), form_(new Form(this)) {
    installKitAccessibility();
    template_.name = title;
    template_.hasCaption = true;
    template_.caption = title;
    setObjectName(title);
    setWindowTitle(title);
    setUp({}, pixels);
    setAccessibleName(title);
}

void Dialog::setUp(Qt::WindowFlags flags, const QSize& pixels) {
    // Modal to its owner and the owner's owners only: a window of its own, such as the GPS
    // screen, goes on taking input while the menu or a screen over it is open.
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    setFont(kitFont());
    if (!flags.testFlag(Qt::FramelessWindowHint))
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(Qt::Dialog | flags);
    // The frame kind tells placeOnScreen whether a title bar is present.
    placeOnScreen(this, flags.testFlag(Qt::FramelessWindowHint) ? PanelFrame::Plain : PanelFrame::TitleBar);
    setFixedSize(pixels);
}

void Dialog::placeControl(QWidget* control, int id, const QRect& pixels, std::function<void()> refresh) {
    control->setParent(this);
    control->setGeometry(pixels);
    // A child added to a dialog that is already showing stays hidden until shown.
    control->show();
    form_->add(control, id, std::move(refresh));
}

Dialog::~Dialog() = default;

// A missing id throws, naming the dialog and the id, rather than returning null.
QWidget* Dialog::control(int id, const char* kind) const {
    QWidget* w = form_->find(id);
    if (!w) throw RuntimeError("No existe el control", kind, {{'C', objectName().toStdString()}, {'N', std::to_string(id)}});
    return w;
}

MaskedEdit* Dialog::edit(int id) const {
    // qobject_cast gives null for a control of another kind, which throws its own error.
    auto* w = qobject_cast<MaskedEdit*>(control(id, "EDIT"));
    if (!w) throw RuntimeError("El control no es un campo", "EDIT", {{'N', std::to_string(id)}});
    return w;
}

Label* Dialog::label(int id) const {
    auto* w = qobject_cast<Label*>(control(id, "LABEL"));
    if (!w) throw RuntimeError("El control no es un texto", "LABEL", {{'N', std::to_string(id)}});
    return w;
}

QPushButton* Dialog::button(int id) const {
    auto* w = qobject_cast<QPushButton*>(control(id, "BUTTON"));
    if (!w) throw RuntimeError("El control no es un boton", "BUTTON", {{'N', std::to_string(id)}});
    return w;
}

GroupFrame* Dialog::group(int id) const {
    auto* w = qobject_cast<GroupFrame*>(control(id, "GROUP"));
    if (!w) throw RuntimeError("El control no es un marco", "GROUP", {{'N', std::to_string(id)}});
    return w;
}

Picture* Dialog::picture(int id) const {
    auto* w = qobject_cast<Picture*>(control(id, "PICTURE"));
    if (!w) throw RuntimeError("El control no es una imagen", "PICTURE", {{'N', std::to_string(id)}});
    return w;
}

void Dialog::onClick(int id, std::function<void()> action) { form_->onClick(button(id), std::move(action)); }

// The start actions run once, on the first of run(), open() or a showing, whichever comes first.
void Dialog::start() {
    if (started_) return;
    started_ = true;
    for (auto& action : startActions_) action();
}

int Dialog::run() {
    start();
    return exec();
}

void Dialog::open() {
    start();
    QDialog::open();
}

void Dialog::showEvent(QShowEvent* event) {
    start();
    // Centred only the first time it is shown; later showings keep the dialog's position.
    if (!centred_) {
        centred_ = true;
        centreOverScreen(this);
    }
    // Enables are worked out again at every showing.
    form_->evaluateEnables();
    QDialog::showEvent(event);
}

void Dialog::reject() {
    // A close check that returns false keeps the dialog open, for Cancel and for Escape alike.
    if (closeCheck_ && !closeCheck_()) return;
    form_->dropLeave();
    QDialog::reject();
}

void Dialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // A captioned dialog has the window system's frame; only a frameless one gets a drawn border.
    if (template_.hasCaption) return;
    // The modal frame of a dialog without a title bar.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Dialog::mouseReleaseEvent(QMouseEvent* event) {
    QDialog::mouseReleaseEvent(event);
    // The tap action runs after the base handling, only for a left-button release inside the
    // dialog.
    if (tapAction_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tapAction_();
}

void Dialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A minimise request on this dialog is passed to closeInsteadOfMinimise.
    closeInsteadOfMinimise(this, event);
}

}  // namespace zentrav
