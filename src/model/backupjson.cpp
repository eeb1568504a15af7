/*
 * Turns JSON bytes into a Backup and a Backup back into JSON bytes. Every decode function parses
 * first and then goes through decodeDocument, where small readers walk the parsed tree, each
 * building one record from its JSON value. The readers report trouble only through a JsonContext
 * and still return something, so a result counts only once the context has been checked. Encoding
 * runs the other way through one JsonWriter that the write functions fill in document order. The
 * meal entries may be split over two threads in both directions, so the functions that handle one
 * entry must not touch shared state.
 */
#include "backupjson.h"

#include "ingredientjson.h"
#include "jsonreader.h"
#include "jsonwriter.h"
#include "numbers.h"
#include "recordjson.h"
#include "rules.h"

#include <algorithm>
#include <thread>
#include <vector>

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;

namespace {

// ---------------------------------------------------------------------------------------------
// Reading

std::optional<NutrientMap> readNutrients(const JsonObjectReader& owner, std::string_view name) {
    // A missing table and a broken one both give nothing here. Only the failure recorded in the
    // context tells them apart, which is why callers carry on and the context is checked later.
    const auto value = owner.optional(name);
    if (!value)
        return std::nullopt;
    const JsonPath path = owner.path().member(name);
    JsonObjectReader table(*value, path, owner.context());
    // This check must come before value_unsafe() below, which unpacks the object without looking
    // at whether the value is one.
    if (!table.isValid())
        return std::nullopt;
    NutrientMap map;
    const simdjson::dom::object members = value->get_object().value_unsafe();
    for (const auto [key, grams] : members) {
        const auto number = jsonNumber(grams);
        if (!number) {
            owner.context().wrongType(path.member(key), "Zahl");
            return std::nullopt;
        }
        // A name that is no known nutrient is kept under its own text instead of being refused, so
        // writeNutrients can write it out again and a round trip loses nothing.
        if (const auto nutrient = Nutrient::fromRawValue(key))
            map.set(*nutrient, *number);
        else
            map.set(toQString(key), *number);
    }
    return map;
}

// Reads every element of `items` with `read(element, path)`, stopping at the first failure.
template <typename T, typename Read>
QList<T> readList(array items, const JsonPath& path, JsonContext& context, Read read) {
    QList<T> list;
    list.reserve(qsizetype(items.size()));
    qsizetype index = 0;
    for (const element item : items) {
        const JsonPath itemPath = path.element(index++);
        list.append(read(item, itemPath));
        // Tested after the append, because the reader returns a record even when it failed. The
        // whole list is then dropped, so no half-read record gets out. If the context had already
        // failed before the call, the loop ends after one element.
        if (context.failed())
            return {};
    }
    return list;
}

// Whether a list of `count` entries is split into two halves for two threads.
bool splitsEntries(std::size_t count, qsizetype splitFrom) {
    // The lower bound of 2 guarantees that neither half is empty: with splitFrom 0 and one entry,
    // 1 >= 2 is false and no thread is started. Taking the maximum before the cast also keeps a
    // negative splitFrom from becoming a huge unsigned number. hardware_concurrency() may return 0
    // when the count is unknown, which means no split.
    return count >= std::size_t(std::max<qsizetype>(splitFrom, 2)) &&
           std::thread::hardware_concurrency() >= 2;
}

// The meal entries, by far the largest part of a data set. A list of `splitFrom` entries or
// more is read in two halves on two threads (the parsed document is only read, each half has
// its own context and writes its own elements); the first failure in list order is kept.
QList<MealEntry> readEntries(array items, const JsonPath& path, JsonContext& context,
                             qsizetype splitFrom);

// Like the other record readers, it reads all members without checking for failure in between. The
// returned line is usable only if the context has not failed.
ShoppingIngredient readShoppingIngredient(element value, const JsonPath& path,
                                          JsonContext& context) {
    const JsonObjectReader r(value, path, context);
    ShoppingIngredient line;
    line.name = r.requiredString("name");
    line.amount = r.requiredNumber("amount");
    line.unit = r.optionalEnum<FoodUnit>("unit");
    return line;
}

// Serves both the recipes of a backup and the public decodeIngredient, so a change to the accepted
// members affects both.
Ingredient readIngredient(element value, const JsonPath& path, JsonContext& context) {
    const JsonObjectReader r(value, path, context);
    Ingredient ingredient;
    ingredient.name = r.requiredString("name");
    ingredient.amount = r.requiredNumber("amount");
    ingredient.kcal = r.requiredNumber("kcal");
    ingredient.nutrition = readNutrients(r, "nutrition");
    ingredient.unit = r.optionalEnum<FoodUnit>("unit");
    return ingredient;
}

// The ingredients are required, so the test on the array only prevents dereferencing nothing. The
// path handed to each ingredient carries its position, counted from 0, so that a failure can name
// the place.
Recipe readRecipe(element value, const JsonPath& path, JsonContext& context) {
    const JsonObjectReader r(value, path, context);
    Recipe recipe;
    recipe.id = r.requiredString("id");
    recipe.name = r.requiredString("name");
    recipe.tag = r.requiredString("tag");
    recipe.time = r.requiredNumber("time");
    recipe.servings = r.requiredNumber("servings");
    if (const auto items = r.requiredArray("ingredients"))
        recipe.ingredients = readList<Ingredient>(
            *items, path.member("ingredients"), context,
            [&](element e, const JsonPath& p) { return readIngredient(e, p, context); });
    recipe.steps = r.optionalString("steps");
    recipe.image = r.optionalString("image");
    recipe.example = r.optionalBool("example");
    return recipe;
}

// Gives nothing only when the member is absent. With a bad amount or unit it still returns a
// quantity, and the failure in the context is what makes the caller's result void.
std::optional<MealQuantity> readQuantity(const JsonObjectReader& owner, std::string_view name) {
    const auto value = owner.optional(name);
    if (!value)
        return std::nullopt;
    const JsonPath path = owner.path().member(name);
    const JsonObjectReader r(*value, path, owner.context());
    MealQuantity quantity;
    quantity.amount = r.requiredNumber("amount");
    quantity.unit = r.requiredEnum<MealQuantity::Unit>("unit");
    return quantity;
}

// Can run on two threads at once for different entries, so it must write nothing but its own
// result and the context it was given.
MealEntry readEntry(element value, const JsonPath& path, JsonContext& context) {
    const JsonObjectReader r(value, path, context);
    MealEntry entry;
    entry.id = r.requiredString("id");
    entry.date = r.requiredString("date");
    entry.meal = r.requiredEnum<Meal>("meal");
    entry.name = r.requiredString("name");
    entry.kcal = r.requiredNumber("kcal");
    entry.detail = r.requiredString("detail");
    entry.eaten = r.requiredBool("eaten");
    entry.image = r.optionalString("image");
    entry.recipeId = r.optionalString("recipeId");
    entry.source = r.optionalString("source");
    entry.nutrition = readNutrients(r, "nutrition");
    entry.quantity = readQuantity(r, "quantity");
    // An absent list leaves the field without a value, while an empty array gives an empty list.
    // encodeEntry keeps that difference.
    if (const auto items = r.optionalArray("shoppingIngredients"))
        entry.shoppingIngredients = readList<ShoppingIngredient>(
            *items, path.member("shoppingIngredients"), context,
            [&](element e, const JsonPath& p) { return readShoppingIngredient(e, p, context); });
    return entry;
}

QList<MealEntry> readEntries(array items, const JsonPath& path, JsonContext& context,
                             qsizetype splitFrom) {
    // A simdjson array is walked from front to back, and reaching an element by index takes linear
    // time. Collecting the elements first lets the second half start in the middle directly, and
    // gives an exact count.
    std::vector<element> elements;
    elements.reserve(items.size());
    for (const element item : items)
        elements.push_back(item);
    const std::size_t count = elements.size();

    // All slots exist before reading starts, so the threads assign to separate elements and the
    // list never grows while they run.
    QList<MealEntry> entries(qsizetype(count), MealEntry{});
    // Taken once, before the second thread starts: the non-const data() may detach the list, which
    // must not happen while both threads write.
    MealEntry* out = entries.data();
    auto readRange = [&](std::size_t from, std::size_t to, JsonContext& rangeContext) {
        // Each range watches only its own context. A failure in one half therefore does not stop
        // the other, which runs on to its end or its own first failure.
        for (std::size_t i = from; i < to && !rangeContext.failed(); ++i) {
            const JsonPath itemPath = path.element(qsizetype(i));
            out[i] = readEntry(elements[i], itemPath, rangeContext);
        }
    };

    if (!splitsEntries(count, splitFrom)) {
        readRange(0, count, context);
    } else {
        // With 5 entries half is 2: this thread reads entries 0 and 1, the second one entries 2 to
        // 4.
        const std::size_t half = count / 2;
        JsonContext secondContext;
        // std::thread copies its arguments, so std::ref is needed for the failure to arrive in
        // secondContext. The lambda refers to locals of this function, so the thread must be
        // joined before they go away.
        std::thread second(readRange, half, count, std::ref(secondContext));
        readRange(0, half, context);
        // Until the join, neither secondContext nor the second half of the entries may be read
        // here.
        second.join();
        // The first half has the lower positions, so its failure takes precedence. If entries 1
        // and 4 of 5 are bad, the message is about entry 1; the second context counts only when
        // the first half was read without failure.
        if (!context.failed() && secondContext.failed())
            context.fail(secondContext.error().message);
    }
    if (context.failed())
        return {};
    return entries;
}

// Braces evaluate their parts from left to right, so the date is read before the weight. The order
// must match the fields of Measurement.
Measurement readMeasurement(element value, const JsonPath& path, JsonContext& context) {
    const JsonObjectReader r(value, path, context);
    return {r.requiredString("date"), r.requiredNumber("weight")};
}

std::optional<ShoppingSelection> readSelection(const JsonObjectReader& owner) {
    const auto value = owner.optional("shoppingList");
    if (!value)
        return std::nullopt;
    const JsonPath path = owner.path().member("shoppingList");
    const JsonObjectReader r(*value, path, owner.context());
    ShoppingSelection selection;
    selection.start = r.requiredString("start");
    selection.end = r.requiredString("end");
    // "checked" must be present as soon as there is a shopping list, even if it is empty;
    // encodeSelection always writes it for that reason.
    if (const auto checked = r.requiredObject("checked")) {
        const JsonPath checkedPath = path.member("checked");
        const simdjson::dom::object members = checked->get_object().value_unsafe();
        for (const auto [key, amount] : members) {
            const auto number = jsonNumber(amount);
            if (!number) {
                owner.context().wrongType(checkedPath.member(key), "Zahl");
                return std::nullopt;
            }
            // QMap::insert replaces an existing value, so if a key occurs twice in the file, the
            // last amount stays.
            selection.checked.insert(toQString(key), *number);
        }
    }
    return selection;
}

// Profile members are read tolerantly: text as is, numbers as input text, missing or null as
// empty text. Anything else fails with the one profile message.
Profile readProfile(const JsonObjectReader& owner) {
    Profile profile;
    const auto value = owner.requiredObject("profile");
    if (!value)
        return profile;
    const JsonPath path = owner.path().member("profile");
    const JsonObjectReader r(*value, path, owner.context());
    const std::pair<std::string_view, QString Profile::*> members[] = {
        {"name", &Profile::name},
        {"height", &Profile::height},
        {"weight", &Profile::weight},
        {"age", &Profile::age},
        {"sex", &Profile::sex},
        {"activity", &Profile::activity},
        {"weightGoal", &Profile::weightGoal},
        {"goal", &Profile::goal},
        {"targetWeight", &Profile::targetWeight}};
    // The members are looked up in the order of the table, not of the file, so the table decides
    // which of several bad members is reported.
    for (const auto& [name, field] : members) {
        const auto member = r.optional(name);
        if (!member)
            continue;
        if (member->is_string()) {
            profile.*field = toQString(member->get_string().value_unsafe());
        } else if (const auto number = jsonNumber(*member)) {
            profile.*field = inputNumber(*number);
        } else {
            // Reached by true, false, arrays and objects. An "age" of true, for example, gives
            // "Ungültige Profilangabe: age."
            owner.context().fail(QStringLiteral("Ungültige Profilangabe: ") + toQString(name) +
                                 QLatin1Char('.'));
            return profile;
        }
    }
    return profile;
}

// ---------------------------------------------------------------------------------------------
// Writing (members of every object in ascending order of their names)

void writeNutrients(JsonWriter& w, const NutrientMap& map) {
    // The six nutrient names in ascending order, merged with the (rare, sorted) other names.
    static constexpr std::pair<std::string_view, Nutrient::Case> sorted[] = {
        {"carbohydrates", Nutrient::carbohydrates},
        {"fat", Nutrient::fat},
        {"fiber", Nutrient::fiber},
        {"protein", Nutrient::protein},
        {"salt", Nutrient::salt},
        {"sugars", Nutrient::sugars}};
    const auto& others = map.otherMembers();
    auto other = others.cbegin();
    w.beginObject();
    // Before each known name, the other names that sort below it are written, whether or not the
    // known nutrient has a value. With "energy" and "zinc" as other names, "energy" comes out just
    // before "fat", and "zinc" is left for the loop after this one.
    for (const auto& [name, nutrient] : sorted) {
        for (; other != others.cend() &&
               other->first < QLatin1StringView(name.data(), qsizetype(name.size()));
             ++other) {
            w.key(QStringView(other->first));
            w.value(other->second);
        }
        // A nutrient without a value gets no member at all, so that it stays unknown when read
        // back and does not turn into 0.
        if (const auto grams = map.value(nutrient)) {
            w.key(name);
            w.value(*grams);
        }
    }
    // Writes what sorts after "sugars", the last known name; without this loop those members would
    // be lost.
    for (; other != others.cend(); ++other) {
        w.key(QStringView(other->first));
        w.value(other->second);
    }
    w.endObject();
}

void writeShoppingIngredient(JsonWriter& w, const ShoppingIngredient& line) {
    w.beginObject();
    w.member("amount", line.amount);
    w.member("name", QStringView(line.name));
    if (line.unit) {
        w.member("unit", rawView(*line.unit));
    }
    w.endObject();
}

void writeIngredient(JsonWriter& w, const Ingredient& ingredient) {
    w.beginObject();
    w.member("amount", ingredient.amount);
    w.member("kcal", ingredient.kcal);
    w.member("name", QStringView(ingredient.name));
    if (ingredient.nutrition) {
        w.key("nutrition");
        writeNutrients(w, *ingredient.nutrition);
    }
    if (ingredient.unit) {
        w.member("unit", rawView(*ingredient.unit));
    }
    w.endObject();
}

// Only a missing text is left out. An empty text is written as an empty string and so stays
// distinct from none.
void writeOptionalString(JsonWriter& w, std::string_view name, const std::optional<QString>& text) {
    if (text) {
        w.key(name);
        w.value(QStringView(*text));
    }
}

} // namespace

void encodeRecipe(JsonWriter& w, const Recipe& recipe) {
    w.beginObject();
    // Tests whether the flag is present, not whether it is true: a stored false is written as
    // false. The member order here is fixed by hand, so a new member has to be put in its
    // alphabetical place.
    if (recipe.example) {
        w.member("example", *recipe.example);
    }
    w.member("id", QStringView(recipe.id));
    writeOptionalString(w, "image", recipe.image);
    w.key("ingredients");
    w.beginArray();
    for (const Ingredient& ingredient : recipe.ingredients)
        writeIngredient(w, ingredient);
    w.endArray();
    w.member("name", QStringView(recipe.name));
    w.member("servings", recipe.servings);
    writeOptionalString(w, "steps", recipe.steps);
    w.member("tag", QStringView(recipe.tag));
    w.member("time", recipe.time);
    w.endObject();
}

// writeEntries calls this from two threads with different writers, so it may change nothing but
// the writer it is given.
void encodeEntry(JsonWriter& w, const MealEntry& entry) {
    w.beginObject();
    w.member("date", QStringView(entry.date));
    w.member("detail", QStringView(entry.detail));
    w.member("eaten", entry.eaten);
    w.member("id", QStringView(entry.id));
    writeOptionalString(w, "image", entry.image);
    w.member("kcal", entry.kcal);
    w.member("meal", rawView(entry.meal));
    w.member("name", QStringView(entry.name));
    if (entry.nutrition) {
        w.key("nutrition");
        writeNutrients(w, *entry.nutrition);
    }
    if (entry.quantity) {
        w.key("quantity");
        w.beginObject();
        w.member("amount", entry.quantity->amount);
        w.member("unit", rawView(entry.quantity->unit));
        w.endObject();
    }
    writeOptionalString(w, "recipeId", entry.recipeId);
    // A present but empty list is written as an empty array, since readEntry treats that
    // differently from a missing member.
    if (entry.shoppingIngredients) {
        w.key("shoppingIngredients");
        w.beginArray();
        for (const ShoppingIngredient& line : *entry.shoppingIngredients)
            writeShoppingIngredient(w, line);
        w.endArray();
    }
    writeOptionalString(w, "source", entry.source);
    w.endObject();
}

namespace {

// The entries in list order. A long list is written in two halves on two threads, the second
// into a continuation writer whose output is then appended (each half holds at least one
// entry, so the first writes the array's first element and the second continues after it).
void writeEntries(JsonWriter& w, const QList<MealEntry>& entries, const JsonThreads& threads) {
    // The caller has already opened the array and closes it afterwards; only the elements are
    // written here.
    if (!splitsEntries(std::size_t(entries.size()), threads.splitEntriesFrom)) {
        for (const MealEntry& entry : entries)
            encodeEntry(w, entry);
        return;
    }
    // With 5 entries half is 2: this thread writes entries 0 and 1, and the second writer starts
    // with room for 3 * 1024 bytes for the other three.
    const qsizetype half = entries.size() / 2;
    JsonWriter second =
        JsonWriter::continuation(1024 * (entries.size() - half), 2, threads.mapPagesFrom);
    // The thread uses `second`, `entries` and `half` by reference, so it has to be joined before
    // this function returns. The entries are const here and are only read.
    std::thread secondHalf([&] {
        for (qsizetype i = half; i < entries.size(); ++i)
            encodeEntry(second, entries[i]);
    });
    for (qsizetype i = 0; i < half; ++i)
        encodeEntry(w, entries[i]);
    // The second writer's output is complete only after the join, and it is appended only after
    // the first half has been written. Both are needed to keep the list order.
    secondHalf.join();
    w.append(second.take());
}

} // namespace

void encodeMeasurement(JsonWriter& w, const Measurement& m) {
    w.beginObject();
    w.member("date", QStringView(m.date));
    w.member("weight", m.weight);
    w.endObject();
}

void encodeProfile(JsonWriter& w, const Profile& p) {
    w.beginObject();
    // Unlike in readProfile, the order of this table is the order in the output. All nine members
    // are written as strings, empty ones too, so a weight that came in as a JSON number goes out
    // as text.
    const std::pair<std::string_view, const QString*> members[] = {
        {"activity", &p.activity},
        {"age", &p.age},
        {"goal", &p.goal},
        {"height", &p.height},
        {"name", &p.name},
        {"sex", &p.sex},
        {"targetWeight", &p.targetWeight},
        {"weight", &p.weight},
        {"weightGoal", &p.weightGoal}};
    for (const auto& [name, text] : members) {
        w.key(name);
        w.value(QStringView(*text));
    }
    w.endObject();
}

void encodeSelection(JsonWriter& w, const ShoppingSelection& selection) {
    w.beginObject();
    w.key("checked");
    w.beginObject();
    // QMap keeps its keys in ascending UTF-16 order, which is character-code order for ASCII.
    for (auto it = selection.checked.cbegin(); it != selection.checked.cend(); ++it) {
        w.key(QStringView(it.key()));
        w.value(it.value());
    }
    w.endObject();
    w.member("end", QStringView(selection.end));
    w.member("start", QStringView(selection.start));
    w.endObject();
}

namespace {
// Takes the outcome of parsing as a whole, so the callers need no error handling of their own for
// it. Declared ahead because the public functions above the definition use it.
std::expected<Backup, AppError> decodeDocument(std::expected<JsonDocument, AppError> document,
                                               const JsonThreads& threads,
                                               bool refuseLongLists = false);
}

// Checks only the structure. The result may still break the rules of a stored data set;
// decodeValidatedBackup is the function that applies them.
std::expected<Backup, AppError> decodeBackup(QByteArrayView json) {
    return decodeDocument(JsonDocument::parse(json), JsonThreads{});
}

std::expected<Backup, AppError> decodeBackup(const QByteArray& json) {
    return decodeDocument(JsonDocument::parse(json), JsonThreads{});
}

// Lets the caller choose the thresholds: mapPagesFrom goes to the parser, splitEntriesFrom decides
// about the second thread. `padded` is passed on as the caller states it, without a check here.
std::expected<Backup, AppError> decodeBackup(QByteArrayView json, bool padded,
                                             const JsonThreads& threads) {
    return decodeDocument(JsonDocument::parse(json, padded, threads.mapPagesFrom), threads);
}

// Turns the list limits on and returns the set that validated() gives, not the decoded one. The
// two can differ: a profile weight of "72,5" comes back as "72.5".
std::expected<Backup, AppError> decodeValidatedBackup(const QByteArray& json) {
    auto decoded = decodeDocument(JsonDocument::parse(json), JsonThreads{}, true);
    if (!decoded)
        return std::unexpected(decoded.error());
    return decoded->validated();
}

namespace {
std::expected<Backup, AppError> decodeDocument(std::expected<JsonDocument, AppError> document,
                                               const JsonThreads& threads, bool refuseLongLists) {
    if (!document)
        return std::unexpected(document.error());
    // Has to come before the member lookups below, and gives a file that holds, say, only an array
    // its own message.
    if (!document->root().is_object())
        return std::unexpected(AppError{QStringLiteral("Die Datei enthält kein JSON-Objekt.")});

    // One context for the whole document. The reader and the list functions refer to it, so it
    // must outlive them.
    JsonContext context;
    const JsonPath root;
    const JsonObjectReader r(document->root(), root, context);
    if (refuseLongLists) {
        // Counted on the document, which knows each list's length: the records of a list
        // that validation refuses would take many times the file's size in memory.
        auto longerThan = [&](const char* name, qsizetype limit) {
            simdjson::dom::array list;
            // A missing member or one that is no array counts as not too long; the normal reading
            // below deals with it. The size is asked only after get() has succeeded, because
            // before that `list` refers to nothing. A list of exactly `limit` elements passes.
            return document->root()[name].get_array().get(list) == simdjson::SUCCESS &&
                   qsizetype(list.size()) > limit;
        };
        // The message is the same one validated() uses, so the user sees no difference between a
        // set refused here and one refused there. This check runs first and therefore wins over
        // any type error elsewhere in the file.
        if (longerThan("recipes", Rules::maxRecipes) || longerThan("entries", Rules::maxEntries) ||
            longerThan("weightLog", Rules::maxMeasurements))
            return std::unexpected(
                AppError{QStringLiteral("Die Datei enthält ungültige Kostkladde-Daten.")});
    }
    Backup backup;
    // From here on members are read without stopping at a failure, and `backup` may be partly
    // filled. That is harmless only because the context is checked before it is returned.
    backup.version = r.requiredInteger("version");
    backup.profile = readProfile(r);
    if (const auto items = r.requiredArray("recipes"))
        backup.recipes = readList<Recipe>(
            *items, root.member("recipes"), context,
            [&](element e, const JsonPath& p) { return readRecipe(e, p, context); });
    // Entries are skipped after an earlier failure, since collecting them would be wasted work.
    // readEntries also relies on this: its second thread starts with a fresh context and would
    // read its half regardless.
    if (const auto items = r.requiredArray("entries"); items && !context.failed())
        backup.entries =
            readEntries(*items, root.member("entries"), context, threads.splitEntriesFrom);
    // Without the member weightLog has no value, with an empty array it holds an empty list;
    // encodeBackup writes the two differently.
    if (const auto items = r.optionalArray("weightLog"))
        backup.weightLog = readList<Measurement>(
            *items, root.member("weightLog"), context,
            [&](element e, const JsonPath& p) { return readMeasurement(e, p, context); });
    backup.shoppingList = readSelection(r);
    // The one place where a failure of any reader above becomes the result. A reader added after
    // this line would have its failures ignored.
    if (context.failed())
        return std::unexpected(context.error());
    return backup;
}
} // namespace

QByteArray encodeBackup(const Backup& backup) {
    return encodeBackup(backup, JsonThreads{});
}

QByteArray encodeBackup(const Backup& backup, const JsonThreads& threads) {
    // About 1 KB per entry and recipe is typical; one growth step at most.
    JsonWriter w(1024 * (backup.entries.size() + backup.recipes.size()) + 65536,
                 threads.mapPagesFrom);
    // The members follow in ascending order, so "version" comes near the end. Decoding looks
    // members up by name and does not depend on the order.
    w.beginObject();
    w.key("entries");
    w.beginArray();
    writeEntries(w, backup.entries, threads);
    w.endArray();
    w.key("profile");
    encodeProfile(w, backup.profile);
    w.key("recipes");
    w.beginArray();
    for (const Recipe& recipe : backup.recipes)
        encodeRecipe(w, recipe);
    w.endArray();
    if (backup.shoppingList) {
        w.key("shoppingList");
        encodeSelection(w, *backup.shoppingList);
    }
    w.member("version", backup.version);
    if (backup.weightLog) {
        w.key("weightLog");
        w.beginArray();
        for (const Measurement& m : *backup.weightLog)
            encodeMeasurement(w, m);
        w.endArray();
    }
    w.endObject();
    // The output is taken only once the root object is closed. The newline is added behind it,
    // where JSON allows white space, so decoding accepts the file as it is.
    QByteArray bytes = w.take();
    bytes.append('\n');
    return bytes;
}

// The caller supplies the context and must check it afterwards, because an ingredient is returned
// even when reading failed.
Ingredient decodeIngredient(element value, const JsonPath& path, JsonContext& context) {
    return readIngredient(value, path, context);
}

// Writes one complete object. The writer must stand where a value may follow, that is, after a key
// or inside an array.
void encodeIngredient(JsonWriter& writer, const Ingredient& ingredient) {
    writeIngredient(writer, ingredient);
}
