/*
 * Decides whether the interface shows its light or its dark colour set and hands out that set. A
 * forced appearance wins; otherwise the window colour of the application palette decides. The
 * outcome is kept in m_dark, which the colour getters read on every call, so a switch only has to
 * change that flag and emit changed(). It comes about in two ways: through setAppearance(), or
 * through the event filter on the application object, which ends in update().
 */
#include "kostkladdecolors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

KostkladdeColors::KostkladdeColors(QObject* parent) : QObject(parent) {
    m_appearance = appearanceFromText(qEnvironmentVariable("KK_APPEARANCE"));
    // The application announces a new palette (the system switched between light and dark)
    // with an event to itself.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    // Set directly, without changed(): nothing can be connected to this object while it is being
    // constructed.
    m_dark = darkNow();
}

KostkladdeColors::Set KostkladdeColors::colors(bool dark) {
    // Red, green and blue fractions, opacity 1; `muted` is the same colour as `secondaryText`.
    Set set;
    if (dark) {
        set.accent = QColor::fromRgbF(0.63f, 0.89f, 0.72f);
        set.secondaryText = QColor::fromRgbF(0.77f, 0.83f, 0.78f);
        set.today = QColor::fromRgbF(1.0f, 0.65f, 0.43f);
        set.todayText = QColor(Qt::black);
        set.destructive = QColor(0xff, 0x8a, 0x80);
    } else {
        set.accent = QColor::fromRgbF(0.13f, 0.34f, 0.23f);
        set.secondaryText = QColor::fromRgbF(0.29f, 0.36f, 0.31f);
        set.today = QColor::fromRgbF(0.66f, 0.25f, 0.07f);
        set.todayText = QColor(Qt::white);
        set.destructive = QColor(0xc6, 0x28, 0x28);
    }
    set.muted = set.secondaryText;
    return set;
}

bool KostkladdeColors::systemIsDark() {
    // Palettes belong to QGuiApplication. With a plain QCoreApplication, or none, the answer is
    // light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window).lightness() < 128;
}

KostkladdeColors::Appearance KostkladdeColors::appearanceFromText(const QString& text) {
    const QString name = text.trimmed().toLower();
    if (name == u"light")
        return Appearance::Light;
    if (name == u"dark")
        return Appearance::Dark;
    return Appearance::System;
}

QString KostkladdeColors::appearance() const {
    switch (m_appearance) {
    case Appearance::Light:
        return QStringLiteral("light");
    case Appearance::Dark:
        return QStringLiteral("dark");
    case Appearance::System:
        break;
    }
    return QStringLiteral("system");
}

void KostkladdeColors::setAppearance(const QString& text) {
    const Appearance appearance = appearanceFromText(text);
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    // darkNow() reads m_appearance, so the new choice has to be stored first.
    m_dark = darkNow();
    // Announced also when `dark` stays (the system was already light): the text changed.
    Q_EMIT changed();
}

bool KostkladdeColors::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of other objects too, hence the check of
    // the receiver.
    if (event->type() == QEvent::ApplicationPaletteChange &&
        watched == QCoreApplication::instance())
        update();
    return QObject::eventFilter(watched, event);
}

bool KostkladdeColors::darkNow() const {
    return m_appearance == Appearance::Dark ||
           (m_appearance == Appearance::System && systemIsDark());
}

void KostkladdeColors::update() {
    const bool dark = darkNow();
    // Stays silent when the new palette is on the same side of the limit, or when the appearance
    // is forced.
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}
