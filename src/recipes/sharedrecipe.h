#pragma once

#include "apperror.h"
#include "jsonreader.h"
#include "recipe.h"
#include "storage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <expected>
#include <optional>

class JsonWriter;

// The exchange form of one recipe: the content of a recipe file ("Kostkladde-Rezept.json")
// and the recipe inside a friends delivery. It carries what another person needs to cook and
// plan the recipe; the id, the image and the sample flag stay behind.
struct SharedRecipe {
    // The recipe content; units as in Recipe (time in minutes, amounts in g or ml).
    struct Payload {
        QString name;
        QString tag;
        double time = 0;
        double servings = 1;
        QList<Ingredient> ingredients;
        std::optional<QString> steps;

        bool operator==(const Payload&) const = default;
    };

    static constexpr std::string_view formatTag = "kostkladde-recipe";
    // The largest recipe file, for writing and for reading.
    static constexpr qint64 sizeLimit = 524288;
    static constexpr QStringView fileName = u"Kostkladde-Rezept.json";

    QString format = QString::fromLatin1(formatTag.data(), qsizetype(formatTag.size()));
    qint64 version = 1;
    Payload recipe;

    // The shared form of `recipe`: its name, tag, time, servings, ingredients and steps.
    static SharedRecipe from(const Recipe& recipe);

    // Compact JSON (members in the order format, version, recipe; name, tag, time, servings,
    // ingredients, steps), or "Die Rezeptdatei ist zu groß." above the size limit.
    [[nodiscard]] std::expected<QByteArray, AppError> encoded() const;
    // Writes the value into `writer`, as encoded() does, without the size limit.
    void write(JsonWriter& writer) const;

    // Reads the JSON form strictly: every member with its exact type, "steps" may be missing
    // or null, other members are ignored. A failure names what was wrong and where.
    [[nodiscard]] static std::expected<SharedRecipe, AppError> decode(QByteArrayView json);
    // The same for a document parsed elsewhere.
    [[nodiscard]] static std::expected<SharedRecipe, AppError> decode(simdjson::dom::element root);

    // Reads a recipe file the user picked: at most one byte more than the size limit, then
    // decode() and makeRecipe(). A file that cannot be opened or read gives the storage's
    // message; a larger file "Die Rezeptdatei ist zu groß."; anything else that is wrong
    // "Diese Datei enthält kein gültiges Kostkladde-Rezept.".
    [[nodiscard]] static std::expected<Recipe, AppError> read(const QString& path,
                                                              Storage storage = Storage());

    // A new recipe of the diary with a fresh id and the trimmed name, when the value is a
    // supported recipe that passes the data set's validation; otherwise
    // "Diese Datei enthält kein gültiges Kostkladde-Rezept.".
    [[nodiscard]] std::expected<Recipe, AppError> makeRecipe() const;

    // Writes encoded() as "Kostkladde-Rezept.json" into a new folder named by a fresh id
    // inside `temporaryDirectory`, for the share function, and returns the file's path.
    [[nodiscard]] std::expected<QString, AppError>
    exportFile(Storage storage = Storage(),
               const QString& temporaryDirectory = Storage::temporaryDirectory()) const;

    bool operator==(const SharedRecipe&) const = default;
};

// The user-facing failures of recipe files.
namespace RecipeFileError {
inline const QString tooLarge = QStringLiteral("Die Rezeptdatei ist zu groß.");
inline const QString invalid =
    QStringLiteral("Diese Datei enthält kein gültiges Kostkladde-Rezept.");
} // namespace RecipeFileError
