#include "dates.h"

namespace Dates {

QTimeZone deviceZone() {
    return QTimeZone::systemTimeZone();
}

namespace {

// "%04d-%02d-%02d" of a day; years outside 0 to 9999 fall back to the general formatter.
DayKey format(const QDate& day) {
    const int y = day.year(), m = day.month(), d = day.day();
    if (y < 0 || y > 9999)
        return QString::asprintf("%04d-%02d-%02d", y, m, d);
    const char16_t text[10] = {char16_t(u'0' + y / 1000),
                               char16_t(u'0' + y / 100 % 10),
                               char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10),
                               u'-',
                               char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10),
                               u'-',
                               char16_t(u'0' + d / 10),
                               char16_t(u'0' + d % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

// The day a canonical key names, read from its fixed positions. Every text that reads back
// to itself through the calendar has this form, so anything else is refused early.
std::optional<QDate> canonicalDay(QStringView text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    int digits[8];
    int k = 0;
    for (qsizetype i = 0; i < 10; ++i) {
        if (i == 4 || i == 7)
            continue;
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits[k++] = c - u'0';
    }
    const QDate day(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                    digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

} // namespace

DayKey key(const QDateTime& date, const QTimeZone& zone) {
    return format(date.toTimeZone(zone).date());
}

std::optional<QDateTime> date(const QString& text, const QTimeZone& zone) {
    const std::optional<QDate> day = canonicalDay(text);
    if (!day)
        return std::nullopt;
    // A day the zone skips entirely (as Samoa skipped 30 December 2011) has no noon.
    QDateTime noon(*day, QTime(12, 0), zone);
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
