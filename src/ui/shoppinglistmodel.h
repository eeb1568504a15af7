#pragma once

#include "rowlistmodel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One line of the shopping list as shown: the line's id, its name and amount texts and
// whether it is ticked at its current amount.
struct ShoppingRow {
    QString id;
    QString name;       // the ingredient's display name
    QString amountText; // "250 g", "3,5 g/ml"
    bool checked = false;

    // The row's accessibility value: "Abgehakt" or "Offen".
    QString stateText() const;
    bool operator==(const ShoppingRow&) const = default;
};

// The lines of the shopping list in list order; ticking one line updates that row only.
class ShoppingListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the shopping-list screen")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, AmountTextRole, CheckedRole, StateTextRole };

    using RowListModel::RowListModel;

    const QList<ShoppingRow>& rows() const { return m_rows; }
    void setRows(QList<ShoppingRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<ShoppingRow> m_rows;
};
