#pragma once

#include <QAbstractListModel>
#include <QList>
#include <algorithm>

// The base of the screens' list models: the rows are plain value records kept in a list, and
// a new list replaces the old one with the finest change signals that describe the step, so
// that views keep (and do not redraw) the delegates of rows that stayed the same. Rows are
// matched by a key (their id): the rows before and after a changed stretch stay, a changed
// stretch of the same keys is reported row by row as changed data, and anything else as
// removed and inserted rows.
class RowListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    template <typename Row, typename Key>
    void replaceRows(QList<Row>& rows, QList<Row> next, Key key) {
        const qsizetype common = std::min(rows.size(), next.size());
        qsizetype front = 0;
        while (front < common && key(rows[front]) == key(next[front]))
            ++front;
        qsizetype back = 0;
        while (back < common - front &&
               key(rows[rows.size() - 1 - back]) == key(next[next.size() - 1 - back]))
            ++back;
        // Rows [front, size - back) of the old list became rows [front, next.size() - back).
        const qsizetype removed = rows.size() - back - front;
        const qsizetype inserted = next.size() - back - front;
        if (removed > 0) {
            beginRemoveRows({}, int(front), int(front + removed - 1));
            rows.remove(front, removed);
            endRemoveRows();
        }
        if (inserted > 0) {
            beginInsertRows({}, int(front), int(front + inserted - 1));
            for (qsizetype i = front; i < front + inserted; ++i)
                rows.insert(i, next[i]);
            endInsertRows();
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == next[i])
                continue;
            rows[i] = next[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
};
