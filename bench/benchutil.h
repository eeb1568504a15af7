#pragma once

#include <QElapsedTimer>
#include <algorithm>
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

template <typename F> double medianMs(int runs, F&& work) {
    return medianMs(
        runs, [] {}, work);
}
