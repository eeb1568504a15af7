#pragma once

#include "friendsrecords.h"
#include "rowlistmodel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One row of the friends screens: a person (a friend or a request) or an inbox recipe.
struct FriendRow {
    QString id;
    QString name;   // the person's name, or the recipe's name
    QString detail; // "Von " + the sender for inbox recipes; "" for people

    static FriendRow person(const FriendPerson& person);
    static FriendRow inboxItem(const FriendRecipe& item);
    bool operator==(const FriendRow&) const = default;
};

// People or inbox recipes in the order the service sent them.
class FriendListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the friends screens")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY countChanged)

public:
    // "itemId" holds the id as well, for delegates where the name "id" is taken.
    enum Role { IdRole = Qt::UserRole + 1, ItemIdRole, NameRole, DetailRole };

    using RowListModel::RowListModel;

    const QList<FriendRow>& rows() const { return m_rows; }
    void setRows(QList<FriendRow> rows);
    void setPeople(const QList<FriendPerson>& people);
    void setInbox(const QList<FriendRecipe>& items);
    bool empty() const { return m_rows.isEmpty(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<FriendRow> m_rows;
};
