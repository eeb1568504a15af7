/*
 * Serves one meal's rows to QML as a flat list. The screen hands over a complete new list through
 * setRows(), and the views read it back by role through data().
 */
#include "daysectionmodel.h"

#include "meals.h"

DaySectionModel::DaySectionModel(Meal meal, QObject* parent) : RowListModel(parent), m_meal(meal) {}

QString DaySectionModel::title() const {
    return mealTitle(m_meal);
}

void DaySectionModel::setRows(QList<DayRow> rows) {
    const qsizetype before = m_rows.size();
    // Rows are matched by entry id. The size is taken beforehand because this call changes m_rows;
    // swapping three rows for three others emits no countChanged().
    replaceRows(m_rows, std::move(rows), [](const DayRow& row) { return row.id; });
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int DaySectionModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DaySectionModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DayRow& row = m_rows[index.row()];
    switch (role) {
    case IdRole:
        return row.id;
    case NameRole:
        return row.name;
    case DetailRole:
        return row.detail;
    case KcalTextRole:
        return row.kcalText;
    case EatenRole:
        return row.eaten;
    case ToggleLabelRole:
        return row.toggleLabel;
    case AccessibleNameRole:
        return row.accessibleName;
    default:
        return {};
    }
}

QHash<int, QByteArray> DaySectionModel::roleNames() const {
    // The id is exposed as entryId because QML reserves the name id.
    return {{IdRole, "entryId"},
            {NameRole, "name"},
            {DetailRole, "detail"},
            {KcalTextRole, "kcalText"},
            {EatenRole, "eaten"},
            {ToggleLabelRole, "toggleLabel"},
            {AccessibleNameRole, "accessibleName"}};
}
