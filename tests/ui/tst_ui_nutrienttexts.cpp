/*
 * Checks how nutrient values become German text: names, table rows with an amount in grams, and
 * the titles of input fields. The row cases feed the same function from two sides, a loose
 * QVariantMap as QML passes it and the typed NutrientMap. In both, the order of the rows comes
 * from the fixed order of the nutrients and not from the map. What is not one of the six
 * nutrients, or not a finite number, gives no row.
 */
#include "nutrienttexts.h"

#include <QTest>
#include <cmath>
#include <limits>

using Row = NutrientTexts::Row;
// Needed so that the test data tables can hold these types as columns and QFETCH can read them
// back.
Q_DECLARE_METATYPE(QList<NutrientTexts::Row>)
Q_DECLARE_METATYPE(NutrientMap)

namespace QTest {
// Lets a failed QCOMPARE print a row as "Fett|0 g" instead of leaving its content out. It has to
// be in namespace QTest and stand before the first comparison of rows.
template <> char* toString(const Row& row) {
    return QTest::toString(row.label + u'|' + row.value);
}
} // namespace QTest

// German nutrient names and the texts of the nutrient rows and inputs.
class TestNutrientTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the order of Nutrient::allCases together with the names, since the rows and input
    // fields below rely on the same order.
    void displayNamesInCaseOrder() {
        QStringList names;
        for (Nutrient::Case nutrient : Nutrient::allCases)
            names.append(NutrientTexts::displayName(nutrient));
        QCOMPARE(names, QStringList({"Eiweiß", "Kohlenhydrate", "Fett", "Zucker", "Ballaststoffe",
                                     "Salz"}));
    }

    // The raw value must match exactly, including case. An unknown text gives an empty name and no
    // error.
    void nameOfRawValue_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("name");
        QTest::newRow("protein") << "protein"
                                 << "Eiweiß";
        QTest::newRow("fiber") << "fiber"
                               << "Ballaststoffe";
        QTest::newRow("kcal") << "kcal"
                              << "";
        QTest::newRow("capitalised") << "Protein"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void nameOfRawValue() {
        QFETCH(QString, raw);
        QFETCH(QString, name);
        QCOMPARE(NutrientTexts().name(raw), name);
    }

    // Amounts have at most two decimals and no trailing zeros: 17.126 becomes "17,13 g" and 8
    // becomes "8 g". A QVariantMap sorts its keys by text, with carbohydrates first, so a loop
    // over the map itself would give the wrong order.
    void rowsOfValues_data() {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QList<Row>>("rows");
        QTest::newRow("protein and kcal")
            << QVariantMap{{"protein", 12.5}, {"kcal", 250}} << QList<Row>{{"Eiweiß", "12,5 g"}};
        QTest::newRow("all six in case order")
            << QVariantMap{{"salt", 1.25},  {"fiber", 3},          {"sugars", 0.4},
                           {"fat", 17.126}, {"carbohydrates", 60}, {"protein", 8}}
            << QList<Row>{{"Eiweiß", "8 g"},   {"Kohlenhydrate", "60 g"}, {"Fett", "17,13 g"},
                          {"Zucker", "0,4 g"}, {"Ballaststoffe", "3 g"},  {"Salz", "1,25 g"}};
        QTest::newRow("empty") << QVariantMap{} << QList<Row>{};
        QTest::newRow("only other members")
            << QVariantMap{{"kcal", 250}, {"energy", 1000}} << QList<Row>{};
        // 0.004 is rounded to "0 g", but the row stays because a value was given.
        QTest::newRow("thousands and tiny values")
            << QVariantMap{{"carbohydrates", 1234.567}, {"salt", 0.004}}
            << QList<Row>{{"Kohlenhydrate", "1.234,57 g"}, {"Salz", "0 g"}};
        // Zero is a known amount and gets a row, unlike a nutrient that is missing from the map.
        QTest::newRow("zero") << QVariantMap{{"fat", 0}} << QList<Row>{{"Fett", "0 g"}};
        // Numbers from QML or JSON need not arrive as double, so integer and float variants count
        // as values too.
        QTest::newRow("whole numbers of other types")
            << QVariantMap{{"protein", qlonglong(7)}, {"fat", 2.0f}}
            << QList<Row>{{"Eiweiß", "7 g"}, {"Fett", "2 g"}};
        QTest::newRow("texts, nulls and non-finite numbers are no values")
            << QVariantMap{{"protein", QStringLiteral("12")},
                           {"fat", QVariant::fromValue(nullptr)},
                           {"sugars", QVariant()},
                           {"salt", std::numeric_limits<double>::quiet_NaN()},
                           {"fiber", std::numeric_limits<double>::infinity()},
                           {"carbohydrates", 5.5}}
            << QList<Row>{{"Kohlenhydrate", "5,5 g"}};
    }

    void rowsOfValues() {
        QFETCH(QVariantMap, values);
        QFETCH(QList<Row>, rows);
        QCOMPARE(NutrientTexts::rowsOf(values), rows);

        // The same rows for QML.
        const QVariantList list = NutrientTexts().rows(values);
        // The size is compared first, so that list[i] stays in bounds in the loop.
        QCOMPARE(list.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QVariantMap row = list[i].toMap();
            QCOMPARE(row.value("label").toString(), rows[i].label);
            QCOMPARE(row.value("value").toString(), rows[i].value);
        }
    }

    // The salt is entered before the fat, and the fat still comes first in the rows.
    void rowsOfTable_data() {
        QTest::addColumn<NutrientMap>("table");
        QTest::addColumn<QList<Row>>("rows");
        QTest::newRow("empty") << NutrientMap{} << QList<Row>{};
        QTest::newRow("fat and salt") << NutrientMap{{Nutrient::salt, 0.3}, {Nutrient::fat, 3.5}}
                                      << QList<Row>{{"Fett", "3,5 g"}, {"Salz", "0,3 g"}};
    }

    void rowsOfTable() {
        QFETCH(NutrientMap, table);
        QFETCH(QList<Row>, rows);
        QCOMPARE(NutrientTexts::rowsOf(table), rows);
    }

    void otherMembersOfATableAreLeftOut() {
        NutrientMap table{{Nutrient::protein, 12.5}};
        // Setting by text allows a key outside the six nutrients, which the typed initialiser list
        // cannot express.
        table.set(QStringLiteral("kcal"), 250);
        QCOMPARE(NutrientTexts::rowsOf(table), (QList<Row>{{"Eiweiß", "12,5 g"}}));
    }

    // The keys are the raw values that name() accepts, and a title is the display name followed by
    // " in g". An input built from a field can thus write its value back under the same key.
    void inputFields() {
        const QVariantList fields = NutrientTexts().inputFields();
        QStringList keys, titles;
        for (const QVariant& field : fields) {
            keys.append(field.toMap().value("key").toString());
            titles.append(field.toMap().value("title").toString());
        }
        QCOMPARE(keys, QStringList({"protein", "carbohydrates", "fat", "sugars", "fiber", "salt"}));
        QCOMPARE(titles, QStringList({"Eiweiß in g", "Kohlenhydrate in g", "Fett in g",
                                      "Zucker in g", "Ballaststoffe in g", "Salz in g"}));
    }
};

QTEST_GUILESS_MAIN(TestNutrientTexts)
#include "tst_ui_nutrienttexts.moc"
