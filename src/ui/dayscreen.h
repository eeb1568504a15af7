#pragma once

#include "clock.h"
#include "daysectionmodel.h"
#include "diary.h"
#include "entrydraft.h"
#include "repeatmealscreen.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <array>

// The logic of the day screen: one day of the diary (its summary against the daily goal and
// its entries by meal), the edits the screen makes and the sheets it opens. Everything shown
// is derived afresh from the store whenever the store, the day or today changes; "today"
// comes from the clock alone.
class DayScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    Q_PROPERTY(Clock* clock READ clock WRITE setClock NOTIFY clockChanged)
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)

    Q_PROPERTY(QString dayKey READ dayKey NOTIFY changed)
    Q_PROPERTY(QString eatenText READ eatenText NOTIFY changed)
    Q_PROPERTY(QString plannedText READ plannedText NOTIFY changed)
    Q_PROPERTY(bool hasGoal READ hasGoal NOTIFY changed)
    Q_PROPERTY(double progressValue READ progressValue NOTIFY changed)
    Q_PROPERTY(double progressTotal READ progressTotal NOTIFY changed)
    Q_PROPERTY(QString goalText READ goalText NOTIFY changed)
    Q_PROPERTY(QVariantMap nutrientValues READ nutrientValues NOTIFY changed)
    Q_PROPERTY(bool showIncompleteNote READ showIncompleteNote NOTIFY changed)
    Q_PROPERTY(QString repeatLabel READ repeatLabel NOTIFY changed)
    Q_PROPERTY(bool showToToday READ showToToday NOTIFY changed)
    // The four meal sections in meal order (DaySectionModel), each a list model of its rows;
    // a change of one entry updates that entry's row only.
    Q_PROPERTY(QList<QObject*> sections READ sectionObjects CONSTANT)

    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY sheetsChanged)
    Q_PROPERTY(EntryDraft draft READ draft NOTIFY sheetsChanged)
    Q_PROPERTY(bool showingRepeat READ showingRepeat WRITE setShowingRepeat NOTIFY sheetsChanged)
    Q_PROPERTY(
        bool showingShopping READ showingShopping WRITE setShowingShopping NOTIFY sheetsChanged)
    Q_PROPERTY(bool showingScanner READ showingScanner WRITE setShowingScanner NOTIFY sheetsChanged)

public:
    // The summary of one day, kcal.
    struct Summary {
        double eaten = 0;
        double planned = 0;
        std::optional<double> goal;
        Diary::EatenNutrition nutrients;
        std::array<QList<MealEntry>, 4> meals; // the day's entries by meal, in stored order
    };

    explicit DayScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    Clock* clock() const { return m_clock; }
    void setClock(Clock* clock);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);

    DayKey dayKey() const;
    const Summary& summary() const { return m_summary; }
    QString eatenText() const;
    QString plannedText() const;
    bool hasGoal() const { return summary().goal.has_value(); }
    double progressValue() const;
    double progressTotal() const { return summary().goal.value_or(0); }
    QString goalText() const;
    QVariantMap nutrientValues() const;
    bool showIncompleteNote() const;
    QString repeatLabel() const;
    bool showToToday() const;
    QList<QObject*> sectionObjects() const;
    const DaySectionModel& section(Meal meal) const { return *m_sections[std::size_t(meal)]; }
    // The day's entries of one meal, in stored order.
    QList<MealEntry> entries(Meal meal) const;

    // The goal in kcal read from the profile's text: a typed number, finite and above 0.
    static std::optional<double> goal(const Profile& profile);
    // An entry as a row of the screen, with the texts it shows and its accessible name.
    static DayRow row(const MealEntry& entry);
    // The summary of one day's entries (in stored order) against `goal`.
    static Summary summarize(const QList<MealEntry>& dayEntries, std::optional<double> goal);

    Q_INVOKABLE void goToToday();
    // Inverts the eaten flag of the first entry with this id.
    Q_INVOKABLE void toggleEaten(const QString& id);
    // Removes the entries shown at these positions of a meal's section.
    Q_INVOKABLE void deleteRows(int meal, const QVariantList& positions);

    // The repeat sheet's source: the day before the shown one, and its entries of every meal.
    std::optional<QDateTime> previousDay() const;
    QList<MealEntry> previousDayEntries() const;
    Q_INVOKABLE QString previousDayKey() const;
    // What the repeat sheet takes when it opens: the shown day's key, the previous day and its
    // entries.
    Q_INVOKABLE RepeatInput repeatInput() const;

    // Sheets.
    bool hasDraft() const { return m_draft.has_value(); }
    EntryDraft draft() const { return m_draft.value_or(EntryDraft{}); }
    Q_INVOKABLE void addMeal(int meal);
    Q_INVOKABLE void clearDraft();
    bool showingRepeat() const { return m_showingRepeat; }
    void setShowingRepeat(bool on);
    bool showingShopping() const { return m_showingShopping; }
    void setShowingShopping(bool on);
    bool showingScanner() const { return m_showingScanner; }
    void setShowingScanner(bool on);
    // The scanner's two results; the add-meal sheet opens once the scanner sheet has closed.
    Q_INVOKABLE void scanned(const QString& barcode);
    Q_INVOKABLE void enterProductByHand();
    Q_INVOKABLE void scannerClosed();

Q_SIGNALS:
    void diaryChanged();
    void clockChanged();
    void dateChanged();
    void changed();
    void sheetsChanged();

private:
    // Follows a change of the store: passes over changes that leave the shown day alone.
    void storeChanged(const DataChange& change);
    // Finds the shown day's entries in the store again and shows them.
    void refresh();
    // Recomputes the summary and the sections from the day's entries.
    void show();
    DayKey todayKey() const;

    QPointer<Diary> m_diary;
    QPointer<Clock> m_clock;
    QDateTime m_date; // set by the screen from the shell's selected date
    // The shown day's entries in stored order, and their positions in the store's list.
    QList<MealEntry> m_dayEntries;
    QList<qsizetype> m_shown;
    Summary m_summary;
    std::array<DaySectionModel*, 4> m_sections{};

    std::optional<EntryDraft> m_draft;
    std::optional<EntryDraft> m_scannedDraft;
    bool m_showingRepeat = false;
    bool m_showingShopping = false;
    bool m_showingScanner = false;
};
