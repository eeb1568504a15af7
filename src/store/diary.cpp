#include "diary.h"

#include "backupjson.h"
#include "estimate.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString unreadableMessage =
    QStringLiteral("Deine gespeicherten Daten konnten nicht gelesen werden. Lade eine gültige "
                   "Sicherung, um sie zu ersetzen.");
const QString restoreFirstMessage =
    QStringLiteral("Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen.");
constexpr qint64 importLimit = 10 * 1024 * 1024;

std::expected<Backup, AppError> decodeValidated(QByteArrayView bytes) {
    auto decoded = decodeBackup(bytes);
    if (!decoded)
        return std::unexpected(decoded.error());
    return decoded->validated();
}
} // namespace

Diary::Loaded Diary::load(const QString& file, const Storage& storage) {
    Storage reader = storage;
    const auto bytes = reader.readFile(file);
    if (!bytes) {
        if (bytes.error().noSuchFile)
            return {examples(storage), false};
        return {examples(storage), true};
    }
    auto loaded = decodeValidated(*bytes);
    if (!loaded)
        return {examples(storage), true};
    return {std::move(*loaded), false};
}

Diary::Diary(const QString& file, Storage storage, QObject* parent)
    : Diary(file, load(file, storage), storage, parent) {}

Diary::Diary(const QString& file, Loaded loaded, Storage storage, QObject* parent)
    : QObject(parent), m_storage(storage), m_file(file), m_data(std::move(loaded.data)),
      m_unreadable(loaded.unreadable) {
    if (m_unreadable)
        m_error = unreadableMessage;
}

void Diary::setError(const std::optional<QString>& message) {
    m_error = message;
    Q_EMIT errorChanged();
}

void Diary::fail(const QString& message) {
    setError(message);
}

bool Diary::change(const std::function<void(Backup&)>& edit) {
    if (m_unreadable) {
        fail(restoreFirstMessage);
        return false;
    }
    Backup copy = m_data;
    edit(copy);
    return write(copy);
}

bool Diary::replace(const Backup& backup) {
    return write(backup);
}

bool Diary::write(const Backup& backup) {
    auto valid = backup.validated();
    if (!valid) {
        fail(valid.error().message);
        return false;
    }
    const QByteArray bytes = encodeBackup(*valid);
    if (auto made = m_storage.createDirectory(QFileInfo(m_file).absolutePath()); !made) {
        fail(made.error().message);
        return false;
    }
    if (auto written = m_storage.writeAtomically(m_file, bytes); !written) {
        fail(written.error().message);
        return false;
    }
    m_data = std::move(*valid);
    m_unreadable = false;
    Q_EMIT dataChanged();
    return true;
}

bool Diary::changeMeasurements(const std::function<void(QList<Measurement>&)>& edit) {
    if (m_unreadable) {
        fail(restoreFirstMessage);
        return false;
    }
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
    return write(copy);
}

bool Diary::recordWeight(const Measurement& measurement) {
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
    const auto size = m_storage.fileSize(path);
    if (!size)
        return std::unexpected(size.error());
    if (*size && **size > importLimit)
        return std::unexpected(AppError{QStringLiteral("Die Sicherung ist zu groß.")});
    const auto bytes = m_storage.readFile(path);
    if (!bytes)
        return std::unexpected(bytes.error().error);
    return decodeValidated(*bytes);
}

Backup Diary::examples(const Storage& storage) {
    const auto path = storage.resource(QStringLiteral("Examples"), QStringLiteral("json"));
    if (!path)
        return Backup::empty();
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return Backup::empty();
    const auto loaded = decodeValidated(file.readAll());
    return loaded ? *loaded : Backup::empty();
}
