/*
 * Derives the shopping list from the diary and a range of days, and writes range and tick changes
 * back. refresh() is the one place that fills the selection, the list, the count and the rows.
 * Edits never touch these members: they build a new selection and pass it to store(), and a saved
 * one returns through the diary's change signal, filtered to the kinds of data the list depends
 * on.
 */
#include "shoppinglistscreen.h"

#include "follow.h"

#include <algorithm>

ShoppingListScreen::ShoppingListScreen(QObject* parent)
    : QObject(parent), m_items(new ShoppingListModel(this)) {}

void ShoppingListScreen::setDiary(Diary* diary) {
    if (!follow(m_diary, diary, this, &Diary::dataChanged,
                whenTouched(DataChange::entries | DataChange::recipes |
                                DataChange::shoppingList,
                            this, &ShoppingListScreen::refresh)))
        return;
    Q_EMIT diaryChanged();
    refresh();
}

void ShoppingListScreen::setDate(const QDateTime& date) {
    if (m_date == date)
        return;
    m_date = date;
    Q_EMIT dateChanged();
    refresh();
}

// A stored selection wins over the date, so setDate() picks the range only while none is stored.
void ShoppingListScreen::refresh() {
    if (m_diary && m_diary->data().shoppingList)
        m_selection = *m_diary->data().shoppingList;
    else
        m_selection = shoppingSelectionFrom(m_date);
    // Without a diary or a valid range the list is empty, which also clears the rows, the count
    // and the header.
    m_list = m_diary && m_selection.isValid() ? shoppingItems(m_diary->data(), m_selection)
                                              : ShoppingList{};
    m_checkedCount = 0;
    QList<ShoppingRow> rows;
    rows.reserve(m_list.items.size());
    for (const ShoppingIngredient& item : m_list.items) {
        const bool checked = isChecked(m_selection, item);
        m_checkedCount += checked ? 1 : 0;
        rows.append({item.id(), item.displayName(), item.amountLabel(), checked});
    }
    m_items->setRows(std::move(rows));
    // Emitted last, since one signal covers all derived properties and its readers must find them
    // all updated.
    Q_EMIT changed();
}

// A start key that gives no date falls back to the opening day. The day is read in the device's
// zone and then cut to its start, so a time of day in the fallback does not show.
QDateTime ShoppingListScreen::fromDate() const {
    const QTimeZone zone = Dates::deviceZone();
    const QDateTime day = Dates::date(m_selection.start).value_or(m_date);
    return day.toTimeZone(zone).date().startOfDay(zone);
}

QDateTime ShoppingListScreen::toDate() const {
    return Dates::date(m_selection.end).value_or(fromDate());
}

QString ShoppingListScreen::headerText() const {
    if (!hasItems())
        return {};
    return QString::number(m_checkedCount) + QStringLiteral(" von ") +
           QString::number(m_list.items.size()) + QStringLiteral(" abgehakt");
}

QString ShoppingListScreen::emptyText() {
    return QStringLiteral("Für diesen Zeitraum stehen keine Zutaten auf der Liste.");
}

QString ShoppingListScreen::rangeFooter() {
    return QStringLiteral("Die Liste enthält geplante Mahlzeiten in diesem Zeitraum.");
}

// One entry and several need different German wording; zero falls through to the empty text.
QString ShoppingListScreen::incompleteText() const {
    if (m_list.incomplete == 1)
        return QStringLiteral("Bei einem geplanten Eintrag fehlen Zutaten oder Mengen.");
    if (m_list.incomplete >= 2)
        return QStringLiteral("Bei ") + QString::number(m_list.incomplete) +
               QStringLiteral(" geplanten Einträgen fehlen Zutaten oder Mengen.");
    return {};
}

QString ShoppingListScreen::unitText() const {
    for (const ShoppingIngredient& item : m_list.items)
        if (!item.unit)
            return QStringLiteral("g/ml steht für Zutaten ohne gespeicherte Einheit.");
    return {};
}

QString ShoppingListScreen::footerText() const {
    QStringList lines;
    for (const QString& line : {incompleteText(), unitText()})
        if (!line.isEmpty())
            lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

void ShoppingListScreen::store(const ShoppingSelection& selection) {
    if (!m_diary)
        return;
    // A refused save leaves the stored state, which the pickers and ticks show again.
    if (!m_diary->change([&](Backup& backup) { backup.shoppingList = selection; }))
        refresh();
}

// With a start of 10 January and an end of 5 January, `last` becomes the 10th and the range is
// that single day. The comparison comes after this correction, so picking the current range again
// returns early and keeps the ticks.
void ShoppingListScreen::changePeriod(const DayKey& start, const DayKey& end) {
    const DayKey last = end < start ? start : end;
    if (start == m_selection.start && last == m_selection.end)
        return;
    store({start, last, {}});
}

// A first day after the last one moves both: for 3 to 9 January, picking the 12th gives 12 to 12.
void ShoppingListScreen::pickFrom(const QDateTime& day) {
    changePeriod(Dates::key(day), m_selection.end);
}

// A last day before the first does not move the first: for 3 to 9 January, picking the 1st gives 3
// to 3.
void ShoppingListScreen::pickTo(const QDateTime& day) {
    changePeriod(m_selection.start, Dates::key(day));
}

// An id that is no longer in the list is ignored, as the list may have changed since the row was
// drawn.
void ShoppingListScreen::toggle(const QString& itemId) {
    const auto item = std::find_if(m_list.items.cbegin(), m_list.items.cend(),
                                   [&](const ShoppingIngredient& i) { return i.id() == itemId; });
    if (item == m_list.items.cend())
        return;
    // Works on a copy, so a refused save leaves m_selection as it was. If nothing was stored yet,
    // the first tick also stores the range shown by default.
    ShoppingSelection next = m_selection;
    if (isChecked(m_selection, *item))
        next.checked.remove(itemId);
    else
        next.checked.insert(itemId, item->amount);
    store(next);
}
