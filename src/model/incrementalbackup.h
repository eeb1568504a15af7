#pragma once

#include "apperror.h"
#include "backup.h"
#include "datachange.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QByteArrayView>
#include <expected>
#include <future>
#include <optional>
#include <vector>

// The file bytes of a valid data set kept record by record, with the indexes its rules need,
// so that a change re-checks and re-encodes only the records it touched. The data set itself
// stays with the caller. The bytes are always those encodeBackup() writes for the data, and a
// change is accepted or refused exactly as Backup::validated() accepts or refuses the changed
// data set, with the same message.
class IncrementalBackup {
public:
    // Where one record's text lies in the bytes: [begin, end).
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    // The record texts of each list, in list order.
    struct Spans {
        std::vector<Span> entries;
        std::vector<Span> recipes;
        std::vector<Span> measurements;
    };
    // Keys that leave and join one of the indexes.
    struct KeyChange {
        QList<QString> removed;
        QList<QString> added;
    };
    // A stretch of the changed file's bytes: [begin, end) of the kept bytes, or of the text
    // the change encoded.
    struct Piece {
        bool kept = false;
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    // A change checked and encoded, to be written and then kept with commit().
    struct Change {
        // The changed data set as Backup::validated() gives it; nothing when it is the edited
        // data set the change was made from (changeEntry()).
        std::optional<Backup> data;
        // The bytes encodeBackup() gives for the changed data set: `pieces` in order, taken from
        // the kept bytes (unchanged records) and from `text` (what the change encoded).
        QByteArray text;
        std::vector<Piece> pieces;
        Spans spans;
        KeyChange entryIds;
        KeyChange recipeIds;
        KeyChange days;
        // The indexes are made again (after a change of the time zone).
        bool reindex = false;
        // The parts of the data set the change touched.
        DataChange touched;
    };

    // For `valid`, a data set Backup::validated() gave: checks nothing, encodes it whole.
    explicit IncrementalBackup(const Backup& valid);

    const QByteArray& bytes() const { return m_bytes; }

    // `next` checked and encoded, reusing the text of every record it shares with `current`,
    // the data set these bytes were made for. An edited copy of `current` costs about the
    // records edited, plus a comparison record by record of the lists the edit touched.
    [[nodiscard]] std::expected<Change, AppError> change(const Backup& current, const Backup& next);
    // The same when `edited` is the current data set with only the entry at `index` changed
    // from `before`: costs about one entry, whatever the length of the lists.
    [[nodiscard]] std::expected<Change, AppError> changeEntry(const Backup& edited, qsizetype index,
                                                              const MealEntry& before);
    // The same when `edited` is the current data set with the entries between its first
    // `prefix` and last `suffix` ones in place of entries whose ids were `removedIds` (entries
    // added, removed or replaced): costs about the entries between.
    [[nodiscard]] std::expected<Change, AppError>
    changeEntries(const Backup& edited, qsizetype prefix, qsizetype suffix,
                  const QList<QString>& removedIds);
    // The changed file's bytes as views of the kept bytes and of the change's text, in order,
    // to be written one after the other; valid until the change is committed.
    std::vector<QByteArrayView> views(const Change& change) const;
    // The changed file's bytes in one piece.
    QByteArray joined(const Change& change) const;
    // joined() on a second thread, into the memory of the bytes before the last change, so
    // that the file can be written from views() meanwhile.
    std::future<QByteArray> joinLater(const Change& change);
    // Keeps a change, usually after it was written. `bytes` are what joined() gives for it and
    // `data` is the changed data set.
    void commit(Change change, QByteArray bytes, const Backup& data);

private:
    void index(const Backup& data);
    // A change that replaces the whole data set with `valid`, whose indexes are made again.
    static Change rebuilt(std::optional<Backup> data, const Backup& valid);

    QByteArray m_bytes;
    // The bytes before the last change, whose memory the next joinLater() writes into: a fresh
    // buffer of the diary's size costs more in mapping its pages than in filling them.
    QByteArray m_spare;
    Spans m_spans;
    // The ids of the entries and recipes and the days of the measurements: the keys that must
    // stay different from each other.
    QSet<QString> m_entryIds;
    QSet<QString> m_recipeIds;
    QSet<QString> m_days;
    // The device's time zone the day keys were found valid in.
    QByteArray m_zone;
};
