/*
 * Tests how a list model gets from one list of rows to the next by telling its views of single
 * steps instead of a reset. A small Model passes its rows to replaceRows() together with a
 * function that gives each row's key. Each case sets a first list, starts recording signals, sets
 * the second list, and compares both the final rows and the exact order of the signals.
 */
#include "rowlistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Rows "key=value": the key identifies the row, the value is its data.
struct Row {
    QString key;
    QString value;
    // Compares key and value. A row with the same key but another value is the case that is told
    // as changed.
    bool operator==(const Row&) const = default;
};

class Model : public RowListModel {
public:
    QList<Row> rows;
    void set(const QList<Row>& next) {
        // replaceRows() works on the `rows` member itself, so data() and rowCount() see the new
        // state as the steps are told.
        replaceRows(rows, next, [](const Row& r) { return r.key; });
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent is a row, and rows have no children in a flat list; without this, each
        // row would seem to hold the whole list again.
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? rows[index.row()].key + "=" + rows[index.row()].value
                                       : QVariant();
    }
};

QList<Row> parse(const QString& text) {
    QList<Row> rows;
    for (const QString& item : text.split(' ', Qt::SkipEmptyParts)) {
        // An item without "=" gets an empty value: "b" becomes key "b" and value "". An empty text
        // gives no rows at all, since empty parts are skipped.
        const QStringList parts = item.split('=');
        rows.append({parts[0], parts.value(1)});
    }
    return rows;
}

} // namespace

class TestRowListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replaceRows_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("told"); // what a view is told, in order
        QTest::newRow("one value") << "a b=1 c"
                                   << "a b=2 c"
                                   << "changed 1";
        QTest::newRow("nothing") << "a b c"
                                 << "a b c"
                                 << "";
        QTest::newRow("remove middle") << "a b c"
                                       << "a c"
                                       << "removed 1-1";
        QTest::newRow("remove last") << "a b c"
                                     << "a b"
                                     << "removed 2-2";
        // Neighbouring new rows are told as one range, not one by one.
        QTest::newRow("append") << "a b"
                                << "a b c d"
                                << "inserted 2-3";
        QTest::newRow("insert first") << "b c"
                                      << "a b c"
                                      << "inserted 0-0";
        // The old row goes before the new one comes, so both steps name index 1.
        QTest::newRow("replace one") << "a b c"
                                     << "a x c"
                                     << "removed 1-1 inserted 1-1";
        // No move is told: rows that change places are removed together and inserted again.
        QTest::newRow("swap") << "a b"
                              << "b a"
                              << "removed 0-1 inserted 0-1";
        QTest::newRow("to empty") << "a b"
                                  << ""
                                  << "removed 0-1";
        QTest::newRow("from empty") << ""
                                    << "a"
                                    << "inserted 0-0";
        // Removal comes first, so the changes are counted in the new list: "c" was at 2 and is
        // told as changed at 1.
        QTest::newRow("remove and change") << "a=1 b c=1"
                                           << "a=2 c=2"
                                           << "removed 1-1 changed 0 changed 1";
        // Equal keys are matched one for one: two of the three rows stay, and the surplus one at
        // the end goes.
        QTest::newRow("same keys twice") << "a a a"
                                         << "a a"
                                         << "removed 2-2";
    }
    void replaceRows() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, told);
        Model model;
        // Set before the signals are connected, so filling the first list is not recorded.
        model.set(parse(before));
        // Checks the model's consistency while the signals arrive, and reports any breach as a
        // failure of the running test.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList seen;
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex&, int first, int last) {
                    seen << QString("removed %1-%2").arg(first).arg(last);
                });
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) {
                    seen << QString("inserted %1-%2").arg(first).arg(last);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& from, const QModelIndex& to) {
                    // Each change must cover exactly one row; the recorded text has room for just
                    // one index.
                    QCOMPARE(from.row(), to.row());
                    seen << QString("changed %1").arg(from.row());
                });
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.set(parse(after));
        QCOMPARE(model.rows, parse(after));
        QCOMPARE(seen.join(" "), told);
        QCOMPARE(reset.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRowListModel)
#include "tst_ui_rowlistmodel.moc"
