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
// Beside the state, two conditions of the source that a user is told of: it went away (unplugged,
// connection dropped) and is being opened again, and its line's speed is being hunted.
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
    // The source went away, or is open again.
    void away(bool gone) { away_ = gone; }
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
    bool away_ = false;
};

// The link in words a user reads (program text): "Conectado", "Sin datos del GPS", "Buscando
// velocidad 9600", "Conexión perdida", "Reconectando a /dev/serial/by-id/...". `source` is the
// source's name as written, `baud` the line's speed.
std::string linkWords(GpsLink link, const std::string& source, int baud);

}  // namespace zentrav
