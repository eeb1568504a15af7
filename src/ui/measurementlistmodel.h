#pragma once

#include "rowlistmodel.h"

#include <QDate>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One measurement as a row of the weight screen's list: its day key and weight (kg). The
// texts are made when a row is shown (the log holds up to 10000 rows, a screen about 20).
struct MeasurementRow {
    QString dateKey;
    double weight = 0;

    bool operator==(const MeasurementRow&) const = default;
};

// The measurements of the weight screen, newest first. Roles: dateKey, dateText (the day as
// shown, "5. März 2024", or the raw text of a key that names no day), weightText ("72,5 kg")
// and weight.
class MeasurementListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the weight screen")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { DateKeyRole = Qt::UserRole + 1, DateTextRole, WeightTextRole, WeightRole };

    using RowListModel::RowListModel;

    // A day as the rows show it: day, abbreviated German month name and year
    // ("5. März 2024", "12. Sept. 2024").
    static QString dayText(const QDate& day);
    // A row's texts.
    static QString dateText(const QString& dateKey);
    static QString weightText(double weight);

    const QList<MeasurementRow>& rows() const { return m_rows; }
    void setRows(QList<MeasurementRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<MeasurementRow> m_rows;
};
