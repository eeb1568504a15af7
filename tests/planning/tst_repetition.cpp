/*
 * Runs table-driven checks on how a diary entry is planned again on another day with a new amount.
 * Each _data slot fills rows that Qt Test feeds one by one to the slot of the same name, which
 * calls the free function and compares the result. The base quantity of an entry decides
 * everything else: the ingredient lines, the scaling factor and the range of accepted amounts.
 * Helpers build the source entries, and copyOf derives the expected copy from the source, so a row
 * states just what changes. Rows share constants but no changing state.
 */
#include "backupjson.h"
#include "basequantity.h"
#include "repetition.h"

#include <QRegularExpression>
#include <QTest>
#include <limits>

using OptionalEntry = std::optional<MealEntry>;
using OptionalRecipe = std::optional<Recipe>;
using Lines = std::optional<QList<ShoppingIngredient>>;
using Quantity = std::optional<MealQuantity>;
// Qt Test keeps table cells by meta type, so the optional types are made known to it here.
Q_DECLARE_METATYPE(OptionalEntry)
Q_DECLARE_METATYPE(OptionalRecipe)
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(Quantity)

// Failure messages show an entry in its diary-file form.
char* toString(const MealEntry& entry) {
    // The encoder takes a whole backup, so the entry travels in an otherwise empty one.
    Backup backup = Backup::empty();
    backup.entries = {entry};
    // Qt Test releases the returned text with delete[], so it has to be a qstrdup copy and not a
    // pointer into the temporary byte array.
    return qstrdup(encodeBackup(backup).constData());
}

namespace {

using Unit = MealQuantity::Unit;

// Differs from the date set in lunch(), so a copy that kept its old day would fail the comparison.
const DayKey newDay = QStringLiteral("2024-03-06");

// An eaten lunch of the previous day with every optional field that is copied unchanged.
MealEntry lunch(const QString& detail, std::optional<MealQuantity> quantity, double kcal,
                std::optional<NutrientMap> nutrition = std::nullopt) {
    MealEntry e;
    // Already has the form that repeated() checks new ids for, so the form alone cannot tell a
    // fresh id from a kept one.
    e.id = QStringLiteral("0C1D9A2E-6F3B-4E5A-9B8C-7D6E5F4A3B2C");
    e.date = QStringLiteral("2024-03-05");
    e.meal = Meal::lunch;
    e.name = QStringLiteral("Linsensuppe");
    e.kcal = kcal;
    e.detail = detail;
    // Set to true so that a copy expected with false proves the flag comes from the argument and
    // not from the source.
    e.eaten = true;
    e.image = QStringLiteral("suppe.jpg");
    e.source = QStringLiteral("Manuell");
    e.nutrition = std::move(nutrition);
    e.quantity = quantity;
    return e;
}

// `template` on the new day, not eaten, with the given scaled values.
MealEntry copyOf(MealEntry e, const QString& detail, std::optional<MealQuantity> quantity,
                 double kcal, std::optional<NutrientMap> nutrition) {
    // A new id cannot be predicted: it is empty here, and repeated() empties the one in the result
    // before comparing. Fields not assigned below, such as recipeId and shoppingIngredients, carry
    // over from the source, so a row has to overwrite them where the copy should differ.
    e.id.clear();
    e.date = newDay;
    e.eaten = false;
    e.detail = detail;
    e.quantity = quantity;
    e.kcal = kcal;
    e.nutrition = std::move(nutrition);
    return e;
}

// Four portions from 400 g flour, 250 ml milk and 5 g salt of unknown unit.
Recipe pancakes() {
    Recipe r;
    r.id = QStringLiteral("R-PANCAKES");
    r.name = QStringLiteral("Pfannkuchen");
    r.servings = 4;
    // The amounts cover all four servings. One portion is a quarter: 100 g flour, 62.5 ml milk and
    // 1.25 of salt.
    r.ingredients = {{QStringLiteral("Mehl"), 400, 350, std::nullopt, FoodUnit::g},
                     {QStringLiteral("Milch"), 250, 64, std::nullopt, FoodUnit::ml},
                     {QStringLiteral("Salz"), 5, 0, std::nullopt, std::nullopt}};
    return r;
}

// Detail and quantity come from the same value and agree until a row changes one of them. Energy
// is 400 kcal per portion, so two portions have 800.
MealEntry pancakeEntry(double portions) {
    MealEntry e = lunch(MealQuantity{portions, Unit::portions}.detail(),
                        MealQuantity{portions, Unit::portions}, 400 * portions);
    e.name = QStringLiteral("Pfannkuchen");
    e.recipeId = QStringLiteral("R-PANCAKES");
    return e;
}

QList<ShoppingIngredient> flourAndMilk(double flour, double milk) {
    return {{QStringLiteral("Mehl"), flour, FoodUnit::g},
            {QStringLiteral("Milch"), milk, FoodUnit::ml}};
}

} // namespace

class TestRepetition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A stored quantity comes first; without one the amount is read from the detail text, and text
    // without a usable amount gives nullopt.
    void baseQuantity_data() {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<Quantity>("quantity");
        QTest::addColumn<Quantity>("base");
        QTest::newRow("quantity") << "250 g" << Quantity(MealQuantity{250, Unit::g})
                                  << Quantity(MealQuantity{250, Unit::g});
        QTest::newRow("quantity wins over detail")
            << "250 g" << Quantity(MealQuantity{2, Unit::portions})
            << Quantity(MealQuantity{2, Unit::portions});
        // The text uses German number format: the dot groups thousands and the comma starts the
        // decimals, so "1.250,5" is 1250.5.
        QTest::newRow("legacy detail")
            << "1.250,5 ml" << Quantity() << Quantity(MealQuantity{1250.5, Unit::ml});
        QTest::newRow("legacy portions")
            << "2 Portionen" << Quantity() << Quantity(MealQuantity{2, Unit::portions});
        QTest::newRow("no amount") << "eine Schale" << Quantity() << Quantity();
        // Text is held to the limits too: 150 portions lie above the 100 that amountLimits
        // accepts, and the result is absent rather than cut to 100.
        QTest::newRow("legacy amount beyond the limits")
            << "150 Portionen" << Quantity() << Quantity();
    }
    void baseQuantity() {
        QFETCH(QString, detail);
        QFETCH(Quantity, quantity);
        QFETCH(Quantity, base);
        // The leading :: is needed because the slot has the same name and would hide the free
        // function. The same holds for the other slots.
        QCOMPARE(::baseQuantity(lunch(detail, quantity, 100)), base);
    }

    // Stored lines come first, then the recipe scaled to the eaten portions. If neither works the
    // result is nullopt, which is not the same as an empty list.
    void recipeIngredientsForShopping_data() {
        QTest::addColumn<MealEntry>("entry");
        QTest::addColumn<OptionalRecipe>("recipe");
        QTest::addColumn<Lines>("lines");

        MealEntry stored = pancakeEntry(2);
        // The recipe would give 125 ml milk for two portions, so the 50 ml here shows which source
        // was used.
        stored.shoppingIngredients = flourAndMilk(200, 50);
        QTest::newRow("stored lines win over the recipe")
            << stored << OptionalRecipe(pancakes()) << Lines(flourAndMilk(200, 50));
        QTest::newRow("stored lines without recipe")
            << stored << OptionalRecipe() << Lines(flourAndMilk(200, 50));
        // An empty stored list is still a stored answer, so the recipe is not consulted.
        MealEntry emptyList = pancakeEntry(2);
        emptyList.shoppingIngredients = QList<ShoppingIngredient>{};
        QTest::newRow("stored empty list")
            << emptyList << OptionalRecipe(pancakes()) << Lines(QList<ShoppingIngredient>{});

        // Two of four servings halve the recipe: 400 becomes 200, 250 becomes 125 and 5 becomes
        // 2.5. The salt keeps its missing unit.
        QTest::newRow("recipe for the portions")
            << pancakeEntry(2) << OptionalRecipe(pancakes())
            << Lines({{"Mehl", 200, FoodUnit::g}, {"Milch", 125, FoodUnit::ml}, {"Salz", 2.5, {}}});
        // With the quantity gone, the three portions are read back from the detail text. The
        // factor is 3/4, so 250 ml milk becomes 187.5.
        MealEntry legacy = pancakeEntry(3);
        legacy.quantity.reset();
        QTest::newRow("portions from a legacy detail") << legacy << OptionalRecipe(pancakes())
                                                       << Lines({{"Mehl", 300, FoodUnit::g},
                                                                 {"Milch", 187.5, FoodUnit::ml},
                                                                 {"Salz", 3.75, {}}});
        QTest::newRow("no recipe") << pancakeEntry(2) << OptionalRecipe() << Lines();
        // A weight does not tell how many servings were eaten. The detail still names two
        // portions, but the stored quantity wins and the result is absent.
        MealEntry grams = pancakeEntry(2);
        grams.quantity = MealQuantity{300, Unit::g};
        QTest::newRow("recipe eaten by weight") << grams << OptionalRecipe(pancakes()) << Lines();
        MealEntry unknown = pancakeEntry(2);
        unknown.quantity.reset();
        unknown.detail = QStringLiteral("ein Teller");
        QTest::newRow("no amount") << unknown << OptionalRecipe(pancakes()) << Lines();
    }
    void recipeIngredientsForShopping() {
        QFETCH(MealEntry, entry);
        QFETCH(OptionalRecipe, recipe);
        QFETCH(Lines, lines);
        // The pointer refers to the local optional, which outlives the call; null stands for an
        // entry without a known recipe.
        QCOMPARE(::recipeIngredientsForShopping(entry, recipe ? &*recipe : nullptr), lines);
    }

    // The amount is in the unit of the base quantity, or in percent when the entry has none.
    // Energy, nutrients and stored lines are scaled by the new amount over the base.
    void repeated_data() {
        QTest::addColumn<MealEntry>("entry");
        QTest::addColumn<OptionalRecipe>("recipe");
        QTest::addColumn<double>("amount");
        QTest::addColumn<MealEntry>("expected");
        const NutrientMap protein20{{Nutrient::protein, 20}};
        const OptionalRecipe noRecipe;

        // 125 of 250 g is a factor of 0.5: 300 kcal become 150 and 20 g protein become 10.
        const MealEntry grams = lunch("250 g", MealQuantity{250, Unit::g}, 300, protein20);
        QTest::newRow("grams halved") << grams << noRecipe << 125.0
                                      << copyOf(grams, "125 g", MealQuantity{125, Unit::g}, 150,
                                                NutrientMap{{Nutrient::protein, 10}});
        MealEntry emptyTable = grams;
        emptyTable.nutrition = NutrientMap{};
        QTest::newRow("empty nutrient table becomes absent")
            << emptyTable << noRecipe << 125.0
            << copyOf(emptyTable, "125 g", MealQuantity{125, Unit::g}, 150, std::nullopt);

        const MealEntry twoPortions = pancakeEntry(2);
        // Three portions instead of two are a factor of 1.5, so 800 kcal become 1200.
        MealEntry threePortions =
            copyOf(twoPortions, "3 Portionen", MealQuantity{3, Unit::portions}, 1200, std::nullopt);
        // The source has no stored lines, yet the copy gets them, worked out from the recipe for
        // the new three portions.
        threePortions.shoppingIngredients =
            QList<ShoppingIngredient>{{"Mehl", 300, FoodUnit::g},
                                      {"Milch", 187.5, FoodUnit::ml},
                                      {"Salz", 3.75, std::nullopt}};
        QTest::newRow("portions with the recipe")
            << twoPortions << OptionalRecipe(pancakes()) << 3.0 << threePortions;
        // Without the recipe there is nothing to compute lines from. The copy still keeps its
        // recipeId.
        threePortions.shoppingIngredients.reset();
        QTest::newRow("portions without the recipe")
            << twoPortions << noRecipe << 3.0 << threePortions;

        MealEntry stored = pancakeEntry(2);
        stored.shoppingIngredients = flourAndMilk(200, 50);
        MealEntry onePortion =
            copyOf(stored, "1 Portion", MealQuantity{1, Unit::portions}, 400, std::nullopt);
        // The stored lines are halved, not recomputed: the recipe would give 62.5 ml milk for one
        // portion, not 25.
        onePortion.shoppingIngredients = flourAndMilk(100, 25);
        QTest::newRow("stored lines halved, recipe given")
            << stored << OptionalRecipe(pancakes()) << 1.0 << onePortion;
        QTest::newRow("stored lines halved, no recipe") << stored << noRecipe << 1.0 << onePortion;
        MealEntry emptyList = pancakeEntry(2);
        emptyList.shoppingIngredients = QList<ShoppingIngredient>{};
        MealEntry emptyListCopy =
            copyOf(emptyList, "1 Portion", MealQuantity{1, Unit::portions}, 400, std::nullopt);
        emptyListCopy.shoppingIngredients = QList<ShoppingIngredient>{};
        QTest::newRow("stored empty list stays empty")
            << emptyList << OptionalRecipe(pancakes()) << 1.0 << emptyListCopy;

        const MealEntry legacy = lunch("1.250,5 ml", std::nullopt, 500.2);
        // On paper the energy is exactly 200. The expected value is written as amount / base *
        // kcal so that it is rounded in those steps.
        QTest::newRow("legacy detail") << legacy << noRecipe << 500.0
                                       << copyOf(legacy, "500 ml", MealQuantity{500, Unit::ml},
                                                 500 / 1250.5 * 500.2, std::nullopt);
        // An unchanged amount keeps the text as typed, but the copy gains the quantity that was
        // read from it.
        QTest::newRow("same amount keeps a legacy detail")
            << legacy << noRecipe << 1250.5
            << copyOf(legacy, "1.250,5 ml", MealQuantity{1250.5, Unit::ml}, 500.2, std::nullopt);
        const MealEntry typed = lunch("eine große Schüssel", MealQuantity{400, Unit::g}, 300);
        QTest::newRow("same amount keeps a typed detail")
            << typed << noRecipe << 400.0
            << copyOf(typed, "eine große Schüssel", MealQuantity{400, Unit::g}, 300, std::nullopt);
        // Text and quantity disagree on purpose. The base is 2 portions, so 3 gives 700 * 1.5 =
        // 1050 kcal and a new text in portions.
        const MealEntry mixed = lunch("250 g", MealQuantity{2, Unit::portions}, 700);
        QTest::newRow("quantity wins over detail")
            << mixed << noRecipe << 3.0
            << copyOf(mixed, "3 Portionen", MealQuantity{3, Unit::portions}, 1050, std::nullopt);

        // Neither field holds an amount here, so the number is a percentage. The copy gets no
        // quantity either, and its text names the share.
        const MealEntry bowl = lunch("eine Schale", std::nullopt, 300,
                                     NutrientMap{{Nutrient::protein, 20}, {Nutrient::fat, 8}});
        QTest::newRow("percent half")
            << bowl << noRecipe << 50.0
            << copyOf(bowl, "50 % der Vorlage", std::nullopt, 150,
                      NutrientMap{{Nutrient::protein, 10}, {Nutrient::fat, 4}});
        // The factor is 0.375: 300 kcal become 112.5, 20 g protein 7.5 and 8 g fat 3. The text
        // shows the decimals with a comma.
        QTest::newRow("percent fraction")
            << bowl << noRecipe << 37.5
            << copyOf(bowl, "37,5 % der Vorlage", std::nullopt, 112.5,
                      NutrientMap{{Nutrient::protein, 7.5}, {Nutrient::fat, 3}});
        QTest::newRow("percent 100 keeps the detail")
            << bowl << noRecipe << 100.0
            << copyOf(bowl, "eine Schale", std::nullopt, 300, bowl.nutrition);
    }
    void repeated() {
        QFETCH(MealEntry, entry);
        QFETCH(OptionalRecipe, recipe);
        QFETCH(double, amount);
        QFETCH(MealEntry, expected);

        std::optional<MealEntry> result =
            ::repeated(entry, newDay, amount, false, recipe ? &*recipe : nullptr);
        // The lines below dereference the result, so a refused amount has to end the row here.
        QVERIFY(result);
        // Static, so the pattern is built once for all rows.
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        QVERIFY2(uuid.match(result->id).hasMatch(), qPrintable(result->id));
        QVERIFY(result->id != entry.id);
        result->id.clear();
        // Compares whole entries, so a field that was lost or changed by mistake fails as well.
        QCOMPARE(*result, expected);
    }

    // Copies the same entry twice with its amount unchanged: even then each copy needs its own id,
    // and eaten follows the argument.
    void eatenAndFreshIds() {
        const MealEntry grams = lunch("250 g", MealQuantity{250, Unit::g}, 300);
        const auto first = ::repeated(grams, newDay, 250, true, nullptr);
        const auto second = ::repeated(grams, newDay, 250, false, nullptr);
        QVERIFY(first && second);
        QCOMPARE(first->eaten, true);
        QCOMPARE(second->eaten, false);
        QVERIFY(first->id != second->id);
    }

    // Both ends of each range are accepted: 0.1 to 100000 for grams, 0.1 to 100 for portions and
    // 0.1 to 10000 for percent. Anything outside gives no entry rather than a clamped one.
    void amountLimits_data() {
        QTest::addColumn<MealEntry>("entry");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("accepted");
        const MealEntry grams = lunch("250 g", MealQuantity{250, Unit::g}, 300);
        const MealEntry portions = lunch("2 Portionen", MealQuantity{2, Unit::portions}, 300);
        const MealEntry percent = lunch("eine Schale", std::nullopt, 300);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();

        QTest::newRow("0.09 g") << grams << 0.09 << false;
        QTest::newRow("0.1 g") << grams << 0.1 << true;
        QTest::newRow("100000 g") << grams << 100000.0 << true;
        QTest::newRow("100000.5 g") << grams << 100000.5 << false;
        QTest::newRow("0.09 portions") << portions << 0.09 << false;
        QTest::newRow("0.1 portions") << portions << 0.1 << true;
        QTest::newRow("100 portions") << portions << 100.0 << true;
        QTest::newRow("100.5 portions") << portions << 100.5 << false;
        QTest::newRow("0.09 percent") << percent << 0.09 << false;
        QTest::newRow("0.1 percent") << percent << 0.1 << true;
        QTest::newRow("10000 percent") << percent << 10000.0 << true;
        QTest::newRow("10000.5 percent") << percent << 10000.5 << false;
        QTest::newRow("negative") << grams << -250.0 << false;
        // Every ordered comparison with NaN is false, so a check that just asks for too small or
        // too large would let it through.
        QTest::newRow("not a number") << grams << nan << false;
        QTest::newRow("infinite") << grams << inf << false;

        // The scaled entry must keep the data limits too.
        QTest::newRow("2000000 kcal")
            << lunch("eine Schale", std::nullopt, 20000) << 10000.0 << false;
        // 10000 percent is a factor of 100: 10000 kcal reach 1000000 and pass, while the 20000
        // above reach 2000000 and fail, though the amount itself is allowed.
        QTest::newRow("1000000 kcal")
            << lunch("eine Schale", std::nullopt, 10000) << 10000.0 << true;
        QTest::newRow("nutrient above 10^9 g")
            << lunch("100 ml", MealQuantity{100, Unit::ml}, 10, NutrientMap{{Nutrient::fat, 5e8}})
            << 250.0 << false;
        // 200 of 100 ml doubles 5e8 to exactly 1e9, which is still accepted; 250 ml would give
        // 1.25e9.
        QTest::newRow("nutrient at 10^9 g")
            << lunch("100 ml", MealQuantity{100, Unit::ml}, 10, NutrientMap{{Nutrient::fat, 5e8}})
            << 200.0 << true;
    }
    void amountLimits() {
        QFETCH(MealEntry, entry);
        QFETCH(double, amount);
        QFETCH(bool, accepted);
        QCOMPARE(::repeated(entry, newDay, amount, false, nullptr).has_value(), accepted);
    }
};

QTEST_GUILESS_MAIN(TestRepetition)
#include "tst_repetition.moc"
