/*
 * Checks German number texts in both directions: printing for display, filling an input field and
 * reading typed text. Three of the checks are table driven: the _data function adds columns and
 * rows, and the function it is named after fetches the columns by name, so each row must stream
 * its values in column order and type. Display text groups thousands with points while the reader
 * takes a point as decimal mark, so display text is not fit to be read back; input text is.
 */
#include "numbers.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The precision is an upper limit: trailing zeros and a bare comma are dropped, so 2.0 with
    // two decimals gives "2".
    void number_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped fraction") << 1234.5 << 2 << "1.234,5";
        QTest::newRow("whole number") << 2.0 << 2 << "2";
        QTest::newRow("rounded down") << 0.125 << 1 << "0,1";
        QTest::newRow("no decimals") << 1530.4 << 0 << "1.530";
        QTest::newRow("rounds to zero") << 0.004 << 2 << "0";
        // The sign has to be judged after rounding, or this would show "-0".
        QTest::newRow("negative tiny is zero") << -0.004 << 2 << "0";
        QTest::newRow("negative") << -5.5 << 1 << "-5,5";
        QTest::newRow("negative grouped") << -1234567.0 << 0 << "-1.234.567";
        QTest::newRow("three digits") << 999.0 << 0 << "999";
        QTest::newRow("million") << 1000000.0 << 2 << "1.000.000";
        // Rounding comes before grouping: 999.996 becomes 1000.00, and only then is there a
        // thousand to set apart.
        QTest::newRow("rounds up into group") << 999.996 << 2 << "1.000";
        QTest::newRow("zero") << 0.0 << 3 << "0";
    }
    void number() {
        QFETCH(double, value);
        QFETCH(int, precision);
        QFETCH(QString, text);
        // The leading :: is needed, as the test function of the same name hides the global one.
        QCOMPARE(::number(value, precision), text);
    }

    void inputNumber_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("no grouping") << 1234.5 << "1234,5";
        QTest::newRow("integer") << 72.0 << "72";
        QTest::newRow("float sum") << 0.1 + 0.2 << "0,3";
        // Cut at eight decimals; the 3.3e-9 lost here stays below the 1e-8 allowed on reading
        // back.
        QTest::newRow("third") << 1.0 / 3 << "0,33333333";
        QTest::newRow("negative") << -0.5 << "-0,5";
        QTest::newRow("large") << 100000.0 << "100000";
    }
    void inputNumber() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(::inputNumber(value), text);
        // What an input field shows reads back to a number within its eight decimals.
        QVERIFY(std::abs(*::readNumber(text) - value) < 1e-8);
    }

    void readNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("comma with blanks") << " 1,5 " << true << 1.5;
        QTest::newRow("point") << "1.5" << true << 1.5;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("trailing comma") << "5," << true << 5.0;
        QTest::newRow("plus sign") << "+3" << true << 3.0;
        QTest::newRow("minus sign") << "-2,25" << true << -2.25;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("exponent signed") << "2,5E-2" << true << 0.025;
        QTest::newRow("thousands read as decimal") << "1.000" << true << 1.0;
        QTest::newRow("line breaks and nbsp") << "\n\u00a042\t" << true << 42.0;
        // Both range errors still count as valid, so a caller that needs a finite number must
        // check for infinity itself.
        QTest::newRow("underflow is zero") << "1e-400" << true << 0.0;
        QTest::newRow("overflow is infinite")
            << "1e400" << true << std::numeric_limits<double>::infinity();
        // From here on the value is a filler, as it is compared for valid rows only.
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        QTest::newRow("german grouping") << "1.234,5" << false << 0.0;
        QTest::newRow("hexadecimal") << "0x1E" << false << 0.0;
        QTest::newRow("hexadecimal float") << "0x1p3" << false << 0.0;
        QTest::newRow("infinity word") << "inf" << false << 0.0;
        QTest::newRow("infinity long") << "-Infinity" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
        QTest::newRow("point only") << "." << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("inner blank") << "1 000" << false << 0.0;
        QTest::newRow("unit") << "12g" << false << 0.0;
        QTest::newRow("double sign") << "--1" << false << 0.0;
        QTest::newRow("arabic-indic digits") << "\u0661\u0662" << false << 0.0;
        QTest::newRow("fullwidth digits") << "\uff11" << false << 0.0;
    }
    void readNumber() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const std::optional<double> read = ::readNumber(text);
        // A failed comparison leaves the function, so the optional is not dereferenced when empty.
        QCOMPARE(read.has_value(), valid);
        if (valid)
            QCOMPARE(*read, value);
    }

    void germanLocaleSeparators() {
        QCOMPARE(germanLocale().decimalPoint(), QStringLiteral(","));
        QCOMPARE(germanLocale().groupSeparator(), QStringLiteral("."));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include must follow because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
