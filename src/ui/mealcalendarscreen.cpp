/*
 * Turns the diary's entries and the selected date into the month grid and the chosen day's
 * section. Changes of the diary, the clock or the date each lead to the rebuild steps that depend
 * on them: rebuildMealDays() indexes the entries by day, then rebuildCells() and rebuildSection()
 * read that index. The index therefore has to be renewed before the other two run. It holds
 * positions in the diary's entry list rather than copies, so it is only good until that list
 * changes.
 */
#include "mealcalendarscreen.h"

#include "follow.h"
#include "meals.h"
#include "numbers.h"

#include <algorithm>
#include <array>

namespace {

// "Montag" … "Sonntag".
const std::array<QString, 7>& weekdayNames() {
    // Built once, on first use. Qt numbers the days from 1 for Monday to 7 for Sunday, so Monday
    // is at index 0.
    static const std::array<QString, 7> names = [] {
        std::array<QString, 7> result;
        for (int day = 1; day <= 7; ++day)
            result[std::size_t(day - 1)] = germanLocale().dayName(day, QLocale::LongFormat);
        return result;
    }();
    return names;
}

} // namespace

MealCalendarScreen::MealCalendarScreen(QObject* parent)
    : QObject(parent), m_cells(new CalendarDayModel(this)),
      m_entries(new CalendarEntryModel(this)) {}

void MealCalendarScreen::setDiary(Diary* diary) {
    if (!follow(m_diary, diary, this, &Diary::dataChanged, &MealCalendarScreen::storeChanged))
        return;
    Q_EMIT diaryChanged();
    // Handlers of diaryChanged run before this and still find the old cells and section.
    rebuild();
}

void MealCalendarScreen::setClock(Clock* clock) {
    if (!follow(m_clock, clock, this, &Clock::dayChanged, &MealCalendarScreen::refreshToday))
        return;
    Q_EMIT clockChanged();
    refreshToday();
}

void MealCalendarScreen::setDate(const QDateTime& date) {
    if (m_date == date)
        return;
    const DayKey before = m_dayKey;
    m_date = date;
    m_dayKey = date.isValid() ? Dates::key(date) : DayKey();
    // The month has to move before rebuildCells(), which copies its cells.
    m_month.showSelected(date);
    // Another moment of the same day changes nothing that is shown.
    if (m_dayKey != before) {
        rebuildCells();
        rebuildSection();
    }
    // Comes last, so that handlers find the title, day key and section of the new date. It is also
    // sent for another time on the same day, since `date` itself did change.
    Q_EMIT dateChanged();
}

void MealCalendarScreen::refreshToday() {
    const QDateTime now = m_clock ? m_clock->now() : QDateTime();
    const DayKey today = now.isValid() ? Dates::key(now) : DayKey();
    // Without a clock the key is that of no day; as long as the day stays the same, the grid is
    // left alone.
    if (today == m_today)
        return;
    m_today = today;
    // The month marks today in its cells, so it has to know the new day before they are copied.
    // The section does not depend on today and is not rebuilt.
    m_month.setToday(now);
    rebuildCells();
    Q_EMIT todayChanged();
}

void MealCalendarScreen::storeChanged(const DataChange& change) {
    if (!change.touches(DataChange::entries))
        return;
    if (change.parts == DataChange::entries && change.entry && m_diary) {
        // One entry changed in place. When it stayed on its day, the index and the cells stay
        // as they are; only that day's list may show it differently.
        const DayKey& day = m_diary->data().entries.at(*change.entry).date;
        // Looks the entry up under the day it has now. If entry 5 moved from 3 to 4 March, the old
        // index has no 5 under 4 March, the search fails and everything is rebuilt. The binary
        // search relies on the positions being in ascending order.
        const MealDay* found = mealDay(day);
        if (found &&
            std::binary_search(found->positions.cbegin(), found->positions.cend(), *change.entry)) {
            if (day == dayKey())
                rebuildSection();
            return;
        }
    }
    rebuild();
}

void MealCalendarScreen::rebuild() {
    rebuildMealDays();
    rebuildCells();
    rebuildSection();
}

void MealCalendarScreen::rebuildMealDays() {
    m_mealDays.clear();
    if (!m_diary)
        return;
    // Entries are mostly stored by day: consecutive entries of one day form a run, the runs
    // are sorted by day (keeping their order) and the runs of one day joined, so that each
    // day's positions stay in stored order.
    const QList<MealEntry>& entries = m_diary->data().entries;
    QList<MealDay> runs;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Entries of days A, A, B, A give the runs A[0, 1], B[2] and A[3]. Sorting puts them in
        // the order A[0, 1], A[3], B[2], and joining leaves A[0, 1, 3] and B[2].
        if (runs.isEmpty() || runs.constLast().key != entries[i].date)
            runs.append({entries[i].date, {}});
        runs.last().positions.append(i);
    }
    // The sort must be stable: if runs of the same day changed places, the joined positions would
    // no longer ascend, and the binary search in storeChanged() could miss an entry.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const MealDay& a, const MealDay& b) { return a.key < b.key; });
    for (MealDay& run : runs) {
        if (!m_mealDays.isEmpty() && m_mealDays.constLast().key == run.key)
            m_mealDays.last().positions.append(run.positions);
        else
            m_mealDays.append(std::move(run));
    }
}

const MealCalendarScreen::MealDay* MealCalendarScreen::mealDay(const DayKey& day) const {
    // Needs m_mealDays sorted by key. lower_bound gives the first day not before the wanted one,
    // which may be a later day, so the key is compared as well. The returned pointer leads into
    // m_mealDays and is invalid once that list is rebuilt.
    const auto found =
        std::lower_bound(m_mealDays.cbegin(), m_mealDays.cend(), day,
                         [](const MealDay& d, const DayKey& key) { return d.key < key; });
    return found != m_mealDays.cend() && found->key == day ? &*found : nullptr;
}

bool MealCalendarScreen::hasMeals(const DayKey& day) const {
    return mealDay(day) != nullptr;
}

QString MealCalendarScreen::dayLabel(const QDate& day) {
    if (!day.isValid())
        return {};
    return weekdayNames()[std::size_t(day.dayOfWeek() - 1)] + QStringLiteral(", ") +
           QString::number(day.day()) + QStringLiteral(". ") +
           germanLocale().monthName(day.month(), QLocale::LongFormat) + u' ' +
           QString::number(day.year());
}

void MealCalendarScreen::rebuildCells() {
    const QList<CalendarMonth::Cell>& cells = m_month.cellList();
    QList<CalendarDay> rows;
    rows.reserve(cells.size());
    for (const CalendarMonth::Cell& cell : cells) {
        CalendarDay row;
        // A cell without a date still gets a row, left at its defaults, so that rows and grid
        // cells stay aligned.
        if (cell.date) {
            row.date = cell.date;
            row.key = cell.key;
            row.day = cell.day;
            row.isToday = cell.isToday;
            row.isChosen = cell.isSelected;
            row.hasMeals = hasMeals(cell.key);
            // The key names the calendar day; no zone is needed to write it.
            row.label =
                dayLabel(QDate(cell.key.left(4).toInt(), cell.key.mid(5, 2).toInt(), cell.day));
            // The marks follow the date, so a label can read "Montag, 3. März 2025, heute,
            // Mahlzeiten vorhanden".
            if (row.isToday)
                row.label += QStringLiteral(", heute");
            if (row.hasMeals)
                row.label += QStringLiteral(", Mahlzeiten vorhanden");
        }
        rows.append(std::move(row));
    }
    m_cells->setRows(std::move(rows));
}

QString MealCalendarScreen::dayTitle() const {
    if (!m_date.isValid())
        return {};
    // Converted first, because the same moment can fall on another day in its own zone: 23:30 UTC
    // on 2 March is 00:30 on 3 March in a device zone one hour ahead.
    return germanLocale().toString(m_date.toTimeZone(Dates::deviceZone()).date(),
                                   QStringLiteral("dddd, d. MMMM"));
}

void MealCalendarScreen::rebuildSection() {
    QList<CalendarEntryRow> rows;
    // Reset up front, so that a day without entries, or a missing diary, leaves no totals of the
    // previous day behind.
    m_eaten = 0;
    m_nutrition = {};
    const MealDay* found = m_diary ? mealDay(dayKey()) : nullptr;
    if (found) {
        const QList<MealEntry>& entries = m_diary->data().entries;
        // The eaten energy and nutrients of this day's entries only: the store's eaten() and
        // eatenNutrition(day) would read every entry of the diary.
        QList<std::optional<NutrientMap>> tables;
        for (const qsizetype position : found->positions) {
            // Positions are renewed with every change of the store; a stale one is skipped.
            if (position >= entries.size() || entries[position].date != found->key)
                continue;
            const MealEntry& entry = entries[position];
            rows.append({entry.id, mealTitle(entry.meal) + QStringLiteral(" · ") + entry.name,
                         entry.eaten,
                         entry.eaten ? QStringLiteral("gegessen") : QStringLiteral("eingeplant")});
            // Planned entries are listed but not counted: with 300 kcal eaten and 500 kcal planned
            // there are two rows and a total of 300.
            if (entry.eaten) {
                m_eaten += entry.kcal;
                tables.append(entry.nutrition);
            }
        }
        m_nutrition = Diary::eatenNutrition(tables);
    }
    m_entries->setRows(std::move(rows));
    // Sent after the rows are in place, because emptyText() counts them and is announced by this
    // signal.
    Q_EMIT sectionChanged();
}

QString MealCalendarScreen::eatenText() const {
    return number(m_eaten, 0) + QStringLiteral(" kcal");
}

QVariantMap MealCalendarScreen::nutrientValues() const {
    QVariantMap values;
    m_nutrition.values.forEach(
        [&](QStringView name, double grams) { values.insert(name.toString(), grams); });
    return values;
}

bool MealCalendarScreen::showIncompleteNote() const {
    // A day on which no eaten entry states a nutrient gets no note, even if its nutrition is
    // marked incomplete.
    return !m_nutrition.values.isEmpty() && m_nutrition.incomplete;
}

QString MealCalendarScreen::emptyText() const {
    // Goes by the listed rows, so a day with only planned entries does not count as empty.
    return m_entries->rowCount() == 0 ? QStringLiteral("Noch keine Mahlzeiten eingeplant.")
                                      : QString();
}

void MealCalendarScreen::shift(int months) {
    if (!m_date.isValid())
        return;
    if (const std::optional<QDateTime> moved = Dates::shiftMonth(m_date, months))
        setDate(*moved);
}

void MealCalendarScreen::goToToday() {
    if (!m_clock)
        return;
    // Brings the today mark up to date before the date moves, in case the day has changed since
    // the last refresh.
    refreshToday();
    setDate(m_clock->now());
}

void MealCalendarScreen::choose(const QDateTime& day) {
    // Invalid dates are ignored here, whereas setDate() would take one and clear the chosen day.
    if (day.isValid())
        setDate(day);
}
