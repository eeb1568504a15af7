#pragma once

#include "dates.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

// "Now" for the screens, and the event that the calendar day has changed (at midnight, or
// after the device's zone changed). Tests and screenshots fix the moment.
class Clock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app")
    Q_PROPERTY(QDateTime now READ now NOTIFY dayChanged)
    Q_PROPERTY(QString today READ today NOTIFY dayChanged)

public:
    explicit Clock(QObject* parent = nullptr);

    QDateTime now() const;
    // Today's day key in the device's zone.
    DayKey today() const { return Dates::key(now()); }
    // Freezes the clock at `moment` (nothing: runs again); announces a new day when it is one.
    void setFixedNow(const std::optional<QDateTime>& moment);

Q_SIGNALS:
    void dayChanged();

private:
    void check();

    std::optional<QDateTime> m_fixed;
    DayKey m_day;
    QTimer m_timer;
};
