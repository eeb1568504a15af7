/*
 * Holds the ingredient rows that a view reads by role, and reports a changed row count separately
 * from the row changes.
 */
#include "recipeingredientmodel.h"

void RecipeIngredientModel::setRows(QList<IngredientRow> rows) {
    // Taken before replaceRows() alters m_rows; swapping 3 rows for 3 others emits no
    // countChanged().
    const qsizetype before = m_rows.size();
    // Ingredients have no id; a changed amount keeps its row, a renamed one is replaced.
    replaceRows(m_rows, std::move(rows), [](const IngredientRow& row) { return row.name; });
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int RecipeIngredientModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecipeIngredientModel::data(const QModelIndex& index, int role) const {
    // Passing this check means the row lies within m_rows, so the lookup below cannot run past the
    // end.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const IngredientRow& row = m_rows[index.row()];
    switch (role) {
    case NameRole:
        return row.name;
    case AmountTextRole:
        return row.amountText;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecipeIngredientModel::roleNames() const {
    return {{NameRole, "name"}, {AmountTextRole, "amountText"}};
}
