#pragma once

#include "dates.h"
#include "rowlistmodel.h"

#include <QDateTime>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One cell of the calendar's month grid: a blank before the first or after the last day of the
// month, or a day with its marks and its accessible label
// ("Montag, 3. März 2025, heute, Mahlzeiten vorhanden").
struct CalendarDay {
    std::optional<QDateTime> date; // the start of the day; nothing for a blank
    DayKey key;                    // "" for a blank
    int day = 0;                   // 1…31, 0 for a blank
    bool isToday = false;
    bool isChosen = false;
    bool hasMeals = false;
    QString label;

    bool operator==(const CalendarDay&) const = default;
};

// The cells of the calendar's month grid, weeks from Monday, 28 to 42 of them. Cells are
// identified by their place in the grid: showing another month changes the data of the cells
// in place (and adds or removes a week at the end) instead of making all cells anew.
class CalendarDayModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the calendar screen")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        DateRole = Qt::UserRole + 1,
        KeyRole,
        DayRole,
        BlankRole,
        IsTodayRole,
        IsChosenRole,
        HasMealsRole,
        LabelRole
    };

    using RowListModel::RowListModel;

    const QList<CalendarDay>& rows() const { return m_rows; }
    void setRows(QList<CalendarDay> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<CalendarDay> m_rows;
};
