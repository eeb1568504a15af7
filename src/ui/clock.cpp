#include "clock.h"

Clock::Clock(QObject* parent) : QObject(parent) {
    m_day = today();
    // A cheap look every 20 seconds also notices a changed zone or a device that slept
    // through midnight, which a single timer to the next midnight would miss.
    m_timer.setInterval(20'000);
    connect(&m_timer, &QTimer::timeout, this, &Clock::check);
    m_timer.start();
}

QDateTime Clock::now() const {
    return m_fixed.value_or(QDateTime::currentDateTime());
}

void Clock::setFixedNow(const std::optional<QDateTime>& moment) {
    m_fixed = moment;
    check();
}

void Clock::check() {
    const DayKey day = today();
    if (day == m_day)
        return;
    m_day = day;
    Q_EMIT dayChanged();
}
