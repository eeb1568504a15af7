#pragma once

#include "backup.h"
#include "datachange.h"
#include "incrementalbackup.h"
#include "storage.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <future>
#include <optional>
#include <span>

// The one store of the app: owns the current data set, loads it from the diary file, writes
// every change back at once (validated, whole and atomically) and publishes data and the
// last error message. Lives on the main thread; holds no open file between operations.
class Diary : public QObject {
    Q_OBJECT
    // For the screens: the message to show, empty when there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)

public:
    // The day's eaten nutrients: every nutrient some eaten entry states, summed, and whether
    // some eaten entry does not state one of them.
    struct EatenNutrition {
        NutrientMap values;
        bool incomplete = false;
    };

    // What loading the diary file gives: its data set, or the sample data when there is no
    // file, or the sample data and the unreadable state when it cannot be read or is invalid.
    struct Loaded {
        Backup data;
        bool unreadable = false;
        // The version of the file that was read; nothing when there was no file.
        std::optional<FileStamp> stamp;
        // In the unreadable state: what to tell the user.
        QString error;
        // False when the file's status could not be read: whether it was replaced since
        // cannot be told.
        bool stampKnown = true;
    };
    // Removes what an interrupted write left behind, then reads, decodes and validates
    // `file`; needs no store and may run on any thread.
    static Loaded load(const QString& file, const Storage& storage = Storage());

    // Loads `file`: a missing file gives the sample data; a file that cannot be read or is
    // invalid gives the sample data in the unreadable state, which refuses edits until a
    // whole data set is written with replace().
    explicit Diary(const QString& file, Storage storage = Storage(), QObject* parent = nullptr);
    // A store for `file` with what load() gave.
    Diary(const QString& file, Loaded loaded, Storage storage = Storage(),
          QObject* parent = nullptr);

    // Takes what load() gave for the store's file, as the constructor does, for a store made
    // before its file was read.
    void finishLoading(Loaded loaded);

    const Backup& data() const { return m_data; }
    const std::optional<QString>& error() const { return m_error; }
    // Screens set a message of their own or clear it when it was dismissed.
    void setError(const std::optional<QString>& message);
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    // The alert was dismissed.
    Q_INVOKABLE void clearError() { setError(std::nullopt); }

    // Applies `edit` to a copy of the data and writes it. Fails (with `error` set to the same
    // message) when the store is unreadable, the result is invalid, the file cannot be
    // written, or the file was changed on disk by something else since the store last read
    // or wrote it: then the store keeps that file, reloads it and drops the edit.
    [[nodiscard]] std::expected<void, AppError> change(const std::function<void(Backup&)>& edit);
    // change() for one entry, found by its id: edits it in place and re-checks and re-encodes
    // only it, so it costs about the same on any length of the diary. An unknown id changes
    // nothing (and writes the data set as it is, as change() would).
    [[nodiscard]] std::expected<void, AppError>
    changeEntry(const QString& id, const std::function<void(MealEntry&)>& edit);
    // change() for adding entries at the end of the list and for removing the entries with
    // these ids: they cost about the entries added or removed, not the length of the diary.
    [[nodiscard]] std::expected<void, AppError> addEntries(const QList<MealEntry>& entries);
    [[nodiscard]] std::expected<void, AppError> removeEntries(const QSet<QString>& ids);
    // Writes a whole data set (restoring a backup); the way out of the unreadable state.
    [[nodiscard]] std::expected<void, AppError> replace(const Backup& backup);
    // change() for the weight log; moves the profile's goal with the newest measurement.
    [[nodiscard]] std::expected<void, AppError>
    changeMeasurements(const std::function<void(QList<Measurement>&)>& edit);
    // Records one measurement, replacing that day's earlier one.
    [[nodiscard]] std::expected<void, AppError> recordWeight(const Measurement& measurement);

    // Makes the current data set's file bytes by record, which every change starts from, on a
    // second thread, so that the first change after a load does not wait for them (about as
    // long as encoding the whole data set). A change made before they are done waits for them.
    void prepareChanges();

    // kcal eaten on `day`.
    double eaten(const DayKey& day) const;
    EatenNutrition eatenNutrition(const DayKey& day) const;
    // The same for the nutrient tables of a day's eaten entries, for screens that already
    // hold that day's entries.
    static EatenNutrition eatenNutrition(const QList<std::optional<NutrientMap>>& tables);

    // Reads and validates a backup file the user picked, as DiaryDocument::read() does,
    // without changing the store.
    [[nodiscard]] std::expected<Backup, AppError> importFile(const QString& path);

    // The sample data set delivered with the app; the empty data set when it is missing or
    // invalid.
    static Backup examples(const Storage& storage = Storage());

Q_SIGNALS:
    // The data set changed; `change` tells which parts (all of them after a load or a
    // restore).
    void dataChanged(const DataChange& change = {});
    void errorChanged();

private:
    enum class Overwrite { onlyKnownFile, anyFile };
    // Puts `with` in place of the entries [from, from + count), checked, encoded and written.
    [[nodiscard]] std::expected<void, AppError> replaceEntries(qsizetype from, qsizetype count,
                                                               QList<MealEntry> with);
    // Checks, encodes and writes a changed data set, re-checking and re-encoding only the
    // records that differ from the current ones.
    [[nodiscard]] std::expected<void, AppError> writeChange(const Backup& next);
    // Writes the bytes of a data set, given as pieces one after the other; with
    // onlyKnownFile, a file changed on disk since the store read or wrote it is reloaded
    // instead.
    [[nodiscard]] std::expected<void, AppError> writeFile(std::span<const QByteArrayView> pieces,
                                                          Overwrite overwrite);
    std::unexpected<AppError> fail(const QString& message);
    // The kept bytes of the current data set: made now, or awaited from prepareChanges().
    IncrementalBackup& kept();
    void take(Loaded loaded);
    // Stamps the file as it is now, after the store wrote it (or failed to).
    void restamp();

    Storage m_storage;
    QString m_file;
    Backup m_data;
    // The current data set's file bytes by record and its indexes; made at the first change.
    std::optional<IncrementalBackup> m_kept;
    std::future<IncrementalBackup> m_preparing;
    std::future<void> m_dropping; // frees the data set before the last change
    std::optional<QString> m_error;
    bool m_unreadable = false;
    std::optional<FileStamp> m_stamp; // the file as last read or written
    bool m_stampKnown = true;         // false: its status could not be read then
};
