/*
 * Checks the colour values of both appearances and how KostkladdeColors picks one of them. The
 * choice comes from three inputs: the KK_APPEARANCE variable, a later setAppearance call and, when
 * neither forces a side, the window colour of the application palette. Environment and palette
 * belong to the whole process, so init() puts both back before every test and every table row.
 */
#include "kostkladdecolors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

namespace {

// Starts from the current application palette and replaces only the window colour, in all colour
// groups. The tests use windows up to 0x30 as dark and from 0xfa as light; the grey between is
// left open.
QPalette paletteWithWindow(const QColor& window) {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}

QColor rgb(float r, float g, float b) {
    return QColor::fromRgbF(r, g, b);
}

} // namespace

// The colour set and which appearance it follows.
class TestColors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without this reset a row that sets the variable or a dark palette would decide the outcome
    // of the next one.
    void init() {
        qunsetenv("KK_APPEARANCE");
        QGuiApplication::setPalette(paletteWithWindow(Qt::white));
    }

    void values_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<QColor>("secondaryText");
        QTest::addColumn<QColor>("today");
        QTest::addColumn<QColor>("todayText");
        QTest::newRow("light") << false << rgb(0.13f, 0.34f, 0.23f) << rgb(0.29f, 0.36f, 0.31f)
                               << rgb(0.66f, 0.25f, 0.07f) << QColor(Qt::white);
        QTest::newRow("dark") << true << rgb(0.63f, 0.89f, 0.72f) << rgb(0.77f, 0.83f, 0.78f)
                              << rgb(1.0f, 0.65f, 0.43f) << QColor(Qt::black);
    }

    // Reads the sets through the static colors(dark), so neither palette nor environment plays a
    // part. muted has no column of its own because it must equal secondaryText.
    void values() {
        QFETCH(bool, dark);
        QFETCH(QColor, accent);
        QFETCH(QColor, secondaryText);
        QFETCH(QColor, today);
        QFETCH(QColor, todayText);
        const KostkladdeColors::Set set = KostkladdeColors::colors(dark);
        QCOMPARE(set.accent, accent);
        QCOMPARE(set.secondaryText, secondaryText);
        QCOMPARE(set.muted, secondaryText);
        QCOMPARE(set.today, today);
        QCOMPARE(set.todayText, todayText);
        // Each listed colour must be opaque. For destructive this is the only check; its value is
        // not fixed here.
        for (const QColor& colour :
             {set.accent, set.secondaryText, set.muted, set.today, set.todayText, set.destructive})
            QCOMPARE(colour.alphaF(), 1.0f);
    }

    void environmentChoosesTheAppearance_data() {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("appearance");
        QTest::newRow("unset, light system")
            << QByteArray() << QColor(Qt::white) << false << "system";
        QTest::newRow("unset, dark system")
            << QByteArray() << QColor(0x30, 0x30, 0x30) << true << "system";
        QTest::newRow("dark over a light system")
            << QByteArray("dark") << QColor(Qt::white) << true << "dark";
        QTest::newRow("light over a dark system")
            << QByteArray("light") << QColor(Qt::black) << false << "light";
        // The word is matched regardless of case and surrounding blanks, and appearance() reports
        // it tidied: " DARK " becomes "dark".
        QTest::newRow("upper case and blanks")
            << QByteArray(" DARK ") << QColor(Qt::white) << true << "dark";
        // An unknown word is not an error: appearance() reports "system" and the dark window
        // decides.
        QTest::newRow("unknown word follows the system")
            << QByteArray("dunkel") << QColor(0x20, 0x20, 0x20) << true << "system";
    }

    void environmentChoosesTheAppearance() {
        QFETCH(QByteArray, environment);
        QFETCH(QColor, window);
        QFETCH(bool, dark);
        QFETCH(QString, appearance);
        // A null array means the variable stays unset, as init() left it.
        if (!environment.isNull())
            qputenv("KK_APPEARANCE", environment);
        // Variable and palette are both in place before the object is built, so the rows test its
        // starting state; later changes are covered below.
        QGuiApplication::setPalette(paletteWithWindow(window));
        const KostkladdeColors colors;
        QCOMPARE(colors.dark(), dark);
        QCOMPARE(colors.appearance(), appearance);
        QCOMPARE(colors.todayText(), dark ? QColor(Qt::black) : QColor(Qt::white));
    }

    void followsAPaletteChange() {
        KostkladdeColors colors;
        QVERIFY(!colors.dark());
        QSignalSpy changed(&colors, &KostkladdeColors::changed);

        QGuiApplication::setPalette(paletteWithWindow(QColor(0x12, 0x12, 0x12)));
        // The signal is expected as soon as setPalette returns, without running the event loop. It
        // counts switches between light and dark, not palettes: windows 0x12, 0x20 and 0xfa give
        // the counts 1, 1 and 2.
        QCOMPARE(changed.size(), 1);
        QVERIFY(colors.dark());
        QCOMPARE(colors.accent(), KostkladdeColors::colors(true).accent);
        QCOMPARE(colors.todayText(), QColor(Qt::black));

        // Another dark palette changes nothing.
        QGuiApplication::setPalette(paletteWithWindow(QColor(0x20, 0x20, 0x20)));
        QCOMPARE(changed.size(), 1);

        QGuiApplication::setPalette(paletteWithWindow(QColor(0xfa, 0xfa, 0xfa)));
        QCOMPARE(changed.size(), 2);
        QVERIFY(!colors.dark());
        QCOMPARE(colors.todayText(), QColor(Qt::white));
    }

    void forcedAppearanceIgnoresThePalette() {
        KostkladdeColors colors;
        colors.setAppearance(QStringLiteral("light"));
        // Created after setAppearance, so a signal from that call cannot blur the count of 0
        // expected for the palette change.
        QSignalSpy changed(&colors, &KostkladdeColors::changed);
        QGuiApplication::setPalette(paletteWithWindow(Qt::black));
        QVERIFY(!colors.dark());
        QCOMPARE(changed.size(), 0);

        // Following the system again picks up the dark palette.
        colors.setAppearance(QStringLiteral("system"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(colors.dark());
        // Setting the same appearance twice must not signal again.
        colors.setAppearance(QStringLiteral("system"));
        QCOMPARE(changed.size(), 1);
    }
};

// The palette needs a GUI application, so the guiless main used for the plain model tests would
// not do here.
QTEST_MAIN(TestColors)
#include "tst_ui_colors.moc"
