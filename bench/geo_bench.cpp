// SPDX-License-Identifier: GPL-3.0-or-later
// The locator and the great circle, per call: the GPS decoding computes a locator for every fix,
// and the distance screen recomputes both great-circle figures on every change. Beside them the
// ellipsoid's path between two positions (GeographicLib's inverse geodesic alone is its floor) and
// the conversion of one coordinate text into every form, per text.
#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "geo/coordinates.h"
#include "geo/ellipsoid.h"
#include "geo/greatcircle.h"
#include "geo/locator.h"

namespace {

using namespace zentrav;

// A handful of positions and locators spread over both hemispheres, cycled so that the branch
// predictor does not see one input only.
constexpr std::array<std::array<double, 2>, 4> kPositions = {
    {{39.4375, 2.7916666666666665}, {-33.8688, 151.2093}, {51.5, -0.125}, {-22.9068, -43.1729}}};
const std::array<std::string, 4> kLocators = {"JM19JK", "QF56OD", "IO91WM", "GG87JC"};
const std::array<std::string, 4> kDestinations = {"IN80", "JM19", "PM95TQ", "FN20XR"};

void BM_CALLOC(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& p = kPositions[i++ & 3];
        benchmark::DoNotOptimize(CALLOC(p[0], p[1]));
    }
}
BENCHMARK(BM_CALLOC);

void BM_QRA2LAT_QRA2LON(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& l = kLocators[i++ & 3];
        benchmark::DoNotOptimize(QRA2LAT(l));
        benchmark::DoNotOptimize(QRA2LON(l));
    }
}
BENCHMARK(BM_QRA2LAT_QRA2LON);

void BM_RUMBO_DIST(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & 3;
        benchmark::DoNotOptimize(RUMBO(kLocators[k], kDestinations[k]));
        benchmark::DoNotOptimize(DIST(kLocators[k], kDestinations[k]));
    }
}
BENCHMARK(BM_RUMBO_DIST);

// Pairs of positions over the earth: short hops, continents, nearly antipodes.
constexpr std::array<std::array<zentrav::GeoPoint, 2>, 4> kPairs = {{
    {{{39.5, 3}, {40.5, -3}}},
    {{{40.639722, -73.778889}, {1.359167, 103.989444}}},
    {{{-41.32, 174.81}, {40.96, -5.50}}},
    {{{51.5, -0.125}, {51.6, -0.5}}},
}};

void BM_GeodesicInverse(benchmark::State& state) {
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& p = kPairs[i++ & 3];
        double s12 = 0, azi1 = 0, azi2 = 0;
        g.Inverse(p[0].lat, p[0].lon, p[1].lat, p[1].lon, s12, azi1, azi2);
        benchmark::DoNotOptimize(s12 + azi1 + azi2);
    }
}
BENCHMARK(BM_GeodesicInverse);

void BM_EllipsoidPath(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& p = kPairs[i++ & 3];
        benchmark::DoNotOptimize(ellipsoidPath(p[0], p[1]));
    }
}
BENCHMARK(BM_EllipsoidPath);

// One text of each form, read and written in every form; then texts as pasted, whose commas or
// letters are weighed before the angles are read (a text of commas alone is read up to four ways).
const std::array<std::string, 10> kTexts = {"39.4375 -2.7916666666666665",
                                            "48\xC2\xB0" "51'29.6\"N 2\xC2\xB0" "17'40.2\"E",
                                            "JN18DU46WQ",
                                            "31N 448251 5411932",
                                            "38SMB4488",
                                            "N 2426774 1530126",
                                            "40,4168 -3,7038",
                                            "40,4168,-3,7038",
                                            "N40 25.008 W3 42.228",
                                            "geo:48.2010,16.3695,183;crs=wgs84;u=40"};
const std::array<const char*, 10> kTextNames = {"decimal", "dms", "locator", "utm", "mgrs", "ups",
                                                "decimal commas", "commas only", "letters before", "geo uri"};

void BM_Convert(benchmark::State& state) {
    const std::string& text = kTexts[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(kTextNames[static_cast<std::size_t>(state.range(0))]);
    for (auto _ : state) {
        const PositionReading r = readPosition(text);
        benchmark::DoNotOptimize(formsOf(*r.position));
    }
}
BENCHMARK(BM_Convert)->DenseRange(0, static_cast<int>(kTexts.size()) - 1);

void BM_ReadPosition(benchmark::State& state) {
    const std::string& text = kTexts[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(kTextNames[static_cast<std::size_t>(state.range(0))]);
    for (auto _ : state) benchmark::DoNotOptimize(readPosition(text));
}
BENCHMARK(BM_ReadPosition)->DenseRange(0, static_cast<int>(kTexts.size()) - 1);

}  // namespace
