/*
 * Holds the weight log's rows for the list view and makes their German texts only when data() is
 * asked for them. New rows arrive as a whole list through setRows(), which passes them to
 * replaceRows() with the day key as each row's identity. The text helpers are static, so they also
 * work without a model.
 */
#include "measurementlistmodel.h"

#include "dates.h"
#include "numbers.h"

#include <array>

QString MeasurementListModel::dayText(const QDate& day) {
    // The month names once: the list formats thousands of days at a time.
    static const std::array<QString, 12> months = [] {
        std::array<QString, 12> names;
        for (int m = 1; m <= 12; ++m)
            names[std::size_t(m - 1)] = germanLocale().monthName(m, QLocale::ShortFormat);
        return names;
    }();
    if (!day.isValid())
        return {};
    return QString::number(day.day()) + QStringLiteral(". ") +
           months[std::size_t(day.month() - 1)] + u' ' + QString::number(day.year());
}

QString MeasurementListModel::dateText(const QString& dateKey) {
    const std::optional<QDateTime> noon = Dates::date(dateKey);
    // A key that cannot be read as a day is shown as it is instead of leaving the row blank.
    return noon ? dayText(noon->date()) : dateKey;
}

QString MeasurementListModel::weightText(double weight) {
    return number(weight, 1) + QStringLiteral(" kg");
}

void MeasurementListModel::setRows(QList<MeasurementRow> rows) {
    const qsizetype before = m_rows.size();
    replaceRows(m_rows, std::move(rows), [](const MeasurementRow& row) { return row.dateKey; });
    // A changed weight alone leaves the count as it was, so only a different number of rows is
    // announced.
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int MeasurementListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MeasurementListModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid indexes, those of other models and rows past the end, so the access below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MeasurementRow& row = m_rows[index.row()];
    switch (role) {
    case DateKeyRole:
        return row.dateKey;
    case DateTextRole:
        return dateText(row.dateKey);
    case WeightTextRole:
        return weightText(row.weight);
    case WeightRole:
        return row.weight;
    default:
        return {};
    }
}

QHash<int, QByteArray> MeasurementListModel::roleNames() const {
    return {{DateKeyRole, "dateKey"},
            {DateTextRole, "dateText"},
            {WeightTextRole, "weightText"},
            {WeightRole, "weight"}};
}
