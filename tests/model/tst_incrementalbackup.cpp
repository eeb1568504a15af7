/*
 * Checks that IncrementalBackup, which keeps the encoded bytes of a data set and updates them
 * change by change, gives the same bytes as encodeBackup and refuses the same changes as
 * Backup::validated. Each test starts from the small data set in validated form, edits a copy and
 * passes it to offer, or passes a single entry to offerEntry. Both helpers ask for the change,
 * compare it with the full check and encoder, and commit it. The data set and the kept bytes must
 * move on together, so a refused change leaves both as they were.
 */
#include "backupedits.h"
#include "backupjson.h"
#include "incrementalbackup.h"

#include <QRandomGenerator>
#include <QTest>
#include <functional>

using Edit = std::function<void(Backup&)>;
// Lets an edit function be a column of test data, read back with QFETCH.
Q_DECLARE_METATYPE(Edit)

namespace {

// Where two byte strings first differ, with some text around it, for a failure message.
QByteArray firstDifference(const QByteArray& got, const QByteArray& expected) {
    // When one string is the start of the other, this ends at the shorter length. The excerpt
    // begins up to 40 bytes earlier: a difference at byte 100 shows bytes 60 to 179.
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 40);
    return "at byte " + QByteArray::number(at) + "\n--- got ---\n" + got.mid(from, 120) +
           "\n--- expected ---\n" + expected.mid(from, 120);
}

// Offers `next` to `kept`, made for `current`, and checks the outcome against the full check
// and the full encoder; keeps the change when it was accepted.
void offer(IncrementalBackup& kept, Backup& current, const Backup& next) {
    const auto expected = next.validated();
    auto got = kept.change(current, next);
    QCOMPARE(got.has_value(), expected.has_value());
    if (!expected) {
        QCOMPARE(got.error().message, expected.error().message);
        return;
    }
    QVERIFY(got->data && *got->data == *expected);
    const QByteArray bytes = encodeBackup(*expected);
    const QByteArray joined = kept.joined(*got);
    QVERIFY2(joined == bytes, firstDifference(joined, bytes).constData());
    // The accepted data set, as normalized by the check, becomes the current one first, because
    // commit is given the data set that the new bytes belong to.
    current = std::move(*got->data);
    kept.commit(std::move(*got), joined, current);
    QCOMPARE(kept.bytes(), bytes);
}

// The same for a change of the entry at `index` in place.
void offerEntry(IncrementalBackup& kept, Backup& current, qsizetype index, const MealEntry& entry) {
    Backup next = current;
    next.entries[index] = entry;
    const auto expected = next.validated();
    const MealEntry before = current.entries.at(index);
    current.entries[index] = entry;
    auto got = kept.changeEntry(current, index, before);
    QCOMPARE(got.has_value(), expected.has_value());
    if (!expected) {
        QCOMPARE(got.error().message, expected.error().message);
        // Without this, the data set would hold a refused entry that the kept bytes do not
        // contain.
        current.entries[index] = before;
        return;
    }
    // No new data set is handed back, since `current` already holds the entry.
    QVERIFY(!got->data);
    const QByteArray bytes = encodeBackup(*expected);
    // Written from the views while joined on the other thread, as the store does.
    auto joining = kept.joinLater(*got);
    // A QByteArrayView owns no bytes, so the pieces are put together before commit takes over the
    // change.
    QByteArray viewed;
    for (const QByteArrayView view : kept.views(*got))
        viewed += view;
    QVERIFY2(viewed == bytes, firstDifference(viewed, bytes).constData());
    kept.commit(std::move(*got), joining.get(), current);
    QCOMPARE(kept.bytes(), bytes);
}

} // namespace

class TestIncrementalBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whether a text names a day depends on the time zone: every case starts in a fixed one.
    void init() { qputenv("TZ", "Europe/Berlin"); }

    void randomChanges_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("editsPerChange");
        // A fixed seed gives the same edits on every run, so a failing step can be repeated.
        QTest::newRow("one edit per change") << 1u << 1;
        QTest::newRow("one edit per change, other seed") << 7u << 1;
        QTest::newRow("up to three edits per change") << 42u << 3;
        QTest::newRow("up to eight edits per change") << 2024u << 8;
    }
    // After any sequence of changes the kept bytes are those of the full encoder, and every
    // change is accepted or refused as the full check does.
    void randomChanges() {
        QFETCH(quint32, seed);
        QFETCH(int, editsPerChange);
        QRandomGenerator random(seed);
        auto pick = [&](int n) { return int(random.bounded(quint32(n))); };
        Backup current = *BackupEdits::small().validated();
        IncrementalBackup kept(current);
        QCOMPARE(kept.bytes(), encodeBackup(current));
        int refused = 0;
        for (int step = 0; step < 400; ++step) {
            Backup next = current;
            // With editsPerChange 3 this makes one to three edits.
            for (int i = 1 + pick(editsPerChange); i > 0; --i)
                BackupEdits::edit(next, pick);
            // Now and then the same edit of a single entry through the in-place path.
            const qsizetype index = next.entries.size() == current.entries.size() &&
                                            !next.entries.isEmpty() && pick(2) == 0
                                        ? pick(int(next.entries.size()))
                                        : -1;
            if (index >= 0) {
                offerEntry(kept, current, index, next.entries.at(index));
            } else {
                if (!next.validated())
                    ++refused;
                offer(kept, current, next);
            }
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("step %1").arg(step)));
        }
        // Both outcomes were seen often.
        QVERIFY(refused > 20);
        QVERIFY(refused < 300);
    }

    void singleChanges_data() {
        QTest::addColumn<Edit>("edit");
        auto row = [](const char* name, Edit edit) { QTest::newRow(name) << edit; };
        row("nothing", [](Backup&) {});
        row("tick the first entry", [](Backup& b) { b.entries[0].eaten = true; });
        row("tick the last entry", [](Backup& b) { b.entries.last().eaten = true; });
        // -0.0 and 0 compare equal in C++ although their bits differ, so == alone cannot tell
        // whether the entry changed.
        row("an entry's kcal to -0.0", [](Backup& b) { b.entries[3].kcal = -0.0; });
        row("-0.0 back to 0", [](Backup& b) {
            b.entries[3].kcal = -0.0;
            b.entries[4].kcal = 0;
        });
        row("all entries removed", [](Backup& b) { b.entries.clear(); });
        row("entries reversed",
            [](Backup& b) { std::reverse(b.entries.begin(), b.entries.end()); });
        row("an entry inserted first",
            [](Backup& b) { b.entries.prepend(BackupEdits::entry("New", "2024-03-01")); });
        row("weight log dropped", [](Backup& b) { b.weightLog = std::nullopt; });
        row("weight log emptied", [](Backup& b) { b.weightLog->clear(); });
        row("duplicate entry id", [](Backup& b) { b.entries[5].id = b.entries[2].id; });
        // The ids are still unique afterwards, but a check going entry by entry meets the first
        // swapped id while its old holder still seems to have it.
        row("entry id swapped with another",
            [](Backup& b) { std::swap(b.entries[5].id, b.entries[2].id); });
        row("duplicate id appended",
            [](Backup& b) { b.entries.append(BackupEdits::entry("E0", "2024-03-01")); });
        row("an entry removed and its id reused", [](Backup& b) {
            b.entries.removeFirst();
            b.entries.append(BackupEdits::entry("E0", "2024-03-01"));
        });
        // The two clash only with each other, which a comparison with the ids already kept would
        // not show.
        row("two new entries with one id", [](Backup& b) {
            b.entries.append(BackupEdits::entry("X", "2024-03-01"));
            b.entries.append(BackupEdits::entry("X", "2024-03-02"));
        });
        row("duplicate recipe id", [](Backup& b) { b.recipes.append(BackupEdits::recipe("R1")); });
        row("duplicate weighing day", [](Backup& b) {
            b.weightLog->append({b.weightLog->first().date, 80});
        });
        row("invalid day", [](Backup& b) { b.entries[1].date = "2024-02-30"; });
        row("kcal over the limit", [](Backup& b) { b.entries[1].kcal = 1000001; });
        row("recipe without ingredients", [](Backup& b) { b.recipes[1].ingredients.clear(); });
        row("weight out of range", [](Backup& b) { b.weightLog->append({"2024-01-01", 9}); });
        row("invalid shopping list", [](Backup& b) { b.shoppingList->end = "2000-01-01"; });
        row("version 2", [](Backup& b) { b.version = 2; });
        // By the row names the small data set has three recipes: 3 + 998 = 1001 here and 3 + 997 =
        // 1000 in the next row.
        row("1001 recipes", [](Backup& b) {
            for (int i = 0; i < 998; ++i)
                b.recipes.append(BackupEdits::recipe(QStringLiteral("N%1").arg(i)));
        });
        row("1000 recipes", [](Backup& b) {
            for (int i = 0; i < 997; ++i)
                b.recipes.append(BackupEdits::recipe(QStringLiteral("N%1").arg(i)));
        });
        // Each weighing gets its own day, from 2000-01-01 to 2027-05-19, so no duplicate day gets
        // in the way of the count.
        row("10001 weighings", [](Backup& b) {
            b.weightLog->clear();
            const QDate first(2000, 1, 1);
            for (int i = 0; i < 10001; ++i)
                b.weightLog->append({first.addDays(i).toString(Qt::ISODate), 70});
        });
        row("profile with decimal commas", [](Backup& b) { b.profile.height = "170,5"; });
    }
    // One change from the small data set, accepted or refused as the full check does.
    void singleChanges() {
        QFETCH(Edit, edit);
        Backup current = *BackupEdits::small().validated();
        IncrementalBackup kept(current);
        Backup next = current;
        edit(next);
        offer(kept, current, next);
        if (QTest::currentTestFailed())
            return;
        // The next change starts from what was kept.
        Backup after = current;
        // The row that removes all entries leaves none to flip, and last() must not be called on
        // an empty list. Flipping, unlike setting to true, is a change whatever the value was.
        if (!after.entries.isEmpty())
            after.entries.last().eaten ^= true;
        offer(kept, current, after);
    }

    void touchedParts_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<unsigned>("parts");
        auto row = [](const char* name, Edit edit, unsigned parts) {
            QTest::newRow(name) << edit << parts;
        };
        row("nothing", [](Backup&) {}, 0);
        // detach() gives the copy its own storage with equal contents, so different storage alone
        // must not count as a change.
        row("entries copied, nothing changed", [](Backup& b) { b.entries.detach(); }, 0);
        row("an entry ticked", [](Backup& b) { b.entries[2].eaten = true; }, DataChange::entries);
        row("an entry removed", [](Backup& b) { b.entries.removeLast(); }, DataChange::entries);
        row("a recipe renamed", [](Backup& b) { b.recipes[0].name = "Roggenbrot"; },
            DataChange::recipes);
        row("a weighing added", [](Backup& b) { b.weightLog->append({"2024-02-20", 71}); },
            DataChange::weightLog);
        row("weight log dropped", [](Backup& b) { b.weightLog = std::nullopt; },
            DataChange::weightLog);
        row("goal typed", [](Backup& b) { b.profile.goal = "2100"; }, DataChange::profile);
        row("profile number with a decimal comma, normalized to the same",
            [](Backup& b) { b.profile.weight = "70.5"; }, 0);
        row("shopping list checked",
            [](Backup& b) { b.shoppingList->checked.insert("g:zucker", 100); },
            DataChange::shoppingList);
        row("recipe and profile together",
            [](Backup& b) {
                b.recipes.removeFirst();
                b.profile.name = "Ben";
            },
            DataChange::recipes | DataChange::profile);
    }
    // A change tells which parts of the data set it touched; screens pass over the others.
    void touchedParts() {
        QFETCH(Edit, edit);
        QFETCH(unsigned, parts);
        Backup current = *BackupEdits::small().validated();
        IncrementalBackup kept(current);
        Backup next = current;
        edit(next);
        const auto got = kept.change(current, next);
        QVERIFY(got);
        QCOMPARE(got->touched.parts, parts);
        // A change of the whole data set names no entry, even when just one was ticked.
        QVERIFY(!got->touched.entry);
        // An entry changed in place names its position.
        const MealEntry before = current.entries.at(4);
        current.entries[4].eaten ^= true;
        const auto inPlace = kept.changeEntry(current, 4, before);
        QVERIFY(inPlace);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(inPlace->touched, (DataChange{DataChange::entries, 4}));
    }

    // A day that was valid may name no day after the device moved to another time zone; the
    // next change then checks everything again, as the full check does.
    void timeZoneChangedBetweenChanges() {
        Backup start = BackupEdits::small();
        start.entries[0].date = "2011-12-30"; // skipped in Samoa
        Backup current = *start.validated();
        IncrementalBackup kept(current);
        qputenv("TZ", "Pacific/Apia");
        Backup next = current;
        next.entries[1].eaten = true;
        // Only entry 1 differs, yet the change is refused because of entry 0, whose day does not
        // exist in the new zone.
        offer(kept, current, next);
        // Asking again must give the same refusal: the failed attempt must not make the old
        // entries count as checked in the new zone.
        QVERIFY(!kept.change(current, next));
        MealEntry ticked = current.entries[1];
        ticked.eaten = true;
        offerEntry(kept, current, 1, ticked);
        // Entry 1 is still ticked in `next`, so this change carries both edits. The comparison of
        // the date below shows that it was accepted, as offer also passes when both checks refuse.
        next.entries[0].date = "2011-12-31";
        offer(kept, current, next);
        QCOMPARE(current.entries[0].date, QStringLiteral("2011-12-31"));
        // The entry now equals the one in place, and the in-place path accepts it again.
        offerEntry(kept, current, 1, ticked);
    }
};

QTEST_GUILESS_MAIN(TestIncrementalBackup)
#include "tst_incrementalbackup.moc"
