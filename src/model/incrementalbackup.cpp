#include "incrementalbackup.h"

#include "dates.h"
#include "recordjson.h"
#include "rules.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <utility>

namespace {

using Span = IncrementalBackup::Span;
using KeyChange = IncrementalBackup::KeyChange;

// Records are elements of the arrays of the top object: the writer puts a line break and
// this depth's indentation (and a comma after the first element) before each.
constexpr int elementDepth = 2;

// Which records of a list a change replaced: the first `prefix` and the last `suffix` records
// are those of the list before.
struct ListChange {
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};

// Whether two records are written as the same bytes. Numbers compare by their bits, so that
// -0.0 (written "-0.0") differs from 0 (written "0"); a text compares by its characters.
bool same(const NutrientMap& a, const NutrientMap& b);
bool same(const MealQuantity& a, const MealQuantity& b);
bool same(const ShoppingIngredient& a, const ShoppingIngredient& b);
bool same(const Ingredient& a, const Ingredient& b);
template <typename A, typename B> bool same(const std::pair<A, B>& a, const std::pair<A, B>& b);
template <typename T> bool same(const QList<T>& a, const QList<T>& b);

bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool same(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}
template <typename T>
requires std::is_enum_v<T> || std::is_same_v<T, bool>
bool same(T a, T b) {
    return a == b;
}
template <typename T> bool same(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}
template <typename T> bool same(const QList<T>& a, const QList<T>& b) {
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!same(a.at(i), b.at(i)))
            return false;
    return true;
}
template <typename A, typename B> bool same(const std::pair<A, B>& a, const std::pair<A, B>& b) {
    return same(a.first, b.first) && same(a.second, b.second);
}
bool same(const NutrientMap& a, const NutrientMap& b) {
    for (const Nutrient::Case n : Nutrient::allCases)
        if (!same(a.value(n), b.value(n)))
            return false;
    return same(a.otherMembers(), b.otherMembers());
}
bool same(const MealQuantity& a, const MealQuantity& b) {
    return same(a.amount, b.amount) && same(a.unit, b.unit);
}
bool same(const ShoppingIngredient& a, const ShoppingIngredient& b) {
    return same(a.name, b.name) && same(a.amount, b.amount) && same(a.unit, b.unit);
}
bool same(const Ingredient& a, const Ingredient& b) {
    return same(a.name, b.name) && same(a.amount, b.amount) && same(a.kcal, b.kcal) &&
           same(a.nutrition, b.nutrition) && same(a.unit, b.unit);
}
bool same(const MealEntry& a, const MealEntry& b) {
    return same(a.id, b.id) && same(a.date, b.date) && same(a.meal, b.meal) &&
           same(a.name, b.name) && same(a.kcal, b.kcal) && same(a.detail, b.detail) &&
           same(a.eaten, b.eaten) && same(a.image, b.image) && same(a.recipeId, b.recipeId) &&
           same(a.source, b.source) && same(a.nutrition, b.nutrition) &&
           same(a.quantity, b.quantity) && same(a.shoppingIngredients, b.shoppingIngredients);
}
bool same(const Recipe& a, const Recipe& b) {
    return same(a.id, b.id) && same(a.name, b.name) && same(a.tag, b.tag) && same(a.time, b.time) &&
           same(a.servings, b.servings) && same(a.ingredients, b.ingredients) &&
           same(a.steps, b.steps) && same(a.image, b.image) && same(a.example, b.example);
}
bool same(const Measurement& a, const Measurement& b) {
    return same(a.date, b.date) && same(a.weight, b.weight);
}

// The records `before` and `now` share at their start and end. A list the edit did not
// touch is still the same shared list and costs nothing.
template <typename T> ListChange compare(const QList<T>& before, const QList<T>& now) {
    if (before.isSharedWith(now))
        return {now.size(), 0};
    const qsizetype common = std::min(before.size(), now.size());
    ListChange change;
    while (change.prefix < common && same(before.at(change.prefix), now.at(change.prefix)))
        ++change.prefix;
    while (
        change.suffix < common - change.prefix &&
        same(before.at(before.size() - 1 - change.suffix), now.at(now.size() - 1 - change.suffix)))
        ++change.suffix;
    return change;
}

// The changed file as it is made: new text in a writer, and stretches of the old bytes that
// are kept as they are and only referred to.
struct Output {
    JsonWriter w;
    std::vector<IncrementalBackup::Piece> pieces;
    qsizetype keptBytes = 0; // the length of the kept stretches so far
    qsizetype cut = 0;       // the end of the writer's text already in `pieces`

    // The position in the changed file that the writer has reached.
    qsizetype size() const { return w.size() + keptBytes; }
    // The old bytes [begin, end) as the next value; the separator before it is written.
    void keep(qsizetype begin, qsizetype end) {
        w.valuePlace();
        if (w.size() > cut)
            pieces.push_back({false, cut, w.size()});
        cut = w.size();
        pieces.push_back({true, begin, end});
        keptBytes += end - begin;
    }
    void finish() {
        if (w.size() > cut)
            pieces.push_back({false, cut, w.size()});
        cut = w.size();
    }
};

// Writes the array of `now`: the records kept from the old bytes as they are, the others
// encoded; `spans` receives where each record's text lies in the new bytes.
template <typename T, typename Encode>
void writeList(Output& out, const QList<T>& now, const ListChange& change,
               const std::vector<Span>& oldSpans, std::vector<Span>& spans, Encode encode) {
    spans.clear();
    spans.reserve(std::size_t(now.size()));
    // The old records [from, to) in one piece, the separators between them included.
    auto keep = [&](qsizetype from, qsizetype to) {
        if (from >= to)
            return;
        const qsizetype begin = oldSpans[std::size_t(from)].begin;
        const qsizetype end = oldSpans[std::size_t(to - 1)].end;
        out.keep(begin, end);
        const qsizetype shift = out.size() - end;
        for (qsizetype i = from; i < to; ++i)
            spans.push_back(
                {oldSpans[std::size_t(i)].begin + shift, oldSpans[std::size_t(i)].end + shift});
    };
    out.w.beginArray();
    keep(0, change.prefix);
    for (qsizetype i = change.prefix; i < now.size() - change.suffix; ++i) {
        const qsizetype begin = out.size() + (i > 0 ? 1 : 0) + 1 + 2 * elementDepth;
        encode(out.w, now.at(i));
        spans.push_back({begin, out.size()});
    }
    const auto oldCount = qsizetype(oldSpans.size());
    keep(oldCount - change.suffix, oldCount);
    out.w.endArray();
}

const QList<Measurement>& measurementsOf(const Backup& backup) {
    static const QList<Measurement> none;
    return backup.weightLog ? *backup.weightLog : none;
}

struct Changes {
    ListChange entries;
    ListChange recipes;
    ListChange measurements;
};

// The bytes encodeBackup(data) gives, as new text and pieces that take the unchanged
// records' texts from the old bytes (whose record spans are `oldSpans`).
void assemble(const Backup& data, const Changes& changes, const IncrementalBackup::Spans& oldSpans,
              IncrementalBackup::Change& change) {
    const qsizetype written = data.entries.size() - changes.entries.prefix -
                              changes.entries.suffix + data.recipes.size() -
                              changes.recipes.prefix - changes.recipes.suffix;
    // About 1 KB per written entry and recipe is typical, as for the whole data set.
    Output out{JsonWriter(1024 * written + 65536), {}};
    IncrementalBackup::Spans& spans = change.spans;
    out.w.beginObject();
    out.w.key("entries");
    writeList(out, data.entries, changes.entries, oldSpans.entries, spans.entries, encodeEntry);
    out.w.key("profile");
    encodeProfile(out.w, data.profile);
    out.w.key("recipes");
    writeList(out, data.recipes, changes.recipes, oldSpans.recipes, spans.recipes, encodeRecipe);
    if (data.shoppingList) {
        out.w.key("shoppingList");
        encodeSelection(out.w, *data.shoppingList);
    }
    out.w.member("version", data.version);
    if (data.weightLog) {
        out.w.key("weightLog");
        writeList(out, *data.weightLog, changes.measurements, oldSpans.measurements,
                  spans.measurements, encodeMeasurement);
    } else {
        spans.measurements.clear();
    }
    out.w.endObject();
    out.finish();
    // The line break at the end joins the last piece, the text of the closing brace.
    change.text = out.w.take();
    change.text.append('\n');
    ++out.pieces.back().end;
    change.pieces = std::move(out.pieces);
}

// Whether a list kept all its records: the comparison found every one at its place.
template <typename T> bool kept(const QList<T>& before, const QList<T>& now, const ListChange& c) {
    return before.size() == now.size() && c.prefix == now.size();
}

// The parts of the data set that differ between `before` and `now`.
DataChange touched(const Backup& before, const Backup& now, const Changes& changes) {
    unsigned parts = 0;
    if (!kept(before.entries, now.entries, changes.entries))
        parts |= DataChange::entries;
    if (!kept(before.recipes, now.recipes, changes.recipes))
        parts |= DataChange::recipes;
    if (before.weightLog.has_value() != now.weightLog.has_value() ||
        !kept(measurementsOf(before), measurementsOf(now), changes.measurements))
        parts |= DataChange::weightLog;
    if (!(before.profile == now.profile))
        parts |= DataChange::profile;
    if (!(before.shoppingList == now.shoppingList))
        parts |= DataChange::shoppingList;
    if (before.version != now.version)
        parts |= DataChange::version;
    return {parts, std::nullopt};
}

// The keys of the records a change replaced and of those that replace them.
template <typename T, typename Key>
KeyChange keyChange(const QList<T>& before, const QList<T>& now, const ListChange& change,
                    Key key) {
    KeyChange keys;
    for (qsizetype i = change.prefix; i < before.size() - change.suffix; ++i)
        keys.removed.append(key(before.at(i)));
    for (qsizetype i = change.prefix; i < now.size() - change.suffix; ++i)
        keys.added.append(key(now.at(i)));
    return keys;
}

// Whether the keys stay different from each other when `keys` changes `index`, which holds
// different keys.
bool staysUnique(const QSet<QString>& index, const KeyChange& keys) {
    if (keys.added.isEmpty())
        return true;
    const QSet<QString> removed(keys.removed.cbegin(), keys.removed.cend());
    QSet<QString> added;
    added.reserve(keys.added.size());
    for (const QString& key : keys.added) {
        if (index.contains(key) && !removed.contains(key))
            return false;
        if (added.contains(key))
            return false;
        added.insert(key);
    }
    return true;
}

void apply(QSet<QString>& index, const KeyChange& keys) {
    for (const QString& key : keys.removed)
        index.remove(key);
    for (const QString& key : keys.added)
        index.insert(key);
}

const QString& entryId(const MealEntry& e) {
    return e.id;
}
const QString& recipeId(const Recipe& r) {
    return r.id;
}
const QString& dayOf(const Measurement& m) {
    return m.date;
}

std::unexpected<AppError> refused() {
    return std::unexpected(
        AppError{QStringLiteral("Die Datei enthält ungültige Kostkladde-Daten.")});
}

} // namespace

IncrementalBackup::IncrementalBackup(const Backup& valid) {
    Change whole;
    assemble(valid, Changes{}, Spans{}, whole);
    m_bytes = std::move(whole.text);
    m_spans = std::move(whole.spans);
    index(valid);
}

// A change that replaces the whole data set: the indexes are made again.
IncrementalBackup::Change IncrementalBackup::rebuilt(std::optional<Backup> data,
                                                     const Backup& valid) {
    Change change;
    assemble(valid, Changes{}, Spans{}, change);
    change.data = std::move(data);
    change.reindex = true;
    return change;
}

void IncrementalBackup::index(const Backup& data) {
    m_zone = Dates::deviceZone().id();
    auto make = [](const auto& list, auto key) {
        QSet<QString> index;
        index.reserve(list.size());
        for (const auto& item : list)
            index.insert(key(item));
        return index;
    };
    m_entryIds = make(data.entries, entryId);
    m_recipeIds = make(data.recipes, recipeId);
    m_days = make(measurementsOf(data), dayOf);
}

std::expected<IncrementalBackup::Change, AppError> IncrementalBackup::change(const Backup& current,
                                                                             const Backup& next) {
    Rules::DayKeyCheck isDayKey;
    if (isDayKey.zone().id() != m_zone) {
        // Day keys valid in the old zone may name no day in the new one: check everything.
        auto valid = next.validated();
        if (!valid)
            return std::unexpected(valid.error());
        return rebuilt(*valid, *valid);
    }
    if (!Rules::keepsLimits(next))
        return refused();

    const QList<Measurement>& measurementsBefore = measurementsOf(current);
    const QList<Measurement>& measurements = measurementsOf(next);
    const Changes changes{compare(current.entries, next.entries),
                          compare(current.recipes, next.recipes),
                          compare(measurementsBefore, measurements)};

    for (qsizetype i = changes.entries.prefix; i < next.entries.size() - changes.entries.suffix;
         ++i)
        if (!Rules::isValidEntry(next.entries.at(i), isDayKey))
            return refused();
    for (qsizetype i = changes.recipes.prefix; i < next.recipes.size() - changes.recipes.suffix;
         ++i)
        if (!Rules::isValidRecipe(next.recipes.at(i)))
            return refused();
    for (qsizetype i = changes.measurements.prefix;
         i < measurements.size() - changes.measurements.suffix; ++i)
        if (!Rules::isValidMeasurement(measurements.at(i), isDayKey))
            return refused();

    Change change;
    change.entryIds = keyChange(current.entries, next.entries, changes.entries, entryId);
    change.recipeIds = keyChange(current.recipes, next.recipes, changes.recipes, recipeId);
    change.days = keyChange(measurementsBefore, measurements, changes.measurements, dayOf);
    if (!staysUnique(m_entryIds, change.entryIds) || !staysUnique(m_recipeIds, change.recipeIds) ||
        !staysUnique(m_days, change.days))
        return refused();

    change.data = next;
    Rules::normalize(change.data->profile);
    change.touched = touched(current, *change.data, changes);
    assemble(*change.data, changes, m_spans, change);
    return change;
}

std::expected<IncrementalBackup::Change, AppError>
IncrementalBackup::changeEntry(const Backup& edited, qsizetype index, const MealEntry& before) {
    auto change = changeEntries(edited, index, edited.entries.size() - index - 1, {before.id});
    if (change && !change->reindex)
        change->touched.entry = index;
    return change;
}

std::expected<IncrementalBackup::Change, AppError>
IncrementalBackup::changeEntries(const Backup& edited, qsizetype prefix, qsizetype suffix,
                                 const QList<QString>& removedIds) {
    Rules::DayKeyCheck isDayKey;
    if (isDayKey.zone().id() != m_zone) {
        auto valid = edited.validated();
        if (!valid)
            return std::unexpected(valid.error());
        return rebuilt(std::nullopt, *valid);
    }
    // The rest of the data set is as valid as before: its profile is stored normalized, and
    // of its limits only the number of entries can have changed.
    if (edited.entries.size() > Rules::maxEntries)
        return refused();
    Change change;
    change.entryIds.removed = removedIds;
    for (qsizetype i = prefix; i < edited.entries.size() - suffix; ++i) {
        const MealEntry& entry = edited.entries.at(i);
        if (!Rules::isValidEntry(entry, isDayKey))
            return refused();
        change.entryIds.added.append(entry.id);
    }
    if (!staysUnique(m_entryIds, change.entryIds))
        return refused();
    const Changes changes{{prefix, suffix},
                          {edited.recipes.size(), 0},
                          {measurementsOf(edited).size(), 0}};
    change.touched = {DataChange::entries, std::nullopt};
    assemble(edited, changes, m_spans, change);
    return change;
}

std::vector<QByteArrayView> IncrementalBackup::views(const Change& change) const {
    std::vector<QByteArrayView> views;
    views.reserve(change.pieces.size());
    for (const Piece& piece : change.pieces) {
        const QByteArray& from = piece.kept ? m_bytes : change.text;
        views.emplace_back(from.constData() + piece.begin, piece.end - piece.begin);
    }
    return views;
}

namespace {
// Copies `views` one after the other into `buffer`, whose memory is reused when it is large
// enough and not shared.
QByteArray join(const std::vector<QByteArrayView>& views, QByteArray buffer) {
    qsizetype size = 0;
    for (const QByteArrayView view : views)
        size += view.size();
    if (!buffer.isDetached() || buffer.capacity() < size) {
        // Room for the next changes to grow the file a little without a fresh buffer.
        buffer = QByteArray();
        buffer.reserve(size + size / 256 + 4096);
    }
    buffer.resize(size);
    char* out = buffer.data();
    for (const QByteArrayView view : views) {
        std::memcpy(out, view.data(), std::size_t(view.size()));
        out += view.size();
    }
    return buffer;
}
} // namespace

QByteArray IncrementalBackup::joined(const Change& change) const {
    return join(views(change), {});
}

std::future<QByteArray> IncrementalBackup::joinLater(const Change& change) {
    // The thread holds the kept bytes and the change's text (shared, not copied), so the views
    // stay valid whatever happens to the change and to this object meanwhile.
    return std::async(std::launch::async,
                      [old = m_bytes, text = change.text, views = views(change),
                       spare = std::exchange(m_spare, {})]() mutable {
                          QByteArray bytes = join(views, std::move(spare));
                          old = {};
                          text = {};
                          return bytes;
                      });
}

void IncrementalBackup::commit(Change change, QByteArray bytes, const Backup& data) {
    m_spare = std::exchange(m_bytes, std::move(bytes));
    m_spans = std::move(change.spans);
    if (change.reindex) {
        index(data);
        return;
    }
    apply(m_entryIds, change.entryIds);
    apply(m_recipeIds, change.recipeIds);
    apply(m_days, change.days);
}
