#pragma once

#include "rowlistmodel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One recipe as a row of the recipe list: its id, its name and the line below it
// ("450 kcal pro Portion · 30 Min.").
struct RecipeRow {
    QString id;
    QString name;
    QString detail;

    bool operator==(const RecipeRow&) const = default;
};

// The rows of the recipe list, in stored order, as the search leaves them.
class RecipeListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the recipe list")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DetailRole };

    using RowListModel::RowListModel;

    const QList<RecipeRow>& rows() const { return m_rows; }
    void setRows(QList<RecipeRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<RecipeRow> m_rows;
};
