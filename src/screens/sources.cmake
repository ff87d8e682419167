# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_ui PRIVATE
  screens/caldisrum.cpp
  screens/convlatlon.cpp
  screens/gps.cpp
  screens/mapa.cpp
  screens/mnu.cpp
  screens/rumbopanel.cpp
  screens/skypanel.cpp
  screens/sobre.cpp
  screens/stsbat.cpp)
# The map's panel paints its drawing with the PNG module's painter.
target_sources(zentrav_ui PRIVATE track/png/drawingpainter.cpp)
