// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/globals.h"

namespace zentrav {

TAppl* OAPPL = nullptr;
QWidget* OWND = nullptr;
std::string CAPLICACION;
std::string CVERSION;

}  // namespace zentrav
