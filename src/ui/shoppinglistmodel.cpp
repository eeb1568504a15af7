/*
 * Serves the shopping rows to a view, one role for each value shown. New rows go through the
 * base's comparison, which edits the kept list in place and signals the differences.
 */
#include "shoppinglistmodel.h"

QString ShoppingRow::stateText() const {
    return checked ? QStringLiteral("Abgehakt") : QStringLiteral("Offen");
}

void ShoppingListModel::setRows(QList<ShoppingRow> rows) {
    // Read first, because replaceRows() changes m_rows itself. Lists of equal length leave the
    // count unannounced, even when their rows differ.
    const qsizetype before = m_rows.size();
    replaceRows(m_rows, std::move(rows), [](const ShoppingRow& row) { return row.id; });
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int ShoppingListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ShoppingListModel::data(const QModelIndex& index, int role) const {
    // Guards the unchecked access to m_rows below against stale or foreign indexes.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ShoppingRow& row = m_rows[index.row()];
    switch (role) {
    case IdRole:
        return row.id;
    case NameRole:
        return row.name;
    case AmountTextRole:
        return row.amountText;
    case CheckedRole:
        return row.checked;
    case StateTextRole:
        return row.stateText();
    default:
        return {};
    }
}

QHash<int, QByteArray> ShoppingListModel::roleNames() const {
    return {{IdRole, "itemId"},
            {NameRole, "name"},
            {AmountTextRole, "amountText"},
            {CheckedRole, "checked"},
            {StateTextRole, "stateText"}};
}
