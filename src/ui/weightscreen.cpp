#include "weightscreen.h"

#include "follow.h"
#include "numbers.h"

#include <algorithm>
#include <cmath>

namespace {

DayKey keyOf(const QDateTime& date) {
    return date.isValid() ? Dates::key(date) : DayKey();
}

// A tenth of the nearest whole number to `tenths` (halves away from zero), never −0.
double roundedTenths(double tenths) {
    // std::round(-0.3) is −0 and stays so when divided; adding 0.0 makes it plain 0.
    return std::round(tenths) / 10 + 0.0;
}

} // namespace

WeightScreen::WeightScreen(QObject* parent)
    : QObject(parent), m_list(new MeasurementListModel(this)), m_chart(new WeightChart(this)) {}

void WeightScreen::setDiary(Diary* diary) {
    // Profile changes count as well as log changes, because the target weight is part of the
    // profile.
    if (!follow(m_diary, diary, this, &Diary::dataChanged,
                whenTouched(DataChange::weightLog | DataChange::profile, this,
                            &WeightScreen::refresh)))
        return;
    Q_EMIT diaryChanged();
    // Subscribing covers later changes alone, so the present content is read here. With a null
    // diary this empties the list and the chart.
    refresh();
}

void WeightScreen::setClock(Clock* clock) {
    if (!follow(m_clock, clock, this, &Clock::dayChanged, &WeightScreen::newDay))
        return;
    Q_EMIT clockChanged();
    Q_EMIT todayChanged();
    // A day that is already chosen survives a change of clock.
    if (!m_date.isValid() && m_clock)
        setDate(m_clock->now());
}

// Emptying m_source makes the comparison in refresh fail, so the points are rebuilt even though
// the log is the same. The chosen date is left alone.
void WeightScreen::newDay() {
    // The zone may have changed with the day: read every key again.
    m_source.reset();
    Q_EMIT todayChanged();
    refresh();
}

void WeightScreen::setDate(const QDateTime& date) {
    if (m_date == date)
        return;
    const DayKey before = keyOf(m_date);
    m_date = date;
    Q_EMIT dateChanged();
    // Filling replaces what was typed, so it is done for another day but not for another time on
    // the same day.
    if (keyOf(m_date) != before)
        fillWeight();
}

void WeightScreen::setWeight(const QString& text) {
    if (m_weight == text)
        return;
    m_weight = text;
    Q_EMIT weightChanged();
}

void WeightScreen::setTarget(const QString& text) {
    if (m_target == text)
        return;
    m_target = text;
    Q_EMIT targetChanged();
}

void WeightScreen::setMessage(const QString& text) {
    // An unset message differs from any text, so the first one is announced even if it is empty.
    // Setting the same text again emits nothing.
    if (m_message == text)
        return;
    m_message = text;
    Q_EMIT messageChanged();
}

QDateTime WeightScreen::maximumDate() const {
    return m_clock ? m_clock->now() : QDateTime();
}

void WeightScreen::refresh() {
    // Static, so that the reference below can be bound to it when there is no diary.
    static const std::optional<QList<Measurement>> none;
    const Backup* data = m_diary ? &m_diary->data() : nullptr;
    const std::optional<QList<Measurement>>& source = data ? data->weightLog : none;
    // Most changes of the store leave the log alone (a shared list compares at once).
    if (!m_source || *m_source != source) {
        // The outer optional is empty until a log has been read; the inner one is empty when the
        // store has no log.
        m_source = source;
        // The store keeps the log in the order of recording, which is nearly always date order
        // already; sorting is only needed when it is not.
        const QList<Measurement> stored = source.value_or(QList<Measurement>());
        const auto byDate = [](const Measurement& a, const Measurement& b) {
            return a.date < b.date;
        };
        // An empty list counts as sorted, so data->measurements() is reached only with a log at
        // hand, when data is not null.
        m_log =
            std::is_sorted(stored.cbegin(), stored.cend(), byDate) ? stored : data->measurements();
        QList<MeasurementRow> rows;
        rows.reserve(m_log.size());
        // The log ascends by date and the list shows the newest first, hence the reverse walk.
        for (auto m = m_log.crbegin(); m != m_log.crend(); ++m)
            rows.append({m->date, m->weight});
        m_list->setRows(std::move(rows));
        m_points = WeightChart::points(m_log);
    }
    // Stands outside the block above because the target can change while the log stays the same.
    m_storedTarget = data ? storedTarget(data->profile) : std::nullopt;
    m_chart->setData(m_points, WeightChart::yRange(m_log, m_storedTarget), m_storedTarget);
    Q_EMIT changed();
}

void WeightScreen::fillWeight() {
    const DayKey day = keyOf(m_date);
    // If several measurements share the day, the first in the sorted log is taken.
    const auto found = std::find_if(m_log.cbegin(), m_log.cend(),
                                    [&](const Measurement& m) { return m.date == day; });
    setWeight(found != m_log.cend() ? inputNumber(found->weight) : QString());
}

void WeightScreen::appear() {
    // The stored text has a decimal point; a number shows in the German form ("68,5"),
    // which saves back as the same number.
    if (m_diary) {
        const Profile& profile = m_diary->data().profile;
        const auto stored = storedTarget(profile);
        setTarget(stored ? inputNumber(*stored) : profile.targetWeight);
    }
    fillWeight();
}

std::optional<double> WeightScreen::acceptedWeight(QStringView text) {
    const std::optional<double> value = readNumber(text);
    // Both limits are allowed. NaN would pass the two comparisons, so it is caught by isfinite.
    if (!value || !std::isfinite(*value) || *value < 10 || *value > 500)
        return std::nullopt;
    const double tenths = *value * 10;
    // 70.25 gives 702.5 tenths, half a tenth off, and is refused. The tolerance lets through
    // values such as 72.3, whose binary form is not exact.
    if (std::abs(tenths - std::round(tenths)) >= 0.00001)
        return std::nullopt;
    return value;
}

std::optional<double> WeightScreen::storedTarget(const Profile& profile) {
    const std::optional<double> value = readNumber(profile.targetWeight);
    // An infinite or NaN target would spoil the chart's scale, which includes the target.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

QString WeightScreen::sinceFirstText(double first, double last) {
    // From 80 to 78.8 this is about -12, shown as "-1,2 kg"; number() supplies the minus sign.
    const double tenths = (last - first) * 10;
    // The sign is decided before rounding: any rise shows "+", even "+0 kg".
    return (tenths > 0 ? QStringLiteral("+") : QString()) + number(roundedTenths(tenths), 1) +
           QStringLiteral(" kg");
}

QString WeightScreen::targetDistanceText(double last, double target) {
    const double r = roundedTenths((last - target) * 10);
    // The exact comparison works because r is a whole number divided by 10: 72.04 against 72
    // rounds to 0. A last weight of 70 against 72.5 gives -2.5, shown as "2,5 kg darunter".
    if (r == 0)
        return QStringLiteral("Ziel erreicht");
    return number(std::abs(r), 1) + QStringLiteral(" kg ") +
           (r > 0 ? QStringLiteral("darüber") : QStringLiteral("darunter"));
}

QString WeightScreen::lastText() const {
    if (m_log.isEmpty())
        return {};
    return number(m_log.last().weight, 1) + QStringLiteral(" kg");
}

QString WeightScreen::sinceFirstText() const {
    if (m_log.isEmpty())
        return {};
    return sinceFirstText(m_log.first().weight, m_log.last().weight);
}

QString WeightScreen::targetDistanceText() const {
    // This check covers both the last measurement and the target that are read below.
    if (!hasTargetDistance())
        return {};
    return targetDistanceText(m_log.last().weight, *m_storedTarget);
}

bool WeightScreen::record() {
    const std::optional<double> value = acceptedWeight(m_weight);
    if (!m_diary || !value)
        return false;
    // Recording can move the daily goal, so it is copied before the write and compared afterwards.
    const QString goalBefore = m_diary->data().profile.goal;
    // A refusal or a failed write is shown by the store's alert; the message stays.
    if (!m_diary->recordWeight({keyOf(m_date), *value}))
        return false;
    const QString goal = m_diary->data().profile.goal;
    // The new goal is mentioned when it differs from the old one and is not empty: going from 2000
    // to 1950 adds the second sentence, staying at 2000 does not.
    setMessage(goal == goalBefore || goal.isEmpty()
                   ? QStringLiteral("Messung gespeichert.")
                   : QStringLiteral("Messung gespeichert. Dein Tagesziel beträgt jetzt ") + goal +
                         QStringLiteral(" kcal."));
    return true;
}

bool WeightScreen::saveTarget() {
    if (!m_diary || !canSaveTarget())
        return false;
    // Stored as typed; the store's validation turns "," into ".".
    const QString text = m_target;
    if (!m_diary->change([&](Backup& backup) { backup.profile.targetWeight = text; }))
        return false;
    // Judged by the copied text, so the message fits what was handed to the store even if m_target
    // changes during the write.
    setMessage(text.isEmpty() ? QStringLiteral("Zielgewicht entfernt.")
                              : QStringLiteral("Zielgewicht gespeichert."));
    return true;
}

void WeightScreen::deleteRows(const QVariantList& positions) {
    if (!m_diary)
        return;
    // The rows as they were shown when the gesture was made.
    const QList<MeasurementRow> shown = m_list->rows();
    // Each deletion can rebuild the list through refresh, so positions are looked up in the copy.
    // In the live list, position 1 would mean the former row 2 once row 0 was gone.
    QList<int> order;
    for (const QVariant& position : positions)
        order.append(position.toInt());
    std::sort(order.begin(), order.end());
    // std::unique drops neighbouring duplicates, so the sort must come first; a repeated position
    // then causes one store change.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (const int position : order) {
        if (position < 0 || position >= shown.size())
            continue;
        const DayKey day = shown[position].dateKey;
        // The store moves the goal with a new newest measurement; a refusal (unreadable
        // store) or a failed write sets its error, and the next position is tried all the same.
        (void)m_diary->changeMeasurements([&](QList<Measurement>& log) {
            // Removes every measurement of that day, should the log hold more than one.
            log.removeIf([&](const Measurement& m) { return m.date == day; });
        });
    }
}

void WeightScreen::select(int row) {
    const QList<MeasurementRow>& rows = m_list->rows();
    if (row < 0 || row >= rows.size())
        return;
    // A copy, because setDate emits signals before the weight is used and a handler could replace
    // the rows.
    const MeasurementRow chosen = rows[row];
    // The row's day is taken at its start in the device's zone. A key that names no day falls back
    // to now, if there is a clock.
    if (const std::optional<QDateTime> noon = Dates::date(chosen.dateKey))
        setDate(noon->date().startOfDay(Dates::deviceZone()));
    else if (m_clock)
        setDate(m_clock->now());
    // Comes after setDate, which may fill the input itself, so that the weight of the chosen row
    // is the one that stays.
    setWeight(inputNumber(chosen.weight));
}
