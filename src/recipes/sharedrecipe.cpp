/*
 * Turns a recipe into its JSON exchange form and back. Outward, from() copies the shared fields,
 * encoded() runs write() and checks the size, and exportFile() stores the bytes. Inward, read()
 * caps the bytes taken from the file, decode() checks only the shape of the JSON, and makeRecipe()
 * checks the content. A decoded value therefore counts as a usable recipe only once makeRecipe()
 * has accepted it.
 */
#include "sharedrecipe.h"

#include "backup.h"
#include "ids.h"
#include "ingredientjson.h"
#include "jsonreader.h"
#include "jsonwriter.h"

#include <QDir>
#include <QTextBoundaryFinder>

namespace {

// Equal to RecipeDraft::nameLength; a lower value here would refuse names the recipe editor
// accepts.
constexpr qsizetype nameLimit = 100;

// The number of user-perceived characters (grapheme clusters) in `text`.
qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each step moves to the end of one cluster, so "e" plus a combining accent counts once; at
    // the end of the text, or at once for an empty one, the result is -1.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace

SharedRecipe SharedRecipe::from(const Recipe& recipe) {
    SharedRecipe shared;
    // Filled by position: name and tag share a type, as do time and servings, so a swap would
    // still compile.
    shared.recipe = {recipe.name,     recipe.tag,         recipe.time,
                     recipe.servings, recipe.ingredients, recipe.steps};
    return shared;
}

void SharedRecipe::write(JsonWriter& w) const {
    w.beginObject();
    w.key("format");
    w.value(QStringView(format));
    w.key("version");
    w.value(version);
    w.key("recipe");
    w.beginObject();
    w.key("name");
    w.value(QStringView(recipe.name));
    w.key("tag");
    w.value(QStringView(recipe.tag));
    w.key("time");
    w.value(recipe.time);
    w.key("servings");
    w.value(recipe.servings);
    w.key("ingredients");
    w.beginArray();
    for (const Ingredient& ingredient : recipe.ingredients)
        encodeIngredient(w, ingredient);
    w.endArray();
    // Absent steps leave the key out, which decode() reads back as absent; a present but empty
    // text is still written.
    if (recipe.steps) {
        w.key("steps");
        w.value(QStringView(*recipe.steps));
    }
    w.endObject();
    w.endObject();
}

std::expected<QByteArray, AppError> SharedRecipe::encoded() const {
    JsonWriter w = JsonWriter::compact();
    write(w);
    QByteArray bytes = w.take();
    // Counts encoded bytes, not characters: 524288 pass, 524289 fail.
    if (bytes.size() > sizeLimit)
        return std::unexpected(AppError{RecipeFileError::tooLarge});
    return bytes;
}

std::expected<SharedRecipe, AppError> SharedRecipe::decode(QByteArrayView json) {
    const auto document = JsonDocument::parse(json);
    if (!document)
        return std::unexpected(document.error());
    // The root element points into `document`, which has to live until this call returns.
    return decode(document->root());
}

std::expected<SharedRecipe, AppError> SharedRecipe::decode(simdjson::dom::element value) {
    // Both readers and the ingredient decoder report into this one context, so a single test at
    // the end covers all members.
    JsonContext context;
    const JsonPath root;
    const JsonObjectReader r(value, root, context);
    SharedRecipe shared;
    shared.format = r.requiredString("format");
    shared.version = r.requiredInteger("version");
    if (const auto payload = r.requiredObject("recipe")) {
        const JsonPath path = root.member("recipe");
        const JsonObjectReader p(*payload, path, context);
        shared.recipe.name = p.requiredString("name");
        shared.recipe.tag = p.requiredString("tag");
        shared.recipe.time = p.requiredNumber("time");
        shared.recipe.servings = p.requiredNumber("servings");
        if (const auto items = p.requiredArray("ingredients")) {
            const JsonPath itemsPath = path.member("ingredients");
            qsizetype index = 0;
            for (const simdjson::dom::element item : *items) {
                const JsonPath itemPath = itemsPath.element(index++);
                shared.recipe.ingredients.append(decodeIngredient(item, itemPath, context));
                // A failure recorded before the loop also ends it, after the first ingredient.
                if (context.failed())
                    break;
            }
        }
        shared.recipe.steps = p.optionalString("steps");
    }
    if (context.failed())
        return std::unexpected(context.error());
    return shared;
}

std::expected<Recipe, AppError> SharedRecipe::read(const QString& path, Storage storage) {
    // Desktop systems grant access to a picked file without a scope to open and close.
    const auto bytes = storage.readAtMost(path, sizeLimit + 1);
    if (!bytes)
        return std::unexpected(bytes.error().error);
    if (bytes->size() > sizeLimit)
        return std::unexpected(AppError{RecipeFileError::tooLarge});
    const auto shared = decode(*bytes);
    if (!shared)
        return std::unexpected(AppError{RecipeFileError::invalid});
    return shared->makeRecipe();
}

std::expected<Recipe, AppError> SharedRecipe::makeRecipe() const {
    const auto invalid = std::unexpected(AppError{RecipeFileError::invalid});
    // decode() accepts any text and integer here, so a version 2 file is first refused at this
    // point.
    if (format != QLatin1StringView(formatTag.data(), qsizetype(formatTag.size())) || version != 1)
        return invalid;
    // Trimmed before counting: 100 characters with a space at each end pass.
    const QString name = recipe.name.trimmed();
    if (name.isEmpty() || graphemeCount(name) > nameLimit)
        return invalid;
    for (const Ingredient& ingredient : recipe.ingredients)
        if (ingredient.name.trimmed().isEmpty())
            return invalid;

    Recipe made;
    // Importing the same file twice gives two recipes with different ids.
    made.id = newId();
    made.name = name;
    made.tag = recipe.tag;
    made.time = recipe.time;
    made.servings = recipe.servings;
    made.ingredients = recipe.ingredients;
    made.steps = recipe.steps;

    // The data set's rules decide the limits of the recipe's numbers and ingredients.
    Backup alone = Backup::empty();
    alone.recipes = {made};
    // Used only as a yes or no; the recipe returned is `made`, not the validated copy.
    if (!alone.validated())
        return invalid;
    return made;
}

std::expected<QString, AppError> SharedRecipe::exportFile(Storage storage,
                                                          const QString& temporaryDirectory) const {
    const auto bytes = encoded();
    if (!bytes)
        return std::unexpected(bytes.error());
    // The file name is fixed, so a folder per export keeps a later one from overwriting an earlier
    // one.
    const QString folder = QDir(temporaryDirectory).filePath(newId());
    if (auto made = storage.createDirectory(folder); !made)
        return std::unexpected(made.error());
    const QString file = QDir(folder).filePath(fileName.toString());
    if (auto written = storage.writeAtomically(file, *bytes); !written)
        return std::unexpected(written.error());
    return file;
}
