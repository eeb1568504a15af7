#pragma once

#include "enums.h"
#include "rowlistmodel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One entry as a row of the day screen: its texts as shown.
struct DayRow {
    QString id;
    QString name;
    QString detail;
    QString kcalText; // "350 kcal"
    bool eaten = false;
    QString toggleLabel; // the eaten button's accessible name
    // What a screen reader says for the row: "Haferbrei, 1 Portion, 350 kcal, geplant".
    QString accessibleName;

    bool operator==(const DayRow&) const = default;
};

// One meal's section of the day screen: its title and the day's entries of that meal, in
// stored order.
class DaySectionModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the day screen")
    Q_PROPERTY(int meal READ meal CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DetailRole,
        KcalTextRole,
        EatenRole,
        ToggleLabelRole,
        AccessibleNameRole
    };

    explicit DaySectionModel(Meal meal, QObject* parent = nullptr);

    int meal() const { return int(m_meal); }
    QString title() const;
    const QList<DayRow>& rows() const { return m_rows; }
    void setRows(QList<DayRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    Meal m_meal;
    QList<DayRow> m_rows;
};
