#pragma once

#include "backup.h"
#include "clock.h"
#include "diary.h"
#include "energyestimate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The logic of the profile tab: an edited copy of the stored profile (texts exactly as typed;
// nothing reaches the store before save(), adoptGoal() or a confirmed restore), the energy
// estimate of that copy with the newest measured weight, saving with its checks, and the
// backup export and restore. The copy is refilled from the store by reload(), which the view
// calls each time the screen is shown; the derived texts follow the copy and the store.
class ProfileScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    Q_PROPERTY(Clock* clock READ clock WRITE setClock NOTIFY clockChanged)

    // The edited copy, one text per field.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(QString weight READ weight WRITE setWeight NOTIFY changed)
    Q_PROPERTY(QString age READ age WRITE setAge NOTIFY changed)
    Q_PROPERTY(QString sex READ sex WRITE setSex NOTIFY changed)
    Q_PROPERTY(QString activity READ activity WRITE setActivity NOTIFY changed)
    Q_PROPERTY(QString weightGoal READ weightGoal WRITE setWeightGoal NOTIFY changed)
    Q_PROPERTY(QString goal READ goal WRITE setGoal NOTIFY changed)

    // The three choices: their labels in order, the texts they store, and the chosen option
    // (-1 when the stored text is none of them; the weight goal then shows "Gewicht halten").
    Q_PROPERTY(QStringList sexLabels READ sexLabels CONSTANT)
    Q_PROPERTY(QStringList sexValues READ sexValues CONSTANT)
    Q_PROPERTY(int sexIndex READ sexIndex WRITE setSexIndex NOTIFY changed)
    Q_PROPERTY(QStringList activityLabels READ activityLabels CONSTANT)
    Q_PROPERTY(QStringList activityValues READ activityValues CONSTANT)
    Q_PROPERTY(int activityIndex READ activityIndex WRITE setActivityIndex NOTIFY changed)
    Q_PROPERTY(QStringList weightGoalLabels READ weightGoalLabels CONSTANT)
    Q_PROPERTY(QStringList weightGoalValues READ weightGoalValues CONSTANT)
    Q_PROPERTY(int weightGoalIndex READ weightGoalIndex WRITE setWeightGoalIndex NOTIFY changed)

    // The newest measurement stands in for the weight field: "78,5 kg".
    Q_PROPERTY(bool hasMeasurement READ hasMeasurement NOTIFY changed)
    Q_PROPERTY(QString measuredWeightText READ measuredWeightText NOTIFY changed)
    // The estimate of the edited copy: "ca. 2.850 kcal" rows, the note, the adopt button.
    Q_PROPERTY(bool hasMaintenance READ hasMaintenance NOTIFY changed)
    Q_PROPERTY(QString maintenanceText READ maintenanceText NOTIFY changed)
    Q_PROPERTY(bool showGoalSuggestion READ showGoalSuggestion NOTIFY changed)
    Q_PROPERTY(QString goalSuggestionText READ goalSuggestionText NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool canAdoptGoal READ canAdoptGoal NOTIFY changed)

    // "Profil gespeichert." after a successful save; empty before.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

    // The file dialogs are shown while these are set.
    Q_PROPERTY(bool exporting READ exporting WRITE setExporting NOTIFY flagsChanged)
    Q_PROPERTY(bool importing READ importing WRITE setImporting NOTIFY flagsChanged)
    // A backup read from a file waits for the confirmation "Sicherung laden?".
    Q_PROPERTY(bool replacing READ replacing NOTIFY pendingChanged)
    Q_PROPERTY(QString replaceMessage READ replaceMessage NOTIFY pendingChanged)

public:
    explicit ProfileScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    Clock* clock() const { return m_clock; }
    void setClock(Clock* clock);

    const Profile& profile() const { return m_profile; }
    QString name() const { return m_profile.name; }
    void setName(const QString& text) { setField(&Profile::name, text); }
    QString height() const { return m_profile.height; }
    void setHeight(const QString& text) { setField(&Profile::height, text); }
    QString weight() const { return m_profile.weight; }
    void setWeight(const QString& text) { setField(&Profile::weight, text); }
    QString age() const { return m_profile.age; }
    void setAge(const QString& text) { setField(&Profile::age, text); }
    QString sex() const { return m_profile.sex; }
    void setSex(const QString& text) { setField(&Profile::sex, text); }
    QString activity() const { return m_profile.activity; }
    void setActivity(const QString& text) { setField(&Profile::activity, text); }
    QString weightGoal() const { return m_profile.weightGoal; }
    void setWeightGoal(const QString& text) { setField(&Profile::weightGoal, text); }
    QString goal() const { return m_profile.goal; }
    void setGoal(const QString& text) { setField(&Profile::goal, text); }

    static QStringList sexLabels();
    static QStringList sexValues();
    int sexIndex() const;
    void setSexIndex(int index);
    static QStringList activityLabels();
    static QStringList activityValues();
    int activityIndex() const;
    void setActivityIndex(int index);
    static QStringList weightGoalLabels();
    static QStringList weightGoalValues();
    int weightGoalIndex() const;
    void setWeightGoalIndex(int index);

    bool hasMeasurement() const { return m_latest.has_value(); }
    QString measuredWeightText() const;
    const EnergyEstimate& energyEstimate() const { return m_estimate; }
    bool hasMaintenance() const { return m_estimate.maintenance.has_value(); }
    QString maintenanceText() const;
    bool showGoalSuggestion() const;
    QString goalSuggestionText() const;
    QString note() const { return m_estimate.note; }
    bool canAdoptGoal() const { return m_estimate.goal.has_value(); }

    QString notice() const { return m_notice; }

    bool exporting() const { return m_exporting; }
    void setExporting(bool on);
    bool importing() const { return m_importing; }
    void setImporting(bool on);
    bool replacing() const { return m_pending.has_value(); }
    const std::optional<Backup>& pendingBackup() const { return m_pending; }
    QString replaceMessage() const;

    // The user-perceived characters (grapheme clusters) of `text`.
    static qsizetype characterCount(const QString& text);

    // Refills the edited copy from the stored profile; unsaved edits are dropped.
    Q_INVOKABLE void reload();
    // Checks the edited copy, trims its name and writes it as the stored profile. A failed
    // check sets the store's error to one message and writes nothing; a refused or failed
    // write leaves the store's own message. "Profil gespeichert." only on success.
    Q_INVOKABLE bool save();
    // Writes the suggested goal into the goal field ("2150") and saves.
    Q_INVOKABLE bool adoptGoal();

    // Where the file dialogs start: the documents folder when it exists, else the home folder.
    Q_INVOKABLE static QUrl backupFolder();
    // Where the save dialog proposes the backup: "Kostkladde-<today>.json" in that folder,
    // today by the clock; nothing without a clock.
    Q_INVOKABLE QUrl proposedBackupFile() const;
    // Writes the store's current data set as a backup file, whole and durably; the store's
    // error says why when that fails.
    Q_INVOKABLE bool exportTo(const QUrl& file);
    // Reads and checks a backup file without changing the store; on success it waits for
    // confirmReplace() or cancelReplace(), otherwise the store's error says why.
    Q_INVOKABLE bool importFrom(const QUrl& file);
    // Writes the waiting backup as the whole data set (also out of the unreadable state) and
    // refills the edited copy from what the store then holds.
    Q_INVOKABLE void confirmReplace();
    Q_INVOKABLE void cancelReplace();

Q_SIGNALS:
    void diaryChanged();
    void clockChanged();
    void changed();
    void noticeChanged();
    void flagsChanged();
    void pendingChanged();
    // A success to show over the screen: "Profil gespeichert.", "Sicherung gespeichert.",
    // "Sicherung geladen.".
    void confirmed(const QString& text);

private:
    void setField(QString Profile::*field, const QString& text);
    // Recomputes the newest measurement and the estimate of the edited copy.
    void refresh();
    // Every check of save() on the edited copy.
    bool valid() const;

    QPointer<Diary> m_diary;
    QPointer<Clock> m_clock;
    Profile m_profile;
    std::optional<Measurement> m_latest;
    EnergyEstimate m_estimate;
    QString m_notice;
    bool m_exporting = false;
    bool m_importing = false;
    std::optional<Backup> m_pending;
};
