/*
 * Feeds lists of text lines to NutritionLabel::parse and compares the unit, the ambiguity flag and
 * the values with an expected label. In the two table-driven tests a function ending in _data
 * fills the columns "lines" and "expected", and its partner runs once per row. Expected results
 * come from the builders label() and ambiguous(), while a plain NutritionLabel() means that
 * nothing was found. The last test parses on two threads at once. A specialised QTest::toString
 * makes a failed comparison print readable labels.
 */
#include "nutritionlabel.h"

#include <QTest>
#include <thread>

Q_DECLARE_METATYPE(NutritionLabel)

namespace QTest {
// QCOMPARE calls this for a failed comparison and frees the result with delete[], hence qstrdup. A
// label with unit g and fat 12 prints as {unit=g ambiguous=no fat=12}.
template <> char* toString(const NutritionLabel& label) {
    QStringList members;
    label.values.forEach([&](QStringView name, double value) {
        // QString::number keeps six significant digits, so two values that differ further down
        // fail the comparison but print alike.
        members << name.toString() + u'=' + QString::number(value);
    });
    // A missing unit prints as "-", which tells it from an empty one. The temporary byte array
    // lives to the end of the statement, long enough for qstrdup to copy it.
    return qstrdup(QStringLiteral("{unit=%1 ambiguous=%2 %3}")
                       .arg(label.unit.value_or(QStringLiteral("-")),
                            label.ambiguous ? QStringLiteral("yes") : QStringLiteral("no"),
                            members.join(u' '))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

namespace {

// The unit is always set here, so a row that expects no unit uses ambiguous() or NutritionLabel()
// instead.
NutritionLabel label(const QString& unit,
                     std::initializer_list<std::pair<const char*, double>> values) {
    NutritionLabel result;
    result.unit = unit;
    for (const auto& [name, value] : values)
        result.values.set(QString::fromUtf8(name), value);
    return result;
}

// Leaves unit and values unset. A row expecting this also demands that a readable figure such as
// "Fett 12 g" is withheld.
NutritionLabel ambiguous() {
    NutritionLabel result;
    result.ambiguous = true;
    return result;
}

// The separator is a semicolon with a space, so "100 g; Fett 3 g" gives two lines. An empty text
// would give one empty line, not an empty list.
QStringList lines(const char* text) {
    return QString::fromUtf8(text).split(QStringLiteral("; "));
}

} // namespace

class TestNutritionLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<NutritionLabel>("expected");

        // The kJ figure and the saturated fat have no entry in the result, and the 3,1 g must not
        // replace or contradict the 12.5 for fat.
        QTest::newRow("German single column")
            << lines("Nährwerte pro 100 g; Brennwert 1046 kJ / 250 kcal; Fett 12,5 g; - davon "
                     "gesättigte Fettsäuren 3,1 g; Kohlenhydrate 20 g; - davon Zucker 15 g; "
                     "Ballaststoffe 2,4 g; Eiweiß 8 g; Salz 0,3 g")
            << label("g", {{"kcal", 250},
                           {"fat", 12.5},
                           {"carbohydrates", 20},
                           {"sugars", 15},
                           {"fiber", 2.4},
                           {"protein", 8},
                           {"salt", 0.3}});
        // The basis comes first in the header, so the first figure of each pair counts: 43 kcal
        // and not 108. The 250 ml in brackets is no second basis.
        QTest::newRow("basis before portion: first column")
            << lines("Nährwerte pro 100 ml pro Portion (250 ml); Energie 180 kJ 43 kcal 450 kJ 108 "
                     "kcal; Fett 1,5 g 3,8 g; Kohlenhydrate 4,8 g 12 g; davon Zucker 4,8 g 12 g; "
                     "Eiweiß 3,4 g 8,5 g; Salz 0,13 g 0,33 g")
            << label("ml", {{"kcal", 43},
                            {"fat", 1.5},
                            {"carbohydrates", 4.8},
                            {"sugars", 4.8},
                            {"protein", 3.4},
                            {"salt", 0.13}});
        // The header order now picks the second figure: fat 10 and not 3. Salt 500 mg becomes 0.5,
        // as values are kept in grams.
        QTest::newRow("portion before basis: second column")
            << lines("pro Portion pro 100 g; Fett 3 g 10 g; Salz 150 mg 500 mg")
            << label("g", {{"fat", 10}, {"salt", 0.5}});
        QTest::newRow("kcal on the line after the energy row")
            << lines("je 100 g; Brennwert 1046 kJ; 250 kcal; Fett 12 g")
            << label("g", {{"kcal", 250}, {"fat", 12}});
        QTest::newRow("kcal in brackets is no continuation")
            << lines("je 100 g; Brennwert 1046 kJ; (250 kcal); Fett 12 g")
            << label("g", {{"fat", 12}});
        QTest::newRow("only the next line continues")
            << lines("je 100 g; Brennwert 1046 kJ; Fett 12 g; 250 kcal")
            << label("g", {{"fat", 12}});
        // A bound or an estimate is not an exact figure, so these three rows give nothing and the
        // plain salt figure remains.
        QTest::newRow("less than, at most, about")
            << lines("100 g; Fett <0,5 g; Zucker ≤ 0,5 g; Eiweiß ~ 1 g; Salz 0,01 g")
            << label("g", {{"salt", 0.01}});
        QTest::newRow("no basis") << lines("Fett 12 g") << ambiguous();
        // A portion on a line of its own makes the label ambiguous. Inside the basis line, as in a
        // later row, it keeps the unit.
        QTest::newRow("portion apart from the basis")
            << lines("pro 100 g; 1 Portion = 30 g; Fett 12 g") << ambiguous();
        QTest::newRow("two bases on one line") << lines("100 g / 100 ml; Fett 12 g") << ambiguous();
        QTest::newRow("two different units")
            << lines("100 g; pro 100 ml; Fett 12 g") << ambiguous();
        QTest::newRow("same basis twice")
            << lines("pro 100 g; je 100 g; Fett 12 g") << label("g", {{"fat", 12}});
        // "Fett" and "Fat" are the same nutrient: 12 against 13 leaves neither, while 8 and 8
        // agree.
        QTest::newRow("conflicting rows are dropped")
            << lines("100 g; Fett 12 g; Fat 13 g; Eiweiß 8 g; Protein 8 g")
            << label("g", {{"protein", 8}});
        // Each value is dropped on its own, without spoiling the label. The limit of 100 applies
        // to grams: 900 mg counts as 0.9 and stays.
        QTest::newRow("values out of range")
            << lines("100 g; Energie 1200 kcal; Fett 101 g; Salz 900 mg")
            << label("g", {{"salt", 0.9}});
        // Zero is a value of its own and differs from a nutrient that is missing.
        QTest::newRow("limits are inside")
            << lines("100 g; Energie 1000 kcal; Fett 100 g; Salz 0 g")
            << label("g", {{"kcal", 1000}, {"fat", 100}, {"salt", 0}});
        QTest::newRow("no lines") << QStringList() << NutritionLabel();
        // "Zucker" has no figure here, so the missing basis does not make the label ambiguous as
        // it does for "Fett 12 g".
        QTest::newRow("unrelated text")
            << lines("Zutaten: Wasser, Zucker; Mindestens haltbar bis") << NutritionLabel();
        QTest::newRow("basis without values")
            << lines("Nährwerte je 100 g; Zutaten: Wasser") << label("g", {});
        // The header announces two columns, so a single figure cannot be assigned to one of them
        // and is left out.
        QTest::newRow("basis and portion on the header: two figures needed")
            << lines("pro 100 g (1 Portion = 30 g); Fett 12 g") << label("g", {});
        QTest::newRow("two nutrients on one line")
            << lines("100 g; Fett 3 g Kohlenhydrate 5 g") << label("g", {});
        // Kilojoules are not converted, although 1046 kJ would be about 250 kcal.
        QTest::newRow("energy only from kcal")
            << lines("100 g; Energie 1046 kJ; Fett 3 g") << label("g", {{"fat", 3}});
        QTest::newRow("English two columns")
            << lines("Nutrition per 100 g per serving (30 g); Energy 1900 kJ 450 kcal 570 kJ 135 "
                     "kcal; Total fat 20 g 6 g; of which sugars 30 g 9 g; Dietary fibre 5 g 1,5 "
                     "g; Protein 6 g 1.8 g; Salt 0.5 g 0.15 g")
            << label("g", {{"kcal", 450},
                           {"fat", 20},
                           {"sugars", 30},
                           {"fiber", 5},
                           {"protein", 6},
                           {"salt", 0.5}});
        QTest::newRow("upper case and bullets")
            << lines("NÄHRWERTE JE 100 G; • FETT 4 G; * EIWEISS 2 G; — SALZ 1 G –")
            << label("g", {{"fat", 4}, {"protein", 2}, {"salt", 1}});
        // If the longer words matched too, 5, 7 and 9 would conflict and protein would be dropped.
        QTest::newRow("protein needs a word end")
            << lines("100 g; Proteinreich 5 g; Eiweiß: 7 g; Eiweißgehalt 9 g")
            << label("g", {{"protein", 7}});
        // Neither 234,5 nor 4,5 may be picked out of the longer number. The row is dropped and the
        // unit stays.
        QTest::newRow("figures inside other numbers are not read")
            << lines("100 g; Fett 1.234,5 g") << label("g", {});
        // Figures are compared as numbers, so "3" and "3,0" agree.
        QTest::newRow("the same figure twice is no conflict")
            << lines("100 g; Fett 3 g; Fett 3,0 g") << label("g", {{"fat", 3}});
        QTest::newRow("milligrams") << lines("100 g; Salz 250 mg") << label("g", {{"salt", 0.25}});
    }
    void parse() {
        // This variable hides the helper lines() inside the function; the name must match the
        // column.
        QFETCH(QStringList, lines);
        QFETCH(NutritionLabel, expected);
        QCOMPARE(NutritionLabel::parse(lines), expected);
    }

    // What regular-expression engines can differ in: Unicode spaces, "ß" and its capital,
    // composed and decomposed umlauts, digits of other scripts.
    void unicode_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<NutritionLabel>("expected");
        // These rows use escapes because the characters would look like plain spaces or letters in
        // the source.
        QTest::newRow("no-break space between figure and unit")
            << QStringList{u"pro 100\u00A0g"_qs, u"Fett 12,5\u00A0g"_qs}
            << label("g", {{"fat", 12.5}});
        QTest::newRow("thin and narrow no-break spaces")
            << QStringList{u"pro\u2009100\u202Fml"_qs, u"Salz\u20090,3\u202Fg"_qs}
            << label("ml", {{"salt", 0.3}});
        QTest::newRow("tab and ideographic space")
            << QStringList{u"100 g"_qs, u"Eiweiß\t8\u3000g"_qs} << label("g", {{"protein", 8}});
        QTest::newRow("sharp s, double s and capital sharp s")
            << QStringList{u"100 g"_qs, u"EIWEI\u1E9E 8 g"_qs, u"Eiweiss 8 g"_qs}
            << label("g", {{"protein", 8}});
        QTest::newRow("decomposed umlaut in the header")
            << QStringList{u"Na\u0308hrwerte pro 100 g"_qs, u"Fett 2 g"_qs}
            << label("g", {{"fat", 2}});
        QTest::newRow("Arabic-Indic digits are not read")
            << QStringList{u"100 g"_qs, u"Fett \u0661\u0662 g"_qs, u"Salz 1 g"_qs}
            << label("g", {{"salt", 1}});
        QTest::newRow("full-width digits are not read")
            << QStringList{u"100 g"_qs, u"Fett \uFF11\uFF12 g"_qs} << label("g", {});
        // The escapes spell 100 in Devanagari digits. Without a basis the fat row makes the label
        // ambiguous.
        QTest::newRow("Devanagari basis figures are no basis")
            << QStringList{u"\u0967\u0966\u0966 g"_qs, u"Fett 2 g"_qs} << ambiguous();
    }
    void unicode() {
        QFETCH(QStringList, lines);
        QFETCH(NutritionLabel, expected);
        QCOMPARE(NutritionLabel::parse(lines), expected);
    }

    void parseFromSeveralThreads() {
        // The compiled patterns are shared; parsing on two threads at once gives the same.
        const QStringList input = lines("100 g; Fett 3 g; Salz 1 g");
        NutritionLabel a, b;
        // The threads share the constant input and write to separate labels, so parse itself is
        // the one thing they could disturb each other in.
        std::thread other([&] {
            for (int i = 0; i < 200; ++i)
                a = NutritionLabel::parse(input);
        });
        for (int i = 0; i < 200; ++i)
            b = NutritionLabel::parse(input);
        // Joining comes before the comparisons: the other thread writes a until then, and a failed
        // QCOMPARE returns early, where destroying a running std::thread would end the program.
        other.join();
        QCOMPARE(a, b);
        QCOMPARE(a, label("g", {{"fat", 3}, {"salt", 1}}));
    }
};

QTEST_GUILESS_MAIN(TestNutritionLabel)
#include "tst_products_nutritionlabel.moc"
