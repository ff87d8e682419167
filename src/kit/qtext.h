// SPDX-License-Identifier: GPL-3.0-or-later
// The boundary between the program's single-byte texts and Qt's Unicode strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/text.h"

namespace zentrav {

inline QString qs(std::string_view bytes) { return QString::fromUtf8(toUtf8(bytes)); }
inline std::string bytesOf(const QString& text) { return fromUtf8(text.toUtf8().toStdString()); }

}  // namespace zentrav
