// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/sky.h"

#include <algorithm>
#include <bit>

#include "core/number.h"
#include "gps/fix.h"

namespace zentrav {

namespace {

constexpr const char* kGnssNames[kGnssCount] = {"GPS", "SBAS", "Galileo", "BeiDou", "QZSS", "GLONASS", "NavIC"};

// SBAS numbers run from 120 to 158: they take bits 20 to 58. Every other system's svid is below 64.
constexpr int kSbasBitOffset = 100;
int svidBit(Gnss gnss, int svid) { return gnss == Gnss::SBAS ? svid - kSbasBitOffset : svid; }
int svidOfBit(Gnss gnss, int bit) { return gnss == Gnss::SBAS ? bit + kSbasBitOffset : bit; }

constexpr std::uint64_t bitOf(int n) { return std::uint64_t{1} << n; }
constexpr std::uint64_t systemBit(Gnss gnss) { return bitOf(static_cast<int>(gnss)); }

bool within(int n, int lo, int hi) { return n >= lo && n <= hi; }

// The ranges of the table in sky.h, per system.
std::optional<SatelliteId> gpsFamily(int prn) {  // a GP talker, system ID 1
    if (within(prn, 1, 32)) return SatelliteId{Gnss::GPS, prn};
    if (within(prn, 33, 64)) return SatelliteId{Gnss::SBAS, prn + 87};
    if (within(prn, 152, 158)) return SatelliteId{Gnss::SBAS, prn};
    if (within(prn, 193, 202)) return SatelliteId{Gnss::QZSS, prn - 192};
    return std::nullopt;
}
std::optional<SatelliteId> glonass(int prn) {
    if (within(prn, 65, 96)) return SatelliteId{Gnss::GLONASS, prn - 64};
    return std::nullopt;
}
std::optional<SatelliteId> galileo(int prn, bool own) {  // `own`: the talker or ID says Galileo
    if (own && within(prn, 1, 36)) return SatelliteId{Gnss::Galileo, prn};
    if (within(prn, 301, 336)) return SatelliteId{Gnss::Galileo, prn - 300};
    if (within(prn, 211, 246) && (own || prn > 237)) return SatelliteId{Gnss::Galileo, prn - 210};
    return std::nullopt;
}
std::optional<SatelliteId> beidou(int prn, bool own) {
    if (own && within(prn, 1, 63)) return SatelliteId{Gnss::BeiDou, prn};
    if (within(prn, 401, 463)) return SatelliteId{Gnss::BeiDou, prn - 400};
    if (within(prn, 201, 263) && (own || prn < 211 || prn > 237)) return SatelliteId{Gnss::BeiDou, prn - 200};
    return std::nullopt;
}
std::optional<SatelliteId> qzss(int prn) {
    if (within(prn, 1, 10)) return SatelliteId{Gnss::QZSS, prn};
    if (within(prn, 193, 202)) return SatelliteId{Gnss::QZSS, prn - 192};
    return std::nullopt;
}
std::optional<SatelliteId> navic(int prn) {
    if (within(prn, 1, 14)) return SatelliteId{Gnss::NavIC, prn};
    return std::nullopt;
}

// The talker a system ID stands for.
Talker talkerOfSystem(int systemId) {
    switch (systemId) {
    case 1: return Talker::GP;
    case 2: return Talker::GL;
    case 3: return Talker::GA;
    case 4: return Talker::GB;
    case 5: return Talker::GQ;
    case 6: return Talker::GI;
    default: return Talker::Other;
    }
}

// The systems whose sets of satellites in the fix a GSA of this talker replaces, beside those of
// the numbers it holds. A GN talker without a system ID speaks only for the systems it names.
std::uint64_t systemsOf(Talker talker) {
    switch (talker) {
    case Talker::GP: return systemBit(Gnss::GPS) | systemBit(Gnss::SBAS);
    case Talker::GL: return systemBit(Gnss::GLONASS);
    case Talker::GA: return systemBit(Gnss::Galileo);
    case Talker::GB: return systemBit(Gnss::BeiDou);
    case Talker::GQ: return systemBit(Gnss::QZSS);
    case Talker::GI: return systemBit(Gnss::NavIC);
    default: return 0;
    }
}

// The decimal text of a DOP as shown: the value's shortest text ("0.9", "12.5").
std::string decimalWords(double v) { return shortestText(v); }

}  // namespace

const char* gnssName(Gnss gnss) {
    const int n = static_cast<int>(gnss);
    return n >= 0 && n < kGnssCount ? kGnssNames[n] : "?";
}

Talker talkerOf(std::string_view address) {
    const std::string_view t = address.substr(0, 2);
    if (t == "GP") return Talker::GP;
    if (t == "GN") return Talker::GN;
    if (t == "GL") return Talker::GL;
    if (t == "GA") return Talker::GA;
    if (t == "GB" || t == "BD") return Talker::GB;
    if (t == "GQ") return Talker::GQ;
    if (t == "GI") return Talker::GI;
    return Talker::Other;
}

std::optional<SatelliteId> satelliteOf(Talker talker, int prn, int systemId) {
    if (systemId != 0) {
        talker = talkerOfSystem(systemId);
        if (talker == Talker::Other) return std::nullopt;
    }
    switch (talker) {
    case Talker::GP: return gpsFamily(prn);
    case Talker::GL: return glonass(prn);
    case Talker::GA: return galileo(prn, true);
    case Talker::GB: return beidou(prn, true);
    case Talker::GQ: return qzss(prn);
    case Talker::GI: return navic(prn);
    case Talker::GN:
        if (auto s = gpsFamily(prn)) return s;
        if (auto s = glonass(prn)) return s;
        if (auto s = galileo(prn, false)) return s;
        return beidou(prn, false);
    case Talker::Other: break;
    }
    return std::nullopt;
}

SkyAssembly::Cycle& SkyAssembly::cycleOf(Talker talker, int signal) {
    for (Cycle& c : cycles_)
        if (c.talker == talker && c.signal == signal) return c;
    Cycle& c = cycles_.emplace_back();
    c.talker = talker;
    c.signal = signal;
    return c;
}

void SkyAssembly::fixTime(std::string_view utc) {
    // The same second written with more or fewer decimals is the same time ("123519.00" from
    // GGA, "123519" from RMC): trailing zeros of the fraction and a bare point do not count.
    if (utc.find('.') != std::string_view::npos) {
        while (!utc.empty() && utc.back() == '0') utc.remove_suffix(1);
        if (!utc.empty() && utc.back() == '.') utc.remove_suffix(1);
    }
    // A receiver without a time yet sends empty fields: they tell no fix from the next.
    if (utc.empty()) return;
    utc = utc.substr(0, lastTime_.size());
    if (timeSeen_ && std::string_view(lastTime_.data(), lastTimeSize_) == utc) return;
    timeSeen_ = true;
    utc.copy(lastTime_.data(), utc.size());
    lastTimeSize_ = utc.size();
    ++fixes_;
    age();
}

void SkyAssembly::age() {
    for (Cycle& c : cycles_)
        if (c.held && fixes_ - c.heldFix >= kAgingFixes) {
            c.held = false;
            stale_ = true;
        }
    for (int g = 0; g < kGnssCount; ++g)
        if (used_[g] && fixes_ - usedFix_[g] >= kAgingFixes) {
            used_[g] = 0;
            stale_ = true;
        }
}

void SkyAssembly::gsv(Talker talker, int total, int number, int signal, std::span<const SatelliteInView> satellites) {
    if (talker == Talker::Other) return;
    Cycle& c = cycleOf(talker, signal);
    if (total < 1 || total > kMostMessages || number < 1 || number > total) {
        c.pendingTotal = 0;  // a message that belongs nowhere breaks the cycle under way
        return;
    }
    if (number == 1) {
        c.pendingTotal = total;
        c.pendingNext = 1;
        c.pendingCount = 0;
    } else if (c.pendingTotal == total && number == c.pendingNext - 1) {
        return;  // the message before, once more
    } else if (c.pendingTotal != total || number != c.pendingNext) {
        c.pendingTotal = 0;  // one missing, or another cycle: wait for the next first message
        return;
    }
    for (const SatelliteInView& s : satellites) {
        const std::optional<SatelliteId> id = satelliteOf(talker, s.prn);
        if (!id || c.pendingCount >= kCycleSatellites) continue;
        c.pending[c.pendingCount++] = Entry{static_cast<std::uint16_t>(s.prn),
                                            id->gnss,
                                            static_cast<std::uint8_t>(id->svid),
                                            static_cast<std::int8_t>(within(s.elevation, 0, 90) ? s.elevation : -1),
                                            static_cast<std::int8_t>(within(s.snr, 0, 99) ? s.snr : -1),
                                            static_cast<std::int16_t>(within(s.azimuth, 0, 359) ? s.azimuth : -1)};
    }
    c.pendingNext = number + 1;
    if (number < total) return;
    // The cycle is whole: it is what this talker's signal sees now.
    std::copy_n(c.pending.begin(), c.pendingCount, c.heldSatellites.begin());
    c.heldCount = c.pendingCount;
    c.held = true;
    c.heldFix = fixes_;
    c.pendingTotal = 0;
    stale_ = true;
}

void SkyAssembly::gsa(Talker talker, int systemId, std::optional<int> mode, std::optional<double> pdop,
                      std::optional<double> hdop, std::optional<double> vdop, std::span<const int> prns) {
    if (mode) sky_.mode = *mode;
    sky_.pdop = pdop;
    sky_.hdop = hdop;
    sky_.vdop = vdop;
    const Talker speaker = systemId ? talkerOfSystem(systemId) : talker;
    if (speaker == Talker::Other) return;

    std::array<std::uint64_t, kGnssCount> named{};
    std::uint64_t systems = systemsOf(speaker);
    for (const int prn : prns) {
        const std::optional<SatelliteId> id = satelliteOf(talker, prn, systemId);
        if (!id) continue;
        named[static_cast<int>(id->gnss)] |= bitOf(svidBit(id->gnss, id->svid));
        systems |= systemBit(id->gnss);
    }
    // No fix: nothing is in it, whatever the sentence lists.
    if (mode == 1) {
        named.fill(0);
        systems = ~std::uint64_t{0};
    }
    // A run of GSA for the same systems within one fix is one list cut in pieces of twelve.
    const int key = systemId ? 100 + systemId : talker == Talker::GN ? 200 + static_cast<int>(systems & 0x7f)
                                                                     : static_cast<int>(talker);
    // Without fix times there is no telling one fix's run from the next: each GSA stands alone.
    const bool continues = timeSeen_ && key == lastGsaKey_ && fixes_ == lastGsaFix_ && mode != 1;
    lastGsaKey_ = key;
    lastGsaFix_ = fixes_;
    for (int g = 0; g < kGnssCount; ++g) {
        if (!(systems & systemBit(static_cast<Gnss>(g)))) continue;
        const std::uint64_t now = continues ? used_[g] | named[g] : named[g];
        if (now != used_[g]) stale_ = true;
        used_[g] = now;
        usedFix_[g] = fixes_;
    }
}

void SkyAssembly::course(std::optional<double> degrees) { sky_.course = degrees; }

void SkyAssembly::errors(const PositionErrors& errors) { sky_.errors = errors; }

const Sky& SkyAssembly::sky() const {
    if (stale_) compose();
    return sky_;
}

// The satellites of every cycle held, one entry per satellite (its strongest signal, with the
// position of any signal that has one), in the order of the systems and then of their numbers.
void SkyAssembly::compose() const {
    std::array<std::uint64_t, kGnssCount> present{};
    std::array<std::array<Entry, 64>, kGnssCount> best;
    bool sent = false;
    for (const Cycle& c : cycles_) {
        if (!c.held) continue;
        sent = true;
        for (int i = 0; i < c.heldCount; ++i) {
            const Entry& e = c.heldSatellites[i];
            const int g = static_cast<int>(e.gnss);
            const int bit = svidBit(e.gnss, e.svid);
            Entry& b = best[g][bit];
            if (!(present[g] & bitOf(bit))) {
                present[g] |= bitOf(bit);
                b = e;
                continue;
            }
            if (e.snr > b.snr) {
                b.snr = e.snr;
                b.prn = e.prn;
            }
            if (b.elevation < 0) b.elevation = e.elevation;
            if (b.azimuth < 0) b.azimuth = e.azimuth;
        }
    }
    auto optional = [](int v) { return v < 0 ? std::nullopt : std::optional<int>(v); };
    sky_.satellites.clear();
    sky_.satellitesSent = sent;
    int used = 0;
    for (int g = 0; g < kGnssCount; ++g) {
        used += std::popcount(used_[g]);
        for (std::uint64_t bits = present[g]; bits; bits &= bits - 1) {
            const int bit = std::countr_zero(bits);
            const Entry& e = best[g][bit];
            sky_.satellites.push_back(Satellite{e.gnss, svidOfBit(e.gnss, bit), e.prn, optional(e.elevation),
                                                optional(e.azimuth), optional(e.snr), (used_[g] & bitOf(bit)) != 0});
        }
    }
    sky_.used = used;
    stale_ = false;
}

int satellitesInUse(const GpsFix& fix) {
    // As received: a field of any digits is held to what a count can be.
    constexpr double kMost = 999;
    const double n = VAL(fix.cSats.value_or("")).value();
    return !(n > 0) ? 0 : n >= kMost ? static_cast<int>(kMost) : static_cast<int>(n);
}

std::string skyWords(const GpsFix& fix) {
    const Sky& sky = fix.sky();
    const std::string dot = " \xb7 ";
    if (!fix.fixHeld()) {
        if (!sky.satellitesSent) return "Sin fix";
        const std::size_t inView = sky.satellites.size();
        if (inView == 0) return "0 sat en vista";
        const auto heard = std::count_if(sky.satellites.begin(), sky.satellites.end(),
                                         [](const Satellite& s) { return s.snr && *s.snr > 0; });
        return std::to_string(inView) + " en vista, " + std::to_string(heard) + " con se\xf1" "al";
    }
    std::string words = sky.mode == 3 ? "3D" : sky.mode == 2 ? "2D" : "Fix";
    if (sky.hdop) words += dot + "HDOP " + decimalWords(*sky.hdop);
    // In the fix: as GSA says, or, from a receiver without GSA, as GGA counts them.
    const int used = sky.mode > 0 ? sky.used : satellitesInUse(fix);
    words += dot + std::to_string(used);
    if (sky.satellitesSent) words += "/" + std::to_string(sky.satellites.size());
    return words + " sat";
}

}  // namespace zentrav
