#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

// The median of `runs` timings of `work`, in milliseconds; `prepare` runs untimed before each.
template <typename P, typename F> double medianMs(int runs, P&& prepare, F&& work) {
    std::vector<double> times;
    times.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of measured times; 0 for none.
inline double median(std::vector<double> times) {
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

template <typename F> double medianMs(int runs, F&& work) {
    return medianMs(
        runs, [] {}, work);
}

// One measured line: what, the value and its unit.
inline void printMeasure(const char* what, double value, const char* unit = "ms") {
    std::printf("%-66s %9.2f %s\n", what, value, unit);
}

// One goal line: what, the value, the goal and PASS or MISS. A missed goal is only reported;
// benchmarks never fail on one.
inline void printGoal(const char* what, double value, const char* unit, double goal,
                      bool atMost = true) {
    const bool met = atMost ? value <= goal : value >= goal;
    std::printf("%-66s %9.2f %-2s goal %s %.2f  %s\n", what, value, unit,
                atMost ? "<=" : ">=", goal, met ? "PASS" : "MISS");
}
