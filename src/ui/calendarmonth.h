#pragma once

#include "dates.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One month of the diary calendar as a grid of weeks from Monday to Sunday, for the date
// picker and the calendar tab: the cells of Dates::monthCells with their day number, whether
// each is today, the selected day, and selectable within an optional first and last day.
// All comparisons are by calendar day; times of day are ignored.
class CalendarMonth : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Any moment in the month shown.
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QDateTime selectedDate READ selectedDate WRITE setSelectedDate NOTIFY cellsChanged)
    // "Now"; the screens pass their clock's moment. Invalid: no day is marked as today.
    Q_PROPERTY(QDateTime today READ today WRITE setToday NOTIFY cellsChanged)
    // The first and last selectable days; invalid means no bound.
    Q_PROPERTY(QDateTime minimumDate READ minimumDate WRITE setMinimumDate NOTIFY cellsChanged)
    Q_PROPERTY(QDateTime maximumDate READ maximumDate WRITE setMaximumDate NOTIFY cellsChanged)
    // [{date (start of the day, or null for a blank), key (day key, "" for a blank), day
    // (1…31, 0 for a blank), isToday, isSelected, enabled}], 28 to 42 cells.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY cellsChanged)
    // German month name and year, for example "März 2024".
    Q_PROPERTY(QString title READ title NOTIFY dateChanged)
    // "Mo" … "So".
    Q_PROPERTY(QStringList weekdayNames READ weekdayNames CONSTANT)
    // Whether an earlier (later) month has a selectable day.
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY cellsChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY cellsChanged)

public:
    struct Cell {
        std::optional<QDateTime> date;
        DayKey key;
        int day = 0;
        bool isToday = false;
        bool isSelected = false;
        bool enabled = false;
    };

    explicit CalendarMonth(QObject* parent = nullptr);

    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);
    QDateTime selectedDate() const { return m_selected; }
    void setSelectedDate(const QDateTime& date);
    QDateTime today() const { return m_today; }
    void setToday(const QDateTime& date);
    QDateTime minimumDate() const { return m_minimum; }
    void setMinimumDate(const QDateTime& date);
    QDateTime maximumDate() const { return m_maximum; }
    void setMaximumDate(const QDateTime& date);

    const QList<Cell>& cellList() const { return m_cells; }
    QVariantList cells() const;
    QString title() const;
    static QStringList weekdayNames();
    bool hasPrevious() const;
    bool hasNext() const;

    // Shows the month of `date` with its day selected: setDate() and setSelectedDate() in one
    // step, with one rebuild of the cells.
    void showSelected(const QDateTime& date);

    // Shows the month before (after) the current one.
    Q_INVOKABLE void showPrevious() { shift(-1); }
    Q_INVOKABLE void showNext() { shift(1); }
    // Whether `date`'s day lies within the bounds.
    Q_INVOKABLE bool isSelectable(const QDateTime& date) const;
    // The day of `day` at the time of day of `timeOf` (the picker keeps the time it was given),
    // or the start of that day when `timeOf` is invalid.
    Q_INVOKABLE static QDateTime withDay(const QDateTime& day, const QDateTime& timeOf);
    // The date in German with weekday, for example "Di., 5. März 2024"; "" when invalid.
    Q_INVOKABLE static QString dateText(const QDateTime& date);

Q_SIGNALS:
    void dateChanged();
    void cellsChanged();

private:
    void shift(int months);
    void rebuild();
    static DayKey keyOf(const QDateTime& date);

    QDateTime m_date;
    QDateTime m_selected;
    QDateTime m_today;
    QDateTime m_minimum;
    QDateTime m_maximum;
    QList<Cell> m_cells;
};
