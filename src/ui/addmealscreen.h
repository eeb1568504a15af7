#pragma once

#include "diary.h"
#include "productamount.h"
#include "productfields.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The logic of the add-meal sheet: one new entry for the diary, planned from a recipe with a
// number of portions or from a product of the product form. The opener sets the start values
// (day, meal, recipe, mode and a barcode to look up); the sheet closes once add() succeeds.
class AddMealScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY inputChanged)
    Q_PROPERTY(int meal READ mealIndex WRITE setMealIndex NOTIFY inputChanged)
    Q_PROPERTY(QString recipe READ recipe WRITE setRecipe NOTIFY inputChanged)
    Q_PROPERTY(bool useProduct READ useProduct WRITE setUseProduct NOTIFY inputChanged)
    // Its own signal: the product form takes the code while product mode is being turned on.
    Q_PROPERTY(
        QString barcodeToLookup READ barcodeText WRITE setBarcodeText NOTIFY barcodeToLookupChanged)
    Q_PROPERTY(QString portions READ portions WRITE setPortions NOTIFY inputChanged)
    Q_PROPERTY(bool eaten READ eaten WRITE setEaten NOTIFY inputChanged)

    // The meal picker: the four meal titles in meal order.
    Q_PROPERTY(QStringList mealTitles READ mealTitles CONSTANT)
    // The recipe picker: "Auswählen" first, then the recipes' names in stored order, and the
    // position of the chosen recipe in that list (0 when none is chosen).
    Q_PROPERTY(QStringList recipeTitles READ recipeTitles NOTIFY recipesChanged)
    Q_PROPERTY(int recipeIndex READ recipeIndex NOTIFY resultChanged)
    // The result for the chosen recipe and portion count; absent (false, "", {}) otherwise.
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(QString kcalText READ kcalText NOTIFY resultChanged)
    Q_PROPERTY(QVariantMap nutrientValues READ nutrientValues NOTIFY resultChanged)

public:
    explicit AddMealScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);
    Meal meal() const { return m_meal; }
    int mealIndex() const { return int(m_meal); }
    void setMeal(Meal meal);
    void setMealIndex(int meal);
    QString recipe() const { return m_recipe; }
    void setRecipe(const QString& id);
    bool useProduct() const { return m_useProduct; }
    void setUseProduct(bool on);
    const std::optional<QString>& barcodeToLookup() const { return m_barcodeToLookup; }
    QString barcodeText() const { return m_barcodeToLookup.value_or(QString()); }
    // An empty text means no barcode.
    void setBarcodeText(const QString& code);
    QString portions() const { return m_portions; }
    void setPortions(const QString& text);
    bool eaten() const { return m_eaten; }
    void setEaten(bool on);

    QStringList mealTitles() const;
    QStringList recipeTitles() const;
    int recipeIndex() const;
    Q_INVOKABLE void chooseRecipe(int index);
    bool hasResult() const { return m_result.has_value(); }
    QString kcalText() const;
    QVariantMap nutrientValues() const;

    // The product form's hand-over: the barcode to look up, once; "" when there is none.
    Q_INVOKABLE QString takeBarcodeToLookup();

    // The number of portions a typed text gives: a typed number with 0.1 ≤ x ≤ 100.
    static std::optional<double> portionCount(QStringView text);
    // The new entry for `portions` portions of `recipe`, and for the product amount `product`.
    static MealEntry recipeEntry(const Recipe& recipe, double portions, const DayKey& day,
                                 Meal meal, bool eaten);
    static MealEntry productEntry(const ProductAmount& product, const DayKey& day, Meal meal,
                                  bool eaten);

    // Appends the entry for the chosen recipe; false (nothing added) without a result or when
    // the store refuses the change.
    Q_INVOKABLE bool addRecipe();
    // Appends the entry for the form's product; false when the form has none or the store
    // refuses.
    Q_INVOKABLE bool addProduct(ProductFields* fields);
    bool addProduct(const ProductAmount& product);

Q_SIGNALS:
    void diaryChanged();
    void inputChanged();
    void barcodeToLookupChanged();
    void recipesChanged();
    void resultChanged();
    // The entry was added: the sheet closes.
    void finished();

private:
    // What the chosen recipe gives for the typed portions.
    struct Result {
        double kcal = 0;
        std::optional<NutrientMap> nutrition;
    };
    void recompute();
    const Recipe* chosenRecipe() const;
    bool add(const MealEntry& entry);

    QPointer<Diary> m_diary;
    QDateTime m_date;
    Meal m_meal = Meal::breakfast;
    QString m_recipe;
    bool m_useProduct = false;
    std::optional<QString> m_barcodeToLookup;
    QString m_portions = QStringLiteral("1");
    bool m_eaten = false;
    std::optional<Result> m_result;
};
