/*
 * Checks the records of the data set and what is derived from them: raw names of enumerations,
 * ids, recipe portions, meal quantities, shopping lines and the weight log. Each check builds its
 * own records, so none depends on another having run. Two small helpers build ingredients and
 * recipes, and the wordier cases are tables of rows. Much of the checking is about absent values:
 * an unknown unit, nutrition or log has to stay distinct from an empty or zero one, except where a
 * derived value merges them.
 */
#include "backup.h"
#include "ids.h"

#include <QRegularExpression>
#include <QTest>

using Quantity = std::optional<MealQuantity>;
using Unit = std::optional<FoodUnit>;
// Needed for the data columns below. Unit is the optional unit of a food and may be absent;
// MealQuantity::Unit is another type, which also has portions.
Q_DECLARE_METATYPE(Quantity)
Q_DECLARE_METATYPE(Unit)
Q_DECLARE_METATYPE(MealQuantity::Unit)

namespace {
// Fills the fields in their declared order, so reordering the members of Ingredient would break
// it. Nutrition and unit are absent unless given.
Ingredient ingredient(const QString& name, double amount, double kcal,
                      std::optional<NutrientMap> nutrition = std::nullopt,
                      std::optional<FoodUnit> unit = std::nullopt) {
    return {name, amount, kcal, nutrition, unit};
}
// Gives each recipe a fresh id, so two calls with the same arguments do not yield equal ids.
Recipe recipe(double servings, QList<Ingredient> ingredients) {
    Recipe r;
    r.id = newId();
    r.servings = servings;
    r.ingredients = std::move(ingredients);
    return r;
}
} // namespace

class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enumerationsRoundTrip() {
        QCOMPARE(rawValue(Activity::veryLow), QStringLiteral("very-low"));
        QCOMPARE(rawValue(Activity::veryHigh), QStringLiteral("very-high"));
        QCOMPARE(rawValue(MealQuantity::Unit::portions), QStringLiteral("portions"));
        QCOMPARE(fromRawValue<Meal>(u"snack"), Meal::snack);
        // Raw names are matched with their case; an unknown one gives no value instead of a
        // default.
        QCOMPARE(fromRawValue<Meal>(u"Snack"), std::nullopt);
        // Portions measure a meal, not a food, so the name is known to MealQuantity::Unit but
        // refused here.
        QCOMPARE(fromRawValue<FoodUnit>(u"portions"), std::nullopt);
        QCOMPARE(allCases<WeightGoal>(),
                 (std::array{WeightGoal::maintain, WeightGoal::lose, WeightGoal::gain}));
        // Walks the cases themselves, so one added to the enumeration and to allCases is checked
        // for a raw name that leads back to it.
        for (Meal m : allCases<Meal>())
            QCOMPARE(fromRawValue<Meal>(rawValue(m)), m);
        for (Activity a : allCases<Activity>())
            QCOMPARE(fromRawValue<Activity>(rawValue(a)), a);
    }

    void newIdsAreUpperCaseUuids() {
        static const QRegularExpression form(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        const QString a = newId(), b = newId();
        QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
        QVERIFY(a != b);
    }

    void recipePortions() {
        const Recipe simple = recipe(2, {ingredient("Mehl", 200, 50)});
        // The kcal are per 100 of the amount: 200 * 50 / 100 = 100, shared by two servings.
        QCOMPARE(simple.perServing(), 50.0);

        const Recipe mixed =
            recipe(2, {ingredient("Quark", 200, 70,
                                  NutrientMap{{Nutrient::protein, 12}, {Nutrient::fat, 0.2}}),
                       ingredient("Beeren", 100, 40, NutrientMap{{Nutrient::protein, 1}})});
        QCOMPARE(mixed.perServing(), (70.0 * 200 / 100 + 40.0 * 100 / 100) / 2);
        // Protein is 12 * 200 / 100 + 1 * 100 / 100 = 25, or 12.5 a serving. Fat is left out
        // because the second ingredient does not state it; a sum of the known part would look
        // complete but be too low.
        QCOMPARE(mixed.nutritionPerServing(), NutrientMap({{Nutrient::protein, (24.0 + 1.0) / 2}}));

        Recipe unknown = mixed;
        // One ingredient without nutrition leaves no nutrient known for all, so the result is
        // absent, even for water with 0 kcal. An empty table, set below, has the same effect.
        unknown.ingredients.append(ingredient("Wasser", 100, 0));
        QCOMPARE(unknown.nutritionPerServing(), std::nullopt);
        unknown.ingredients.last().nutrition = NutrientMap{};
        QCOMPARE(unknown.nutritionPerServing(), std::nullopt);

        const Recipe bread = recipe(2, {ingredient("Mehl", 400, 350, std::nullopt, FoodUnit::g),
                                        ingredient("Wasser", 250, 0)});
        // The argument is the wanted number of servings, not a factor: 3 / 2 = 1.5 turns 400 into
        // 600 and 250 into 375. A missing unit is passed on as missing.
        QCOMPARE(
            bread.shoppingIngredients(3),
            (QList<ShoppingIngredient>{{"Mehl", 600, FoodUnit::g}, {"Wasser", 375, std::nullopt}}));
    }

    void quantityDetail_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<MealQuantity::Unit>("unit");
        QTest::addColumn<QString>("detail");
        QTest::newRow("one portion") << 1.0 << MealQuantity::Unit::portions << "1 Portion";
        QTest::newRow("two portions") << 2.0 << MealQuantity::Unit::portions << "2 Portionen";
        QTest::newRow("half portion") << 0.5 << MealQuantity::Unit::portions << "0,5 Portionen";
        // The singular depends on the stored amount being exactly 1, not on the printed text,
        // which is rounded.
        QTest::newRow("rounds to one but is not one")
            << 1.001 << MealQuantity::Unit::portions << "1 Portionen";
        QTest::newRow("grams grouped") << 1234.5 << MealQuantity::Unit::g << "1.234,5 g";
        QTest::newRow("millilitres") << 250.0 << MealQuantity::Unit::ml << "250 ml";
    }
    void quantityDetail() {
        QFETCH(double, amount);
        QFETCH(MealQuantity::Unit, unit);
        QFETCH(QString, detail);
        // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE((MealQuantity{amount, unit}.detail()), detail);
    }

    void inputLabels() {
        QCOMPARE(MealQuantity::inputLabel(MealQuantity::Unit::g), QStringLiteral("Menge in g"));
        QCOMPARE(MealQuantity::inputLabel(MealQuantity::Unit::ml), QStringLiteral("Menge in ml"));
        QCOMPARE(MealQuantity::inputLabel(MealQuantity::Unit::portions),
                 QStringLiteral("Portionen"));
    }

    // Turns a quantity written as text back into amount and unit. The form is strict: a German
    // number, a space and a known unit, with blanks allowed around it. Anything else gives no
    // quantity rather than a guess.
    void legacyDetail_data() {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<Quantity>("quantity");
        using U = MealQuantity::Unit;
        QTest::newRow("grams") << "250 g" << Quantity(MealQuantity{250, U::g});
        QTest::newRow("grouped millilitres")
            << "1.250,5 ml" << Quantity(MealQuantity{1250.5, U::ml});
        QTest::newRow("one portion") << "1 Portion" << Quantity(MealQuantity{1, U::portions});
        QTest::newRow("two portions") << "2 Portionen" << Quantity(MealQuantity{2, U::portions});
        // The unit is accepted both as the displayed word and as its raw name.
        QTest::newRow("raw unit") << "1,5 portions" << Quantity(MealQuantity{1.5, U::portions});
        QTest::newRow("line break and nbsp")
            << "\n250\u00a0g " << Quantity(MealQuantity{250, U::g});
        // The upper limit is itself allowed.
        QTest::newRow("upper limit grams") << "100.000 g" << Quantity(MealQuantity{100000, U::g});
        QTest::newRow("no space") << "250g" << Quantity();
        QTest::newRow("unknown unit") << "250 kg" << Quantity();
        QTest::newRow("word before number") << "ca. 250 g" << Quantity();
        QTest::newRow("below limit") << "0,05 g" << Quantity();
        // The limits depend on the unit: 150 is too many portions, while 250 g passes above.
        QTest::newRow("too many portions") << "150 Portionen" << Quantity();
        // A point only groups thousands here, so it needs three digits after it. This differs from
        // readNumber, which reads "2.5" as 2.5 and also takes the trailing comma refused below.
        QTest::newRow("point as decimal") << "2.5 g" << Quantity();
        QTest::newRow("short group") << "1.25 g" << Quantity();
        QTest::newRow("empty fraction") << "25, g" << Quantity();
        QTest::newRow("sign") << "-250 g" << Quantity();
        QTest::newRow("arabic-indic digits") << "\u0662\u0665\u0660 g" << Quantity();
        QTest::newRow("empty") << "" << Quantity();
    }
    void legacyDetail() {
        QFETCH(QString, detail);
        QFETCH(Quantity, quantity);
        QCOMPARE(MealQuantity::fromLegacyDetail(detail), quantity);
    }

    // The id joins the unit, or "g/ml" when there is none, with the name in a normalised form:
    // blanks collapsed, lower case, composed characters. The display name only has its blanks
    // tidied.
    void shoppingIngredient_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Unit>("unit");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("id");
        QTest::newRow("blanks collapse") << "  Rote   Bete " << Unit(FoodUnit::g) << "Rote Bete"
                                         << "g:rote bete";
        QTest::newRow("no unit") << "  Rote   Bete " << Unit() << "Rote Bete"
                                 << "g/ml:rote bete";
        QTest::newRow("unicode spaces") << "Rote\u00a0\u2009Bete\n"
                                        << Unit(FoodUnit::ml) << "Rote Bete"
                                        << "ml:rote bete";
        QTest::newRow("umlauts lower-cased") << "ÄPFEL" << Unit(FoodUnit::g) << "ÄPFEL"
                                             << "g:äpfel";
        // An A followed by a combining diaeresis looks like Ä but is two characters. The id
        // composes them, so both spellings meet in one line, while the display name keeps what was
        // stored.
        QTest::newRow("decomposed umlaut composed")
            << "A\u0308pfel" << Unit(FoodUnit::g) << "A\u0308pfel"
            << "g:äpfel";
        // Plain lower-casing keeps the ß; full case folding would turn it into "ss" and change the
        // id.
        QTest::newRow("sharp s kept") << "Große Nüsse" << Unit() << "Große Nüsse"
                                      << "g/ml:große nüsse";
        QTest::newRow("all blank") << " \t " << Unit() << ""
                                   << "g/ml:";
    }
    void shoppingIngredient() {
        QFETCH(QString, name);
        QFETCH(Unit, unit);
        QFETCH(QString, displayName);
        QFETCH(QString, id);
        const ShoppingIngredient line{name, 1, unit};
        QCOMPARE(line.displayName(), displayName);
        QCOMPARE(line.id(), id);
    }

    // The first two differ in case and amount and still share an id; the third has another unit,
    // and grams cannot be added to millilitres.
    void sameThingToBuy() {
        const ShoppingIngredient a{"Äpfel", 1, FoodUnit::g}, b{"äPFEL", 2, FoodUnit::g},
            c{"Äpfel", 1, FoodUnit::ml};
        QCOMPARE(a.id(), b.id());
        QVERIFY(a.id() != c.id());
    }

    void amountLabel_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<Unit>("unit");
        QTest::addColumn<QString>("label");
        QTest::newRow("grams") << 250.0 << Unit(FoodUnit::g) << "250 g";
        QTest::newRow("millilitres") << 1.25 << Unit(FoodUnit::ml) << "1,25 ml";
        // Rounded to two decimals this would read 0, as if nothing were needed, so amounts below
        // 0.01 get a text of their own. The threshold itself is printed normally.
        QTest::newRow("tiny without unit") << 0.004 << Unit() << "< 0,01 g/ml";
        QTest::newRow("tiny grams") << 0.004 << Unit(FoodUnit::g) << "< 0,01 g";
        QTest::newRow("at the threshold") << 0.01 << Unit(FoodUnit::g) << "0,01 g";
        QTest::newRow("grouped") << 1500.0 << Unit(FoodUnit::g) << "1.500 g";
    }
    void amountLabel() {
        QFETCH(double, amount);
        QFETCH(Unit, unit);
        QFETCH(QString, label);
        QCOMPARE((ShoppingIngredient{"Mehl", amount, unit}.amountLabel()), label);
    }

    void weightLog() {
        Backup backup = Backup::empty();
        QCOMPARE(backup.latestWeight(), std::nullopt);
        // Stored out of order, so that neither the latest weight nor the sorted list can come from
        // the storage order.
        backup.weightLog =
            QList<Measurement>{{"2024-03-01", 70}, {"2024-03-05", 71}, {"2024-02-28", 72}};
        QCOMPARE(backup.latestWeight(), (Measurement{"2024-03-05", 71}));
        QCOMPARE(backup.measurements(),
                 (QList<Measurement>{{"2024-02-28", 72}, {"2024-03-01", 70}, {"2024-03-05", 71}}));

        // Equal dates (only in unvalidated data): the first stored wins, the sort is stable.
        backup.weightLog =
            QList<Measurement>{{"2024-03-05", 1}, {"2024-03-01", 2}, {"2024-03-05", 3}};
        QCOMPARE(backup.latestWeight()->weight, 1.0);
        // Of the two entries of 2024-03-05 the later stored one stays last, so the end of the
        // sorted list (3) is not the latest weight (1). One cannot replace the other.
        QCOMPARE(backup.measurements().last().weight, 3.0);

        // An absent log behaves like an empty one for both queries.
        backup.weightLog.reset();
        QCOMPARE(backup.latestWeight(), std::nullopt);
        QVERIFY(backup.measurements().isEmpty());
    }

    void emptyDataSet() {
        const Backup empty = Backup::empty();
        QCOMPARE(empty.version, 1);
        QCOMPARE(empty.profile, Profile{});
        QVERIFY(empty.recipes.isEmpty() && empty.entries.isEmpty());
        // A new data set has a weight log without entries but no shopping list at all.
        QVERIFY(empty.weightLog && empty.weightLog->isEmpty());
        QVERIFY(!empty.shoppingList);
        Backup other = empty;
        other.weightLog.reset();
        QVERIFY(other != empty); // an absent log is not an empty one
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
