#pragma once

#include "rowlistmodel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One entry of the calendar's chosen day as a line: "Mittagessen · Linsensuppe", whether it is
// eaten (the symbol), and the state in words for accessibility.
struct CalendarEntryRow {
    QString id;
    QString text;
    bool eaten = false;
    QString stateText; // "gegessen" or "eingeplant"

    bool operator==(const CalendarEntryRow&) const = default;
};

// The entries of the calendar's chosen day, all meals, in stored order.
class CalendarEntryModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the calendar screen")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, EatenRole, StateTextRole };

    using RowListModel::RowListModel;

    const QList<CalendarEntryRow>& rows() const { return m_rows; }
    void setRows(QList<CalendarEntryRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<CalendarEntryRow> m_rows;
};
