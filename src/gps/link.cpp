// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/link.h"

#include "core/number.h"
#include "core/text.h"

namespace zentrav {

// The three end states are answered first; below them, hunting a speed takes the place of Lost,
// Waiting and Receiving.
GpsLink LinkState::link() const {
    switch (state_) {
    case State::Created: return GpsLink::Idle;
    case State::OpenFailed: return GpsLink::OpenFailed;
    case State::Disconnected: return GpsLink::Disconnected;
    default: break;
    }
    if (hunting_) return GpsLink::Hunting;
    if (state_ == State::Lost) return GpsLink::Lost;
    if (state_ == State::Waiting) return GpsLink::Waiting;
    return GpsLink::Receiving;
}

void LinkState::opened() {
    state_ = State::Waiting;
    huntReads_ = 0;
    hunting_ = false;
}

void LinkState::openFailed(int port) {
    state_ = State::OpenFailed;
    failedPort_ = port;
    hunting_ = false;
}

void LinkState::disconnected() {
    state_ = State::Disconnected;
    hunting_ = false;
}

void LinkState::sentence() { state_ = State::Receiving; }

// Returns true when the source should move to another speed. A read with a sentence clears both
// counts; any other read counts towards Lost, and towards a speed change only when bytes came and
// the source hunts speeds.
bool LinkState::readClosed(bool sentence, bool bytes, bool huntsSpeed) {
    if (sentence) {
        retries_ = 0;
        huntReads_ = 0;
        hunting_ = false;
        return false;
    }
    // Nothing, or bytes that make no sentence: an empty read, as far as the link goes.
    ++retries_;
    // Lost is not left here: only sentence() moves the state back to Receiving.
    if (retries_ > kRetryLimit) state_ = State::Lost;
    hunting_ = bytes && huntsSpeed;
    // Hunt reads count only in a row, so a silent read between them starts the count again from 0.
    huntReads_ = hunting_ ? huntReads_ + 1 : 0;
    if (huntReads_ < kHuntReads) return false;
    // The count restarts, so the next speed gets its own kHuntReads reads.
    huntReads_ = 0;
    return true;
}

void LinkState::stopHunting() {
    hunting_ = false;
    huntReads_ = 0;
}

// Lost, OpenFailed, Disconnected and Created are not up.
bool LinkState::up() const { return state_ == State::Waiting || state_ == State::Receiving; }

std::string LinkState::message() const {
    switch (state_) {
    case State::Created: return "INIT";
    case State::OpenFailed: return "FALLO AL ABRIR EL COM:" + STR(Number::withAttributes(failedPort_, true, 2, 0));
    case State::Waiting: return "PUERTO ABIERTO";
    case State::Receiving: return "OK";
    case State::Lost: return "PERDIDA CONEXION";
    case State::Disconnected: return "DESCONECTADO DEL GPS";
    }
    return {};
}

// link() never yields Reconnecting, Looking, Connecting or Searching. `detail` is converted from
// UTF-8 for the program's single-byte text, and `baud` is used only while hunting.
std::string linkWords(GpsLink link, const std::string& detail, int baud) {
    switch (link) {
    case GpsLink::Idle: return "Sin conectar";
    case GpsLink::OpenFailed: return "Fallo al abrir";
    case GpsLink::Waiting: return "Sin datos del GPS";
    case GpsLink::Receiving: return "Conectado";
    case GpsLink::Hunting: return "Buscando velocidad " + std::to_string(baud);
    case GpsLink::Lost: return fromUtf8("Conexión perdida");
    case GpsLink::Reconnecting: return "Reconectando a " + fromUtf8(detail);
    case GpsLink::Disconnected: return "Desconectado";
    case GpsLink::Looking: return "Buscando " + fromUtf8(detail);
    case GpsLink::Connecting: return "Conectando a " + fromUtf8(detail);
    case GpsLink::Searching: return "Buscando receptor \xb7 " + fromUtf8(detail);
    }
    return {};
}

}  // namespace zentrav
