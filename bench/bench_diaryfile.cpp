// bench_diaryfile [--runs N] [--dir DIR]: speed and memory of the diary file at its largest.
//
// Builds the largest data set, writes it as a diary file into a temporary directory (under
// DIR, default the system's temporary directory) and measures, each as the median of N runs:
// reading the file (page cache warm and cold), decoding plus validation, encoding and the
// durable atomic write, through the app's own Storage and JSON code. Beside them, what an
// app built on Qt's QJsonDocument would do with the same data: parse the file and walk the
// document into the same records, and build a document from the records and write it out.
// The resident memory of the decoded data set is measured in a fresh child process. Prints
// every result and whether it meets its goal; a missed goal does not fail the run.

#include "backupjson.h"
#include "benchutil.h"
#include "largediary.h"
#include "storage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <expected>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <malloc.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// statfs reports this value in f_type for a tmpfs mount. main compares against it because files
// there live in memory, so a cold read cannot be forced.
constexpr long tmpfsMagic = 0x01021994;

// Milliseconds from `start` to now.
double msSince(Clock::time_point start) {
    // The conversion to a double count of milliseconds keeps the fraction: 1500000 ns come out as
    // 1.5, not 1.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory of this process in bytes.
qint64 residentBytes() {
    // resident stays 0 when the file cannot be opened, so a failed reading gives 0 bytes.
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The first two fields of statm are the total and the resident size, both counted in
        // pages. Both must parse, otherwise the reading counts as failed.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // Widened to 64 bits before the multiplication: 25000 pages of 4096 bytes are 102400000 bytes.
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

// The whole file as the store reads it; empty on failure.
QByteArray readFile(const QString& path) {
    // A failed read and an empty file look the same to callers. main notices either one by
    // comparing the result with the encoded bytes.
    return Storage().readFile(path).value_or(QByteArray());
}

// Removes a file's pages from the page cache: fsync and posix_fadvise(DONTNEED), and when
// running as root also the kernel's global drop_caches. Returns the methods that worked.
std::string dropFromCache(const QString& path) {
    // Collects the names of the steps that worked. The sync below comes first because the kernel
    // drops only clean pages; pages not yet written to disk would stay cached.
    std::string method;
    ::sync();
    // Only root may write drop_caches, so other users rely on the per-file method below alone.
    if (::geteuid() == 0) {
        if (FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w")) {
            // fputs may only fill the stdio buffer, and the write can then reach the kernel as
            // late as fclose. Success therefore needs both results, and fclose has to run even
            // when fputs failed.
            const bool written = std::fputs("1", f) >= 0;
            if (std::fclose(f) == 0 && written)
                method = "echo 1 > /proc/sys/vm/drop_caches";
        }
    }
    // Tried after the global drop too, so a run as root can report both methods, joined by " + ".
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Offset 0 with length 0 covers the file from start to end. fsync goes first because
        // POSIX_FADV_DONTNEED leaves dirty pages in the cache.
        if (::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0)
            method += method.empty() ? "fsync + posix_fadvise(POSIX_FADV_DONTNEED)"
                                     : " + fsync + posix_fadvise(POSIX_FADV_DONTNEED)";
        ::close(fd);
    }
    return method.empty() ? "none (cache could not be dropped)" : method;
}

// The share of a file's pages that are in the page cache (0 to 1; -1 when unknown).
double cachedShare(const QString& path) {
    // Each way out after a successful open passes the close at the end; the early return is taken
    // only when there is no descriptor to close.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    double share = -1;
    // mmap rejects a length of 0, so an empty file keeps the "unknown" result of -1.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        const std::size_t size = std::size_t(info.st_size);
        // Mapping the file loads none of its contents, and the mapped bytes are never read here,
        // so asking about the cache does not itself fill it.
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = sysconf(_SC_PAGESIZE);
            // mincore writes one byte per page, with a partly used last page counted whole. The
            // division therefore rounds up: 10000 bytes in pages of 4096 give (10000 + 4095) /
            // 4096 = 3.
            std::vector<unsigned char> resident((size + std::size_t(page) - 1) / std::size_t(page));
            // Only the lowest bit of each byte tells whether the page is resident; the other bits
            // are reserved, hence the mask. 3 resident pages out of 12 give 0.25.
            if (::mincore(map, size, resident.data()) == 0)
                share = double(std::count_if(resident.begin(), resident.end(),
                                             [](unsigned char c) { return c & 1; })) /
                        double(resident.size());
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return share;
}

// Child mode: decodes and validates `path` and keeps the data set alive; prints the resident
// memory before reading and after releasing everything but the data set.
int measureMemory(const QString& path) {
    // Hands free heap memory back to the system first, so that the starting value does not include
    // pages the decoder could later reuse unnoticed.
    malloc_trim(0);
    const qint64 before = residentBytes();
    // Declared outside the inner block so that it outlives the file bytes and the intermediate
    // results, and is still alive at the second reading.
    Backup kept;
    {
        // The raw bytes, the decoded result and the validated result all end with this block, so
        // their memory is free before the second reading.
        QByteArray bytes = readFile(path);
        auto decoded = decodeBackup(bytes);
        // Errors go to stdout because memoryInChild prints the child's stdout when the exit code
        // is not 0.
        if (!decoded) {
            std::printf("error %s\n", qPrintable(decoded.error().message));
            return 1;
        }
        auto valid = decoded->validated();
        if (!valid) {
            std::printf("error %s\n", qPrintable(valid.error().message));
            return 1;
        }
        // Moved, not copied: a copy could share or duplicate buffers with a result that is about
        // to be destroyed.
        kept = std::move(*valid);
    }
    // Freed heap memory often stays with the process. Without this call the released file bytes
    // could still count as memory of the data set.
    malloc_trim(0);
    const qint64 after = residentBytes();
    // memoryInChild parses these lines, so each must stay a word, one space and a number. Reading
    // kept here also keeps the data set in use past the measurement.
    std::printf("before %lld\nafter %lld\nentries %lld\n", (long long)before, (long long)after,
                (long long)kept.entries.size());
    return 0;
}

// Runs this program again in memory mode on `path`: resident bytes before and after, or
// nothing when the child failed.
std::optional<std::pair<qint64, qint64>> memoryInChild(const QString& path) {
    // A fresh process is needed because the parent's heap has already served many decodes and
    // encodes, and its resident size would say little about one data set.
    QProcess child;
    // The link in /proc names the running binary itself, so the child starts whatever argv[0] or
    // the working directory is.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    child.start(QString::fromStdString(self.string()), {QStringLiteral("--memory"), path});
    // -1 waits without a time limit. waitForFinished also returns false when the child never
    // started, so that case ends here too.
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::printf("memory child failed: %s\n", child.readAllStandardOutput().constData());
        return std::nullopt;
    }
    // -1 marks a value not yet seen; a reading in bytes is never negative.
    qint64 before = -1, after = -1;
    // Lines may come in any order. The "entries" line matches neither name, and the empty piece
    // after the last line break has only one part, so both are passed over.
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts[0] == "before")
            before = parts[1].toLongLong();
        if (parts.size() == 2 && parts[0] == "after")
            after = parts[1].toLongLong();
    }
    if (before < 0 || after < 0)
        return std::nullopt;
    return std::pair{before, after};
}

// The same data through Qt's JSON classes, written as a Qt developer plainly would: read the
// document and copy its members into the records, and build a document from the records.
// Nothing is checked; missing members give Qt's defaults.

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    // A missing key reads as Undefined, which is not a string, so missing, null and wrongly typed
    // members all give nothing. An empty string is still a present value.
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// Gives nothing when "unit" is missing or not text; a text is handed to fromRawValue to find the
// matching unit.
std::optional<FoodUnit> optionalUnit(const QJsonObject& object) {
    const QJsonValue value = object.value(QStringLiteral("unit"));
    if (value.isString())
        return fromRawValue<FoodUnit>(value.toString());
    return std::nullopt;
}

// Keeps "no table" apart from "empty table": a missing member gives nothing, while {} gives a map
// that is present but has no values set. The comparison with the generated records depends on this
// difference.
std::optional<NutrientMap> nutrientsFromJson(const QJsonObject& object) {
    const QJsonValue value = object.value(QStringLiteral("nutrition"));
    if (!value.isObject())
        return std::nullopt;
    NutrientMap nutrients;
    const QJsonObject table = value.toObject();
    // A value that is not a number becomes 0 and is still set under its name.
    for (auto it = table.begin(); it != table.end(); ++it)
        nutrients.set(it.key(), it.value().toDouble());
    return nutrients;
}

// Gives one line per array element. An element that is not an object reads as an empty object and
// becomes a line with an empty name and amount 0; it is not skipped.
QList<ShoppingIngredient> shoppingFromJson(const QJsonArray& array) {
    QList<ShoppingIngredient> lines;
    lines.reserve(array.size());
    for (const QJsonValue& value : array) {
        const QJsonObject o = value.toObject();
        ShoppingIngredient line;
        line.name = o.value(QStringLiteral("name")).toString();
        line.amount = o.value(QStringLiteral("amount")).toDouble();
        line.unit = optionalUnit(o);
        lines.append(line);
    }
    return lines;
}

// Used by backupFromJson for each recipe; recipeToJson is the counterpart and must use the same
// keys, or the check against the generated records would fail.
Recipe recipeFromJson(const QJsonObject& o) {
    Recipe recipe;
    recipe.id = o.value(QStringLiteral("id")).toString();
    recipe.name = o.value(QStringLiteral("name")).toString();
    recipe.tag = o.value(QStringLiteral("tag")).toString();
    recipe.time = o.value(QStringLiteral("time")).toDouble();
    recipe.servings = o.value(QStringLiteral("servings")).toDouble();
    // toArray gives an empty array for a missing member, so such a recipe simply gets no
    // ingredients.
    const QJsonArray ingredients = o.value(QStringLiteral("ingredients")).toArray();
    recipe.ingredients.reserve(ingredients.size());
    for (const QJsonValue& value : ingredients) {
        const QJsonObject i = value.toObject();
        Ingredient ingredient;
        ingredient.name = i.value(QStringLiteral("name")).toString();
        ingredient.amount = i.value(QStringLiteral("amount")).toDouble();
        ingredient.kcal = i.value(QStringLiteral("kcal")).toDouble();
        ingredient.nutrition = nutrientsFromJson(i);
        ingredient.unit = optionalUnit(i);
        recipe.ingredients.append(ingredient);
    }
    recipe.steps = optionalString(o, QStringLiteral("steps"));
    recipe.image = optionalString(o, QStringLiteral("image"));
    // Set only from a real boolean. Otherwise the member keeps its initial state, so an explicit
    // false stays distinct from a missing value.
    if (const QJsonValue example = o.value(QStringLiteral("example")); example.isBool())
        recipe.example = example.toBool();
    return recipe;
}

// Mirrors entryToJson key by key. This runs once per diary entry, so it makes up much of the walk
// that main times.
MealEntry entryFromJson(const QJsonObject& o) {
    MealEntry entry;
    entry.id = o.value(QStringLiteral("id")).toString();
    entry.date = o.value(QStringLiteral("date")).toString();
    // An unknown or missing meal falls back to breakfast, so the walk never stops at an entry.
    entry.meal =
        fromRawValue<Meal>(o.value(QStringLiteral("meal")).toString()).value_or(Meal::breakfast);
    entry.name = o.value(QStringLiteral("name")).toString();
    entry.kcal = o.value(QStringLiteral("kcal")).toDouble();
    entry.detail = o.value(QStringLiteral("detail")).toString();
    entry.eaten = o.value(QStringLiteral("eaten")).toBool();
    entry.image = optionalString(o, QStringLiteral("image"));
    entry.recipeId = optionalString(o, QStringLiteral("recipeId"));
    entry.source = optionalString(o, QStringLiteral("source"));
    entry.nutrition = nutrientsFromJson(o);
    // The quantity exists only when the member is an object. Inside it a missing amount becomes 0
    // and an unknown unit becomes g.
    if (const QJsonValue quantity = o.value(QStringLiteral("quantity")); quantity.isObject()) {
        const QJsonObject q = quantity.toObject();
        entry.quantity = MealQuantity{
            q.value(QStringLiteral("amount")).toDouble(),
            fromRawValue<MealQuantity::Unit>(q.value(QStringLiteral("unit")).toString())
                .value_or(MealQuantity::Unit::g)};
    }
    // An empty array still gives a present, empty list; only a missing or wrongly typed member
    // leaves the optional unset.
    if (const QJsonValue lines = o.value(QStringLiteral("shoppingIngredients")); lines.isArray())
        entry.shoppingIngredients = shoppingFromJson(lines.toArray());
    return entry;
}

// Walks the parsed document from the root down and fills one Backup. A null document, as after a
// failed parse, acts as an empty object, so the result then holds only defaults and main's
// comparison shows it.
Backup backupFromJson(const QJsonDocument& document) {
    const QJsonObject root = document.object();
    Backup backup;
    // toInteger reads a 64-bit integer and gives 0 when the member is missing or not a whole
    // number.
    backup.version = root.value(QStringLiteral("version")).toInteger();

    // All profile members are read as text, height, weight and age included; a JSON number in
    // their place would give an empty string.
    const QJsonObject p = root.value(QStringLiteral("profile")).toObject();
    backup.profile.name = p.value(QStringLiteral("name")).toString();
    backup.profile.height = p.value(QStringLiteral("height")).toString();
    backup.profile.weight = p.value(QStringLiteral("weight")).toString();
    backup.profile.age = p.value(QStringLiteral("age")).toString();
    backup.profile.sex = p.value(QStringLiteral("sex")).toString();
    backup.profile.activity = p.value(QStringLiteral("activity")).toString();
    backup.profile.weightGoal = p.value(QStringLiteral("weightGoal")).toString();
    backup.profile.goal = p.value(QStringLiteral("goal")).toString();
    backup.profile.targetWeight = p.value(QStringLiteral("targetWeight")).toString();

    // The size is known from the array, so reserving it once saves the list from growing step by
    // step during the timed walk.
    const QJsonArray recipes = root.value(QStringLiteral("recipes")).toArray();
    backup.recipes.reserve(recipes.size());
    for (const QJsonValue& value : recipes)
        backup.recipes.append(recipeFromJson(value.toObject()));

    const QJsonArray entries = root.value(QStringLiteral("entries")).toArray();
    backup.entries.reserve(entries.size());
    for (const QJsonValue& value : entries)
        backup.entries.append(entryFromJson(value.toObject()));

    // The log is optional as a whole: an empty array gives a present, empty log, a missing member
    // none.
    if (const QJsonValue log = root.value(QStringLiteral("weightLog")); log.isArray()) {
        QList<Measurement> measurements;
        for (const QJsonValue& value : log.toArray()) {
            const QJsonObject m = value.toObject();
            measurements.append({m.value(QStringLiteral("date")).toString(),
                                 m.value(QStringLiteral("weight")).toDouble()});
        }
        backup.weightLog = measurements;
    }

    if (const QJsonValue list = root.value(QStringLiteral("shoppingList")); list.isObject()) {
        const QJsonObject s = list.toObject();
        ShoppingSelection selection;
        selection.start = s.value(QStringLiteral("start")).toString();
        selection.end = s.value(QStringLiteral("end")).toString();
        const QJsonObject checked = s.value(QStringLiteral("checked")).toObject();
        // Each member of "checked" is a pair of name and number, copied into the selection's map;
        // a value that is not a number becomes 0.
        for (auto it = checked.begin(); it != checked.end(); ++it)
            selection.checked.insert(it.key(), it.value().toDouble());
        backup.shoppingList = selection;
    }
    return backup;
}

// An unset value leaves the key out and writes no null, which optionalString reads back as unset.
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& text) {
    if (text)
        object.insert(key, *text);
}

void insertUnit(QJsonObject& object, const std::optional<FoodUnit>& unit) {
    if (unit)
        object.insert(QStringLiteral("unit"), rawValue(*unit));
}

// Writes {} for a map that is present but empty, and no key for an unset one, so nutrientsFromJson
// can restore either state.
void insertNutrients(QJsonObject& object, const std::optional<NutrientMap>& nutrients) {
    if (!nutrients)
        return;
    QJsonObject table;
    nutrients->forEach([&](QStringView name, double grams) { table.insert(name, grams); });
    object.insert(QStringLiteral("nutrition"), table);
}

// Builds the object that recipeFromJson reads. The order of the inserts does not decide the order
// in the output, because QJsonObject keeps its keys sorted.
QJsonObject recipeToJson(const Recipe& recipe) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), recipe.id);
    o.insert(QStringLiteral("name"), recipe.name);
    o.insert(QStringLiteral("tag"), recipe.tag);
    o.insert(QStringLiteral("time"), recipe.time);
    o.insert(QStringLiteral("servings"), recipe.servings);
    QJsonArray ingredients;
    for (const Ingredient& ingredient : recipe.ingredients) {
        QJsonObject i;
        i.insert(QStringLiteral("name"), ingredient.name);
        i.insert(QStringLiteral("amount"), ingredient.amount);
        i.insert(QStringLiteral("kcal"), ingredient.kcal);
        insertNutrients(i, ingredient.nutrition);
        insertUnit(i, ingredient.unit);
        ingredients.append(i);
    }
    o.insert(QStringLiteral("ingredients"), ingredients);
    insertOptional(o, QStringLiteral("steps"), recipe.steps);
    insertOptional(o, QStringLiteral("image"), recipe.image);
    // Written for false as well as true; the test is whether a value is present, not what it is.
    if (recipe.example)
        o.insert(QStringLiteral("example"), *recipe.example);
    return o;
}

// The counterpart of entryFromJson. Plain members are always written, even when empty or 0, and
// optional ones only when set.
QJsonObject entryToJson(const MealEntry& entry) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), entry.id);
    o.insert(QStringLiteral("date"), entry.date);
    // Enums are stored as their raw text, which fromRawValue turns back into the enum on reading.
    o.insert(QStringLiteral("meal"), rawValue(entry.meal));
    o.insert(QStringLiteral("name"), entry.name);
    o.insert(QStringLiteral("kcal"), entry.kcal);
    o.insert(QStringLiteral("detail"), entry.detail);
    o.insert(QStringLiteral("eaten"), entry.eaten);
    insertOptional(o, QStringLiteral("image"), entry.image);
    insertOptional(o, QStringLiteral("recipeId"), entry.recipeId);
    insertOptional(o, QStringLiteral("source"), entry.source);
    insertNutrients(o, entry.nutrition);
    if (entry.quantity) {
        QJsonObject q;
        q.insert(QStringLiteral("amount"), entry.quantity->amount);
        q.insert(QStringLiteral("unit"), rawValue(entry.quantity->unit));
        o.insert(QStringLiteral("quantity"), q);
    }
    // A list that is present but empty is written as [], so it does not read back as a missing
    // one.
    if (entry.shoppingIngredients) {
        QJsonArray lines;
        for (const ShoppingIngredient& line : *entry.shoppingIngredients) {
            QJsonObject l;
            l.insert(QStringLiteral("name"), line.name);
            l.insert(QStringLiteral("amount"), line.amount);
            insertUnit(l, line.unit);
            lines.append(l);
        }
        o.insert(QStringLiteral("shoppingIngredients"), lines);
    }
    return o;
}

// Puts the whole tree together in memory, children before parents, since insert stores the object
// as it is at that moment and later changes to the local variable would not reach the document.
QJsonDocument backupToJson(const Backup& backup) {
    QJsonObject root;
    root.insert(QStringLiteral("version"), backup.version);

    QJsonObject profile;
    profile.insert(QStringLiteral("name"), backup.profile.name);
    profile.insert(QStringLiteral("height"), backup.profile.height);
    profile.insert(QStringLiteral("weight"), backup.profile.weight);
    profile.insert(QStringLiteral("age"), backup.profile.age);
    profile.insert(QStringLiteral("sex"), backup.profile.sex);
    profile.insert(QStringLiteral("activity"), backup.profile.activity);
    profile.insert(QStringLiteral("weightGoal"), backup.profile.weightGoal);
    profile.insert(QStringLiteral("goal"), backup.profile.goal);
    profile.insert(QStringLiteral("targetWeight"), backup.profile.targetWeight);
    root.insert(QStringLiteral("profile"), profile);

    QJsonArray recipes;
    for (const Recipe& recipe : backup.recipes)
        recipes.append(recipeToJson(recipe));
    root.insert(QStringLiteral("recipes"), recipes);

    QJsonArray entries;
    for (const MealEntry& entry : backup.entries)
        entries.append(entryToJson(entry));
    root.insert(QStringLiteral("entries"), entries);

    // Left out entirely when unset, as is the shopping list below, to match what backupFromJson
    // expects.
    if (backup.weightLog) {
        QJsonArray log;
        for (const Measurement& m : *backup.weightLog) {
            QJsonObject o;
            o.insert(QStringLiteral("date"), m.date);
            o.insert(QStringLiteral("weight"), m.weight);
            log.append(o);
        }
        root.insert(QStringLiteral("weightLog"), log);
    }

    if (backup.shoppingList) {
        QJsonObject checked;
        for (auto it = backup.shoppingList->checked.begin();
             it != backup.shoppingList->checked.end(); ++it)
            checked.insert(it.key(), it.value());
        QJsonObject list;
        list.insert(QStringLiteral("start"), backup.shoppingList->start);
        list.insert(QStringLiteral("end"), backup.shoppingList->end);
        list.insert(QStringLiteral("checked"), checked);
        root.insert(QStringLiteral("shoppingList"), list);
    }
    return QJsonDocument(root);
}

void row(const char* label, double ms) {
    std::printf("  %-52s %10.1f ms\n", label, ms);
}

// One goal line: PASS or MISS, the measured ratio and the goal.
void goal(const char* label, double value, bool atMost, double limit) {
    // The limit itself passes in both directions. With "at most 4", 4.0 is a PASS and 4.1 a MISS;
    // with "at least 8", 7.9 is a MISS.
    const bool met = atMost ? value <= limit : value >= limit;
    std::printf("  %s  %-44s %7.2f  (goal %s %.1f)\n", met ? "PASS" : "MISS", label, value,
                atMost ? "<=" : ">=", limit);
}

} // namespace

// Runs as parent or as child, depending on the arguments. The parent prepares the file, times each
// step, checks the results for equality, and only then prints the table, the ratios and the goals.
int main(int argc, char** argv) {
    int runs = 7;
    QString parent = QDir::tempPath();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The child returns here, before any temporary directory or data set is created, so its
        // memory reading starts from an almost empty process.
        if (arg == "--memory" && i + 1 < argc)
            return measureMemory(QString::fromLocal8Bit(argv[i + 1]));
        // atoi gives 0 for text that is not a number, and max raises that to 1, so at least one
        // run takes place. An option without its value falls through to the usage message.
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--dir" && i + 1 < argc)
            parent = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--dir DIR]\n", argv[0]);
            return 2;
        }
    }

    // The six X are replaced by random characters. The directory and the file in it are removed
    // when this object is destroyed, so it has to live until the memory child has finished.
    QTemporaryDir dir(parent + QStringLiteral("/bench_diaryfile-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory under %s\n", qPrintable(parent));
        return 2;
    }
    const QString path = dir.filePath(QStringLiteral("Diary.json"));

    // The data set and its file.
    auto start = Clock::now();
    Backup generated = largeDiary();
    const double generateMs = msSince(start);
    // Only reported below: a data set that fails validation does not stop the run here.
    const auto checked = generated.validated();
    // The reference for later checks: the bytes read back and the bytes encoded again are both
    // compared with it.
    QByteArray encoded = encodeBackup(generated);
    if (!Storage().writeAtomically(path, encoded)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }
    // Sizes here count in millions of bytes, and the memory goal uses the same unit. 30000000
    // bytes are 30.00 MB but 28.61 MiB.
    const double fileMB = encoded.size() / 1e6;

    std::printf("Diary file benchmark: median of %d runs each\n", runs);
    // Dereferences weightLog unchecked, which relies on largeDiary always filling it.
    std::printf("  data set: %lld recipes, %lld entries, %lld measurements (built in %.0f ms); "
                "passes validation: %s\n",
                (long long)generated.recipes.size(), (long long)generated.entries.size(),
                (long long)generated.weightLog->size(), generateMs,
                checked ? "yes" : qPrintable(QStringLiteral("NO: ") + checked.error().message));
    std::printf("  file: %s\n  size: %lld bytes = %.2f MB (%.2f MiB)\n", qPrintable(path),
                (long long)encoded.size(), fileMB, encoded.size() / 1048576.0);
    struct statfs fs {};
    if (::statfs(QFile::encodeName(dir.path()).constData(), &fs) == 0 &&
        long(fs.f_type) == tmpfsMagic)
        std::printf("  note: the directory is on tmpfs (memory); cold reads are not cold, "
                    "use --dir on a disk\n");

    // (a) Reading the file's bytes.
    QByteArray bytes;
    // The first function prepares a run and the second is the measured work. Here the preparation
    // reads the file once to fill the page cache, then drops the buffer so that freeing it is not
    // part of the timing.
    const double readWarm = medianMs(
        runs,
        [&] {
            bytes = readFile(path);
            bytes = {};
        },
        [&] { bytes = readFile(path); });
    std::string dropMethod;
    // Keeps the largest share seen over the runs, so one run in which the pages stayed cached
    // shows up in the report.
    double cachedAfterDrop = 0;
    const double readCold = medianMs(
        runs,
        [&] {
            bytes = {};
            dropMethod = dropFromCache(path);
            cachedAfterDrop = std::max(cachedAfterDrop, cachedShare(path));
        },
        [&] { bytes = readFile(path); });
    // bytes still holds the last cold read, and it is also the input for the decoding and
    // QJsonDocument measurements below.
    const bool bytesMatch = bytes == encoded;
    std::printf("  page cache dropped by: %s; share of the file still cached after dropping: "
                "%.1f %%\n",
                dropMethod.c_str(), 100 * cachedAfterDrop);
    std::printf("  file read back equals the encoded bytes: %s\n\n", bytesMatch ? "yes" : "NO");

    // (b) Decoding and validation into records.
    std::vector<double> decodeTimes, validateTimes, bothTimes;
    bool decodedOk = true, roundTrip = true;
    for (int i = 0; i < runs; ++i) {
        // A hand-written loop in place of medianMs, since one pass has to yield two separate times
        // and their sum. The results are destroyed after the last time stamp, so freeing them is
        // not counted.
        const auto t0 = Clock::now();
        auto decoded = decodeBackup(bytes);
        const auto t1 = Clock::now();
        // Starts as an error, so that a failed decoding leaves no value here and the pass counts
        // as failed.
        std::expected<Backup, AppError> valid = std::unexpected(AppError{});
        if (decoded)
            valid = decoded->validated();
        const auto t2 = Clock::now();
        decodeTimes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        validateTimes.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        bothTimes.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        // Any failed run clears decodedOk, but the message is printed for the first run only.
        if (!decoded || !valid) {
            decodedOk = false;
            if (i == 0)
                std::printf("  decoding or validation FAILED: %s\n",
                            qPrintable(decoded ? valid.error().message : decoded.error().message));
        } else if (i == 0) {
            // Compared once, outside the timed span, as a full comparison of the data set is long
            // and later runs decode the same bytes.
            roundTrip = *valid == generated;
        }
    }
    const double decode = median(decodeTimes);
    const double validate = median(validateTimes);
    const double decodeValidate = median(bothTimes);
    // The same on one thread: the reading and writing code alone, without the second core.
    constexpr qsizetype never = std::numeric_limits<qsizetype>::max();
    const JsonThreads oneThread{never, never};
    // A QByteArrayView carries no capacity, so the spare room behind the text is worked out from
    // the QByteArray and passed along. With size 1000, a capacity of 1064 gives true and 1063
    // gives false.
    const bool padded = bytes.capacity() - bytes.size() >= 64;
    // Both results are destroyed inside the lambda, so this time includes freeing the records,
    // unlike the loop above.
    const double decodeValidateOneThread = medianMs(runs, [&] {
        if (auto decoded = decodeBackup(QByteArrayView(bytes), padded, oneThread))
            (void)decoded->validated();
    });

    // (c) Encoding.
    QByteArray output;
    // The old output is released in the preparation, so the measured part does not pay for freeing
    // it.
    const double encode = medianMs(
        runs, [&] { output = {}; }, [&] { output = encodeBackup(generated); });
    const double encodeOneThread = medianMs(
        runs, [&] { output = {}; }, [&] { output = encodeBackup(generated, oneThread); });
    // output now comes from the one-thread run while encoded came from the default call, so this
    // also shows that the number of threads does not change the bytes.
    const bool sameBytes = output == encoded;

    // (d) The durable atomic write of those bytes, as the store writes.
    Storage storage;
    // The write stands left of && below on purpose: the other way round, one failure would skip
    // the remaining writes and leave their timings near zero.
    bool writeOk = true;
    const double write =
        medianMs(runs, [&] { writeOk = storage.writeAtomically(path, output) && writeOk; });

    // (e) The same through QJsonDocument: file bytes to records and records to file bytes.
    QJsonDocument document;
    QJsonParseError parseError{};
    Backup qtRecords;
    // parseError is overwritten by each parse, so the check further down sees the outcome of the
    // latest one.
    const double qtParse = medianMs(
        runs, [&] { document = {}; },
        [&] { document = QJsonDocument::fromJson(bytes, &parseError); });
    // Walks the document left by the last parse above, so this time contains no parsing.
    const double qtWalk = medianMs(
        runs, [&] { qtRecords = {}; }, [&] { qtRecords = backupFromJson(document); });
    // Parse and walk timed together; this is the figure set against decodeBackup plus validated()
    // in the ratios and goals.
    const double qtRead = medianMs(
        runs,
        [&] {
            document = {};
            qtRecords = {};
        },
        [&] {
            document = QJsonDocument::fromJson(bytes, &parseError);
            qtRecords = backupFromJson(document);
        });
    const bool qtParsed = parseError.error == QJsonParseError::NoError && !document.isNull();
    // Guards the comparison of speeds: if the walk missed a member, it would be doing less work
    // than the app's own decoder.
    const bool qtSameRecords = qtRecords == generated;
    qtRecords = {};
    // The document from the last run stays in place, as the toJson measurement below needs it.
    const double qtBuild = medianMs(
        runs, [&] { document = {}; }, [&] { document = backupToJson(generated); });
    QByteArray qtOutput;
    const double qtSerialise = medianMs(
        runs, [&] { qtOutput = {}; }, [&] { qtOutput = document.toJson(QJsonDocument::Indented); });
    // Builds and serialises in one go. The temporary document is destroyed within the measured
    // part, so its release counts here.
    const double qtWrite = medianMs(
        runs,
        [&] {
            document = {};
            qtOutput = {};
        },
        [&] { qtOutput = backupToJson(generated).toJson(QJsonDocument::Indented); });
    // Compared as records, not as bytes, since QJsonDocument orders keys and lays out text in its
    // own way.
    const auto qtReadBack = decodeBackup(qtOutput);
    const bool qtOutputSame = qtReadBack && *qtReadBack == generated;

    row("(a) Storage::readFile, page cache warm", readWarm);
    row("(a) Storage::readFile, page cache cold", readCold);
    row("(b) decodeBackup", decode);
    row("(b) validated()", validate);
    row("(b) decodeBackup + validated()", decodeValidate);
    row("(b) decodeBackup + validated(), one thread", decodeValidateOneThread);
    row("(c) encodeBackup", encode);
    row("(c) encodeBackup, one thread", encodeOneThread);
    row("(d) Storage::writeAtomically", write);
    row("(e) QJsonDocument::fromJson", qtParse);
    row("(e) QJsonDocument walked into the records", qtWalk);
    row("(e) QJsonDocument::fromJson + walk into the records", qtRead);
    row("(e) records into a QJsonDocument", qtBuild);
    row("(e) QJsonDocument::toJson(Indented)", qtSerialise);
    row("(e) records into a QJsonDocument + toJson(Indented)", qtWrite);
    std::printf("\n  decoded data set equals the generated one: %s\n",
                decodedOk && roundTrip ? "yes" : "NO");
    std::printf("  encoding is deterministic (same bytes as the file): %s\n",
                sameBytes ? "yes" : "NO");
    std::printf("  atomic writes succeeded: %s\n", writeOk ? "yes" : "NO");
    std::printf("  QJsonDocument parsed the file: %s; its walk gives the generated records: %s\n",
                qtParsed ? "yes" : qPrintable(parseError.errorString()),
                qtSameRecords ? "yes" : "NO");
    std::printf("  QJsonDocument output from the records (%.2f MB) decodes to them: %s\n",
                qtOutput.size() / 1e6, qtOutputSame ? "yes" : "NO");

    // The ratio is theirs divided by ours, so above 1 the app's own code is faster: 900 ms against
    // 100 ms prints 9.0x.
    std::printf("\nOurs against QJsonDocument (ms)%28s %10s %10s %8s\n", "", "ours", "theirs",
                "ratio");
    std::printf("  %-56s %10.1f %10.1f %7.1fx\n", "file bytes to checked records", decodeValidate,
                qtRead, qtRead / decodeValidate);
    std::printf("  %-56s %10.1f %10.1f %7.1fx\n", "  ours on one thread", decodeValidateOneThread,
                qtRead, qtRead / decodeValidateOneThread);
    std::printf("  %-56s %10.1f %10.1f %7.1fx\n", "records to file bytes", encode, qtWrite,
                qtWrite / encode);
    std::printf("  %-56s %10.1f %10.1f %7.1fx\n", "  ours on one thread", encodeOneThread, qtWrite,
                qtWrite / encodeOneThread);

    // Memory of the decoded data set, in a fresh process with only that data set alive.
    document = {};
    // Emptying these large buffers leaves more memory free for the child. It must come after the
    // last comparison and printout that uses them.
    qtOutput = {};
    output = {};
    bytes = {};
    encoded = {};
    generated = {};
    malloc_trim(0);
    // Reads the file at path, whose content is now what the write benchmark last stored there.
    const auto memory = memoryInChild(path);
    double memoryRatio = -1;
    if (memory) {
        // The growth between the two readings is the cost of the data set alone. From 20 MB to 65
        // MB with a file of 30 MB gives 45 / 30 = 1.5, within the goal of 2.
        const qint64 delta = memory->second - memory->first;
        memoryRatio = delta / 1e6 / fileMB;
        std::printf("\n  resident memory (child process, after malloc_trim): before decoding "
                    "%.1f MB, with the data set %.1f MB, delta %.1f MB\n",
                    memory->first / 1e6, memory->second / 1e6, delta / 1e6);
    }

    std::printf("\nGoals (file %.2f MB)\n", fileMB);
    // Uses the cold read, since the first start after a boot finds nothing in the page cache. At
    // 40 ms for the read, decoding and validation may take up to 160 ms.
    goal("decode+validate / cold read", decodeValidate / readCold, true, 4);
    goal("QJsonDocument parse + walk / decode+validate", qtRead / decodeValidate, false, 8);
    goal("QJsonDocument build + toJson / encode", qtWrite / encode, false, 8);
    goal("encode / durable write", encode / write, true, 1.5);
    // A failed child is reported as a MISS, so a missing measurement cannot pass for a met goal.
    if (memory)
        goal("decoded data set memory / file size", memoryRatio, true, 2);
    else
        std::printf("  MISS  decoded data set memory / file size: not measured\n");
    return 0;
}
