// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a screen reader reads it: the real zentrav under a private Xvfb, with Qt's
// accessibility bridge on a private session bus and accessibility bus (at-spi-bus-launcher), driven
// by keys through XTEST as a blind user drives it, and read over AT-SPI from another process by
// tests/system/atspi_reader.py (python3-pyatspi).
//
// Every screen is read by what the user sees, every control by a name, results and the receiver's
// values as their text (a disabled read-out is not "unavailable"), and nothing the program hid or
// only drew is read. The status line of the GPS screen is a live region: readers are told of it
// when the link changes, not at every second its fix's age changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xvfb.h"

namespace zentrav {
namespace {

constexpr int kStartMs = 15000;
constexpr int kReadMs = 30000;
const std::string kReader = std::string(ZENTRAV_SOURCE_DIR) + "/tests/system/atspi_reader.py";

// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// One accessible as a reader finds it.
struct Node {
    std::string screen;  // the name of the screen that holds it; empty for a screen itself
    std::string role;
    std::string name;
    std::string value;  // its text, or its number
    std::string states;
};

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
    while (out.size() < 5) out.emplace_back();
    return out;
}

bool hasState(const Node& n, const std::string& state) { return ("," + n.states + ",").find("," + state + ",") != std::string::npos; }

// A private X server, session bus and accessibility bus for every test of the binary.
class Desktop : public testing::Environment {
public:
    void SetUp() override {
        x = std::make_unique<test::Xvfb>("640x480x24");
        ASSERT_TRUE(x->ok()) << "Xvfb did not start (tools/install-deps installs it)";
        const std::string socket = dir.file("bus");
        bus = std::make_unique<test::Process>(
            "/usr/bin/dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--address=unix:path=" + socket});
        struct stat st {};
        for (int k = 0; k < 200 && stat(socket.c_str(), &st) != 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(stat(socket.c_str(), &st), 0) << "the session bus did not start";
        // The accessibility bus's socket goes to the test's own folder, not to the user's; so
        // does the program's single-instance socket.
        env = {{"DISPLAY", x->name()},
               {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket},
               {"XDG_RUNTIME_DIR", dir.path()},
               {"NO_AT_BRIDGE", "0"}};
        a11y = std::make_unique<test::Process>("/usr/libexec/at-spi-bus-launcher",
                                               std::vector<std::string>{"--launch-immediately"}, env);
    }
    void TearDown() override {
        // Asked to end, the launcher ends the accessibility bus it started (killed, it would leave it).
        if (a11y) {
            a11y->kill(SIGTERM);
            a11y->wait(5000);
        }
        if (bus) {
            bus->kill(SIGTERM);
            bus->wait(5000);
        }
        x.reset();
    }

    test::TempDir dir;
    std::unique_ptr<test::Xvfb> x;
    std::unique_ptr<test::Process> bus;
    std::unique_ptr<test::Process> a11y;
    std::map<std::string, std::string> env;
};

// Owned by GoogleTest, set up before the first test.
Desktop* const g_desktop = static_cast<Desktop*>(testing::AddGlobalTestEnvironment(new Desktop));

class ReadAloud : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_desktop, nullptr);
        env = g_desktop->env;
        env["QT_QPA_PLATFORM"] = "xcb";
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        env["ZENTRAV_DIR"] = dir.path();
        env["XDG_CONFIG_HOME"] = dir.file("config");
        env["ZENTRAV_COM4"] = pty.path();
        test::Xvfb& x = *g_desktop->x;
        program = std::make_unique<test::Process>(test::builtProgram("zentrav"), std::vector<std::string>{}, env);
        ASSERT_TRUE(x.waitForWindow("Zentrav", kStartMs)) << "the main window";
        const unsigned long window = x.findWindow("Zentrav");
        ASSERT_TRUE(waitUntil([&] { return x.focusedWindow() == window; })) << "the main window takes the keyboard";
        ASSERT_TRUE(showsScreen("Men\xc3\xba principal")) << readerError;
    }
    void TearDown() override {
        if (program && program->running()) program->kill(SIGTERM);
        if (program) program->wait(kStartMs);
    }

    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kReadMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    // What a reader finds in the program's window now.
    std::vector<Node> read() {
        const test::ProcessResult r = test::run("/usr/bin/python3", {kReader, "dump", std::to_string(program->pid())}, env, {}, kReadMs);
        readerError = r.exited && r.status == 0 ? std::string() : "the reader failed: " + r.err;
        std::vector<Node> nodes;
        std::stringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> f = fields(line);
            nodes.push_back({f[0], f[1], f[2], f[3], f[4]});
        }
        return nodes;
    }
    // The screen in front (the last screen that takes input) is `name`, once the reader finds it
    // so; `reading` then holds what it read.
    bool showsScreen(const std::string& name, const std::function<bool(const std::vector<Node>&)>& also = {}) {
        return waitUntil([&] {
            reading = read();
            const Node* front = nullptr;
            for (const Node& n : reading)
                if (n.screen.empty() && hasState(n, "enabled") && n.role != "filler") front = &n;
            return front && front->name == name && (!also || also(reading));
        });
    }
    // How old the fix is, as the status line says ("3D · 8 sat · hace 3 s"), or -1.
    int fixAge() const {
        const Node* n = find(reading, "Zentrav GPS", "status bar", "Estado");
        const std::string words = "hace ";
        const std::size_t at = n ? n->value.find(words) : std::string::npos;
        return at == std::string::npos ? -1 : std::atoi(n->value.c_str() + at + words.size());
    }
    static const Node* find(const std::vector<Node>& nodes, const std::string& screen, const std::string& role,
                            const std::string& name) {
        for (const Node& n : nodes)
            if (n.screen == screen && n.role == role && n.name == name) return &n;
        return nullptr;
    }
    // The receiver speaks once a second, as a real one does (a reader's poll comes more often).
    void speak(const std::string& sentences) {
        const auto now = std::chrono::steady_clock::now();
        if (now - spoke < std::chrono::seconds(1)) return;
        spoke = now;
        pty.send(sentences);
    }
    void keys(std::initializer_list<const char*> names) {
        for (const char* k : names) g_desktop->x->key(k);
    }

    test::TempDir dir;
    test::Pty pty;
    std::map<std::string, std::string> env;
    std::unique_ptr<test::Process> program;
    std::vector<Node> reading;
    std::string readerError;
    std::chrono::steady_clock::time_point spoke;
};

// What the reader must find at each moment, in this order among what it finds (a value ending in
// "*" is its beginning, one between two "*" a part of it). Screens themselves lie on the pocket
// screen (screen "").
const struct Expected {
    const char* moment;
    const char* screen;
    const char* role;
    const char* name;
    const char* value;
} kExpected[] = {
    {"menu", "", "dialog", "Men\xc3\xba principal", ""},
    {"menu", "Men\xc3\xba principal", "panel", "Menu Principal", ""},
    {"menu", "Men\xc3\xba principal", "push button", "Lat,Lon", ""},
    {"menu", "Men\xc3\xba principal", "push button", "Rumbo", ""},
    {"menu", "Men\xc3\xba principal", "push button", "GPS", ""},
    {"menu", "Men\xc3\xba principal", "push button", "SALIR", ""},
    {"menu", "Men\xc3\xba principal", "image", "Zentrav", ""},
    {"menu", "Men\xc3\xba principal", "push button", "Salir", ""},
    {"menu", "Men\xc3\xba principal", "push button", "Sobre Zentrav", ""},
    {"menu", "Men\xc3\xba principal", "push button", "Estado de la bateria", ""},

    {"Lat,Lon", "", "dialog", "Lat,Lon", ""},
    {"Lat,Lon", "Lat,Lon", "text", "Latitud, grados", "39"},
    {"Lat,Lon", "Lat,Lon", "text", "Latitud, minutos", "26"},
    {"Lat,Lon", "Lat,Lon", "text", "Latitud, segundos", "15.00"},
    {"Lat,Lon", "Lat,Lon", "text", "Longitud, grados", "2"},
    {"Lat,Lon", "Lat,Lon", "text", "Longitud, minutos", "47"},
    {"Lat,Lon", "Lat,Lon", "text", "Longitud, segundos", "30.00"},
    {"Lat,Lon", "Lat,Lon", "text", "Latitud, grados decimales", "39.437500"},
    {"Lat,Lon", "Lat,Lon", "text", "Longitud, grados decimales", "2.791667"},
    {"Lat,Lon", "Lat,Lon", "label", "Grados", "Grados"},
    {"Lat,Lon", "Lat,Lon", "text", "Locator", ""},
    {"Lat,Lon", "Lat,Lon", "label", "grados en negativo.", "grados en negativo."},
    {"Lat,Lon", "Lat,Lon", "push button", "Calcular", ""},
    {"Lat,Lon", "Lat,Lon", "push button", "Cancelar", ""},

    {"Rumbo", "", "dialog", "Rumbo", ""},
    {"Rumbo", "Rumbo", "panel", "QRA Locator", ""},
    {"Rumbo", "Rumbo", "text", "Desde", "JM19"},
    {"Rumbo", "Rumbo", "text", "Hasta", "IN80"},
    {"Rumbo", "Rumbo", "label", "Distancia, paso corto", "523 Km"},
    {"Rumbo", "Rumbo", "label", "Rumbo, paso corto", "284\xc2\xba"},
    {"Rumbo", "Rumbo", "label", "Distancia, paso largo", "39477 Km"},
    {"Rumbo", "Rumbo", "label", "Rumbo, paso largo", "104\xc2\xba"},
    {"Rumbo", "Rumbo", "push button", "Calcular", ""},
    {"Rumbo", "Rumbo", "push button", "Cancelar", ""},
    {"Rumbo", "Rumbo", "push button", "MAPA", ""},

    {"map", "", "dialog", "Mapa", ""},
    {"map", "Mapa", "filler", "Mapa", ""},
    {"map", "Mapa", "label", "Rumbo", "JM19 IN80*"},
    {"map", "Mapa", "push button", "Cerrar", ""},

    {"About", "", "filler", "Sobre Zentrav", ""},  // its title bar
    {"About", "", "dialog", "Sobre Zentrav", ""},
    {"About", "Sobre Zentrav", "image", "Zentrav", ""},
    {"About", "Sobre Zentrav", "label", "Zentrav 8.2.1", "Zentrav 8.2.1"},

    {"battery", "", "dialog", "Estado de la bateria", ""},
    {"battery", "Estado de la bateria", "label", "Carga de la bateria", "*"},

    {"GPS", "", "frame", "Zentrav GPS", ""},
    {"GPS", "Zentrav GPS", "label", "Fecha", "Fecha"},
    {"GPS", "Zentrav GPS", "text", "Fecha", ""},
    {"GPS", "Zentrav GPS", "text", "Lat dec.", "0.000000"},
    {"GPS", "Zentrav GPS", "text", "Lon dec.", "0.000000"},
    {"GPS", "Zentrav GPS", "combo box", "COM4", ""},
    {"GPS", "Zentrav GPS", "push button", "CONECTAR", ""},
    {"GPS", "Zentrav GPS", "push button", "DESCONECTAR", ""},
    {"GPS", "Zentrav GPS", "status bar", "Estado", "COM4*"},
    {"GPS", "Zentrav GPS", "check box", "LOG", ""},
    {"GPS", "Zentrav GPS", "push button", "MARCA", ""},
    {"GPS", "Zentrav GPS", "push button", "CIELO", ""},

    {"GPS with a fix", "Zentrav GPS", "text", "Fecha", "23/03/94"},
    {"GPS with a fix", "Zentrav GPS", "text", "Hora", "12:35:19"},
    {"GPS with a fix", "Zentrav GPS", "text", "Lat.", "4807.038"},
    {"GPS with a fix", "Zentrav GPS", "text", "N/S", "N"},
    {"GPS with a fix", "Zentrav GPS", "text", "Long.", "01131.000"},
    {"GPS with a fix", "Zentrav GPS", "text", "E/W", "E"},
    {"GPS with a fix", "Zentrav GPS", "text", "Lat dec.", "48.117300"},
    {"GPS with a fix", "Zentrav GPS", "text", "Lon dec.", "11.516667"},
    {"GPS with a fix", "Zentrav GPS", "text", "Fix", "1"},
    {"GPS with a fix", "Zentrav GPS", "text", "Sats", "08"},
    {"GPS with a fix", "Zentrav GPS", "text", "Alt.", "545.4"},
    {"GPS with a fix", "Zentrav GPS", "text", "Veloc.", "41.440"},
    {"GPS with a fix", "Zentrav GPS", "text", "Locator.", "JN58SC"},
    {"GPS with a fix", "Zentrav GPS", "status bar", "Estado", "*Conectado*"},
};

std::string describe(const Node& n) { return n.screen + " | " + n.role + " | " + n.name + " | " + n.value; }

// The rows of the table for a moment are found in this order in what the reader read; and every
// accessible has a name, none is named after a template, a read-out of the GPS screen is a text to
// read (enabled, read-only, out of the focus's way).
void expectRead(const std::string& moment, const std::vector<Node>& nodes) {
    SCOPED_TRACE(moment);
    std::string all;
    for (const Node& n : nodes) all += describe(n) + "\n";
    std::size_t at = 0;
    for (const Expected& e : kExpected) {
        if (moment != e.moment) continue;
        std::string value = e.value;
        const bool part = value.size() > 1 && value.front() == '*' && value.back() == '*';
        const bool start = !part && !value.empty() && value.back() == '*';
        if (part) value = value.substr(1, value.size() - 2);
        if (start) value.pop_back();
        auto matches = [&](const Node& n) {
            const bool valued = part    ? n.value.find(value) != std::string::npos
                                : start ? n.value.rfind(value, 0) == 0
                                        : n.value == value;
            return n.screen == e.screen && n.role == e.role && n.name == e.name && valued;
        };
        while (at < nodes.size() && !matches(nodes[at])) ++at;
        EXPECT_LT(at, nodes.size()) << "not read: " << e.screen << " | " << e.role << " | " << e.name << " | " << e.value
                                    << "\nread:\n" << all;
        if (at == nodes.size()) return;
        ++at;
    }
    for (const Node& n : nodes) {
        EXPECT_FALSE(n.name.empty()) << "an accessible without a name: " << describe(n) << " (" << n.states << ")";
        for (const char* internal : {"MNU", "CNVLATLON", "CALDISRUM", "ABOUT"}) EXPECT_NE(n.name, internal) << describe(n);
        if (n.screen == "Zentrav GPS" && n.role == "text") {
            EXPECT_TRUE(hasState(n, "enabled") && hasState(n, "read only") && !hasState(n, "focusable") && !hasState(n, "editable"))
                << describe(n) << " (" << n.states << ")";
        }
    }
}

TEST_F(ReadAloud, EveryScreenIsReadByWhatItShows) {
    expectRead("menu", reading);

    keys({"Return"});  // "Lat,Lon"
    ASSERT_TRUE(showsScreen("Lat,Lon")) << readerError;
    expectRead("Lat,Lon", reading);
    keys({"Escape"});
    ASSERT_TRUE(showsScreen("Men\xc3\xba principal")) << readerError;

    keys({"Tab", "Return"});  // "Rumbo": two locators typed, the results computed on leaving the second
    ASSERT_TRUE(showsScreen("Rumbo")) << readerError;
    keys({"j", "m", "1", "9", "Tab", "i", "n", "8", "0", "Tab"});
    ASSERT_TRUE(showsScreen("Rumbo", [](const std::vector<Node>& nodes) {
        const Node* result = find(nodes, "Rumbo", "label", "Rumbo, paso largo");
        return result && !result->value.empty();
    }));
    expectRead("Rumbo", reading);
    g_desktop->x->key("m", "Alt_L");  // "&MAPA"
    ASSERT_TRUE(showsScreen("Mapa")) << readerError;
    expectRead("map", reading);
    keys({"Escape"});
    ASSERT_TRUE(showsScreen("Rumbo")) << readerError;
    keys({"Escape"});
    ASSERT_TRUE(showsScreen("Men\xc3\xba principal")) << readerError;

    keys({"Tab", "Tab", "Tab", "Tab", "space"});  // from "Rumbo" to the About icon
    ASSERT_TRUE(showsScreen("Sobre Zentrav")) << readerError;
    expectRead("About", reading);
    keys({"Escape"});
    ASSERT_TRUE(showsScreen("Men\xc3\xba principal")) << readerError;

    keys({"Tab", "space"});  // the battery icon
    ASSERT_TRUE(showsScreen("Estado de la bateria")) << readerError;
    expectRead("battery", reading);
    // The bar is read with the charge the text says; an unknown charge has no bar to read.
    const Node* text = find(reading, "Estado de la bateria", "label", "Carga de la bateria");
    ASSERT_NE(text, nullptr);
    int bars = 0;
    for (const Node& n : reading)
        if (n.role == "progress bar") {
            ++bars;
            EXPECT_EQ(n.value + " %", text->value) << describe(n);
        }
    EXPECT_EQ(bars, text->value == "Carga desconocida" ? 0 : 1) << text->value;
    keys({"Escape"});
    ASSERT_TRUE(showsScreen("Men\xc3\xba principal")) << readerError;

    keys({"Tab", "Tab", "Tab", "Return"});  // round to "Lat,Lon", then "GPS"
    ASSERT_TRUE(showsScreen("Zentrav GPS")) << readerError;
    expectRead("GPS", reading);
}

TEST_F(ReadAloud, TheGpsScreenIsToldOfTheLinkNotOfTheSeconds) {
    keys({"Tab", "Tab", "Return"});
    ASSERT_TRUE(showsScreen("Zentrav GPS")) << readerError;

    const std::string ready = dir.file("listening");
    test::Process watcher("/usr/bin/python3", {kReader, "watch", std::to_string(program->pid()), "Estado", ready}, env);
    ASSERT_TRUE(waitUntil([&] { return std::ifstream(ready).good(); })) << "the reader listens";
    read();  // the program has heard of the listener by the time it answers

    // Enter on "CONECTAR" (Tab from the port list) opens the line: the receiver sends a fix.
    keys({"Tab", "Return"});
    auto status = [this] {
        const Node* n = find(reading, "Zentrav GPS", "status bar", "Estado");
        return n ? n->value : std::string();
    };
    ASSERT_TRUE(showsScreen("Zentrav GPS", [&](const std::vector<Node>& nodes) {
        speak(kGga + kRmc);
        const Node* latitude = find(nodes, "Zentrav GPS", "text", "Lat dec.");
        const Node* state = find(nodes, "Zentrav GPS", "status bar", "Estado");
        return latitude && latitude->value == "48.117300" && state && state->value.find("Conectado") != std::string::npos;
    })) << "Enter pressed \"CONECTAR\" and the fix is read: " << status() << readerError;
    expectRead("GPS with a fix", reading);

    // The receiver goes on without a position: the fix grows older every second, the link stays.
    const std::string before = status();
    const int olderThan = std::max(3, fixAge() + 2);
    ASSERT_TRUE(showsScreen("Zentrav GPS", [&](const std::vector<Node>&) {
        speak(kRmc);
        return fixAge() >= olderThan;
    })) << status() << readerError;
    EXPECT_NE(status(), before);
    // Unplugged: the link changes again.
    pty.hangUp();
    ASSERT_TRUE(showsScreen("Zentrav GPS", [&](const std::vector<Node>&) { return status().find("Reconectando") != std::string::npos; }))
        << status() << readerError;

    read();
    watcher.kill(SIGTERM);
    const test::ProcessResult told = watcher.wait(kReadMs);
    // Each text readers were told is news: without the fix's age, it differs from the one told
    // before it.
    const std::regex age("(Pos\\. de )?hace [0-9]+ s");
    std::vector<std::string> news;
    std::stringstream in(told.out);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = fields(line);
        EXPECT_EQ(f[0], "object:text-changed:insert") << line;
        news.push_back(std::regex_replace(f[1], age, ""));
    }
    ASSERT_FALSE(news.empty()) << told.err;
    for (std::size_t i = 1; i < news.size(); ++i) EXPECT_NE(news[i], news[i - 1]) << "told twice:\n" << told.out;
    auto toldOf = [&](const char* words) {
        return std::count_if(news.begin(), news.end(), [&](const std::string& n) { return n.find(words) != std::string::npos; });
    };
    EXPECT_GE(toldOf("Conectado"), 1) << told.out;
    EXPECT_NE(news.back().find("Reconectando"), std::string::npos) << told.out;
}

}  // namespace
}  // namespace zentrav

