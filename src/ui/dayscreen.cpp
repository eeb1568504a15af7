/*
 * Turns the store's entries and the profile's goal into one day's summary and meal rows, and
 * passes edits back to the store. refresh() picks the shown day's entries out of the store; show()
 * derives the summary and the rows from them and then emits changed(). The kcal, goal and nutrient
 * getters read that kept summary, so they are only as fresh as the last show(). Edits leave the
 * kept entries alone and rely on the store's change signal coming back through storeChanged().
 * Sheet flags and drafts are separate state, announced by sheetsChanged().
 */
#include "dayscreen.h"

#include "follow.h"
#include "meals.h"
#include "numbers.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

DayScreen::DayScreen(QObject* parent) : QObject(parent) {
    // The sections are made once and only refilled later, because the sections property is
    // constant. The enum value is the array index here and in the summary, so the meals must stay
    // numbered 0 to 3.
    for (const Meal meal : allCases<Meal>())
        m_sections[std::size_t(meal)] = new DaySectionModel(meal, this);
}

void DayScreen::setDiary(Diary* diary) {
    if (!follow(m_diary, diary, this, &Diary::dataChanged, &DayScreen::storeChanged))
        return;
    Q_EMIT diaryChanged();
    refresh();
}

void DayScreen::setClock(Clock* clock) {
    if (!follow(m_clock, clock, this, &Clock::dayChanged, &DayScreen::changed))
        return;
    // Only the texts that compare with today change; the day's entries stay.
    Q_EMIT clockChanged();
    Q_EMIT changed();
}

void DayScreen::setDate(const QDateTime& date) {
    if (m_date == date)
        return;
    m_date = date;
    Q_EMIT dateChanged();
    refresh();
}

void DayScreen::storeChanged(const DataChange& change) {
    if (!change.touches(DataChange::entries)) {
        if (change.touches(DataChange::profile))
            show(); // the goal
        return;
    }
    // The parts must be exactly the entries: if the profile changed too, the early return below
    // would leave the old goal on screen.
    if (change.parts == DataChange::entries && change.entry && m_diary && m_date.isValid()) {
        // One entry changed in place: when it was not on the shown day and is not now, nothing
        // shown changed; when it stays on the day, only its row and the summary do.
        const MealEntry& entry = m_diary->data().entries.at(*change.entry);
        const qsizetype shown = m_shown.indexOf(*change.entry);
        if (shown < 0 && entry.date != dayKey())
            return;
        // The kept copy still holds the date and meal from before the change. An entry moved to
        // another meal or day fails this test and takes the full refresh, as does one that has
        // just arrived on the day.
        if (shown >= 0 && entry.date == m_dayEntries.at(shown).date &&
            entry.meal == m_dayEntries.at(shown).meal) {
            m_dayEntries[shown] = entry;
            show();
            return;
        }
    }
    refresh();
}

void DayScreen::refresh() {
    // Both lists are filled in step: m_dayEntries[i] is the copy of the store's entry at
    // m_shown[i]. They are cleared even without a store or day, so that show() then empties the
    // sections.
    m_shown.clear();
    m_dayEntries.clear();
    // Until the screen has both its store and its day there is nothing to show.
    if (m_diary && m_date.isValid()) {
        const DayKey day = dayKey();
        const QList<MealEntry>& entries = m_diary->data().entries;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).date == day) {
                m_shown.append(i);
                m_dayEntries.append(entries.at(i));
            }
        }
    }
    show();
}

void DayScreen::show() {
    m_summary = summarize(m_dayEntries, m_diary ? goal(m_diary->data().profile) : std::nullopt);
    // Meals without entries are set as well, which empties a section whose last entry has gone.
    for (const Meal meal : allCases<Meal>()) {
        QList<DayRow> rows;
        for (const MealEntry& entry : m_summary.meals[std::size_t(meal)])
            rows.append(row(entry));
        m_sections[std::size_t(meal)]->setRows(std::move(rows));
    }
    Q_EMIT changed();
}

DayRow DayScreen::row(const MealEntry& entry) {
    // The accessible name starts empty because it is built below from the finished kcal text. The
    // toggle label names what a tap will do, so it is the opposite of the entry's state.
    DayRow row{entry.id,
               entry.name,
               entry.detail,
               number(entry.kcal, 0) + QStringLiteral(" kcal"),
               entry.eaten,
               entry.eaten ? QStringLiteral("Als geplant markieren")
                           : QStringLiteral("Als gegessen markieren"),
               {}};
    // The row as it reads, left to right, with the tick said in words; an empty detail line
    // is left out rather than read as a pause.
    QStringList parts{entry.name};
    if (!entry.detail.trimmed().isEmpty())
        parts << entry.detail;
    parts << row.kcalText << (entry.eaten ? QStringLiteral("gegessen") : QStringLiteral("geplant"));
    row.accessibleName = parts.join(QStringLiteral(", "));
    return row;
}

DayKey DayScreen::dayKey() const {
    return Dates::key(m_date);
}

DayKey DayScreen::todayKey() const {
    return m_clock ? m_clock->today() : DayKey();
}

// No goal, rather than a goal of 0, is the result for unusable text; hasGoal() is then false, the
// goal text empty and the progress 0.
std::optional<double> DayScreen::goal(const Profile& profile) {
    const std::optional<double> goal = readNumber(profile.goal);
    if (!goal || !std::isfinite(*goal) || *goal <= 0)
        return std::nullopt;
    return goal;
}

DayScreen::Summary DayScreen::summarize(const QList<MealEntry>& dayEntries,
                                        std::optional<double> goal) {
    Summary summary;
    QList<std::optional<NutrientMap>> eatenTables;
    for (const MealEntry& entry : dayEntries) {
        // Planned counts eaten entries too: 350 kcal eaten and 500 kcal still open give eaten 350
        // and planned 850.
        summary.planned += entry.kcal;
        summary.meals[std::size_t(entry.meal)].append(entry);
        if (entry.eaten) {
            summary.eaten += entry.kcal;
            // An entry without nutrients is passed on as an empty optional instead of being
            // skipped.
            eatenTables.append(entry.nutrition);
        }
    }
    summary.goal = goal;
    summary.nutrients = Diary::eatenNutrition(eatenTables);
    return summary;
}

QString DayScreen::eatenText() const {
    return number(summary().eaten, 0) + QStringLiteral(" kcal");
}

QString DayScreen::plannedText() const {
    return number(summary().planned, 0) + QStringLiteral(" kcal eingeplant");
}

double DayScreen::progressValue() const {
    const Summary& s = summary();
    // Capped at the goal so the progress never exceeds its total: 2300 kcal eaten against 2000
    // gives 2000, while goalText() reports the 300 kcal above it.
    return s.goal ? std::min(s.eaten, *s.goal) : 0;
}

QString DayScreen::goalText() const {
    const Summary& s = summary();
    if (!s.goal)
        return {};
    // Meeting the goal exactly still counts as within it and reads as 0 kcal left.
    if (s.eaten <= *s.goal)
        return number(*s.goal - s.eaten, 0) + QStringLiteral(" kcal bis zum Tagesziel");
    return number(s.eaten - *s.goal, 0) + QStringLiteral(" kcal über dem Tagesziel");
}

QVariantMap DayScreen::nutrientValues() const {
    QVariantMap values;
    summary().nutrients.values.forEach(
        [&](QStringView name, double grams) { values.insert(name.toString(), grams); });
    return values;
}

bool DayScreen::showIncompleteNote() const {
    const Summary& s = summary();
    return !s.nutrients.values.isEmpty() && s.nutrients.incomplete;
}

QString DayScreen::repeatLabel() const {
    return dayKey() == todayKey() ? QStringLiteral("Von gestern übernehmen")
                                  : QStringLiteral("Vom Vortag übernehmen");
}

bool DayScreen::showToToday() const {
    return dayKey() != todayKey();
}

QList<MealEntry> DayScreen::entries(Meal meal) const {
    return summary().meals[std::size_t(meal)];
}

QList<QObject*> DayScreen::sectionObjects() const {
    return {m_sections.begin(), m_sections.end()};
}

void DayScreen::goToToday() {
    if (m_clock)
        setDate(m_clock->now());
}

void DayScreen::toggleEaten(const QString& id) {
    if (!m_diary)
        return;
    // A failure is shown by the store's alert; the row keeps showing the stored state.
    (void)m_diary->changeEntry(id, [](MealEntry& entry) { entry.eaten = !entry.eaten; });
}

void DayScreen::deleteRows(int meal, const QVariantList& positions) {
    if (!m_diary || meal < 0 || meal >= int(allCases<Meal>().size()))
        return;
    // Positions refer to the entries the section's rows were built from. They are turned into ids
    // before anything is removed, as removal shifts positions. Repeated or out-of-range ones drop
    // out: 0, 2, 2 and 9 in a section of three rows give the ids of rows 0 and 2.
    const QList<MealEntry> shown = entries(Meal(meal));
    QSet<QString> ids;
    for (const QVariant& position : positions) {
        const int index = position.toInt();
        if (index >= 0 && index < shown.size())
            ids.insert(shown[index].id);
    }
    // A failure is shown by the store's alert; the rows stay.
    (void)m_diary->removeEntries(ids);
}

std::optional<QDateTime> DayScreen::previousDay() const {
    // Steps back a calendar day in the device's zone, not 24 hours. After a 23-hour day, 24 hours
    // before 00:30 would be 23:30 two dates earlier, skipping a day.
    const QDateTime local = m_date.toTimeZone(Dates::deviceZone());
    const QDateTime previous = local.addDays(-1);
    if (!previous.isValid())
        return std::nullopt;
    return previous;
}

QString DayScreen::previousDayKey() const {
    const auto previous = previousDay();
    return previous ? Dates::key(*previous) : QString();
}

QList<MealEntry> DayScreen::previousDayEntries() const {
    QList<MealEntry> result;
    const QString day = previousDayKey();
    if (!m_diary || day.isEmpty())
        return result;
    for (const MealEntry& entry : m_diary->data().entries)
        if (entry.date == day)
            result.append(entry);
    return result;
}

RepeatInput DayScreen::repeatInput() const {
    RepeatInput input;
    input.date = dayKey();
    input.source = previousDay().value_or(QDateTime());
    input.entries = previousDayEntries();
    return input;
}

void DayScreen::addMeal(int meal) {
    EntryDraft draft;
    // Clamped so the cast yields a real meal: with four meals, 7 becomes 3 and -1 becomes 0.
    draft.meal = Meal(std::clamp(meal, 0, int(allCases<Meal>().size()) - 1));
    m_draft = draft;
    Q_EMIT sheetsChanged();
}

void DayScreen::clearDraft() {
    m_draft.reset();
    Q_EMIT sheetsChanged();
}

void DayScreen::setShowingRepeat(bool on) {
    m_showingRepeat = on;
    Q_EMIT sheetsChanged();
}

void DayScreen::setShowingShopping(bool on) {
    m_showingShopping = on;
    Q_EMIT sheetsChanged();
}

void DayScreen::setShowingScanner(bool on) {
    m_showingScanner = on;
    Q_EMIT sheetsChanged();
}

void DayScreen::scanned(const QString& barcode) {
    EntryDraft draft;
    draft.meal = Meal::snack;
    draft.product = true;
    draft.barcode = barcode;
    // Held back without a signal; scannerClosed() hands it over.
    m_scannedDraft = draft;
}

void DayScreen::enterProductByHand() {
    EntryDraft draft;
    draft.meal = Meal::snack;
    draft.product = true;
    m_scannedDraft = draft;
}

void DayScreen::scannerClosed() {
    m_showingScanner = false;
    if (m_scannedDraft) {
        m_draft = m_scannedDraft;
        // Cleared so that closing the scanner next time without a result does not open this draft
        // again.
        m_scannedDraft.reset();
    }
    Q_EMIT sheetsChanged();
}
