/*
 * Checks how the texts typed for an ingredient turn into an ingredient and how an ingredient turns
 * back into texts. The tests build drafts mostly with typed(), which starts from
 * IngredientDraft::empty(). ingredient() then has to return a value or nothing, and isBlank() has
 * to tell an untouched draft from a used one. IngredientDraft::from() covers the way back, with a
 * comma as the decimal sign.
 */
#include "ingredientdraft.h"

#include <QTest>
#include <QUuid>

namespace {

// A null protein, the default, adds no nutrient entry, while an empty text that is not null adds
// an entry without content. The validity rows pass "" and so also cover an emptied input.
IngredientDraft typed(const QString& name, const QString& amount, const QString& kcal,
                      const QString& protein = {}) {
    IngredientDraft draft = IngredientDraft::empty();
    draft.name = name;
    draft.amount = amount;
    draft.kcal = kcal;
    if (!protein.isNull())
        draft.nutrients.insert(Nutrient::protein, protein);
    return draft;
}

} // namespace

// Lets blank_data() use a draft as a column type. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(IngredientDraft)

class TestIngredientDraft : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Amounts from 0,1 to 100000 and kcal from 0 to 1000 are valid with both ends included, so
    // 0,09 and 1000,1 give no ingredient.
    void validity_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("kcal");
        QTest::addColumn<QString>("protein");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Mehl" << "500" << "350" << "" << true;
        QTest::newRow("amount 0") << "Mehl" << "0" << "350" << "" << false;
        QTest::newRow("amount 0,09") << "Mehl" << "0,09" << "350" << "" << false;
        QTest::newRow("amount 0,1") << "Mehl" << "0,1" << "350" << "" << true;
        QTest::newRow("amount 100000") << "Mehl" << "100000" << "350" << "" << true;
        QTest::newRow("amount 100000,1") << "Mehl" << "100000,1" << "350" << "" << false;
        QTest::newRow("amount missing") << "Mehl" << "" << "350" << "" << false;
        QTest::newRow("kcal 0") << "Wasser" << "500" << "0" << "" << true;
        QTest::newRow("kcal 1000") << "Öl" << "10" << "1000" << "" << true;
        QTest::newRow("kcal 1000,1") << "Öl" << "10" << "1000,1" << "" << false;
        QTest::newRow("kcal no number") << "Öl" << "10" << "viel" << "" << false;
        QTest::newRow("name of blanks") << " \n\t" << "500" << "350" << "" << false;
        QTest::newRow("padded numbers") << "Mehl" << " 500\n" << " 350 " << " 12,5 " << true;
        QTest::newRow("nutrient over 100") << "Mehl" << "500" << "350" << "100,1" << false;
        QTest::newRow("nutrient no number") << "Mehl" << "500" << "350" << "etwas" << false;
    }
    void validity() {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, kcal);
        QFETCH(QString, protein);
        QFETCH(bool, valid);
        QCOMPARE(typed(name, amount, kcal, protein).ingredient().has_value(), valid);
    }

    void ingredientTakesTrimmedNameNumbersAndUnit() {
        IngredientDraft draft = typed(" Milch\n", "250,5", "64", " 3,4");
        // An emptied input is neither an error nor a 0: the expected table holds protein alone.
        draft.nutrients.insert(Nutrient::fat, "");
        draft.unit = FoodUnit::ml;
        QCOMPARE(draft.ingredient(),
                 std::optional(Ingredient{"Milch", 250.5, 64, NutrientMap{{Nutrient::protein, 3.4}},
                                          FoodUnit::ml}));

        // Only blank nutrient inputs: nothing is known, so there is no table at all.
        draft.nutrients = {{Nutrient::protein, " "}, {Nutrient::salt, ""}};
        draft.unit = std::nullopt;
        QCOMPARE(draft.ingredient(),
                 std::optional(Ingredient{"Milch", 250.5, 64, std::nullopt, std::nullopt}));
    }

    // isBlank() takes white space as input: a single space in the name or in a nutrient makes the
    // draft used, though ingredient() ignores it. An amount of 0 counts too, although it is not
    // valid. The unit and an empty nutrient entry do not count.
    void blank_data() {
        QTest::addColumn<IngredientDraft>("draft");
        QTest::addColumn<bool>("blank");
        IngredientDraft emptyNutrient = IngredientDraft::empty();
        emptyNutrient.nutrients.insert(Nutrient::fat, "");
        IngredientDraft blankNutrient = IngredientDraft::empty();
        blankNutrient.nutrients.insert(Nutrient::fat, " ");
        IngredientDraft openUnit = IngredientDraft::empty();
        openUnit.unit = std::nullopt;
        QTest::newRow("new") << IngredientDraft::empty() << true;
        QTest::newRow("emptied nutrient") << emptyNutrient << true;
        QTest::newRow("unit changed only") << openUnit << true;
        QTest::newRow("blank nutrient") << blankNutrient << false;
        QTest::newRow("blank name") << typed(" ", "", "") << false;
        QTest::newRow("amount") << typed("", "0", "") << false;
        QTest::newRow("kcal") << typed("", "", "1") << false;
    }
    void blank() {
        QFETCH(IngredientDraft, draft);
        QFETCH(bool, blank);
        QCOMPARE(draft.isBlank(), blank);
    }

    void emptyDraftStartsWithGramsAndAFreshId() {
        const IngredientDraft a = IngredientDraft::empty();
        const IngredientDraft b = IngredientDraft::empty();
        QCOMPARE(a.unit, std::optional(FoodUnit::g));
        QVERIFY(a.nutrients.isEmpty());
        // QUuid::fromString() returns the null UUID for text it cannot parse, so this check proves
        // the format of the id.
        QVERIFY(!QUuid::fromString(a.id).isNull());
        QCOMPARE(a.id, a.id.toUpper());
        QVERIFY(a.id != b.id);
    }

    // As a double, 0.1 + 0.2 is slightly more than 0.3 but has to show as 0,3, and a third ends
    // after eight decimals. The texts can thus lose precision, so the last check asks for a valid
    // ingredient, not for an equal one.
    void draftOfAnIngredientReadsBack() {
        const Ingredient flour{"Mehl", 0.1 + 0.2, 1.0 / 3,
                               NutrientMap{{Nutrient::protein, 10}, {Nutrient::salt, 0.02}},
                               std::nullopt};
        const IngredientDraft draft = IngredientDraft::from(flour);
        QCOMPARE(draft.name, QStringLiteral("Mehl"));
        QCOMPARE(draft.amount, QStringLiteral("0,3"));
        QCOMPARE(draft.kcal, QStringLiteral("0,33333333"));
        QCOMPARE(draft.unit, std::nullopt);
        const QMap<Nutrient::Case, QString> nutrients{{Nutrient::protein, "10"},
                                                      {Nutrient::salt, "0,02"}};
        QCOMPARE(draft.nutrients, nutrients);
        QVERIFY(!QUuid::fromString(draft.id).isNull());
        QVERIFY(draft.ingredient().has_value());
    }
};

QTEST_GUILESS_MAIN(TestIngredientDraft)
#include "tst_ingredientdraft.moc"
