/*
 * Pairs each ingredient draft with a flag telling whether it may be removed and serves the pairs
 * to QML. setDrafts stores the plain drafts and the derived rows together, so the two stay in
 * step; data reads only the rows.
 */
#include "ingredientdraftmodel.h"

#include <QVariantMap>

void IngredientDraftModel::setDrafts(QList<IngredientDraft> drafts) {
    QList<Row> next;
    next.reserve(drafts.size());
    // A single draft cannot be removed; from two on, each can. The flag is part of the row, so
    // going from two drafts to one also alters the row that stays.
    for (const IngredientDraft& draft : drafts)
        next.append(Row{draft, drafts.size() >= 2});
    // Moved only after the loop, which still needs the list's elements and size.
    m_drafts = std::move(drafts);
    const qsizetype before = m_rows.size();
    replaceRows(m_rows, std::move(next), [](const Row& row) { return row.draft.id; });
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int IngredientDraftModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant IngredientDraftModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[index.row()];
    const IngredientDraft& draft = row.draft;
    switch (role) {
    case DraftIdRole:
        return draft.id;
    case NameRole:
        return draft.name;
    case AmountRole:
        return draft.amount;
    case KcalRole:
        return draft.kcal;
    case UnitIndexRole:
        // A draft without a unit reports index 2, so the role yields an int in either case.
        return draft.unit ? int(*draft.unit) : 2;
    case NutrientsRole: {
        // Keyed by the nutrient's raw value, since a QVariantMap needs string keys. A nutrient
        // absent from the draft gets no entry instead of an empty text.
        QVariantMap texts;
        for (auto it = draft.nutrients.cbegin(); it != draft.nutrients.cend(); ++it)
            texts.insert(Nutrient::rawValue(it.key()), it.value());
        return texts;
    }
    case CanRemoveRole:
        return row.canRemove;
    default:
        return {};
    }
}

QHash<int, QByteArray> IngredientDraftModel::roleNames() const {
    return {{DraftIdRole, "draftId"},    {NameRole, "name"},           {AmountRole, "amount"},
            {KcalRole, "kcal"},          {UnitIndexRole, "unitIndex"}, {NutrientsRole, "nutrients"},
            {CanRemoveRole, "canRemove"}};
}
