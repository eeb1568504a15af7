#pragma once

#include "measurement.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The weight chart of the weight screen: one point per measurement of a valid day (x the day,
// y the weight in kg), joined by a line in date order and marked with circles, and the target
// weight as a horizontal rule. The y scale runs from the smallest to the largest value (all
// weights and the target) widened by 1 kg on both sides. The view hands in the size of the
// plot area in pixels and draws the paths this object builds for that size (SVG path text,
// pixel coordinates with y growing downwards).
class WeightChart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the weight screen")
    // The plot area (without axis labels) in pixels.
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool hasPoints READ hasPoints NOTIFY changed)
    // The line through the points, reduced to what the pixel columns can show.
    Q_PROPERTY(QString linePath READ linePath NOTIFY changed)
    // The circles on the points; empty when the points lie too close together (showsMarks).
    Q_PROPERTY(QString marksPath READ marksPath NOTIFY changed)
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY changed)
    Q_PROPERTY(double targetY READ targetY NOTIFY changed)
    // The y scale, kg.
    Q_PROPERTY(double minimum READ minimum NOTIFY changed)
    Q_PROPERTY(double maximum READ maximum NOTIFY changed)
    // Grid lines of the y axis at round weights: [{y (px), text ("72,5")}].
    Q_PROPERTY(QVariantList yTicks READ yTicks NOTIFY changed)
    // The first and the last day under the x axis: [{x (px), text ("5. März 2024")}].
    Q_PROPERTY(QVariantList xLabels READ xLabels NOTIFY changed)

public:
    // The y scale, kg.
    struct Range {
        double minimum = -1;
        double maximum = 2;
        bool operator==(const Range&) const = default;
    };
    // A plotted point: the day as Julian day number and the weight in kg.
    struct Point {
        qint64 day = 0;
        double weight = 0;
        bool operator==(const Point&) const = default;
    };

    // Radius of the circle marks and the least mean distance of neighbouring points (px) at
    // which the marks are drawn.
    static constexpr double markRadius = 3;
    static constexpr double markSpacing = 2 * markRadius;

    explicit WeightChart(QObject* parent = nullptr);

    // The y scale over all weights of `measurements` and the target: min − 1 … max + 1;
    // −1 … 2 when there is no value at all.
    static Range yRange(const QList<Measurement>& measurements, std::optional<double> target);
    // The day each measurement's date names in `zone` (as Dates::date does), nothing for a key
    // that names no day.
    static QList<std::optional<QDate>> days(const QList<Measurement>& measurements,
                                            const QTimeZone& zone = Dates::deviceZone());
    // The points of the measurements whose date is a valid day key, in date order (stable for
    // equal days).
    static QList<Point> points(const QList<Measurement>& measurements,
                               const QTimeZone& zone = Dates::deviceZone());
    // The points in pixels of a plot of `size`: the days spread over the width (a single day
    // in the middle), kept clear of the edges by a mark's radius; the range over the height.
    static QList<QPointF> pixels(const QList<Point>& points, Range range, QSizeF size);
    // The polyline through `pixels` (in x order) with at most four points per pixel column:
    // of a column's points the first, the lowest, the highest and the last, in their order.
    // The line between a column's first and last point never leaves the span between its
    // lowest and highest, so the reduced line covers the same pixels as the full one (the M4
    // reduction); a column with four points or fewer keeps them all.
    static QList<QPointF> reduced(const QList<QPointF>& pixels);
    // Marks are drawn when the points lie on average at least markSpacing apart horizontally
    // (a single point always has its mark): closer circles would merge into a thick band
    // that hides the line, and each mark would no longer stand for a visible point.
    static bool showsMarks(const QList<QPointF>& pixels);
    // SVG path text: a polyline ("M x y L x y …") and circles of `radius` around points.
    static QString polylinePath(const QList<QPointF>& points);
    static QString circlesPath(const QList<QPointF>& points, double radius);

    // The chart's content: the points, the y scale and the target weight.
    void setData(QList<Point> points, Range range, std::optional<double> target);

    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size);
    const QList<Point>& plotted() const { return m_points; }
    Range range() const { return m_range; }
    bool hasPoints() const { return !m_points.isEmpty(); }
    QString linePath() const { return m_linePath; }
    QString marksPath() const { return m_marksPath; }
    bool hasTarget() const { return m_target.has_value(); }
    double targetY() const;
    double minimum() const { return m_range.minimum; }
    double maximum() const { return m_range.maximum; }
    QVariantList yTicks() const;
    QVariantList xLabels() const;
    // The pixel line as drawn (after the reduction).
    const QList<QPointF>& line() const { return m_line; }

Q_SIGNALS:
    void sizeChanged();
    void changed();

private:
    // Builds the paths for the current data and size.
    void layout();

    QSizeF m_size;
    QList<Point> m_points;
    Range m_range;
    std::optional<double> m_target;
    QList<QPointF> m_pixels;
    QList<QPointF> m_line;
    QString m_linePath;
    QString m_marksPath;
};
