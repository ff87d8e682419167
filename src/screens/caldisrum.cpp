// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/caldisrum.h"

#include <QPushButton>
#include <QThreadPool>

#include "core/text.h"
#include "geo/greatcircle.h"
#include "geo/locator.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "platform/config.h"
#include "screens/mapa.h"

namespace zentrav {

namespace {

constexpr const char* kLocator = "!!99!!";
constexpr int kLocatorLength = 6;
// The sign after a bearing: byte 186 of the program's character set, used as the degree sign.
const std::string kDegreeSign(1, static_cast<char>(186));
const std::string kKilometres = " Km";
constexpr const char* kSettingsSection = "distance";
constexpr const char* kSettingsKeys[] = {"locator1", "locator2"};

// Checks a locator without a word: a stored one that is wrong is simply not taken.
class SilentMessages : public Messages {
public:
    bool show(BoxKind, const std::string&, const std::string&) override { return false; }
};

}  // namespace

CalDisRum::CalDisRum(Messages& messages)
    : cDesde(kLocatorLength, ' '), cHasta(kLocatorLength, ' '), messages_(messages),
      dialog_(std::make_unique<Dialog>(QStringLiteral("CALDISRUM"))) {
    Dialog& d = *dialog_;
    d.edit(kDesde)->bindText(cDesde, kLocator);
    d.edit(kDesde)->onLeave([this] { return CHKLOC(cDesde, messages_); });
    d.edit(kHasta)->bindText(cHasta, kLocator);
    // The results stand for the two locators they were computed from: typing another one
    // clears them.
    for (int id : {kDesde, kHasta}) {
        MaskedEdit* field = d.edit(id);
        QObject::connect(field, &QLineEdit::textChanged, &d, [this, field] {
            if (field->userChanged()) clearResults();
        });
    }
    d.edit(kHasta)->onLeave([this] {
        if (!CHKLOC(cHasta, messages_)) return false;
        compute();
        return true;
    });
    for (int id : {kShortDistance, kShortBearing, kLongDistance, kLongBearing}) d.label(id)->setColor(kResultColor);
    d.onClick(Dialog::kOkId, [this] { compute(); });
    d.form().enableWhen(d.button(kMapa), [this] { return !EMPTY(cDesde); });
    d.onClick(kMapa, [this] { showMap(); });
    loadLocators();
    compute();
    // However the dialog closes ("&Cancelar", Escape, the close box), what it holds then is kept.
    QObject::connect(&d, &QDialog::finished, &d, [this] { keepLocators(); });
}

void CalDisRum::loadLocators() {
    SilentMessages silent;
    std::string* fields[] = {&cDesde, &cHasta};
    for (int i = 0; i < 2; ++i) {
        const std::optional<std::string> stored = readSetting(kSettingsSection, kSettingsKeys[i]);
        if (!stored) continue;
        const std::string locator = UPPER(ALLTRIM(fromUtf8(*stored)));
        // The field holds six characters: a longer text is no locator of this screen.
        if (locator.size() > static_cast<std::size_t>(kLocatorLength) || !CHKLOC(locator, silent)) continue;
        *fields[i] = locator + std::string(kLocatorLength - locator.size(), ' ');
    }
    dialog_->form().refreshAll();
}

// The settings file is written off the user interface's thread: writing takes a lock that another
// copy of the program may hold, and waits for the disk.
void CalDisRum::keepLocators() const {
    const std::string values[] = {toUtf8(ALLTRIM(cDesde)), toUtf8(ALLTRIM(cHasta))};
    QThreadPool::globalInstance()->start([desde = values[0], hasta = values[1]] {
        writeSetting(kSettingsSection, kSettingsKeys[0], desde);
        writeSetting(kSettingsSection, kSettingsKeys[1], hasta);
    });
}

void CalDisRum::showMap() { MAPA(cDesde, cHasta); }

CalDisRum::~CalDisRum() = default;

// Both locators are needed: with one blank there is nothing to compute, and the results stay
// empty (a distance of 0 or 40000 Km would be a wrong answer, not an absent one).
void CalDisRum::compute() {
    if (EMPTY(cDesde) || EMPTY(cHasta)) {
        clearResults();
        return;
    }
    const Number bearing = RUMBO(cDesde, cHasta);
    const Number distance = DIST(cDesde, cHasta);
    nRumbo = bearing;
    nDist = distance;
    Dialog& d = *dialog_;
    d.label(kShortBearing)->setBytes(STR(bearing) + kDegreeSign);
    d.label(kShortDistance)->setBytes(STR(distance) + kKilometres);
    d.label(kLongBearing)->setBytes(STR(longPathBearing(bearing)) + kDegreeSign);
    d.label(kLongDistance)->setBytes(STR(longPathDistance(distance)) + kKilometres);
}

void CalDisRum::clearResults() {
    nRumbo.reset();
    nDist.reset();
    for (int id : {kShortDistance, kShortBearing, kLongDistance, kLongBearing}) dialog_->label(id)->setBytes(std::string());
}

void CALDISRUM() {
    CalDisRum screen(programMessages());
    screen.dialog().run();
}

}  // namespace zentrav
