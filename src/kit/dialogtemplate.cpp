// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/dialogtemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/error.h"

namespace zentrav {

namespace {

// Throws a RuntimeError that carries the template name and what is wrong with it; being
// [[noreturn]], it lets kindOf and alignOf end on it without a return value.
[[noreturn]] void malformed(const QString& name, const QString& what) {
    throw RuntimeError("Plantilla de dialogo erronea", "DIALOG", {{'C', name.toStdString()}, {'C', what.toStdString()}});
}

// Reads `key` as an array of exactly two numbers. A missing key reads as an empty array, so a
// missing key and a wrong array both throw.
QPoint pairOf(const QJsonObject& o, const char* key, const QString& name) {
    const QJsonArray a = o.value(QLatin1String(key)).toArray();
    if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble())
        malformed(name, QStringLiteral("\"%1\" needs two numbers").arg(QLatin1String(key)));
    return {a[0].toInt(), a[1].toInt()};
}

ControlKind kindOf(const QString& kind, const QString& name) {
    if (kind == QLatin1String("edit")) return ControlKind::Edit;
    if (kind == QLatin1String("label")) return ControlKind::Label;
    if (kind == QLatin1String("button")) return ControlKind::Button;
    if (kind == QLatin1String("group")) return ControlKind::Group;
    if (kind == QLatin1String("picture")) return ControlKind::Picture;
    malformed(name, QStringLiteral("unknown kind \"%1\"").arg(kind));
}

Qt::Alignment alignOf(const QString& align, const QString& name) {
    // An absent "align" key reads as an empty string, so it gives the left alignment, as "left"
    // does.
    if (align.isEmpty() || align == QLatin1String("left")) return Qt::AlignLeft;
    if (align == QLatin1String("center")) return Qt::AlignHCenter;
    if (align == QLatin1String("right")) return Qt::AlignRight;
    malformed(name, QStringLiteral("unknown alignment \"%1\"").arg(align));
}

}  // namespace

DialogTemplate parseDialogTemplate(const QByteArray& json, const QString& name) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Both a text that does not parse and valid JSON whose top level is not an object are refused
    // here.
    if (!doc.isObject()) malformed(name, error.errorString());
    const QJsonObject root = doc.object();

    DialogTemplate t;
    t.name = root.value(QLatin1String("dialog")).toString();
    // The "dialog" field must equal the requested name, so a template stored under another name's
    // file is refused rather than shown.
    if (t.name != name) malformed(name, QStringLiteral("it names itself \"%1\"").arg(t.name));
    const QPoint size = pairOf(root, "size", name);
    t.units = QSize(size.x(), size.y());
    const QJsonValue caption = root.value(QLatin1String("caption"));
    // Only a string caption gives a title bar: null or an absent key gives none, while an empty
    // string still counts as a caption.
    t.hasCaption = caption.isString();
    t.caption = caption.toString();
    t.accessibleName = root.value(QLatin1String("name")).toString();

    for (const QJsonValue& v : root.value(QLatin1String("controls")).toArray()) {
        const QJsonObject o = v.toObject();
        ControlTemplate c;
        // A control without "id" gets -1.
        c.id = o.value(QLatin1String("id")).toInt(-1);
        // A missing "kind" reads as an empty string, which kindOf rejects as an unknown kind.
        c.kind = kindOf(o.value(QLatin1String("kind")).toString(), name);
        const QPoint at = pairOf(o, "at", name);
        const QPoint extent = pairOf(o, "size", name);
        c.units = QRect(at.x(), at.y(), extent.x(), extent.y());
        c.text = o.value(QLatin1String("text")).toString();
        c.name = o.value(QLatin1String("name")).toString();
        c.align = alignOf(o.value(QLatin1String("align")).toString(), name);
        c.hidden = o.value(QLatin1String("hidden")).toBool(false);
        // Controls keep their order in the file, which the dialog uses as the tab order.
        t.controls.push_back(c);
    }
    return t;
}

DialogTemplate loadDialogTemplate(const QString& name) {
    QFile file(QStringLiteral(":/dialogs/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeError("No existe la plantilla de dialogo", "DIALOG", {{'C', name.toStdString()}});
    return parseDialogTemplate(file.readAll(), name);
}

}  // namespace zentrav
