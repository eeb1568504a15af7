/*
 * Brings friends, requests and inbox recipes into one row shape and serves them to QML as a flat
 * list. setPeople and setInbox each build a complete list in the order given and pass it to
 * setRows, which swaps it in by id. An empty input list thus clears the model.
 */
#include "friendlistmodel.h"

FriendRow FriendRow::person(const FriendPerson& person) {
    // The values follow the field order id, name, detail. All three are strings, so reordering the
    // fields would still compile and mix up the texts.
    return {person.id, person.name, QString()};
}

FriendRow FriendRow::inboxItem(const FriendRecipe& item) {
    return {item.id, item.name, QStringLiteral("Von ") + item.sender};
}

void FriendListModel::setRows(QList<FriendRow> rows) {
    // Both count and empty depend on the size alone, so comparing sizes is enough: going from 0 to
    // 2 rows signals, exchanging 2 rows for 2 others does not.
    const qsizetype before = m_rows.size();
    replaceRows(m_rows, std::move(rows), [](const FriendRow& row) { return row.id; });
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

void FriendListModel::setPeople(const QList<FriendPerson>& people) {
    QList<FriendRow> rows;
    rows.reserve(people.size());
    for (const FriendPerson& person : people)
        rows.append(FriendRow::person(person));
    setRows(std::move(rows));
}

void FriendListModel::setInbox(const QList<FriendRecipe>& items) {
    QList<FriendRow> rows;
    rows.reserve(items.size());
    for (const FriendRecipe& item : items)
        rows.append(FriendRow::inboxItem(item));
    setRows(std::move(rows));
}

int FriendListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FriendListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FriendRow& row = m_rows[index.row()];
    switch (role) {
    case IdRole:
    case ItemIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case DetailRole:
        return row.detail;
    default:
        return {};
    }
}

QHash<int, QByteArray> FriendListModel::roleNames() const {
    return {{IdRole, "id"}, {ItemIdRole, "itemId"}, {NameRole, "name"}, {DetailRole, "detail"}};
}
