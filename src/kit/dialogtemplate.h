// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog templates: the layout of a dialog kept as data in the program's resources
// (":/dialogs/NAME.json"), in dialog units.
//
//   {
//     "dialog": "CALDISRUM", "size": [138, 168], "caption": null,
//     "controls": [
//       {"id": 4001, "kind": "edit", "at": [68, 8], "size": [40, 12], "name": "Desde"},
//       {"kind": "label", "at": [20, 12], "size": [40, 8], "text": "Desde"},
//       {"id": 1, "kind": "button", "at": [20, 136], "size": [32, 12], "text": "C&alcular"}
//     ]
//   }
//
// Kinds: "edit", "label", "button", "group", "picture". A control without "id" has none (-1).
// "text" is the caption ("&" marks the access key), "name" the accessible name of a control whose
// caption does not say what it holds, "align" one of "left" (default), "center", "right";
// "hidden": true hides the control. A "caption" of null gives a dialog without a title bar; its
// "name" is then what a screen reader announces for the dialog, the title a user sees on the
// screen ("Lat,Lon" for the screen the menu's "Lat,Lon" opens). The order of the controls is the
// tab order.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

namespace zentrav {

enum class ControlKind { Edit, Label, Button, Group, Picture };

struct ControlTemplate {
    int id = -1;
    ControlKind kind = ControlKind::Label;
    QRect units;  // position and size in dialog units
    QString text;
    QString name;
    Qt::Alignment align = Qt::AlignLeft;
    bool hidden = false;
};

struct DialogTemplate {
    QString name;
    QSize units;
    bool hasCaption = false;
    QString caption;
    QString accessibleName;  // a dialog without a title bar: what readers announce
    std::vector<ControlTemplate> controls;
};

// Loads a template from the resources. A missing or malformed template is a defect of the
// program: it throws RuntimeError naming the template.
DialogTemplate loadDialogTemplate(const QString& name);

// Parses the text of a template; `name` only serves the error messages.
DialogTemplate parseDialogTemplate(const QByteArray& json, const QString& name);

}  // namespace zentrav
