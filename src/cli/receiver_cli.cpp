// What the receiver's commands share.
#include "cli/receiver_cli.h"

#include <cmath>
#include <iostream>

#include "gps/tgps.h"

namespace zentrav::cli {

namespace {

std::string json(const std::optional<std::string>& v) { return v ? jsonString(*v) : "null"; }
std::string json(double v) { return std::isfinite(v) ? shortestText(v) : "null"; }
std::string json(bool v) { return v ? "true" : "false"; }

}  // namespace

std::string receiverJson(const TGps& g) {
    std::string out = "{\"aNMEA\":[";
    for (std::size_t k = 0; k < g.aNMEA.size(); ++k) out += (k ? "," : "") + json(g.aNMEA[k]);
    out += "],\"cNMEA\":" + json(g.cNMEA);
    out += ",\"cTime\":" + json(g.cTime);
    out += ",\"cDate\":" + json(g.cDate);
    out += ",\"cLat\":" + json(g.cLat);
    out += ",\"cNS\":" + json(g.cNS);
    out += ",\"cLong\":" + json(g.cLong);
    out += ",\"cEW\":" + json(g.cEW);
    out += ",\"nLat\":" + json(g.nLat);
    out += ",\"nLong\":" + json(g.nLong);
    out += ",\"cLoc\":" + json(g.cLoc);
    out += ",\"cFix\":" + jsonString(g.cFix);
    out += ",\"cSats\":" + json(g.cSats);
    out += ",\"cAlt\":" + json(g.cAlt);
    out += ",\"cSpeed\":" + json(g.cSpeed);
    out += ",\"CMsgErr\":" + jsonString(g.CMsgErr);
    out += ",\"nRetry\":" + json(static_cast<double>(g.nRetry));
    out += ",\"lGps\":" + json(g.lGps);
    out += ",\"lLog\":" + json(g.lLog);
    return out + "}";
}

int intArg(const std::vector<std::string>& args, std::size_t& i, const std::string& what, int lo, int hi) {
    if (i + 1 >= args.size()) throw UsageError("'" + args[i] + "' needs a value (" + what + ")");
    return wholeArg(args[++i], what, lo, hi);
}

bool reportLogFailure(TGps& gps, const std::string& who) {
    const std::optional<LogFailure> failure = gps.takeLogFailure();
    if (!failure) return false;
    std::string line;
    for (const char c : logFailureText(*failure)) line += c == '\n' ? std::string(": ") : std::string(1, c);
    std::cerr << who << ": " << toUtf8(line) << std::endl;
    return true;
}

volatile sig_atomic_t g_stop = 0;

namespace {
extern "C" void onStopSignal(int) { g_stop = 1; }
}  // namespace


void stopOnSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void addGpsCommands(std::vector<Command>& table) {
    addNmeaCommand(table);
    addWatchCommand(table);
    addGpsSimCommand(table);
}

}  // namespace zentrav::cli
