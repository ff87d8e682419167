// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's link: its state, and the status words the receiver's callers read (lGps and
// CMsgErr), both derived from it.
//
//   state          lGps   CMsgErr                          what moves it
//   Created        false  "INIT"                           Conecta: Waiting or OpenFailed
//   OpenFailed     false  "FALLO AL ABRIR EL COM: 4"       Conecta again
//   Waiting        true   "PUERTO ABIERTO"                 a decoded sentence: Receiving
//   Receiving      true   "OK"                             the 11th read in a row without a sentence: Lost
//   Lost           false  "PERDIDA CONEXION"               a decoded sentence: Receiving
//   Disconnected   false  "DESCONECTADO DEL GPS"           Conecta again
//
// Beside the state, what the source is doing (gps/source.h: looking up a host, connecting, opening
// again after it went away, hunting its line's speed, searching for a receiver) is what a user is
// told of first; the receiver puts the two together.
#pragma once

#include <string>

namespace zentrav {

// The link as a user sees it.
enum class GpsLink {
    Idle,          // never connected
    OpenFailed,    // the last Conecta failed
    Waiting,       // open, no sentence yet
    Receiving,     // sentences decoded
    Hunting,       // bytes that make no sentence: trying the line's speeds
    Lost,          // no sentence for more than ten reads
    Reconnecting,  // the source went away; opened again at each tick
    Disconnected,
    Looking,       // the host's name is being looked up
    Connecting,    // the first connection to the host is under way
    Searching,     // the automatic choice is looking for a receiver
};

class LinkState {
public:
    enum class State { Created, OpenFailed, Waiting, Receiving, Lost, Disconnected };

    static constexpr int kRetryLimit = 10;  // the 11th consecutive read without a sentence loses the link
    static constexpr int kHuntReads = 3;    // reads in a row with bytes but no sentence before the next speed

    State state() const { return state_; }
    GpsLink link() const;

    void opened();
    void openFailed(int port);
    void disconnected();
    // A sentence was decoded.
    void sentence();
    // A read was closed: whether it held a sentence and whether it held bytes at all, on a line
    // whose speed is hunted or not. True when the line should move on to its next speed.
    bool readClosed(bool sentence, bool bytes, bool huntsSpeed);
    // The line's speed is being hunted (a new speed resets the count).
    void stopHunting();

    bool up() const;                // lGps
    std::string message() const;    // CMsgErr
    int retries() const { return retries_; }  // nRetry: reads in a row without a sentence

private:
    State state_ = State::Created;
    int failedPort_ = 0;
    int retries_ = 0;
    int huntReads_ = 0;
    bool hunting_ = false;
};

// The link in words a user reads (program text): "Conectado", "Sin datos del GPS", "Buscando
// velocidad 9600", "Conexión perdida", "Reconectando a /dev/serial/by-id/...", "Buscando
// gps.example.org". `detail` is what the source's phase names (a UTF-8 name, a host, a speed),
// `baud` the line's speed.
std::string linkWords(GpsLink link, const std::string& detail, int baud);

}  // namespace zentrav
