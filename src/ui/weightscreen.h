#pragma once

#include "clock.h"
#include "diary.h"
#include "measurementlistmodel.h"
#include "weightchart.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The logic of the weight log: the progress since the first measurement and towards the
// target weight, the chart, the measurements newest first, and the edits the screen makes
// (recording the day's weight, saving or removing the target, deleting measurements). Its own
// state is the chosen day, the two inputs and the confirmation line; everything else is
// derived from the store whenever the store changes. Weights are kg.
class WeightScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    Q_PROPERTY(Clock* clock READ clock WRITE setClock NOTIFY clockChanged)
    // The day a measurement is entered for; now when the clock arrives.
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    // The inputs as typed.
    Q_PROPERTY(QString weight READ weight WRITE setWeight NOTIFY weightChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
    // The confirmation under "Messung speichern"; empty (hasMessage false) until one is set.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    Q_PROPERTY(bool canRecord READ canRecord NOTIFY weightChanged)
    Q_PROPERTY(bool canSaveTarget READ canSaveTarget NOTIFY targetChanged)
    // The last day the date choice offers: now.
    Q_PROPERTY(QDateTime maximumDate READ maximumDate NOTIFY todayChanged)

    // "Dein Fortschritt".
    Q_PROPERTY(bool hasMeasurements READ hasMeasurements NOTIFY changed)
    Q_PROPERTY(QString lastText READ lastText NOTIFY changed)
    Q_PROPERTY(QString sinceFirstText READ sinceFirstText NOTIFY changed)
    Q_PROPERTY(bool hasTargetDistance READ hasTargetDistance NOTIFY changed)
    Q_PROPERTY(QString targetDistanceText READ targetDistanceText NOTIFY changed)
    Q_PROPERTY(WeightChart* chart READ chart CONSTANT)
    // "Messungen", newest first.
    Q_PROPERTY(MeasurementListModel* measurements READ measurements CONSTANT)

public:
    explicit WeightScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    Clock* clock() const { return m_clock; }
    void setClock(Clock* clock);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);
    QString weight() const { return m_weight; }
    void setWeight(const QString& text);
    QString target() const { return m_target; }
    void setTarget(const QString& text);
    QString message() const { return m_message.value_or(QString()); }
    bool hasMessage() const { return m_message.has_value(); }
    bool canRecord() const { return acceptedWeight(m_weight).has_value(); }
    bool canSaveTarget() const { return m_target.isEmpty() || acceptedWeight(m_target); }
    QDateTime maximumDate() const;

    // The measurements sorted by date, oldest first.
    const QList<Measurement>& log() const { return m_log; }
    bool hasMeasurements() const { return !m_log.isEmpty(); }
    QString lastText() const;
    QString sinceFirstText() const;
    bool hasTargetDistance() const { return hasMeasurements() && m_storedTarget.has_value(); }
    QString targetDistanceText() const;
    WeightChart* chart() const { return m_chart; }
    MeasurementListModel* measurements() const { return m_list; }

    // A typed weight the screen takes: a number (the common input rule) from 10 to 500 with
    // at most one decimal; nothing otherwise.
    static std::optional<double> acceptedWeight(QStringView text);
    // The profile's target weight: its text read as a finite number, any value.
    static std::optional<double> storedTarget(const Profile& profile);
    // "+0,3 kg", "-1,2 kg", "0 kg": the change from the first to the last weight to 0.1 kg,
    // with "+" for any rise (even one that rounds to 0).
    static QString sinceFirstText(double first, double last);
    // "Ziel erreicht" or "2,5 kg darunter" / "… darüber": the last weight against the target,
    // to 0.1 kg.
    static QString targetDistanceText(double last, double target);

    // Records `weight` for the day of `date`; true when the store wrote it.
    Q_INVOKABLE bool record();
    // Writes `target` as the profile's target weight (the empty text removes it); true when
    // the store wrote it.
    Q_INVOKABLE bool saveTarget();
    // Deletes the measurements of the days shown at these positions of the list (newest
    // first), one store change per position in ascending order.
    Q_INVOKABLE void deleteRows(const QVariantList& positions);
    // Takes the day and the weight of the row at this position of the list.
    Q_INVOKABLE void select(int row);
    // The screen is shown: the target input takes the stored text, the weight input the
    // chosen day's measurement.
    Q_INVOKABLE void appear();

Q_SIGNALS:
    void diaryChanged();
    void clockChanged();
    void dateChanged();
    void weightChanged();
    void targetChanged();
    void messageChanged();
    void todayChanged();
    void changed();

private:
    // Derives the list, the progress and the chart from the store.
    void refresh();
    // The weight input takes the chosen day's measurement, or becomes empty.
    void fillWeight();
    void setMessage(const QString& text);
    void newDay();

    QPointer<Diary> m_diary;
    QPointer<Clock> m_clock;
    QDateTime m_date;
    QString m_weight;
    QString m_target;
    std::optional<QString> m_message;

    // The store's log the list was last built from, and that log sorted.
    std::optional<std::optional<QList<Measurement>>> m_source;
    QList<Measurement> m_log;
    QList<WeightChart::Point> m_points;
    std::optional<double> m_storedTarget;

    MeasurementListModel* m_list;
    WeightChart* m_chart;
};
