#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

// A calendar day as text "%04d-%02d-%02d"; text order is date order.
using DayKey = QString;

// The diary calendar: Gregorian, weeks from Monday, in the device's time zone at the
// moment of the call. Every function takes the zone as its last argument so that tests
// can pin it; the default is the device's zone.
namespace Dates {

QTimeZone deviceZone();

// The day of `date` in the diary calendar.
DayKey key(const QDateTime& date, const QTimeZone& zone = deviceZone());

// Noon of the day `text` names, or nothing when `text` is not a canonical day key.
std::optional<QDateTime> date(const QString& text, const QTimeZone& zone = deviceZone());

// The same day of the month `months` months later (earlier when negative), clamped to the
// length of the target month, at the start of that day.
std::optional<QDateTime> shiftMonth(const QDateTime& date, int months,
                                    const QTimeZone& zone = deviceZone());

// The cells of the month containing `date` in a grid of weeks from Monday to Sunday:
// blanks (nothing) before the first and after the last day, each day at its start.
// 28 to 42 cells, always a multiple of 7.
QList<std::optional<QDateTime>> monthCells(const QDateTime& date,
                                           const QTimeZone& zone = deviceZone());

} // namespace Dates
