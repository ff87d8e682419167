// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/source.h"

#include <termios.h>

#include <cerrno>
#include <cstdlib>

#include "core/text.h"
#include "gps/autosource.h"
#include "gps/netsource.h"
#include "gps/serialline.h"
#include "platform/config.h"
#include "serial/comport.h"

namespace zentrav {

namespace {

constexpr const char* kGpsdScheme = "gpsd://";
constexpr const char* kTcpScheme = "tcp://";
constexpr const char* kGpsdHost = "localhost";
constexpr const char* kGpsdService = "2947";  // gpsd's own port
constexpr int kHighestPort = 65535;

// compare() takes at most prefix.size() characters from position 0, so a text shorter than the
// prefix compares unequal instead of failing.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// "HOST", "HOST:PORT", "[V6]:PORT" or ":PORT" after a scheme; false for anything else.
bool splitHostPort(const std::string& rest, std::string& host, std::string& service) {
    std::string port;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        // After the closing bracket only nothing or ":PORT" may follow, so "[::1]x" is refused.
        if (!after.empty() && after.front() != ':') return false;
        if (!after.empty()) port = after.substr(1);
        if (after == ":") return false;
    } else {
        // Only the first colon splits, and a second colon in the port is refused: an IPv6 address
        // has to be bracketed.
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            port = rest.substr(colon + 1);
            if (port.empty() || port.find(':') != std::string::npos) return false;
        }
    }
    if (host.find_first_of("/ \t@") != std::string::npos) return false;
    if (!port.empty()) {
        // At most five digits keeps stoi within int; digits only and non-empty means it cannot
        // throw either.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
        const int n = std::stoi(port);
        if (n < 1 || n > kHighestPort) return false;
        // Rewritten from the number, so "02947" becomes "2947".
        service = std::to_string(n);
    }
    return true;
}

class SerialSource : public GpsSource {
public:
    // The line is built from this->name(), the base's copy, because the `name` parameter has
    // already been moved from when the member is initialised.
    SerialSource(SourceName name, int firstBaud)
        : GpsSource(std::move(name)), line_(this->name().device, this->name().baud, firstBaud) {}

    bool open(ComFailure* failure) { return line_.open(failure); }
    int descriptor() const override { return line_.fd(); }
    bool read(std::string& into) override { return line_.read(into, kReadTurnBytes); }
    bool reopen() override { return line_.open(nullptr); }
    void close() override { line_.close(); }
    int baud() const override { return line_.baud(); }
    // Hunting is offered only for a speed not fixed by "@BAUD" and not still being judged by the
    // line.
    bool huntsSpeed() const override { return !line_.fixed() && !line_.judging(); }
    void nextSpeed() override { line_.nextSpeed(); }
    // A closed descriptor reads as reconnecting; a line still judging its speed and getting
    // garbage shows the speed it is trying.
    SourcePhase phase() const override {
        if (line_.fd() < 0) return {SourcePhase::Kind::Reconnecting, name().text};
        if (line_.judging() && line_.garbage()) return {SourcePhase::Kind::Hunting, std::to_string(line_.baud())};
        return {};
    }

private:
    SerialLine line_;
};

}  // namespace

std::optional<SourceName> parseSourceName(const std::string& text, std::string* error) {
    // The messages are UTF-8 literals; fromUtf8 turns them into the program's text for `error`.
    auto refuse = [&](const std::string& why) -> std::optional<SourceName> {
        if (error) *error = fromUtf8(why);
        return std::nullopt;
    };
    SourceName name;
    name.text = text;
    if (startsWith(text, kGpsdScheme) || startsWith(text, kTcpScheme)) {
        const bool gpsd = startsWith(text, kGpsdScheme);
        name.kind = gpsd ? SourceName::Kind::Gpsd : SourceName::Kind::Tcp;
        const std::string rest = text.substr(std::string(gpsd ? kGpsdScheme : kTcpScheme).size());
        if (!splitHostPort(rest, name.host, name.service))
            return refuse("\"" + text + "\" no es una dirección HOST:PUERTO");
        // gpsd may leave out host and port; tcp needs both.
        if (gpsd) {
            if (name.host.empty()) name.host = kGpsdHost;
            if (name.service.empty()) name.service = kGpsdService;
        } else if (name.host.empty() || name.service.empty()) {
            return refuse("\"" + text + "\": falta la máquina o el puerto (tcp://HOST:PUERTO)");
        }
        return name;
    }
    if (const std::size_t scheme = text.find("://"); scheme != std::string::npos && text.find('/') > scheme)
        return refuse("\"" + text + "\": fuente desconocida (un dispositivo, gpsd://HOST:PUERTO o tcp://HOST:PUERTO)");
    const DeviceAndSpeed split = splitDeviceSpeed(text);
    if (split.device.empty()) return refuse("falta el nombre del dispositivo");
    // A baud of 0 means no "@BAUD" was given, so the line hunts.
    if (split.baud != 0 && !standardBaud(split.baud))
        return refuse("\"" + text + "\": " + std::to_string(split.baud) + " no es una velocidad de puerto serie");
    name.device = split.device;
    name.baud = split.baud;
    return name;
}

std::unique_ptr<GpsSource> openSerialSource(const SourceName& name, SourceFailure& failure) {
    // A serial source always starts at the first hunt speed, 4800.
    auto source = std::make_unique<SerialSource>(name, kHuntBauds[0]);
    ComFailure why;
    if (source->open(&why)) return source;
    failure.configure = why.step == ComFailure::Step::Configure;
    failure.reason = comFailureReason(name.device, why);
    return nullptr;
}

PortSource portSource(int port) {
    const std::string key = "COM" + std::to_string(port);
    // An empty variable or setting counts as unset and falls through to the next place.
    if (const char* value = std::getenv(("ZENTRAV_" + key).c_str()); value && *value)
        return {PortSource::From::Environment, value};
    if (const std::optional<std::string> value = readSetting("ports", key); value && !value->empty())
        return {PortSource::From::Settings, *value};
    if (port == kAutomaticPort) return {PortSource::From::Automatic, "autom\xc3\xa1tico"};
    // COM1 is /dev/ttyS0, COM2 /dev/ttyS1, and so on.
    return {PortSource::From::Default, "/dev/ttyS" + std::to_string(port - 1)};
}

std::string portDescription(int port) {
    return "COM" + std::to_string(port) + ": " + fromUtf8(portSource(port).text);
}

std::string openFailureText(int port, const SourceFailure& failure) {
    return (failure.configure ? "Fallo al configurar " : "Fallo al abrir ") + comPortName(port) + "\n" + failure.reason;
}

std::unique_ptr<GpsSource> openGpsSource(Messages& messages, int port) {
    const PortSource from = portSource(port);
    SourceFailure failure;
    std::unique_ptr<GpsSource> source;
    // Only a bad name or a failed serial open fills `failure` here; the automatic and network
    // branches leave it as constructed.
    if (from.from == PortSource::From::Automatic) {
        source = openAutomaticSource();
    } else if (const std::optional<SourceName> name = parseSourceName(from.text, &failure.reason)) {
        source = name->kind == SourceName::Kind::Serial ? openSerialSource(*name, failure) : openNetSource(*name);
    }
    if (!source) messages.info(openFailureText(port, failure));
    return source;
}

}  // namespace zentrav
