#pragma once

#include "diary.h"
#include "ingredientdraftmodel.h"
#include "productamount.h"
#include "productfields.h"
#include "recipedraft.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The logic of the recipe editor sheet: a new recipe, or the recipe of the store with id
// `recipeId`, as typed input; ingredients are typed or taken from the product form. Shows
// energy (kcal) and nutrients (g) per portion while the input is valid; save() writes the
// recipe into the store and the sheet closes on finished().
class RecipeEditorScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    // The edited recipe's id; empty for a new recipe.
    Q_PROPERTY(QString recipeId READ recipeId WRITE setRecipeId NOTIFY recipeChanged)
    Q_PROPERTY(QString title READ title NOTIFY recipeChanged)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY inputChanged)
    Q_PROPERTY(QString servings READ servings WRITE setServings NOTIFY inputChanged)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY inputChanged)
    Q_PROPERTY(QString tag READ tag WRITE setTag NOTIFY inputChanged)
    Q_PROPERTY(QString steps READ steps WRITE setSteps NOTIFY inputChanged)
    Q_PROPERTY(IngredientDraftModel* ingredients READ ingredients CONSTANT)
    // The product sheet "Produkt als Zutat" is shown.
    Q_PROPERTY(bool findingProduct READ findingProduct WRITE setFindingProduct NOTIFY
                   findingProductChanged)

    // Derived from the input: whether it makes a valid recipe, and then its kcal per portion
    // ("350 kcal") and its nutrients per portion (raw value → grams; empty when unknown).
    Q_PROPERTY(bool canSave READ canSave NOTIFY draftChanged)
    Q_PROPERTY(QString kcalPerServingText READ kcalPerServingText NOTIFY draftChanged)
    Q_PROPERTY(QVariantMap nutrientValues READ nutrientValues NOTIFY draftChanged)

public:
    explicit RecipeEditorScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    // Setting the store or the recipe id starts the input afresh, as start() does.
    void setDiary(Diary* diary);
    QString recipeId() const { return m_recipeId; }
    void setRecipeId(const QString& id);
    // The recipe being edited, as the store held it at start(); absent for a new recipe.
    const std::optional<Recipe>& editedRecipe() const { return m_edited; }
    QString title() const;

    const RecipeDraft& draft() const { return m_draft; }
    QString name() const { return m_draft.name; }
    void setName(const QString& text);
    QString servings() const { return m_draft.servings; }
    void setServings(const QString& text);
    QString time() const { return m_draft.time; }
    void setTime(const QString& text);
    QString tag() const { return m_draft.tag; }
    void setTag(const QString& text);
    QString steps() const { return m_draft.steps; }
    void setSteps(const QString& text);
    IngredientDraftModel* ingredients() { return &m_ingredients; }
    bool findingProduct() const { return m_findingProduct; }
    void setFindingProduct(bool on);

    // The recipe the input stands for; absent while anything is invalid.
    const std::optional<Recipe>& recipe() const { return m_recipe; }
    bool canSave() const { return m_recipe.has_value(); }
    QString kcalPerServingText() const;
    QVariantMap nutrientValues() const;

    // Takes the input from the edited recipe (looked up in the store by `recipeId`), or the
    // start values of a new recipe when there is none; the product sheet is closed.
    Q_INVOKABLE void start();

    // Edits of one ingredient row, by its id; an unknown id changes nothing.
    Q_INVOKABLE void setIngredientName(const QString& id, const QString& text);
    Q_INVOKABLE void setIngredientAmount(const QString& id, const QString& text);
    Q_INVOKABLE void setIngredientKcal(const QString& id, const QString& text);
    // 0 g, 1 ml, 2 open.
    Q_INVOKABLE void setIngredientUnit(const QString& id, int unitIndex);
    // One nutrient input by the nutrient's raw value, as NutritionInputs reports typing.
    Q_INVOKABLE void setIngredientNutrient(const QString& id, const QString& rawValue,
                                           const QString& text);
    // "Zutat hinzufügen": an empty row at the end.
    Q_INVOKABLE void addIngredient();
    // "Zutat entfernen".
    Q_INVOKABLE void removeIngredient(const QString& id);

    // The product form's "Übernehmen": the product becomes an ingredient row in place of the
    // rows nothing was typed into, and the product sheet closes. False when the form holds
    // no product.
    Q_INVOKABLE bool takeProduct(ProductFields* fields);
    void takeProduct(const ProductAmount& product);
    // The ingredient row for a product: its values as input texts, unit g or ml when the
    // product's unit is "g" or "ml".
    static IngredientDraft ingredientDraft(const ProductAmount& product);

    // "Speichern": writes the recipe in place of the edited one (same position) or at the end
    // and emits finished(). False, with the input kept, when the input is invalid or the
    // store refuses the change (the store then shows its message).
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void diaryChanged();
    void recipeChanged();
    void inputChanged();
    void findingProductChanged();
    void draftChanged();
    // The recipe was saved: the sheet closes.
    void finished();

private:
    // Replaces the input, updates the rows and the derived values.
    void update(RecipeDraft next);
    // One typed text of the recipe (name, portions, minutes, category or steps) changed.
    void setText(QString RecipeDraft::*field, const QString& text);
    // Applies `edit` to the ingredient row with id `id`.
    template <typename Edit> void editIngredient(const QString& id, Edit edit);

    QPointer<Diary> m_diary;
    QString m_recipeId;
    std::optional<Recipe> m_edited;
    RecipeDraft m_draft;
    IngredientDraftModel m_ingredients;
    bool m_findingProduct = false;
    std::optional<Recipe> m_recipe;
};
