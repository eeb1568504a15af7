/*
 * Prepares a copy of an earlier meal entry for another day. setInput() hands over the candidate
 * entries and picks the first; choosing another entry resets the amount, while typing an amount or
 * toggling the eaten flag keeps the selection. These paths end in recompute(), which builds the
 * preview from the selected entry, the parsed amount and the matching recipe. The energy, nutrient
 * and hint texts read that preview, and takeOver() stores the same one, so the saved entry is
 * based on the values shown.
 */
#include "repeatmealscreen.h"

#include "basequantity.h"
#include "follow.h"
#include "meals.h"
#include "numbers.h"
#include "repetition.h"

#include <charconv>
#include <cmath>

RepeatMealScreen::RepeatMealScreen(QObject* parent) : QObject(parent) {}

void RepeatMealScreen::setDiary(Diary* diary) {
    // The recipe that scales a recipe entry's ingredients is looked up in the current data.
    if (!follow(m_diary, diary, this, &Diary::dataChanged,
                whenTouched(DataChange::recipes, this, &RepeatMealScreen::recompute)))
        return;
    Q_EMIT diaryChanged();
    recompute();
}

void RepeatMealScreen::setInput(const RepeatInput& input) {
    m_input = input;
    // m_input has to be replaced before this point, since the first entry and its amount are read
    // from it.
    m_entryId = hasEntries() ? m_input.entries.first().id : QString();
    m_amount = hasEntries() ? amountText(m_input.entries.first()) : QStringLiteral("100");
    m_eaten = false;
    Q_EMIT inputChanged();
    Q_EMIT stateChanged();
    recompute();
}

// The instant is moved to the device's zone before its date is taken: 23:30 UTC on 2 January is 3
// January in a zone one hour ahead.
QString RepeatMealScreen::dayText(const QDateTime& day) {
    if (!day.isValid())
        return {};
    // The German form of the date skeleton yMMMd: "3. Jan. 2025", "5. März 2024".
    return germanLocale().toString(day.toTimeZone(Dates::deviceZone()).date(),
                                   QStringLiteral("d. MMM yyyy"));
}

QString RepeatMealScreen::sourceText() const {
    return dayText(m_input.source);
}

QStringList RepeatMealScreen::entryTitles() const {
    QStringList titles;
    titles.reserve(m_input.entries.size());
    for (const MealEntry& entry : m_input.entries)
        titles.append(mealTitle(entry.meal) + QStringLiteral(" · ") + entry.name);
    return titles;
}

QString RepeatMealScreen::emptyText() {
    return QStringLiteral("Am Vortag sind keine Mahlzeiten eingetragen.");
}

void RepeatMealScreen::setEntryId(const QString& id) {
    if (m_entryId == id)
        return;
    m_entryId = id;
    // Stands when no entry has the id; selected() is then null and recompute() clears the preview.
    m_amount = QStringLiteral("100");
    for (const MealEntry& entry : m_input.entries) {
        if (entry.id == id) {
            m_amount = amountText(entry);
            break;
        }
    }
    Q_EMIT stateChanged();
    recompute();
}

// Turns a list position into an entry id; positions outside the list, such as -1, change nothing.
void RepeatMealScreen::chooseEntry(int index) {
    if (index >= 0 && index < m_input.entries.size())
        setEntryId(m_input.entries[index].id);
}

void RepeatMealScreen::setAmount(const QString& text) {
    if (m_amount == text)
        return;
    m_amount = text;
    Q_EMIT stateChanged();
    recompute();
}

void RepeatMealScreen::setEaten(bool on) {
    if (m_eaten == on)
        return;
    m_eaten = on;
    Q_EMIT stateChanged();
    recompute();
}

// The pointer leads into m_input.entries and is valid only until that list is replaced or changed.
const MealEntry* RepeatMealScreen::selected() const {
    for (const MealEntry& entry : m_input.entries)
        if (entry.id == m_entryId)
            return &entry;
    return nullptr;
}

int RepeatMealScreen::entryIndex() const {
    const MealEntry* entry = selected();
    // The distance from the first element is the index, so the third entry gives 2.
    return entry ? int(entry - m_input.entries.constData()) : -1;
}

QString RepeatMealScreen::detail() const {
    const MealEntry* entry = selected();
    return entry ? entry->detail : QString();
}

bool RepeatMealScreen::percentMode() const {
    const MealEntry* entry = selected();
    // Without a base quantity the typed number counts as a percentage of the original amount.
    return entry && !baseQuantity(*entry);
}

QString RepeatMealScreen::amountLabel() const {
    const MealEntry* entry = selected();
    if (!entry)
        return {};
    const std::optional<MealQuantity> base = baseQuantity(*entry);
    return base ? MealQuantity::inputLabel(base->unit) : QStringLiteral("Menge in %");
}

QString RepeatMealScreen::amountFooter() const {
    return percentMode() ? QStringLiteral("100 % entspricht der ursprünglichen Menge.") : QString();
}

void RepeatMealScreen::recompute() {
    std::optional<MealEntry> next;
    const MealEntry* entry = selected();
    const std::optional<double> typed = readNumber(m_amount);
    // Text that is no number, or not a finite one, leaves next empty, which removes the preview
    // and brings up the hint.
    if (entry && typed && std::isfinite(*typed)) {
        const Recipe* recipe = nullptr;
        if (m_diary && entry->recipeId)
            for (const Recipe& r : m_diary->data().recipes)
                if (r.id == *entry->recipeId) {
                    // Borrowed from the store just for the call below; it stays null without a
                    // store, a recipe id or a match.
                    recipe = &r;
                    break;
                }
        next = repeated(*entry, m_input.date, *typed, m_eaten, recipe);
    }
    m_preview = std::move(next);
    Q_EMIT previewChanged();
}

QString RepeatMealScreen::kcalText() const {
    return m_preview ? number(m_preview->kcal, 0) + QStringLiteral(" kcal") : QString();
}

QVariantMap RepeatMealScreen::nutrientValues() const {
    QVariantMap values;
    if (m_preview && m_preview->nutrition)
        m_preview->nutrition->forEach(
            [&](QStringView name, double grams) { values.insert(name.toString(), grams); });
    return values;
}

QString RepeatMealScreen::hint() const {
    return m_preview ? QString() : QStringLiteral("Gib eine gültige Menge ein.");
}

QString RepeatMealScreen::amountText(const MealEntry& entry) {
    const std::optional<MealQuantity> base = baseQuantity(entry);
    const double amount = base ? base->amount : 100;
    // Room for the longest finite whole double, which has 309 digits in fixed form, plus a sign.
    char buffer[400];
    // Whole numbers in plain digits (never "1e+20"); others in the shortest round-trip form.
    const bool whole = std::isfinite(amount) && std::trunc(amount) == amount;
    const auto [end, ec] =
        whole ? std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, amount);
    if (ec != std::errc{})
        return inputNumber(amount);
    // to_chars writes a dot whatever the locale is: 12.5 becomes "12,5", while 150 stays "150".
    return QString::fromLatin1(buffer, end - buffer).replace(QLatin1Char('.'), QLatin1Char(','));
}

bool RepeatMealScreen::takeOver() {
    // The preview is absent while the amount is invalid, so such input never reaches the store.
    if (!m_preview || !m_diary)
        return false;
    // The entry exactly as previewed; the recomputation after the save gives it a new id.
    const MealEntry copy = *m_preview;
    // A refused save returns without finished().
    if (!m_diary->addEntries({copy}))
        return false;
    Q_EMIT finished();
    return true;
}
