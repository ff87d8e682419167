// SPDX-License-Identifier: GPL-3.0-or-later
// Medians of repeated timed runs in one process, wall time beside the CPU time of the timing
// thread (what a busy shared machine distorts least).
#pragma once

#include <time.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;  // of this thread
};

// `prepare(i)` runs before timed run i and is not timed; `f(i)` is.
template <class P, class F>
Timing medianMs(int runs, P&& prepare, F&& f) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        prepare(i);
        QElapsedTimer t;
        const double c = threadCpuMs();
        t.start();
        f(i);
        wall.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - c);
    }
    return {median(wall), median(cpu)};
}

template <class F>
Timing medianMs(int runs, F&& f) {
    return medianMs(runs, [](int) {}, [&](int) { f(); });
}
