/*
 * Turns dated weights into SVG path text, tick positions and axis labels for a chart. The static
 * helpers form a chain: days reads the date keys, points orders the weights by day, pixels scales
 * them to the plot, and reduced thins them before polylinePath writes the line. setData and
 * setSize store their input and run layout, which caches the results and emits changed. targetY,
 * yTicks and xLabels are worked out on each call from the same range, size and points, so they
 * match the cached paths once layout has run.
 */
#include "weightchart.h"

#include "measurementlistmodel.h"
#include "numbers.h"

#include <QVariantMap>
#include <algorithm>
#include <array>
#include <cmath>

WeightChart::WeightChart(QObject* parent) : QObject(parent) {}

// Weights 70 and 72.5 with a target of 68 give 67 to 73.5. The widening also keeps a single value
// from making an empty scale: 72 alone gives 71 to 73.
WeightChart::Range WeightChart::yRange(const QList<Measurement>& measurements,
                                       std::optional<double> target) {
    if (measurements.isEmpty() && !target)
        return {};
    // Starts from a value that exists, since starting from 0 would stretch the scale down to zero.
    // The early return guarantees that there is a target or a first weight.
    double low = target.value_or(measurements.isEmpty() ? 0 : measurements.first().weight);
    double high = low;
    for (const Measurement& m : measurements) {
        low = std::min(low, m.weight);
        high = std::max(high, m.weight);
    }
    return {low - 1, high + 1};
}

namespace {

// The day of a text of the form "yyyy-MM-dd", or nothing.
std::optional<QDate> canonicalDay(QStringView text) {
    // The length is tested first, so that positions 4 and 7 exist when they are read.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    int value[3] = {0, 0, 0};
    int part = 0;
    for (qsizetype i = 0; i < 10; ++i) {
        if (i == 4 || i == 7) {
            ++part;
            continue;
        }
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // "2024-03-05" builds up 2024, 3 and 5 in the three slots.
        value[part] = value[part] * 10 + (c - u'0');
    }
    const QDate day(value[0], value[1], value[2]);
    // Digits in the right places may still name no day, such as "2023-02-29".
    return day.isValid() ? std::optional(day) : std::nullopt;
}

} // namespace

QList<std::optional<QDate>> WeightChart::days(const QList<Measurement>& measurements,
                                              const QTimeZone& zone) {
    // Dates::date takes microseconds a key (it builds the day's noon in the zone); the log
    // holds up to 10000 keys. A canonical key lacks a day only when the zone skips that day
    // (as Samoa skipped 30 December 2011), and that can only happen next to a transition of
    // the zone's offset: so the text decides for every day more than two days away from a
    // transition, and the days near one are read through the calendar.
    QList<std::optional<QDate>> result;
    result.reserve(measurements.size());
    // The earliest and latest day bound the search for transitions below; the input need not be
    // sorted.
    std::optional<QDate> first, last;
    for (const Measurement& m : measurements) {
        const std::optional<QDate> day = canonicalDay(m.date);
        result.append(day);
        if (day) {
            first = first ? std::min(*first, *day) : *day;
            last = last ? std::max(*last, *day) : *day;
        }
    }
    // Without any day there is no span to search, and first and last must not be dereferenced.
    if (!first)
        return result;
    // A zone without known transitions keeps one offset, unless it has daylight time.
    const bool knowsTransitions = zone.hasTransitions() || !zone.hasDaylightTime();
    QList<qint64> near; // the days (Julian day numbers) of the transitions, ascending
    if (zone.hasTransitions()) {
        // The span is padded by three days on each side, so that a transition just outside the
        // data is still found. Counting in UTC can shift a transition's date by a day against the
        // local one, which the margin of two days absorbs.
        const QTimeZone utc = QTimeZone::utc();
        for (const QTimeZone::OffsetData& t :
             zone.transitions(first->addDays(-3).startOfDay(utc), last->addDays(3).endOfDay(utc)))
            near.append(t.atUtc.toTimeZone(utc).date().toJulianDay());
    }
    for (qsizetype i = 0; i < measurements.size(); ++i) {
        if (!result[i])
            continue;
        const qint64 day = result[i]->toJulianDay();
        // As the list ascends, the first transition at or after day - 2 is the only one to compare
        // with day + 2. A transition on day 100 sends days 98 to 102 to the calendar.
        const auto next = std::lower_bound(near.cbegin(), near.cend(), day - 2);
        const bool nearTransition = !knowsTransitions || (next != near.cend() && *next <= day + 2);
        if (nearTransition && !Dates::date(measurements[i].date, zone))
            result[i].reset();
    }
    return result;
}

QList<WeightChart::Point> WeightChart::points(const QList<Measurement>& measurements,
                                              const QTimeZone& zone) {
    const QList<std::optional<QDate>> known = days(measurements, zone);
    QList<Point> result;
    result.reserve(measurements.size());
    // Measurements without a day are skipped, so an index into the result is not an index into the
    // measurements.
    for (qsizetype i = 0; i < measurements.size(); ++i)
        if (known[i])
            result.append({known[i]->toJulianDay(), measurements[i].weight});
    const auto byDay = [](const Point& a, const Point& b) { return a.day < b.day; };
    // Measurements sorted by their keys are in date order already.
    if (!std::is_sorted(result.cbegin(), result.cend(), byDay))
        std::stable_sort(result.begin(), result.end(), byDay);
    return result;
}

// The points must be in day order, because the first and the last one fix the horizontal span.
QList<QPointF> WeightChart::pixels(const QList<Point>& points, Range range, QSizeF size) {
    QList<QPointF> result;
    if (points.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return result;
    result.reserve(points.size());
    const qint64 first = points.first().day;
    const qint64 days = points.last().day - first;
    // With a radius of 3 the inset is 4 px. On a plot narrower than 8 px it is half the width, so
    // the span becomes 0 instead of negative.
    const double inset = std::min(markRadius + 1, size.width() / 2);
    const double span = size.width() - 2 * inset;
    // An empty or reversed range is scaled by 1 to avoid dividing by zero.
    const double scale = range.maximum > range.minimum ? range.maximum - range.minimum : 1;
    for (const Point& p : points) {
        // On a width of 208, days 0, 5 and 10 land at 4, 104 and 204.
        const double x =
            days > 0 ? inset + double(p.day - first) / double(days) * span : size.width() / 2;
        // The maximum lies at y 0: in a range of 70 to 80 on a height of 100, a weight of 72.5
        // lies at 75.
        const double y = (range.maximum - p.weight) / scale * size.height();
        result.append({x, y});
    }
    return result;
}

QList<QPointF> WeightChart::reduced(const QList<QPointF>& pixels) {
    QList<QPointF> result;
    result.reserve(pixels.size());
    qsizetype start = 0;
    while (start < pixels.size()) {
        // Points share a column when their x has the same whole part; a run of such neighbours
        // ends at index `end`, exclusive.
        const double column = std::floor(pixels[start].x());
        qsizetype end = start + 1;
        qsizetype low = start, high = start;
        for (; end < pixels.size() && std::floor(pixels[end].x()) == column; ++end) {
            if (pixels[end].y() < pixels[low].y())
                low = end;
            if (pixels[end].y() > pixels[high].y())
                high = end;
        }
        if (end - start <= 4) {
            for (qsizetype i = start; i < end; ++i)
                result.append(pixels[i]);
        } else {
            // The indices ascend, so the points stay in x order and an index chosen twice stands
            // next to itself, where comparing with the previous one drops it. For y values 5, 9,
            // 2, 7, 6 the indices 0, 1, 2 and 4 are kept.
            std::array<qsizetype, 4> keep{start, std::min(low, high), std::max(low, high), end - 1};
            qsizetype previous = -1;
            for (const qsizetype i : keep) {
                if (i != previous)
                    result.append(pixels[i]);
                previous = i;
            }
        }
        start = end;
    }
    return result;
}

// The mean gap needs just the two end points, as x ascends. 101 points across 600 px give 6 and
// show marks; across 590 px they give 5.9 and do not.
bool WeightChart::showsMarks(const QList<QPointF>& pixels) {
    if (pixels.size() <= 1)
        return !pixels.isEmpty();
    const double width = pixels.last().x() - pixels.first().x();
    return width / double(pixels.size() - 1) >= markSpacing;
}

namespace {

// QString::number writes a decimal point whatever the locale, as SVG path text requires.
void appendCoordinate(QString& path, double value) {
    path += QString::number(value, 'f', 2);
}

} // namespace

QString WeightChart::polylinePath(const QList<QPointF>& points) {
    QString path;
    path.reserve(points.size() * 18);
    for (qsizetype i = 0; i < points.size(); ++i) {
        path += i == 0 ? QStringLiteral("M ") : QStringLiteral(" L ");
        appendCoordinate(path, points[i].x());
        path += u' ';
        appendCoordinate(path, points[i].y());
    }
    return path;
}

QString WeightChart::circlesPath(const QList<QPointF>& points, double radius) {
    // Each circle as two half-circle arcs from its left to its right end and back.
    const QString r = QString::number(radius, 'f', 2);
    // For radius 3 around (10, 20) the result is "M 7.00 20.00 a 3.00 3.00 0 1 0 6.00 0 a 3.00
    // 3.00 0 1 0 -6.00 0 Z".
    const QString arc = QStringLiteral(" a ") + r + u' ' + r + QStringLiteral(" 0 1 0 ");
    const QString diameter = QString::number(2 * radius, 'f', 2);
    QString path;
    path.reserve(points.size() * 64);
    for (const QPointF& p : points) {
        if (!path.isEmpty())
            path += u' ';
        path += QStringLiteral("M ");
        appendCoordinate(path, p.x() - radius);
        path += u' ';
        appendCoordinate(path, p.y());
        path +=
            arc + diameter + QStringLiteral(" 0") + arc + u'-' + diameter + QStringLiteral(" 0 Z");
    }
    return path;
}

// Equal content returns before layout, so handing in the same data again neither rebuilds the
// paths nor emits changed. The points are expected in day order, as points() returns them.
void WeightChart::setData(QList<Point> points, Range range, std::optional<double> target) {
    if (m_points == points && m_range == range && m_target == target)
        return;
    m_points = std::move(points);
    m_range = range;
    m_target = target;
    layout();
}

void WeightChart::setSize(const QSizeF& size) {
    if (m_size == size)
        return;
    m_size = size;
    // Handlers of sizeChanged still see the paths of the old size; the new ones are announced by
    // changed.
    Q_EMIT sizeChanged();
    layout();
}

void WeightChart::layout() {
    m_pixels = pixels(m_points, m_range, m_size);
    m_line = reduced(m_pixels);
    m_linePath = polylinePath(m_line);
    // Marks are judged and drawn on the full set of pixels: the reduced line has fewer points and
    // would make crowded data look sparse.
    m_marksPath = showsMarks(m_pixels) ? circlesPath(m_pixels, markRadius) : QString();
    Q_EMIT changed();
}

// Uses the same scaling as pixels, so the rule lines up with the points. The result 0 is also a
// real position, so hasTarget has to tell whether there is a rule to draw.
double WeightChart::targetY() const {
    if (!m_target || m_range.maximum <= m_range.minimum)
        return 0;
    return (m_range.maximum - *m_target) / (m_range.maximum - m_range.minimum) * m_size.height();
}

QVariantList WeightChart::yTicks() const {
    QVariantList ticks;
    const double span = m_range.maximum - m_range.minimum;
    // Written as a negation so that a NaN span is turned away too.
    if (!(span > 0) || !std::isfinite(span) || m_size.height() <= 0)
        return ticks;
    // About four lines at multiples of 1, 2 or 5 times a power of ten.
    const double rough = span / 4;
    // A range of 70.5 to 77.5 has a span of 7, so rough is 1.75, magnitude 1 and step 2, which
    // puts ticks at 72, 74 and 76.
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double normal = rough / magnitude;
    const double step = (normal <= 1 ? 1 : normal <= 2 ? 2 : normal <= 5 ? 5 : 10) * magnitude;
    const double first = std::ceil(m_range.minimum / step);
    // Counting whole multiples avoids the rounding error that adding up steps would gather, and
    // the cap of 20 bounds the loop.
    for (double k = first; k * step <= m_range.maximum && k < first + 20; ++k) {
        const double value = k * step;
        const double y = (m_range.maximum - value) / span * m_size.height();
        // std::ceil turns a negative fraction into −0; adding 0.0 makes it 0, so the text carries
        // no minus sign.
        ticks.append(QVariantMap{{QStringLiteral("y"), y},
                                 {QStringLiteral("text"), number(value + 0.0, 1)}});
    }
    return ticks;
}

QVariantList WeightChart::xLabels() const {
    QVariantList labels;
    if (m_pixels.isEmpty())
        return labels;
    // m_pixels holds one entry per entry of m_points when it is not empty, so one index serves
    // both. The reduced line would not fit here.
    const auto label = [&](qsizetype i) {
        return QVariantMap{{QStringLiteral("x"), m_pixels[i].x()},
                           {QStringLiteral("text"),
                            MeasurementListModel::dayText(QDate::fromJulianDay(m_points[i].day))}};
    };
    labels.append(label(0));
    // When all points share one day, a second label would repeat the first.
    if (m_points.last().day != m_points.first().day)
        labels.append(label(m_pixels.size() - 1));
    return labels;
}
