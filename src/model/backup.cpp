/*
 * Builds the empty data set and answers questions about the weight log without relying on its
 * stored order and without changing it.
 */
#include "backup.h"

#include <algorithm>

Backup Backup::empty() {
    Backup backup;
    // An unset log would be left out of the file by encodeBackup; an empty one is written as an
    // empty array.
    backup.weightLog = QList<Measurement>{};
    return backup;
}

std::optional<Measurement> Backup::latestWeight() const {
    if (!weightLog || weightLog->isEmpty())
        return std::nullopt;
    const Measurement* latest = &weightLog->first();
    for (const Measurement& m : *weightLog)
        if (m.date > latest->date)
            latest = &m;
    return *latest;
}

QList<Measurement> Backup::measurements() const {
    QList<Measurement> sorted = weightLog.value_or(QList<Measurement>{});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Measurement& a, const Measurement& b) { return a.date < b.date; });
    return sorted;
}
