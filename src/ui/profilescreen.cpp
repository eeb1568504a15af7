/*
 * Holds an edited copy of the stored profile and carries it, or a whole backup, to and from the
 * store. Changing a field alters the copy and runs refresh(), which recomputes the newest weight
 * and the energy estimate and then emits changed(). A change of the store also ends in refresh(),
 * so typed text survives it; reload() is what overwrites the copy. A restore takes two steps:
 * importFrom() parks the backup in m_pending, then confirmReplace() writes it or cancelReplace()
 * drops it. Once a diary is set, failed checks, reads and writes are reported through its error.
 */
#include "profilescreen.h"

#include "diarydocument.h"
#include "enums.h"
#include "estimate.h"
#include "filechoice.h"
#include "follow.h"
#include "numbers.h"
#include "storage.h"

#include <QDir>
#include <QTextBoundaryFinder>
#include <cmath>

namespace {

const QString checkMessage =
    QStringLiteral("Prüfe deine Angaben. Alter und Tagesziel müssen ganze Zahlen sein.");

constexpr qsizetype nameLimit = 40;

// A number field passes when it is empty or holds a finite number from `low` to `high`
// (whole when asked). Only the empty text counts as empty: blanks fail in the reading.
bool numberFits(const QString& text, double low, double high, bool whole) {
    if (text.isEmpty())
        return true;
    const std::optional<double> value = readNumber(text);
    // NaN compares false with both bounds, so the range test below would let it through; it has to
    // stop here.
    if (!value || !std::isfinite(*value))
        return false;
    if (*value < low || *value > high)
        return false;
    // When a whole number is asked for, 30.5 rounds to 31 and fails, while 30.0 equals its
    // rounding and passes.
    return !whole || std::round(*value) == *value;
}

// The index of `text` among `values`, or -1.
int indexOf(const QStringList& values, const QString& text) {
    return int(values.indexOf(text));
}

} // namespace

ProfileScreen::ProfileScreen(QObject* parent) : QObject(parent) {
    refresh();
}

void ProfileScreen::setDiary(Diary* diary) {
    // The slot is refresh() and not reload(): a weight logged elsewhere renews the estimate
    // without discarding what the user is typing. When follow() returns false, the copy is left
    // alone too.
    if (!follow(m_diary, diary, this, &Diary::dataChanged,
                whenTouched(DataChange::profile | DataChange::weightLog, this,
                            &ProfileScreen::refresh)))
        return;
    Q_EMIT diaryChanged();
    reload();
}

void ProfileScreen::setClock(Clock* clock) {
    if (m_clock == clock)
        return;
    // The clock is read when a backup name is proposed, so no derived text has to be recomputed
    // here.
    m_clock = clock;
    Q_EMIT clockChanged();
}

void ProfileScreen::setField(QString Profile::*field, const QString& text) {
    // Writing back the text just read emits no signal, which lets a two-way binding in QML settle.
    if (m_profile.*field == text)
        return;
    m_profile.*field = text;
    refresh();
}

QStringList ProfileScreen::sexLabels() {
    // Runs parallel to sexValues(): a label and its stored text share one index, so both lists
    // must change together.
    return {QStringLiteral("Auswählen"), QStringLiteral("Weiblich"), QStringLiteral("Männlich")};
}

QStringList ProfileScreen::sexValues() {
    return {QString(), QStringLiteral("female"), QStringLiteral("male")};
}

int ProfileScreen::sexIndex() const {
    // An empty stored text matches the leading empty value and gives 0, "Auswählen"; a text
    // outside the list gives -1.
    return indexOf(sexValues(), m_profile.sex);
}

void ProfileScreen::setSexIndex(int index) {
    const QStringList values = sexValues();
    // An index outside the list, such as the -1 that sexIndex() can return, leaves the stored text
    // as it is.
    if (index >= 0 && index < values.size())
        setSex(values[index]);
}

QStringList ProfileScreen::activityLabels() {
    // "Auswählen", then one label per Activity case in declared order.
    return {QStringLiteral("Auswählen"),
            QStringLiteral("Fast nur sitzend oder liegend"),
            QStringLiteral("Überwiegend sitzend"),
            QStringLiteral("Sitzend, mit Gehen und Stehen"),
            QStringLiteral("Überwiegend auf den Beinen"),
            QStringLiteral("Körperlich sehr anstrengender Alltag")};
}

QStringList ProfileScreen::activityValues() {
    // The leading empty text pairs with "Auswählen" and shifts the cases by one: the first
    // Activity case has index 1. A new case also needs its label at the same place in
    // activityLabels().
    QStringList values{QString()};
    for (Activity activity : allCases<Activity>())
        values.append(rawValue(activity));
    return values;
}

int ProfileScreen::activityIndex() const {
    return indexOf(activityValues(), m_profile.activity);
}

void ProfileScreen::setActivityIndex(int index) {
    const QStringList values = activityValues();
    if (index >= 0 && index < values.size())
        setActivity(values[index]);
}

QStringList ProfileScreen::weightGoalLabels() {
    return {QStringLiteral("Gewicht halten"), QStringLiteral("Abnehmen"),
            QStringLiteral("Zunehmen")};
}

QStringList ProfileScreen::weightGoalValues() {
    QStringList values;
    for (WeightGoal goal : allCases<WeightGoal>())
        values.append(rawValue(goal));
    return values;
}

// There is no "Auswählen" entry here, so the case's own number serves as the list index. That
// holds as long as the cases count from 0 in the order allCases() gives them.
int ProfileScreen::weightGoalIndex() const {
    // Any other text, the empty one too, shows "Gewicht halten".
    return int(fromRawValue<WeightGoal>(m_profile.weightGoal).value_or(WeightGoal::maintain));
}

void ProfileScreen::setWeightGoalIndex(int index) {
    const QStringList values = weightGoalValues();
    if (index >= 0 && index < values.size())
        setWeightGoal(values[index]);
}

QString ProfileScreen::measuredWeightText() const {
    return m_latest ? number(m_latest->weight, 1) + QStringLiteral(" kg") : QString();
}

QString ProfileScreen::maintenanceText() const {
    return m_estimate.maintenance ? QStringLiteral("ca. ") + number(*m_estimate.maintenance, 0) +
                                        QStringLiteral(" kcal")
                                  : QString();
}

bool ProfileScreen::showGoalSuggestion() const {
    // An estimated goal alone does not show the row; the edited copy must also ask to lose or
    // gain. canAdoptGoal() does not look at that choice.
    return m_estimate.goal && (m_profile.weightGoal == u"lose" || m_profile.weightGoal == u"gain");
}

QString ProfileScreen::goalSuggestionText() const {
    return showGoalSuggestion()
               ? QStringLiteral("ca. ") + number(*m_estimate.goal, 0) + QStringLiteral(" kcal")
               : QString();
}

void ProfileScreen::setExporting(bool on) {
    if (m_exporting == on)
        return;
    m_exporting = on;
    Q_EMIT flagsChanged();
}

void ProfileScreen::setImporting(bool on) {
    if (m_importing == on)
        return;
    m_importing = on;
    Q_EMIT flagsChanged();
}

QString ProfileScreen::replaceMessage() const {
    if (!m_pending)
        return QString();
    // The weight log is optional in a backup; a missing one is reported as 0 measurements.
    const qsizetype measurements = m_pending->weightLog ? m_pending->weightLog->size() : 0;
    return QStringLiteral("%1 Rezepte, %2 Mahlzeiten und %3 Gewichtsmessungen.")
        .arg(m_pending->recipes.size())
        .arg(m_pending->entries.size())
        .arg(measurements);
}

qsizetype ProfileScreen::characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each step moves to the end of the next cluster and gives -1 after the last. An "e" followed
    // by a combining accent is two QChars but one step, so it counts as 1; an empty text counts as
    // 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void ProfileScreen::refresh() {
    // The newest weight must be set before the estimate, which uses it, and changed() comes last
    // so that bindings read both values fresh.
    m_latest = m_diary ? m_diary->data().latestWeight() : std::nullopt;
    m_estimate =
        estimate(m_profile, m_latest ? std::optional<double>(m_latest->weight) : std::nullopt);
    Q_EMIT changed();
}

void ProfileScreen::reload() {
    m_profile = m_diary ? m_diary->data().profile : Profile();
    refresh();
}

bool ProfileScreen::valid() const {
    // The bounds are inclusive and empty number fields pass, so a partly filled profile can be
    // saved. Blanks around the name do not count towards its limit.
    return characterCount(m_profile.name.trimmed()) <= nameLimit &&
           numberFits(m_profile.height, 40, 260, false) &&
           numberFits(m_profile.weight, 10, 500, false) &&
           numberFits(m_profile.age, 1, 120, true) && numberFits(m_profile.goal, 1, 20000, true);
}

bool ProfileScreen::save() {
    if (!m_diary)
        return false;
    if (!valid()) {
        m_diary->setError(checkMessage);
        return false;
    }
    // Trimming waits until the checks have passed, so a refused save leaves the name as typed.
    // Going through setName() also updates the shown field.
    setName(m_profile.name.trimmed());
    // An unreadable store refuses with its own message; a failed write sets the store's error.
    const Profile edited = m_profile;
    if (!m_diary->change([&](Backup& data) { data.profile = edited; }))
        return false;
    // The notice is set by the first successful save and stays, so later saves skip its signal;
    // confirmed() below still reports each one.
    if (m_notice.isEmpty()) {
        m_notice = QStringLiteral("Profil gespeichert.");
        Q_EMIT noticeChanged();
    }
    // The line under the button may be out of sight: the same words over the screen.
    Q_EMIT confirmed(m_notice);
    return true;
}

bool ProfileScreen::adoptGoal() {
    if (!m_estimate.goal)
        return false;
    // Whole kcal without grouping, any fraction dropped.
    setGoal(QString::number(qint64(std::trunc(*m_estimate.goal))));
    // save() checks the whole copy: an age of 130 refuses the adoption, although the suggested
    // goal already stands in its field.
    return save();
}

QUrl ProfileScreen::backupFolder() {
    // A fresh account may have no documents folder: then the home folder, which exists.
    return QUrl::fromLocalFile(FileChoice::proposedFolder());
}

QUrl ProfileScreen::proposedBackupFile() const {
    // The day comes from the screen's clock only; without one there is no proposal.
    if (!m_clock)
        return QUrl();
    return QUrl::fromLocalFile(
        QDir(backupFolder().toLocalFile())
            .filePath(QStringLiteral("Kostkladde-") + m_clock->today() + QStringLiteral(".json")));
}

bool ProfileScreen::exportTo(const QUrl& file) {
    // Cleared before the first return, so the dialog's flag is down however the export ends.
    setExporting(false);
    if (!m_diary)
        return false;
    // Any path on this device: a typed name within the proposed folder, ".json" added.
    const std::optional<QString> path =
        FileChoice::jsonSavePath(file, backupFolder().toLocalFile(), QDir::homePath());
    if (!path) {
        m_diary->setError(QStringLiteral("Die Datei konnte nicht gespeichert werden: Sie liegt "
                                         "nicht auf diesem Gerät."));
        return false;
    }
    // Not guarded by the unreadable state: the backup holds whatever the store holds.
    const QByteArray bytes = DiaryDocument{m_diary->data()}.write();
    Storage storage;
    if (const auto written = storage.writeAtomically(*path, bytes); !written) {
        m_diary->setError(written.error().message);
        return false;
    }
    Q_EMIT confirmed(QStringLiteral("Sicherung gespeichert."));
    return true;
}

bool ProfileScreen::importFrom(const QUrl& file) {
    setImporting(false);
    if (!m_diary)
        return false;
    const std::optional<QString> path =
        FileChoice::localPath(file, backupFolder().toLocalFile(), QDir::homePath());
    if (!path) {
        m_diary->setError(QStringLiteral("Die Datei konnte nicht gelesen werden: Sie liegt "
                                         "nicht auf diesem Gerät."));
        return false;
    }
    std::expected<Backup, AppError> backup = m_diary->importFile(*path);
    if (!backup) {
        m_diary->setError(backup.error().message);
        return false;
    }
    // A backup already waiting is replaced here, after a successful read; a failed read leaves it
    // waiting.
    m_pending = std::move(*backup);
    Q_EMIT pendingChanged();
    return true;
}

void ProfileScreen::confirmReplace() {
    if (!m_pending || !m_diary)
        return;
    // A failed write has set the store's error; the copy then shows the old profile again.
    const bool replaced = bool(m_diary->replace(*m_pending));
    // Must follow replace(), which reads from m_pending. It also runs after a failed write, so
    // another attempt starts again with importFrom().
    m_pending.reset();
    Q_EMIT pendingChanged();
    // Drops unsaved edits: after a restore the copy must show the restored profile, or the next
    // save() would write the old texts over it.
    reload();
    if (replaced)
        Q_EMIT confirmed(QStringLiteral("Sicherung geladen."));
}

void ProfileScreen::cancelReplace() {
    if (!m_pending)
        return;
    // Reading the file did not change the store, so dropping the parked backup undoes the import.
    m_pending.reset();
    Q_EMIT pendingChanged();
}
