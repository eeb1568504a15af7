#include "dates.h"

namespace Dates {

QTimeZone deviceZone() {
    return QTimeZone::systemTimeZone();
}

DayKey key(const QDateTime& date, const QTimeZone& zone) {
    const QDate day = date.toTimeZone(zone).date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

std::optional<QDateTime> date(const QString& text, const QTimeZone& zone) {
    if (text.size() != 10)
        return std::nullopt;
    QList<int> parts;
    for (const QStringView piece : QStringView(text).split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = piece.toInt(&ok, 10);
        if (ok)
            parts.append(value);
    }
    if (parts.size() != 3)
        return std::nullopt;
    const QDate day(parts[0], parts[1], parts[2]);
    if (!day.isValid())
        return std::nullopt;
    QDateTime noon(day, QTime(12, 0), zone);
    if (!noon.isValid() || key(noon, zone) != text)
        return std::nullopt;
    return noon;
}

std::optional<QDateTime> shiftMonth(const QDateTime& date, int months, const QTimeZone& zone) {
    const QDate day = date.toTimeZone(zone).date();
    if (!day.isValid())
        return std::nullopt;
    const QDate target = QDate(day.year(), day.month(), 1).addMonths(months);
    if (!target.isValid())
        return std::nullopt;
    const QDate result(target.year(), target.month(), std::min(day.day(), target.daysInMonth()));
    const QDateTime start = result.startOfDay(zone);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

QList<std::optional<QDateTime>> monthCells(const QDateTime& date, const QTimeZone& zone) {
    const QDate day = date.toTimeZone(zone).date();
    if (!day.isValid())
        return {};
    const QDate first(day.year(), day.month(), 1);
    const int days = first.daysInMonth();
    const int blanks = first.dayOfWeek() - 1; // Qt counts Monday as 1
    QList<std::optional<QDateTime>> cells;
    cells.reserve(42);
    cells.fill(std::nullopt, blanks);
    for (int i = 0; i < days; ++i)
        cells.append(first.addDays(i).startOfDay(zone));
    while (cells.size() % 7 != 0)
        cells.append(std::nullopt);
    return cells;
}

} // namespace Dates
