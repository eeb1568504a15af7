/*
 * Holds the cells of a month grid as a flat list for QML: setRows() takes a whole new grid, and
 * views read it back through rowCount(), data() and the names in roleNames().
 */
#include "calendardaymodel.h"

void CalendarDayModel::setRows(QList<CalendarDay> rows) {
    const qsizetype before = m_rows.size();
    // Every cell has the same identity key: rows are matched by position.
    replaceRows(m_rows, std::move(rows), [](const CalendarDay&) { return 0; });
    // The old size has to be read before the replacement: going from 35 to 42 cells emits
    // countChanged, while 35 to 35 changes only cell data.
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int CalendarDayModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CalendarDayModel::data(const QModelIndex& index, int role) const {
    // Rejects rows outside the list, so the subscript below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CalendarDay& row = m_rows[index.row()];
    switch (role) {
    case DateRole:
        // A blank's date is null in QML.
        return row.date ? QVariant(*row.date) : QVariant::fromValue(nullptr);
    case KeyRole:
        return row.key;
    case DayRole:
        return row.day;
    case BlankRole:
        return !row.date.has_value();
    case IsTodayRole:
        return row.isToday;
    case IsChosenRole:
        return row.isChosen;
    case HasMealsRole:
        return row.hasMeals;
    case LabelRole:
        return row.label;
    default:
        return {};
    }
}

QHash<int, QByteArray> CalendarDayModel::roleNames() const {
    return {{DateRole, "date"},         {KeyRole, "dayKey"},      {DayRole, "day"},
            {BlankRole, "blank"},       {IsTodayRole, "isToday"}, {IsChosenRole, "isChosen"},
            {HasMealsRole, "hasMeals"}, {LabelRole, "label"}};
}
