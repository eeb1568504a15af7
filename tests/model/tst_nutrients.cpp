/*
 * Checks the nutrient table and the functions that scale, add, validate, parse and print it. Three
 * states run through the checks and must be kept apart: an absent table, an empty one, and one
 * holding a nutrient with the value 0. Besides the fixed nutrients a table can carry other names;
 * scaling keeps them, totals skip them and validation refuses them. Typed texts go through parse
 * into a table and through inputs back to texts, and the last check closes that circle.
 */
#include "nutrients.h"

#include <QTest>

using Table = std::optional<NutrientMap>;
using Inputs = QMap<Nutrient::Case, QString>;
// Registered so that the types can be test data columns. The alias also keeps the comma in QMap's
// template arguments out of the macro call, which would split there.
Q_DECLARE_METATYPE(Table)
Q_DECLARE_METATYPE(Inputs)

namespace {
// Works on its by-value copy and returns it, so a row can build a table with a name outside the
// fixed nutrients in one expression.
NutrientMap withOther(NutrientMap map, const QString& name, double grams) {
    map.set(name, grams);
    return map;
}
} // namespace

class TestNutrients : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Members are set in the order salt, kcal, protein, energy but visited with the fixed
    // nutrients first, in their declared order, and the other names after them.
    void membersKeepDeclaredOrderAndOtherNames() {
        NutrientMap map;
        map.set(QStringLiteral("salt"), 1);
        map.set(QStringLiteral("kcal"), 250);
        map.set(QStringLiteral("protein"), 3);
        map.set(QStringLiteral("energy"), 1000);
        QStringList names;
        map.forEach([&](QStringView name, double) { names << name.toString(); });
        QCOMPARE(names, QStringList({"protein", "salt", "energy", "kcal"}));
        QCOMPARE(map.size(), 4);
        QCOMPARE(map.value(u"kcal"), 250.0);
        QVERIFY(!map.hasOnlyNutrients());
        map.remove(Nutrient::protein);
        // A removed nutrient reads as absent, not as 0.
        QCOMPARE(map.value(Nutrient::protein), std::nullopt);
        QVERIFY(map != (NutrientMap{{Nutrient::protein, 3}}));
        // Bounds the object itself, so a field added to NutrientMap can fail here although its
        // behaviour is unchanged.
        QCOMPARE(sizeof(NutrientMap) <= 80, true);
    }

    void scaled_data() {
        QTest::addColumn<Table>("table");
        QTest::addColumn<double>("factor");
        QTest::addColumn<Table>("result");
        QTest::newRow("protein and fat")
            << Table(NutrientMap{{Nutrient::protein, 10}, {Nutrient::fat, 4}}) << 2.5
            << Table(NutrientMap{{Nutrient::protein, 25}, {Nutrient::fat, 10}});
        // Scaling turns an empty table into an absent one, so the two cannot be told apart
        // afterwards.
        QTest::newRow("empty is absent") << Table(NutrientMap{}) << 2.0 << Table();
        QTest::newRow("absent stays absent") << Table() << 2.0 << Table();
        // A factor of 0 gives a known amount of 0; dropping the member would make it unknown.
        QTest::newRow("by zero keeps members") << Table(NutrientMap{{Nutrient::salt, 3}}) << 0.0
                                               << Table(NutrientMap{{Nutrient::salt, 0}});
        QTest::newRow("other names scaled too")
            << Table(withOther({}, "kcal", 100)) << 0.5 << Table(withOther({}, "kcal", 50));
    }
    void scaled() {
        QFETCH(Table, table);
        QFETCH(double, factor);
        QFETCH(Table, result);
        QCOMPARE(Nutrient::scaled(table, factor), result);
    }

    void total_data() {
        QTest::addColumn<QList<Table>>("tables");
        QTest::addColumn<bool>("completeOnly");
        QTest::addColumn<NutrientMap>("result");
        // Shared by the next two rows. Protein is in two tables (10 + 20 = 30) and fat in one (5),
        // while the third table is absent and so knows no nutrient.
        const QList<Table> mixed{NutrientMap{{Nutrient::protein, 10}, {Nutrient::fat, 5}},
                                 NutrientMap{{Nutrient::protein, 20}}, std::nullopt};
        QTest::newRow("any part") << mixed << false
                                  << NutrientMap{{Nutrient::protein, 30}, {Nutrient::fat, 5}};
        // With completeOnly a nutrient must be known in each table of the list. The absent one
        // knows none, so nothing is left, not even protein.
        QTest::newRow("complete only, one absent") << mixed << true << NutrientMap{};
        QTest::newRow("complete only")
            << QList<Table>{NutrientMap{{Nutrient::protein, 10}, {Nutrient::salt, 1}},
                            NutrientMap{{Nutrient::protein, 5}, {Nutrient::salt, 0.5}}}
            << true << NutrientMap{{Nutrient::protein, 15}, {Nutrient::salt, 1.5}};
        // With nothing to add the result has no members, rather than a 0 for each nutrient.
        QTest::newRow("empty list") << QList<Table>{} << true << NutrientMap{};
        QTest::newRow("empty list, any") << QList<Table>{} << false << NutrientMap{};
        QTest::newRow("other names ignored")
            << QList<Table>{withOther({}, "kcal", 5)} << false << NutrientMap{};
    }
    void total() {
        QFETCH(QList<Table>, tables);
        QFETCH(bool, completeOnly);
        QFETCH(NutrientMap, result);
        QCOMPARE(Nutrient::total(tables, completeOnly), result);
    }

    void totalAddsInListOrder() {
        // 0.1 + 0.2 + 0.3 differs from 0.3 + 0.2 + 0.1 in the last bit.
        const QList<Table> tables{NutrientMap{{Nutrient::fat, 0.1}},
                                  NutrientMap{{Nutrient::fat, 0.2}},
                                  NutrientMap{{Nutrient::fat, 0.3}}};
        QCOMPARE(*Nutrient::total(tables, true).value(Nutrient::fat), 0.0 + 0.1 + 0.2 + 0.3);
    }

    // The range runs from 0 to the maximum, both included, and the maximum is the caller's: 100 or
    // 1e9 in these rows. Absent and empty tables pass.
    void isValid_data() {
        QTest::addColumn<Table>("table");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("valid");
        QTest::newRow("absent") << Table() << 100.0 << true;
        QTest::newRow("empty") << Table(NutrientMap{}) << 100.0 << true;
        QTest::newRow("at maximum")
            << Table(NutrientMap{{Nutrient::protein, 100}}) << 100.0 << true;
        QTest::newRow("zero") << Table(NutrientMap{{Nutrient::fiber, 0}}) << 100.0 << true;
        QTest::newRow("over maximum")
            << Table(NutrientMap{{Nutrient::protein, 100.01}}) << 100.0 << false;
        QTest::newRow("negative") << Table(NutrientMap{{Nutrient::salt, -0.1}}) << 100.0 << false;
        // NaN is neither below 0 nor above the maximum, so a test that only looks for values
        // outside the range would let it through.
        QTest::newRow("not a number")
            << Table(NutrientMap{{Nutrient::fat, qQNaN()}}) << 100.0 << false;
        QTest::newRow("infinite") << Table(NutrientMap{{Nutrient::fat, qInf()}}) << 1e9 << false;
        QTest::newRow("unknown name") << Table(withOther({}, "energy", 1)) << 100.0 << false;
        // The value 1 is well within range; the name alone makes the table invalid.
        QTest::newRow("kcal beside nutrients")
            << Table(withOther({{Nutrient::protein, 1}}, "kcal", 1)) << 1e9 << false;
        QTest::newRow("entry maximum")
            << Table(NutrientMap{{Nutrient::protein, 1e9}}) << 1e9 << true;
    }
    void isValid() {
        QFETCH(Table, table);
        QFETCH(double, maximum);
        QFETCH(bool, valid);
        QCOMPARE(Nutrient::isValid(table, maximum), valid);
    }

    void parse_data() {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<Table>("result");
        // A blank field is left out of the table, not read as 0, so fat is missing from the
        // result.
        QTest::newRow("typed values")
            << Inputs{{Nutrient::protein, "12,5"}, {Nutrient::fat, "  "}, {Nutrient::salt, "0,3"}}
            << Table(NutrientMap{{Nutrient::protein, 12.5}, {Nutrient::salt, 0.3}});
        QTest::newRow("over 100") << Inputs{{Nutrient::sugars, "101"}} << Table();
        QTest::newRow("exactly 100")
            << Inputs{{Nutrient::sugars, "100"}} << Table(NutrientMap{{Nutrient::sugars, 100}});
        QTest::newRow("negative") << Inputs{{Nutrient::fat, "-1"}} << Table();
        // One bad field makes the whole result absent, although the fat beside it is fine.
        QTest::newRow("not a number")
            << Inputs{{Nutrient::sugars, "viel"}, {Nutrient::fat, "1"}} << Table();
        QTest::newRow("hexadecimal") << Inputs{{Nutrient::fiber, "0x1E"}} << Table();
        // readNumber accepts this text as infinity, so parse has to refuse it by its range.
        QTest::newRow("infinity") << Inputs{{Nutrient::fiber, "1e400"}} << Table();
        // All fields blank is valid input and gives an empty table; an absent result is kept for
        // wrong input.
        Inputs blanks;
        for (Nutrient::Case n : Nutrient::allCases)
            blanks.insert(n, QStringLiteral(" \n"));
        QTest::newRow("all blank is empty") << blanks << Table(NutrientMap{});
    }
    void parse() {
        QFETCH(Inputs, inputs);
        QFETCH(Table, result);
        QCOMPARE(Nutrient::parse(inputs), result);
    }

    void inputsRoundTrip() {
        const Table table = NutrientMap{{Nutrient::protein, 12.5}, {Nutrient::salt, 0.3}};
        QCOMPARE(Nutrient::inputs(table),
                 (Inputs{{Nutrient::protein, "12,5"}, {Nutrient::salt, "0,3"}}));
        QCOMPARE(Nutrient::inputs(std::nullopt), Inputs{});
        // The second table sits at the edges of what the texts can carry: eight decimals, the
        // smallest such step, the upper limit 100, and a 0 that must come back as a member instead
        // of vanishing like a blank field.
        for (const Table& t : {table, Table(NutrientMap{{Nutrient::carbohydrates, 99.12345678},
                                                        {Nutrient::fiber, 0.00000001},
                                                        {Nutrient::fat, 100},
                                                        {Nutrient::sugars, 0}})})
            QCOMPARE(Nutrient::parse(Nutrient::inputs(t)), t);
    }
};

QTEST_GUILESS_MAIN(TestNutrients)
#include "tst_nutrients.moc"
