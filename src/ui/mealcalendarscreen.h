#pragma once

#include "calendardaymodel.h"
#include "calendarentrymodel.h"
#include "calendarmonth.h"
#include "clock.h"
#include "diary.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The logic of the calendar tab: the month of `date` as a grid of day cells that mark today,
// the chosen day (the day of `date`) and the days that hold entries, and the chosen day's
// section (eaten energy and nutrients, its entries). The screen only reads the store; it
// changes nothing but `date`, which the shell shares with the other tabs.
//
// The days that hold entries are gathered in one pass over the entries per change of the
// store, as a sorted list of day keys with the positions of each day's entries; a month
// change then looks up each cell's key in it, and the chosen day's section reads only that
// day's entries.
class MealCalendarScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    Q_PROPERTY(Clock* clock READ clock WRITE setClock NOTIFY clockChanged)
    // The shell's selected date: its month is shown, its day is the chosen one.
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    // Today's day key, taken from the clock when the screen starts, when it appears again
    // (refreshToday) and when the clock reports a new day.
    Q_PROPERTY(QString today READ today NOTIFY todayChanged)

    // "März 2025".
    Q_PROPERTY(QString title READ title NOTIFY dateChanged)
    // "Mo" … "So".
    Q_PROPERTY(QStringList weekdays READ weekdays CONSTANT)
    Q_PROPERTY(CalendarDayModel* cells READ cells CONSTANT)

    // The chosen day's section.
    Q_PROPERTY(QString dayKey READ dayKey NOTIFY dateChanged)
    // "Montag, 3. März".
    Q_PROPERTY(QString dayTitle READ dayTitle NOTIFY dateChanged)
    // "1.250 kcal": the energy eaten on the chosen day.
    Q_PROPERTY(QString eatenText READ eatenText NOTIFY sectionChanged)
    // Grams eaten by nutrient (for NutritionRows); empty when no eaten entry states one.
    Q_PROPERTY(QVariantMap nutrientValues READ nutrientValues NOTIFY sectionChanged)
    Q_PROPERTY(bool showIncompleteNote READ showIncompleteNote NOTIFY sectionChanged)
    // "Noch keine Mahlzeiten eingeplant." when the day has no entry, otherwise "".
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY sectionChanged)
    Q_PROPERTY(CalendarEntryModel* entries READ entries CONSTANT)

public:
    explicit MealCalendarScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    Clock* clock() const { return m_clock; }
    void setClock(Clock* clock);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);
    DayKey today() const { return m_today; }

    QString title() const { return m_month.title(); }
    static QStringList weekdays() { return CalendarMonth::weekdayNames(); }
    CalendarDayModel* cells() const { return m_cells; }

    DayKey dayKey() const { return m_dayKey; }
    QString dayTitle() const;
    // kcal eaten on the chosen day and its eaten nutrients, as the store's eaten() and
    // eatenNutrition() give them for that day.
    double eaten() const { return m_eaten; }
    const Diary::EatenNutrition& nutrition() const { return m_nutrition; }
    QString eatenText() const;
    QVariantMap nutrientValues() const;
    bool showIncompleteNote() const;
    QString emptyText() const;
    CalendarEntryModel* entries() const { return m_entries; }

    // Whether some entry of the store has this day key.
    bool hasMeals(const DayKey& day) const;

    // "Montag, 3. März 2025": the accessible name of a day cell before its marks.
    static QString dayLabel(const QDate& day);

    // The same day `months` months later (earlier when negative), as Dates::shiftMonth gives
    // it; nothing changes when there is no such day.
    Q_INVOKABLE void shift(int months);
    // "Heute": chooses the current moment.
    Q_INVOKABLE void goToToday();
    // A tap on a day cell: chooses that day.
    Q_INVOKABLE void choose(const QDateTime& day);
    // Takes today afresh from the clock (the screen appeared).
    Q_INVOKABLE void refreshToday();

Q_SIGNALS:
    void diaryChanged();
    void clockChanged();
    void dateChanged();
    void todayChanged();
    void sectionChanged();

private:
    // A day that holds entries and the positions of its entries in the store's list, in
    // stored order.
    struct MealDay {
        DayKey key;
        QList<qsizetype> positions;
    };

    // The store's data changed: what the change touched is made again.
    void storeChanged(const DataChange& change);
    // Everything derived from the store made again.
    void rebuild();
    void rebuildMealDays();
    void rebuildCells();
    void rebuildSection();
    const MealDay* mealDay(const DayKey& day) const;

    QPointer<Diary> m_diary;
    QPointer<Clock> m_clock;
    QDateTime m_date;
    DayKey m_dayKey; // of m_date
    DayKey m_today;
    CalendarMonth m_month;
    QList<MealDay> m_mealDays; // sorted by key, each day once
    CalendarDayModel* m_cells;

    double m_eaten = 0;
    Diary::EatenNutrition m_nutrition;
    CalendarEntryModel* m_entries;
};
