#pragma once

// What the accessibility bus shows of the Qt Quick screens, mended where Qt 6.4 falls short:
// a disabled control (or one inside a disabled item) is reported disabled instead of enabled
// and sensitive, and an item that is not drawn (not visible itself or inside a hidden item:
// the other tabs, closed sheets, hidden rows) is left out of its parent's children, so that a
// screen reader never walks into it. Everything else is Qt's own accessible item.
//
// Call once on the main thread after the QML engine has compiled the first QtQuick import
// (Qt installs its own accessible items then) and before the window's items are made.
void installQuickAccessibility();
