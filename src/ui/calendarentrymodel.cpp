/*
 * Serves a list of diary entry lines to QML: setRows() swaps in the new list, and data() hands out
 * one field of a line per role.
 */
#include "calendarentrymodel.h"

void CalendarEntryModel::setRows(QList<CalendarEntryRow> rows) {
    const qsizetype before = m_rows.size();
    // The id identifies a row, so a line whose text or state differs still counts as the same
    // entry.
    replaceRows(m_rows, std::move(rows), [](const CalendarEntryRow& row) { return row.id; });
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int CalendarEntryModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CalendarEntryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CalendarEntryRow& row = m_rows[index.row()];
    switch (role) {
    case IdRole:
        return row.id;
    case TextRole:
        return row.text;
    case EatenRole:
        return row.eaten;
    case StateTextRole:
        return row.stateText;
    default:
        return {};
    }
}

QHash<int, QByteArray> CalendarEntryModel::roleNames() const {
    return {{IdRole, "entryId"},
            {TextRole, "line"},
            {EatenRole, "eaten"},
            {StateTextRole, "stateText"}};
}
