#include "gps/source.h"

#include <termios.h>

#include <cerrno>

#include "core/text.h"
#include "gps/netsource.h"
#include "serial/comport.h"

namespace zentrav {

namespace {

constexpr const char* kGpsdScheme = "gpsd://";
constexpr const char* kTcpScheme = "tcp://";
constexpr const char* kGpsdHost = "localhost";
constexpr const char* kGpsdService = "2947";  // gpsd's own port
constexpr int kHighestPort = 65535;

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// "HOST", "HOST:PORT", "[V6]:PORT" or ":PORT" after a scheme; false for anything else.
bool splitHostPort(const std::string& rest, std::string& host, std::string& service) {
    std::string port;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after.front() != ':') return false;
        if (!after.empty()) port = after.substr(1);
        if (after == ":") return false;
    } else {
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            port = rest.substr(colon + 1);
            if (port.empty() || port.find(':') != std::string::npos) return false;
        }
    }
    if (host.find_first_of("/ \t@") != std::string::npos) return false;
    if (!port.empty()) {
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
        const int n = std::stoi(port);
        if (n < 1 || n > kHighestPort) return false;
        service = std::to_string(n);
    }
    return true;
}

class SerialSource : public GpsSource {
public:
    explicit SerialSource(SourceName name) : GpsSource(std::move(name)) {
        baud_ = this->name().baud ? this->name().baud : kHuntBauds[0];
    }
    ~SerialSource() override { close(); }

    bool open(ComFailure* failure) {
        handle_ = openComDevice(name().device, baud_, 0, 8, 0, failure);
        return handle_ >= 0;
    }
    int descriptor() const override { return handle_; }
    bool read(std::string& into) override {
        if (handle_ < 0) return false;
        if (drainPort(handle_, into)) return true;
        close();
        return false;
    }
    bool reopen() override {
        close();
        return open(nullptr);
    }
    void close() override {
        if (handle_ >= 0) COMCLOSE(handle_);
        handle_ = -1;
    }
    int baud() const override { return baud_; }
    bool huntsSpeed() const override { return name().baud == 0; }
    void nextSpeed() override {
        std::size_t next = 0;
        const std::size_t count = std::size(kHuntBauds);
        for (std::size_t i = 0; i < count; ++i)
            if (kHuntBauds[i] == baud_) next = (i + 1) % count;
        baud_ = kHuntBauds[next];
        if (handle_ < 0) return;
        // What came at the old speed is of no use at the new one.
        if (SETCOMM(handle_, baud_, 0, 8, 0)) tcflush(handle_, TCIFLUSH);
    }

private:
    int handle_ = -1;
    int baud_;
};

}  // namespace

std::optional<SourceName> parseSourceName(const std::string& text, std::string* error) {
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
    if (split.baud != 0 && !standardBaud(split.baud))
        return refuse("\"" + text + "\": " + std::to_string(split.baud) + " no es una velocidad de puerto serie");
    name.device = split.device;
    name.baud = split.baud;
    return name;
}

std::unique_ptr<GpsSource> openSerialSource(const SourceName& name, SourceFailure& failure) {
    auto source = std::make_unique<SerialSource>(name);
    ComFailure why;
    if (source->open(&why)) return source;
    failure.configure = why.step == ComFailure::Step::Configure;
    failure.reason = comFailureReason(name.device, why);
    return nullptr;
}

std::unique_ptr<GpsSource> openGpsSource(Messages& messages, int port) {
    const std::string portName = comPortName(port);
    SourceFailure failure;
    const std::optional<SourceName> name = parseSourceName(comSourceName(portName), &failure.reason);
    std::unique_ptr<GpsSource> source;
    if (name) {
        source = name->kind == SourceName::Kind::Serial ? openSerialSource(*name, failure)
                                                        : openNetSource(*name, failure);
    }
    if (!source)
        messages.info((failure.configure ? "Fallo al configurar " : "Fallo al abrir ") + portName + "\n" +
                      failure.reason);
    return source;
}

}  // namespace zentrav
