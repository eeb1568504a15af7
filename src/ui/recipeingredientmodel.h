#pragma once

#include "rowlistmodel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One ingredient as a row of the recipe detail: its name and its amount with the unit
// ("250 g", "0,5 ml", "3 g/ml" when the unit is not stated).
struct IngredientRow {
    QString name;
    QString amountText;

    bool operator==(const IngredientRow&) const = default;
};

// The ingredients of the shown recipe, in order.
class RecipeIngredientModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the recipe detail")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, AmountTextRole };

    using RowListModel::RowListModel;

    const QList<IngredientRow>& rows() const { return m_rows; }
    void setRows(QList<IngredientRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<IngredientRow> m_rows;
};
