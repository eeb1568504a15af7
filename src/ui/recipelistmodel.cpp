/*
 * Serves the recipe rows it was last given to a view, with the id exposed beside the two texts.
 */
#include "recipelistmodel.h"

void RecipeListModel::setRows(QList<RecipeRow> rows) {
    const qsizetype before = m_rows.size();
    // Rows are matched by id, so a renamed recipe counts as the same row with new content.
    replaceRows(m_rows, std::move(rows), [](const RecipeRow& row) { return row.id; });
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int RecipeListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecipeListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecipeRow& row = m_rows[index.row()];
    switch (role) {
    case IdRole:
        return row.id;
    case NameRole:
        return row.name;
    case DetailRole:
        return row.detail;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecipeListModel::roleNames() const {
    return {{IdRole, "recipeId"}, {NameRole, "name"}, {DetailRole, "detail"}};
}
