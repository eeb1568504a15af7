#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The five named colours of the interface, each with a light and a dark value, and which of
// the two appearances is in use. The appearance follows the system (a dark window colour in
// the application palette means dark) and can be forced with KK_APPEARANCE=light|dark or the
// `appearance` property. Every property notifies through `changed`, so that all colours
// switch together.
class KostkladdeColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor today READ today NOTIFY changed)
    Q_PROPERTY(QColor todayText READ todayText NOTIFY changed)
    // Text of destructive actions ("Löschen"); not one of the five, used by the toolkit only.
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    // "system" (follow the palette), "light" or "dark".
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY changed)

public:
    // One appearance's values.
    struct Set {
        QColor accent;
        QColor secondaryText;
        QColor muted;
        QColor today;
        QColor todayText;
        QColor destructive;
    };
    enum class Appearance { System, Light, Dark };

    // Reads KK_APPEARANCE and watches the application palette.
    explicit KostkladdeColors(QObject* parent = nullptr);

    static Set colors(bool dark);
    // Whether the application palette looks dark (its window colour is more dark than light).
    static bool systemIsDark();
    // "light" and "dark" force that appearance; anything else follows the system.
    static Appearance appearanceFromText(const QString& text);

    QColor accent() const { return colors(m_dark).accent; }
    QColor secondaryText() const { return colors(m_dark).secondaryText; }
    QColor muted() const { return colors(m_dark).muted; }
    QColor today() const { return colors(m_dark).today; }
    QColor todayText() const { return colors(m_dark).todayText; }
    QColor destructive() const { return colors(m_dark).destructive; }
    bool dark() const { return m_dark; }

    QString appearance() const;
    void setAppearance(const QString& text);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool darkNow() const;
    // Follows a new application palette.
    void update();

    Appearance m_appearance = Appearance::System;
    bool m_dark = false;
};
