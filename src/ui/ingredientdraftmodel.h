#pragma once

#include "ingredientdraft.h"
#include "rowlistmodel.h"

#include <QtQml/qqmlregistration.h>

// The ingredient rows of the recipe editor, as typed, in screen order. Amounts are in g or
// ml, kcal and nutrients per 100 g or ml.
class IngredientDraftModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the recipe editor")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        DraftIdRole = Qt::UserRole + 1,
        NameRole,
        AmountRole,
        KcalRole,
        UnitIndexRole, // 0 g, 1 ml, 2 open
        NutrientsRole, // raw value → typed text
        CanRemoveRole  // "Zutat entfernen" is shown
    };

    using RowListModel::RowListModel;

    const QList<IngredientDraft>& drafts() const { return m_drafts; }
    void setDrafts(QList<IngredientDraft> drafts);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    // A draft as shown: whether it can be removed depends on the others.
    struct Row {
        IngredientDraft draft;
        bool canRemove = false;
        bool operator==(const Row&) const = default;
    };

    QList<IngredientDraft> m_drafts;
    QList<Row> m_rows;
};
