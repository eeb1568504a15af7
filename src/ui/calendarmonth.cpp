/*
 * Turns a few moments (shown month, selected day, today, bounds) into a month grid. The setters
 * store a moment and, when the grid can differ, call rebuild(), which computes the cells anew and
 * emits cellsChanged; cells(), hasPrevious() and hasNext() work from that result. Days are
 * compared as day keys in the device's zone, whose text order is also their date order and whose
 * first seven characters stand for the month.
 */
#include "calendarmonth.h"

#include "numbers.h"

#include <QVariantMap>

CalendarMonth::CalendarMonth(QObject* parent) : QObject(parent) {}

// An invalid moment gives the empty key. Callers that cut the key with first(7) check validity
// first, because an empty key is too short for that.
DayKey CalendarMonth::keyOf(const QDateTime& date) {
    return date.isValid() ? Dates::key(date) : DayKey();
}

void CalendarMonth::setDate(const QDateTime& date) {
    // Another moment in the same month changes nothing that is shown.
    if (date.isValid() && m_date.isValid() && keyOf(date).first(7) == keyOf(m_date).first(7)) {
        m_date = date;
        return;
    }
    if (date == m_date)
        return;
    m_date = date;
    // The cells are rebuilt before dateChanged goes out, so its listeners find title and grid on
    // the same month.
    rebuild();
    Q_EMIT dateChanged();
}

void CalendarMonth::setSelectedDate(const QDateTime& date) {
    if (date == m_selected)
        return;
    m_selected = date;
    rebuild();
}

void CalendarMonth::setToday(const QDateTime& date) {
    if (date == m_today)
        return;
    m_today = date;
    rebuild();
}

void CalendarMonth::setMinimumDate(const QDateTime& date) {
    if (date == m_minimum)
        return;
    m_minimum = date;
    rebuild();
}

void CalendarMonth::setMaximumDate(const QDateTime& date) {
    if (date == m_maximum)
        return;
    m_maximum = date;
    rebuild();
}

void CalendarMonth::showSelected(const QDateTime& date) {
    const bool sameMonth =
        date.isValid() && m_date.isValid() && keyOf(date).first(7) == keyOf(m_date).first(7);
    // Two invalid dates are not the same month by the test above, but they are equal, so moving
    // from no date to no date doesn't count as a change.
    const bool monthChanged = !sameMonth && date != m_date;
    // With 10 March shown and 5 March selected, a call with that same 5 March moves only m_date;
    // the grid stays as it is.
    if (!monthChanged && date == m_selected) {
        m_date = date;
        return;
    }
    // Both moments are set before the one rebuild, so no listener sees the new month with the old
    // selection.
    m_date = date;
    m_selected = date;
    rebuild();
    if (monthChanged)
        Q_EMIT dateChanged();
}

// Without a valid m_date the grid ends up empty. The signal goes out in either case, as it also
// announces the selected day, today and the bounds.
void CalendarMonth::rebuild() {
    m_cells.clear();
    if (m_date.isValid()) {
        // The device's zone is looked up once for the whole grid (each look-up asks the
        // system).
        const QTimeZone zone = Dates::deviceZone();
        const auto keyIn = [&](const QDateTime& date) {
            return date.isValid() ? Dates::key(date, zone) : DayKey();
        };
        const DayKey today = keyIn(m_today);
        const DayKey selected = keyIn(m_selected);
        const DayKey minimum = keyIn(m_minimum);
        const DayKey maximum = keyIn(m_maximum);
        const QList<std::optional<QDateTime>> days = Dates::monthCells(m_date, zone);
        m_cells.reserve(days.size());
        for (const std::optional<QDateTime>& day : days) {
            Cell cell;
            if (day) {
                cell.date = *day;
                cell.key = Dates::key(*day, zone);
                // The day of the month is the last two digits of the key.
                cell.day = cell.key.right(2).toInt();
                // An invalid m_today or m_selected has an empty key, which matches no day.
                cell.isToday = cell.key == today;
                cell.isSelected = cell.key == selected;
                // As isSelectable(), with the bounds' keys taken once.
                cell.enabled = (minimum.isEmpty() || cell.key >= minimum) &&
                               (maximum.isEmpty() || cell.key <= maximum);
            }
            m_cells.append(cell);
        }
    }
    Q_EMIT cellsChanged();
}

QVariantList CalendarMonth::cells() const {
    QVariantList list;
    list.reserve(m_cells.size());
    for (const Cell& cell : m_cells) {
        // A blank's date is null in QML (an invalid QVariant would read as undefined).
        list.append(QVariantMap{
            {QStringLiteral("date"),
             cell.date ? QVariant(*cell.date) : QVariant::fromValue(nullptr)},
            {QStringLiteral("key"), cell.key},
            {QStringLiteral("day"), cell.day},
            {QStringLiteral("isToday"), cell.isToday},
            {QStringLiteral("isSelected"), cell.isSelected},
            {QStringLiteral("enabled"), cell.enabled},
        });
    }
    return list;
}

QString CalendarMonth::title() const {
    if (!m_date.isValid())
        return {};
    // The month is taken in the device's zone, like the cells: 23:30 UTC on 31 March is already
    // April in Berlin.
    const QDate day = m_date.toTimeZone(Dates::deviceZone()).date();
    return germanLocale().standaloneMonthName(day.month(), QLocale::LongFormat) + u' ' +
           QString::number(day.year());
}

QStringList CalendarMonth::weekdayNames() {
    return {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
            QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};
}

bool CalendarMonth::hasPrevious() const {
    if (m_cells.isEmpty())
        return false;
    if (!m_minimum.isValid())
        return true;
    // The month's first day follows the leading blanks.
    for (const Cell& cell : m_cells)
        if (cell.date)
            return keyOf(m_minimum) < cell.key;
    return false;
}

bool CalendarMonth::hasNext() const {
    if (m_cells.isEmpty())
        return false;
    if (!m_maximum.isValid())
        return true;
    // Searched from the end, because blanks may follow the month's last day. That day's key is
    // compared with the maximum, so a maximum later in the same month gives no next month.
    for (auto cell = m_cells.crbegin(); cell != m_cells.crend(); ++cell)
        if (cell->date)
            return keyOf(m_maximum) > cell->key;
    return false;
}

bool CalendarMonth::isSelectable(const QDateTime& date) const {
    if (!date.isValid())
        return false;
    // Both bounds are inclusive and compared as days: with a minimum of 5 March 18:00, 5 March
    // 08:00 is selectable.
    const DayKey key = Dates::key(date);
    if (m_minimum.isValid() && key < keyOf(m_minimum))
        return false;
    if (m_maximum.isValid() && key > keyOf(m_maximum))
        return false;
    return true;
}

QDateTime CalendarMonth::withDay(const QDateTime& day, const QDateTime& timeOf) {
    if (!day.isValid())
        return {};
    const QTimeZone zone = Dates::deviceZone();
    const QDate date = day.toTimeZone(zone).date();
    // The start of the day need not be 00:00, as some zones skip midnight when the clocks go
    // forward.
    if (!timeOf.isValid())
        return date.startOfDay(zone);
    // A time that the zone skips on that day (a daylight-saving gap) moves forward.
    const QDateTime result(date, timeOf.toTimeZone(zone).time(), zone);
    return result.isValid() ? result : date.startOfDay(zone);
}

QString CalendarMonth::dateText(const QDateTime& date) {
    if (!date.isValid())
        return {};
    return germanLocale().toString(date.toTimeZone(Dates::deviceZone()).date(),
                                   QStringLiteral("ddd, d. MMMM yyyy"));
}

void CalendarMonth::shift(int months) {
    if (!m_date.isValid())
        return;
    // When there is no moved date the month stays. The bounds are not consulted here;
    // hasPrevious() and hasNext() report on them.
    if (const std::optional<QDateTime> moved = Dates::shiftMonth(m_date, months))
        setDate(*moved);
}
