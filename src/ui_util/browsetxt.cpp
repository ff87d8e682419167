// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_util/browsetxt.h"

#include <QApplication>
#include <QPushButton>

#include "app/globals.h"
#include "app/tappl.h"
#include "core/text.h"
#include "kit/boxes.h"
#include "kit/browse.h"
#include "kit/dialog.h"
#include "kit/flatbutton.h"
#include "kit/units.h"
#include "platform/folder.h"
#include "table/table.h"
#include "table/workarea.h"

namespace zentrav {

namespace {

constexpr int kFontPixels = 11;
constexpr QRect kListPx{0, 0, 240, 260};
constexpr QRect kExitPx{180, 273, 20, 20};
constexpr QRect kBarPx{0, 268, 240, 30};

// The four columns: characters 1 to 33, 10 to 52, 20 to 72 and 30 to 92 of the line.
struct Slice {
    int from;
    int length;
};
constexpr Slice kSlices[] = {{1, 33}, {10, 43}, {20, 53}, {30, 63}};

std::string folder() { return OAPPL ? OAPPL->cDirLocal : programFolder(); }

// The scratch table as this program makes it: the one character field cLinea of 100.
bool isScratchTable(const Table& t) {
    const auto& fields = t.file().fields();
    return fields.size() == 1 && t.file().fieldIndex("cLinea") == 0 && fields[0].type == 'C' &&
           fields[0].length == kScratchLineChars;
}

}  // namespace

QFont viewerFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(kFontPixels);
    return font;
}

TextViewer::TextViewer(QWidget* owner) : QDialog(owner ? owner : activeOwner()) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // On the pocket screen the viewer covers the screen, as a window of its own does on the device.
    placeOnScreen(this, PanelFrame::Plain);
    setWindowTitle(QString::fromLatin1(kViewerTitle));
    setFont(kitFont());
    resize(kScreenWidthPx, kScreenHeightPx);
}

void TextViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        centreOverScreen(this);
    }
}

void TextViewer::showTable(const Table& table) {
    const int field = table.file().fieldIndex("cLinea");
    std::vector<BrowseColumn> columns;
    for (const Slice& s : kSlices)
        columns.push_back({[field, s](const DbfFile& file, const std::string& record) {
                               return SUBSTR(file.rawField(record, field), s.from, s.length);
                           },
                           s.length});
    // The table was emptied and filled just now: no record of it is deleted.
    list_ = new Browse(table, std::move(columns), viewerFont(), BrowseRows::All, this);
    list_->setGeometry(kListPx);
    list_->setAccessibleName(QString::fromLatin1(kViewerTitle));

    exit_ = new FlatButton(this);
    exit_->setBitmap(QStringLiteral("EXIT"));
    exit_->setGeometry(kExitPx);
    exit_->setAccessibleName(QStringLiteral("Salir"));
    exit_->setToolTip(QStringLiteral("Salir"));
    connect(exit_, &FlatButton::clicked, this, &QDialog::reject);

    // A bordered, disabled, blank button across the bottom: the bar behind the exit button.
    bar_ = new QPushButton(this);
    bar_->setEnabled(false);
    bar_->setGeometry(kBarPx);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->lower();
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(exit_), static_cast<QWidget*>(bar_)}) w->show();
    list_->setFocus(Qt::OtherFocusReason);
}

TextViewerSession::AreaKept::~AreaKept() { selectArea(area); }

TextViewerSession::ScratchOpen::~ScratchOpen() {
    if (open) closeArea(kScratchAlias);
}

TextViewerSession::TextViewerSession(const std::string& path) : kept_{selectedArea()} {
    viewer_ = std::make_unique<TextViewer>();
    viewer_->show();
    // The empty window is on screen while the text is read.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const std::string table = folder() + kScratchFile;
    const std::vector<FieldSpec> structure = {{"cLinea", 'C', kScratchLineChars, 0}};
    if (!fileExists(table)) createTable(table, structure);
    useTable(table, kScratchAlias, OpenMode::Exclusive);
    scratch_.open = true;
    // A file of that name with another structure is made again: its records go anyway.
    if (!isScratchTable(zentrav::table(kScratchAlias))) {
        closeArea(kScratchAlias);
        scratch_.open = false;
        createTable(table, structure, ExistingFile::Replace);
        useTable(table, kScratchAlias, OpenMode::Exclusive);
        scratch_.open = true;
    }
    zapTable(kScratchAlias);
    importText(kScratchAlias, path);

    Table& lines = zentrav::table(kScratchAlias);
    if (lines.recordCount() == 0) {
        viewer_.reset();
        closeArea(kScratchAlias);
        scratch_.open = false;
        return;
    }
    selectArea(kScratchAlias);
    lines.goTop();
    viewer_->showTable(lines);
}

TextViewerSession::~TextViewerSession() { viewer_.reset(); }

void BROWSETXT(const std::string& path) {
    TextViewerSession session(path);
    if (TextViewer* viewer = session.viewer()) viewer->exec();
}

}  // namespace zentrav
