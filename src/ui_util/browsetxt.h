// SPDX-License-Identifier: GPL-3.0-or-later
// The text viewer: a text file shown read-only in the window "Visor", one line a row, through the
// scratch table "BrwTxt.dbf" of the program folder.
//
//   BROWSETXT("/home/ana/informe.txt");   // returns when the viewer is closed
//
// Each line of the file (up to CR LF, the last one also without it; one end-of-file mark 26 at the
// very end ignored) becomes a record of the field cLinea, 100 characters: longer lines are cut,
// shorter ones filled with blanks. The list shows four columns cut from it: characters 1 to 33,
// 10 to 52, 20 to 72 and 30 to 92, in the fixed-pitch font "Courier New" 11 (or the nearest
// fixed-pitch font). Escape, the exit button and the window's close close it.
//
// An empty file shows nothing and leaves no window. The selected work area is selected again
// afterwards in every case; the scratch table stays on disk, closed.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QPushButton;

namespace zentrav {

class Browse;
class FlatButton;
class Table;

constexpr const char* kViewerTitle = "Visor";
constexpr const char* kScratchFile = "BrwTxt.dbf";
constexpr const char* kScratchAlias = "BrwTxt";
constexpr int kScratchLineChars = 100;

// The font of the viewer: "Courier New", 11 pixels high, or the nearest fixed-pitch face.
QFont viewerFont();

// The viewer's window: shown at once, empty; the list, the exit button and the bar behind it come
// when the text has been read.
class TextViewer : public QDialog {
    Q_OBJECT
public:
    explicit TextViewer(QWidget* owner = nullptr);

    // Lays out the list over the table, the exit button and the bar.
    void showTable(const Table& table);
    Browse* list() const { return list_; }
    FlatButton* exitButton() const { return exit_; }
    QPushButton* bar() const { return bar_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Browse* list_ = nullptr;
    FlatButton* exit_ = nullptr;
    QPushButton* bar_ = nullptr;
    bool placed_ = false;
};

// One use of the viewer, from the window's creation to the selection of the remembered work area
// again. The constructor shows the window, fills the scratch table and lays out the list (or, for
// an empty file, closes the window and the table); the destructor closes the window and the table
// and selects the remembered work area. A file that cannot be read raises RuntimeError, after
// which the same is undone.
class TextViewerSession {
public:
    explicit TextViewerSession(const std::string& path);
    ~TextViewerSession();
    TextViewerSession(const TextViewerSession&) = delete;
    TextViewerSession& operator=(const TextViewerSession&) = delete;

    // The window, or null when the file held no line.
    TextViewer* viewer() const { return viewer_.get(); }

private:
    struct AreaKept {
        int area;
        ~AreaKept();
    };
    struct ScratchOpen {
        bool open = false;
        ~ScratchOpen();
    };
    AreaKept kept_;
    ScratchOpen scratch_;
    std::unique_ptr<TextViewer> viewer_;
};

// Shows the text file in the viewer and returns when the viewer is closed.
void BROWSETXT(const std::string& path);

}  // namespace zentrav
