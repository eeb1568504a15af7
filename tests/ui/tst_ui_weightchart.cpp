/*
 * Checks how weighings become a drawn chart. The static steps are tested one by one with small
 * inputs: the range of the y axis, the reading of dates, the mapping to pixels, the thinning of
 * dense lines and the path texts. The last tests set a size and data on a chart object and read
 * back its marks, target line and axis labels. Long series come from a generator with a fixed
 * seed, so failures repeat.
 */
#include "weightchart.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace {

QList<Measurement> weights(const QList<std::pair<QString, double>>& list) {
    QList<Measurement> result;
    for (const auto& [date, weight] : list)
        result.append({date, weight});
    return result;
}

// Julian day numbers are the x values of the points. Consecutive dates differ by exactly 1, across
// months and years.
qint64 day(int year, int month, int d) {
    return QDate(year, month, d).toJulianDay();
}

// `count` weighings on consecutive days from 1 January 2000, wandering around 80 kg.
QList<WeightChart::Point> wandering(int count) {
    QRandomGenerator random(7);
    QList<WeightChart::Point> points;
    double weight = 80;
    for (int i = 0; i < count; ++i) {
        // bounded(21) gives 0 to 20, so each step lies between -1.0 and +1.0 kg in tenths. The
        // clamp keeps the weights inside the range 40 to 160 that the tests below draw them in.
        weight = std::clamp(weight + (random.bounded(21) - 10) / 10.0, 40.0, 160.0);
        points.append({day(2000, 1, 1) + i, weight});
    }
    return points;
}

} // namespace

class TestWeightChart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }

    // The range reaches 1 kg beyond the lowest and the highest value, and the target counts as a
    // value: 72 and 75 with a target of 60 give 59 to 76. With no value at all the result is -1 to
    // 2.
    void yRange_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("target"); // NaN: none
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        const double none = std::nan("");
        QTest::newRow("nothing") << QList<double>{} << none << -1.0 << 2.0;
        QTest::newRow("target only") << QList<double>{} << 70.0 << 69.0 << 71.0;
        QTest::newRow("one weight") << QList<double>{72.5} << none << 71.5 << 73.5;
        QTest::newRow("several") << QList<double>{72, 75, 70} << none << 69.0 << 76.0;
        QTest::newRow("target below") << QList<double>{72, 75} << 60.0 << 59.0 << 76.0;
        QTest::newRow("target above") << QList<double>{72, 75} << 80.5 << 71.0 << 81.5;
        QTest::newRow("target between") << QList<double>{72, 75} << 73.0 << 71.0 << 76.0;
    }
    void yRange() {
        QFETCH(QList<double>, values);
        QFETCH(double, target);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QList<Measurement> log;
        for (qsizetype i = 0; i < values.size(); ++i)
            log.append({QDate(2024, 3, 1).addDays(i).toString(Qt::ISODate), values[i]});
        // The column holds a plain double, so NaN stands for "no target" and is turned into an
        // empty optional here.
        const std::optional<double> t = std::isnan(target) ? std::nullopt : std::optional(target);
        const WeightChart::Range range = WeightChart::yRange(log, t);
        QCOMPARE(range.minimum, minimum);
        QCOMPARE(range.maximum, maximum);
    }

    // A key has to be a real day in full ISO form. The 30th of February, a one-digit month, an
    // empty key and trailing text are dropped. Their weights, 96 to 99, appear nowhere else, so
    // one slipping through would be seen.
    void pointsLeaveOutInvalidKeysInDateOrder() {
        const QList<WeightChart::Point> points = WeightChart::points(
            weights({{"2024-03-05", 70}, {"2024-02-30", 99}, {"2024-3-01", 98}, {"", 97},
                     {"2023-12-31", 72}, {"2024-03-01", 71}, {"2024-03-01x", 96}}));
        const QList<WeightChart::Point> expected{
            {day(2023, 12, 31), 72}, {day(2024, 3, 1), 71}, {day(2024, 3, 5), 70}};
        QCOMPARE(points, expected);
    }

    // The fast reading of many keys gives what Dates::date gives, next to transitions of the
    // zone's offset (daylight time, Samoa's skipped 30 December 2011) and far from them.
    void daysAsTheCalendarReadsThem_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("count");
        QTest::newRow("Samoa skips a day") << "Pacific/Apia" << QDate(2011, 12, 20) << 20;
        QTest::newRow("Berlin, daylight time") << "Europe/Berlin" << QDate(2024, 3, 20) << 20;
        // 366 days from 1 January 2023 reach 1 January 2024, so this row meets both changes of
        // daylight time in that year and long stretches without one.
        QTest::newRow("Chatham, a year") << "Pacific/Chatham" << QDate(2023, 1, 1) << 366;
        QTest::newRow("UTC") << "UTC" << QDate(2024, 1, 1) << 40;
    }
    void daysAsTheCalendarReadsThem() {
        QFETCH(QString, zone);
        QFETCH(QDate, from);
        QFETCH(int, count);
        const QTimeZone tz(zone.toLatin1());
        QVERIFY(tz.isValid());
        QList<Measurement> log;
        for (int i = 0; i < count; ++i)
            log.append({from.addDays(i).toString(Qt::ISODate), 70});
        // A day that exists in no zone, so each row has at least one entry without a date.
        log.append({"2024-02-30", 70});
        const QList<std::optional<QDate>> days = WeightChart::days(log, tz);
        QCOMPARE(days.size(), log.size());
        int missing = 0;
        for (qsizetype i = 0; i < log.size(); ++i) {
            // The reference reads one key at a time. The fast version has to keep the log's order
            // and size, with an empty entry where a key gives no day.
            const std::optional<QDateTime> noon = Dates::date(log[i].date, tz);
            QCOMPARE(days[i], noon ? std::optional(noon->date()) : std::nullopt);
            missing += !days[i];
        }
        // Only Apia has a second missing day, the skipped 30 December, besides 30 February.
        QCOMPARE(missing, zone == "Pacific/Apia" ? 2 : 1);
    }

    void pixels() {
        const WeightChart::Range range{60, 80};
        const QSizeF size(200, 100);
        // The first and last day stand this far inside the edges, which leaves room for a whole
        // mark.
        const double inset = WeightChart::markRadius + 1;
        // A single day stands in the middle.
        QCOMPARE(WeightChart::pixels({{day(2024, 3, 1), 70}}, range, size),
                 QList<QPointF>({{100, 50}}));
        // The days spread over the width, the weights over the height (y downwards).
        const QList<QPointF> spread = WeightChart::pixels(
            {{day(2024, 3, 1), 80}, {day(2024, 3, 3), 65}, {day(2024, 3, 5), 60}}, range, size);
        // 3 March is halfway between the outer days, so x is 100. The weight 65 lies 15 below the
        // top of a range of 20, so y is 75.
        QCOMPARE(spread, QList<QPointF>({{inset, 0}, {100, 75}, {200 - inset, 100}}));
        // An item without width yields no pixels, whatever the points are.
        QVERIFY(WeightChart::pixels({{day(2024, 3, 1), 70}}, range, QSizeF(0, 100)).isEmpty());
    }

    void reductionKeepsEveryColumnsExtremes() {
        const QList<WeightChart::Point> points = wandering(10000);
        const WeightChart::Range range = {40, 160};
        const QList<QPointF> full = WeightChart::pixels(points, range, QSizeF(400, 160));
        const QList<QPointF> line = WeightChart::reduced(full);
        // At most four points may remain for each of the 400 pixel columns. The lower bound
        // catches a reduction that throws away too much.
        QVERIFY2(line.size() <= 4 * 400, qPrintable(QString::number(line.size())));
        QVERIFY(line.size() >= 2 * 390);

        // Per column: the first, the last, the lowest and the highest point are all kept.
        struct Column {
            QPointF first, last;
            double low = INFINITY, high = -INFINITY;
        };
        const auto columns = [](const QList<QPointF>& pixels) {
            QMap<int, Column> result;
            for (const QPointF& p : pixels) {
                const int x = int(std::floor(p.x()));
                Column& c = result[x];
                // An infinite low marks a column that has no point yet, as every real y is finite.
                if (c.low == INFINITY)
                    c.first = p;
                c.last = p;
                c.low = std::min(c.low, p.y());
                c.high = std::max(c.high, p.y());
            }
            return result;
        };
        const QMap<int, Column> before = columns(full);
        const QMap<int, Column> after = columns(line);
        // No column may lose all its points, and none may gain any.
        QCOMPARE(after.keys(), before.keys());
        for (auto c = before.cbegin(); c != before.cend(); ++c) {
            const Column& kept = after[c.key()];
            QCOMPARE(kept.low, c->low);
            QCOMPARE(kept.high, c->high);
            QCOMPARE(kept.first, c->first);
            QCOMPARE(kept.last, c->last);
        }
        // The kept points are a part of the line in its order.
        qsizetype i = 0;
        // The index only moves forward, and one step further after each match. An invented,
        // repeated or reordered point would run it past the end of the full line.
        for (const QPointF& p : line) {
            while (i < full.size() && full[i] != p)
                ++i;
            QVERIFY(i < full.size());
            ++i;
        }
        // Few points per column stay as they are.
        const QList<QPointF> sparse =
            WeightChart::pixels(wandering(300), range, QSizeF(400, 160));
        QCOMPARE(WeightChart::reduced(sparse), sparse);
    }

    void marks_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("marks");
        QTest::newRow("one point") << 1 << 400.0 << true;
        QTest::newRow("a month") << 30 << 350.0 << true;
        // 50 points have 49 gaps, and the width holds 49 times the spacing besides the 8.0. One
        // more point squeezes 50 gaps into the same width, which brings them just under the limit.
        QTest::newRow("just far enough") << 50 << 8.0 + 49 * WeightChart::markSpacing << true;
        QTest::newRow("just too close") << 51 << 8.0 + 49 * WeightChart::markSpacing << false;
        QTest::newRow("ten thousand") << 10000 << 400.0 << false;
        QTest::newRow("none") << 0 << 400.0 << false;
    }
    void marks() {
        QFETCH(int, count);
        QFETCH(double, width);
        QFETCH(bool, marks);
        WeightChart chart;
        chart.setSize(QSizeF(width, 160));
        chart.setData(wandering(count), {40, 160}, std::nullopt);
        // When points are too close the path of the marks is empty, though the chart still has its
        // points. Each circle starts with one M, so counting that letter counts the marks.
        QCOMPARE(chart.marksPath().isEmpty(), !marks);
        QCOMPARE(chart.hasPoints(), count > 0);
        if (marks)
            QCOMPARE(chart.marksPath().count(QLatin1Char('M')), count);
    }

    void paths() {
        QCOMPARE(WeightChart::polylinePath({{0, 0}, {1.5, 2.25}}),
                 QStringLiteral("M 0.00 0.00 L 1.50 2.25"));
        // The circle starts at its leftmost point, 10 - 3 = 7, and is drawn as two half arcs, 6 to
        // the right and 6 back, since a single arc can't end where it began.
        QCOMPARE(WeightChart::circlesPath({{10, 5}}, 3),
                 QStringLiteral("M 7.00 5.00 a 3.00 3.00 0 1 0 6.00 0 a 3.00 3.00 0 1 0 -6.00 0 Z"));
    }

    void targetAndAxes() {
        WeightChart chart;
        chart.setSize(QSizeF(300, 150));
        chart.setData({{day(2024, 3, 1), 72}, {day(2024, 3, 5), 74}}, {69, 75}, 70.0);
        QVERIFY(chart.hasTarget());
        // 70 lies 5 below the top of a range of 6, so y is 5 / 6 * 150 = 125.
        QCOMPARE(chart.targetY(), 125.0);
        QStringList ticks;
        for (const QVariant& tick : chart.yTicks())
            ticks << tick.toMap().value("text").toString();
        // The ticks are round values inside the range, not its ends 69 and 75.
        QCOMPARE(ticks, QStringList({"70", "72", "74"}));
        const QVariantList labels = chart.xLabels();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels.first().toMap().value("text").toString(), QStringLiteral("1. März 2024"));
        QCOMPARE(labels.last().toMap().value("text").toString(), QStringLiteral("5. März 2024"));
        // New data replaces the old completely: the target is gone, and a single day gets one
        // label instead of the same date at both ends.
        chart.setData({{day(2024, 3, 1), 72}}, {71, 73}, std::nullopt);
        QVERIFY(!chart.hasTarget());
        QCOMPARE(chart.xLabels().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWeightChart)
#include "tst_ui_weightchart.moc"
