#include "diary.h"

#include "backupjson.h"
#include "diarydocument.h"
#include "estimate.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString unreadableMessage =
    QStringLiteral("Deine gespeicherten Daten konnten nicht gelesen werden. Lade eine gültige "
                   "Sicherung, um sie zu ersetzen.");
// The same for a file that could not be read at all, with the cause (a folder or a pipe in
// its place, a link to nothing, no permission).
QString unreadableBecause(const QString& cause) {
    return QStringLiteral("Deine gespeicherten Daten konnten nicht gelesen werden: ") + cause +
           QStringLiteral(" Lade eine gültige Sicherung, um sie zu ersetzen.");
}
const QString restoreFirstMessage =
    QStringLiteral("Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen.");
const QString changedOutsideMessage =
    QStringLiteral("Das Tagebuch wurde außerhalb der App geändert und neu geladen; deine "
                   "letzte Änderung wurde nicht gespeichert.");
} // namespace

Diary::Loaded Diary::load(const QString& file, const Storage& storage) {
    Storage reader = storage;
    reader.removeLeftovers(file);
    // Stamped before reading: a file replaced in between looks changed later, never the
    // other way round.
    // A status that could not be read leaves the stamp unknown, which is no change.
    const auto stamp = reader.stamp(file);
    const std::optional<FileStamp> read = stamp ? *stamp : std::nullopt;
    // No larger file than a backup that can be restored: a larger one is no diary this app
    // wrote, and reading it could take all the memory at every start (the unreadable state
    // still lets the user restore a backup in its place).
    const auto bytes = reader.readFile(file, DiaryDocument::sizeLimit);
    if (!bytes) {
        if (bytes.error().noSuchFile)
            return {examples(storage), false, std::nullopt};
        return {examples(storage), true, read, unreadableBecause(bytes.error().cause),
                stamp.has_value()};
    }
    auto loaded = decodeValidatedBackup(*bytes);
    if (!loaded)
        return {examples(storage), true, read, unreadableMessage, stamp.has_value()};
    return {std::move(*loaded), false, read, {}, stamp.has_value()};
}

Diary::Diary(const QString& file, Storage storage, QObject* parent)
    : Diary(file, load(file, storage), storage, parent) {}

Diary::Diary(const QString& file, Loaded loaded, Storage storage, QObject* parent)
    : QObject(parent), m_storage(storage), m_file(file), m_data(std::move(loaded.data)),
      m_unreadable(loaded.unreadable), m_stamp(loaded.stamp), m_stampKnown(loaded.stampKnown) {
    if (m_unreadable)
        m_error = loaded.error;
}

void Diary::take(Loaded loaded) {
    m_kept.reset();
    m_preparing = {};
    m_data = std::move(loaded.data);
    m_unreadable = loaded.unreadable;
    m_stamp = loaded.stamp;
    m_stampKnown = loaded.stampKnown;
    Q_EMIT dataChanged();
}

void Diary::finishLoading(Loaded loaded) {
    const std::optional<QString> error =
        loaded.unreadable ? std::optional<QString>(loaded.error) : std::nullopt;
    take(std::move(loaded));
    if (error)
        setError(error);
}

void Diary::setError(const std::optional<QString>& message) {
    m_error = message;
    Q_EMIT errorChanged();
}

std::unexpected<AppError> Diary::fail(const QString& message) {
    setError(message);
    return std::unexpected(AppError{message});
}

std::expected<void, AppError> Diary::change(const std::function<void(Backup&)>& edit) {
    if (m_unreadable)
        return fail(restoreFirstMessage);
    Backup copy = m_data;
    edit(copy);
    return writeChange(copy);
}

std::expected<void, AppError> Diary::changeEntry(const QString& id,
                                                 const std::function<void(MealEntry&)>& edit) {
    if (m_unreadable)
        return fail(restoreFirstMessage);
    // Recent entries are at the end, where a screen's edits usually are.
    qsizetype index = m_data.entries.size() - 1;
    while (index >= 0 && m_data.entries.at(index).id != id)
        --index;
    if (index < 0)
        return change([](Backup&) {});
    IncrementalBackup& kept = this->kept();
    // The entry is edited in place (the list is not copied) and put back until it is written.
    MealEntry edited = m_data.entries.at(index);
    edit(edited);
    MealEntry& slot = m_data.entries[index];
    std::swap(slot, edited);
    auto prepared = kept.changeEntry(m_data, index, edited);
    std::swap(slot, edited);
    if (!prepared)
        return fail(prepared.error().message);
    auto joining = kept.joinLater(*prepared);
    if (auto written = writeFile(kept.views(*prepared), Overwrite::onlyKnownFile); !written)
        return written;
    m_data.entries[index] = std::move(edited);
    const DataChange touched = prepared->touched;
    kept.commit(std::move(*prepared), joining.get(), m_data);
    Q_EMIT dataChanged(touched);
    return {};
}

namespace {
// Puts `with` in place of the entries [from, from + count) and gives those back.
QList<MealEntry> swapRange(QList<MealEntry>& entries, qsizetype from, qsizetype count,
                           QList<MealEntry> with) {
    QList<MealEntry> replaced;
    replaced.reserve(count);
    for (qsizetype i = from; i < from + count; ++i)
        replaced.append(std::move(entries[i]));
    const qsizetype common = std::min(count, with.size());
    for (qsizetype i = 0; i < common; ++i)
        entries[from + i] = std::move(with[i]);
    if (count > common)
        entries.remove(from + common, count - common);
    else if (with.size() > common)
        entries.insert(from + common, with.size() - common, MealEntry{});
    for (qsizetype i = common; i < with.size(); ++i)
        entries[from + i] = std::move(with[i]);
    return replaced;
}
} // namespace

std::expected<void, AppError> Diary::addEntries(const QList<MealEntry>& entries) {
    if (m_unreadable)
        return fail(restoreFirstMessage);
    if (entries.isEmpty())
        return change([](Backup&) {});
    return replaceEntries(m_data.entries.size(), 0, entries);
}

std::expected<void, AppError> Diary::removeEntries(const QSet<QString>& ids) {
    if (m_unreadable)
        return fail(restoreFirstMessage);
    // The stretch from the first to the last entry removed is written anew, without them.
    // Ids are unique: the search ends with the last id found, from the end, where the
    // entries a screen removes usually are.
    qsizetype first = -1;
    qsizetype last = -1;
    qsizetype found = 0;
    for (qsizetype i = m_data.entries.size() - 1; i >= 0 && found < ids.size(); --i) {
        if (ids.contains(m_data.entries.at(i).id)) {
            last = last < 0 ? i : last;
            first = i;
            ++found;
        }
    }
    if (first < 0)
        return change([](Backup&) {});
    QList<MealEntry> staying;
    for (qsizetype i = first; i <= last; ++i)
        if (!ids.contains(m_data.entries.at(i).id))
            staying.append(m_data.entries.at(i));
    return replaceEntries(first, last - first + 1, std::move(staying));
}

std::expected<void, AppError> Diary::replaceEntries(qsizetype from, qsizetype count,
                                                    QList<MealEntry> with) {
    IncrementalBackup& kept = this->kept();
    const qsizetype added = with.size();
    // The list is edited in place (not copied) and put back until the change is written.
    QList<MealEntry> replaced = swapRange(m_data.entries, from, count, std::move(with));
    QList<QString> removedIds;
    for (const MealEntry& entry : replaced)
        removedIds.append(entry.id);
    auto prepared =
        kept.changeEntries(m_data, from, m_data.entries.size() - from - added, removedIds);
    QList<MealEntry> edited = swapRange(m_data.entries, from, added, std::move(replaced));
    if (!prepared)
        return fail(prepared.error().message);
    auto joining = kept.joinLater(*prepared);
    if (auto written = writeFile(kept.views(*prepared), Overwrite::onlyKnownFile); !written)
        return written;
    swapRange(m_data.entries, from, count, std::move(edited));
    const DataChange touched = prepared->touched;
    kept.commit(std::move(*prepared), joining.get(), m_data);
    Q_EMIT dataChanged(touched);
    return {};
}

std::expected<void, AppError> Diary::replace(const Backup& backup) {
    auto valid = backup.validated();
    if (!valid)
        return fail(valid.error().message);
    IncrementalBackup whole(*valid);
    // Restoring a backup replaces whatever file is there: that is what the user asked for.
    const QByteArrayView bytes = whole.bytes();
    if (auto written = writeFile({&bytes, 1}, Overwrite::anyFile); !written)
        return written;
    m_preparing = {};
    m_kept = std::move(whole);
    m_data = std::move(*valid);
    m_unreadable = false;
    Q_EMIT dataChanged();
    return {};
}

std::expected<void, AppError> Diary::writeChange(const Backup& next) {
    IncrementalBackup& kept = this->kept();
    auto prepared = kept.change(m_data, next);
    if (!prepared)
        return fail(prepared.error().message);
    auto joining = kept.joinLater(*prepared);
    if (auto written = writeFile(kept.views(*prepared), Overwrite::onlyKnownFile); !written)
        return written;
    // The data set before the change is freed on another thread: for a long diary that is a
    // few milliseconds of work the screens need not wait for.
    Backup before = std::exchange(m_data, std::move(*prepared->data));
    m_dropping = std::async(std::launch::async,
                            [before = std::move(before)]() mutable { before = Backup(); });
    const DataChange touched = prepared->touched;
    kept.commit(std::move(*prepared), joining.get(), m_data);
    Q_EMIT dataChanged(touched);
    return {};
}

void Diary::prepareChanges() {
    if (m_kept || m_preparing.valid())
        return;
    // The copy shares the data set's lists: the thread only reads them, and an edit of the
    // store's own data copies a list before writing into it while the thread holds it.
    m_preparing =
        std::async(std::launch::async, [data = m_data] { return IncrementalBackup(data); });
}

IncrementalBackup& Diary::kept() {
    if (!m_kept) {
        // The file's bytes by record are made at the first change after a load.
        if (m_preparing.valid())
            m_kept.emplace(m_preparing.get());
        else
            m_kept.emplace(m_data);
    }
    return *m_kept;
}

std::expected<void, AppError> Diary::writeFile(std::span<const QByteArrayView> pieces,
                                               Overwrite overwrite) {
    if (overwrite == Overwrite::onlyKnownFile) {
        // Another program (a sync tool, a copy put back by hand) replaced the file since the
        // store read or wrote it: writing now would silently undo that, so show it instead.
        // A file that disappeared holds nothing to lose; writing brings the data back. Nor is
        // a file whose status could not be read last time known to be changed.
        if (const auto now = m_storage.stamp(m_file);
            m_stampKnown && now && *now && *now != m_stamp) {
            Loaded reloaded = load(m_file, m_storage);
            const QString message = reloaded.unreadable ? reloaded.error : changedOutsideMessage;
            take(std::move(reloaded));
            return fail(message);
        }
    }
    if (auto made = m_storage.createDirectory(QFileInfo(m_file).absolutePath()); !made)
        return fail(made.error().message);
    if (auto written = m_storage.writeAtomically(m_file, pieces); !written) {
        // A failed write leaves the old content in place, possibly under a new stamp.
        restamp();
        return fail(written.error().message);
    }
    restamp();
    return {};
}

void Diary::restamp() {
    const auto stamp = m_storage.stamp(m_file);
    m_stampKnown = stamp.has_value();
    m_stamp = stamp ? *stamp : std::nullopt;
}

std::expected<void, AppError>
Diary::changeMeasurements(const std::function<void(QList<Measurement>&)>& edit) {
    if (m_unreadable)
        return fail(restoreFirstMessage);
    Backup copy = m_data;
    const std::optional<Measurement> before = copy.latestWeight();
    QList<Measurement> log = copy.weightLog.value_or(QList<Measurement>{});
    edit(log);
    copy.weightLog = std::move(log);
    const std::optional<Measurement> after = copy.latestWeight();
    if (after && before != after) {
        if (const auto goal = estimate(copy.profile, after->weight).goal)
            copy.profile.goal = QString::number(qint64(*goal));
    }
    return writeChange(copy);
}

std::expected<void, AppError> Diary::recordWeight(const Measurement& measurement) {
    return changeMeasurements([&](QList<Measurement>& log) {
        log.removeIf([&](const Measurement& m) { return m.date == measurement.date; });
        log.append(measurement);
    });
}

double Diary::eaten(const DayKey& day) const {
    double sum = 0;
    for (const MealEntry& entry : m_data.entries)
        if (entry.eaten && entry.date == day)
            sum += entry.kcal;
    return sum;
}

Diary::EatenNutrition Diary::eatenNutrition(const DayKey& day) const {
    QList<std::optional<NutrientMap>> tables;
    for (const MealEntry& entry : m_data.entries)
        if (entry.eaten && entry.date == day)
            tables.append(entry.nutrition);
    return eatenNutrition(tables);
}

Diary::EatenNutrition Diary::eatenNutrition(const QList<std::optional<NutrientMap>>& tables) {
    EatenNutrition result{Nutrient::total(tables, false), false};
    if (result.values.isEmpty())
        return result;
    for (const auto& table : tables)
        for (Nutrient::Case n : Nutrient::allCases)
            if (result.values.has(n) && !(table && table->has(n)))
                result.incomplete = true;
    return result;
}

std::expected<Backup, AppError> Diary::importFile(const QString& path) {
    // Access to files the user picked needs no extra grant on this system.
    auto document = DiaryDocument::read(path, m_storage);
    if (!document)
        return std::unexpected(document.error());
    return std::move(document->backup);
}

Backup Diary::examples(const Storage& storage) {
    const auto path = storage.resource(QStringLiteral("Examples"), QStringLiteral("json"));
    if (!path)
        return Backup::empty();
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return Backup::empty();
    const auto loaded = decodeValidatedBackup(file.readAll());
    return loaded ? *loaded : Backup::empty();
}
