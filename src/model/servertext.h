#pragma once

#include <QString>
#include <QStringView>

// Text that a server sent and that reaches the screen or the diary (a product's name and
// brand, a friend's name, a service's message), made fit to show: nothing in it can break
// a line, hide or reorder the text around it, or grow without bound.
namespace ServerText {

// Longest product name or brand, and longest name of a friend or a received recipe, in
// user-perceived characters.
inline constexpr qsizetype nameLength = 200;
// Longest message of a service shown to the user.
inline constexpr qsizetype messageLength = 300;

// `text` without control characters (line breaks and tabs become spaces) and without the
// characters that override, embed or isolate the writing direction (U+202A–U+202E,
// U+2066–U+2069) or mark it (U+200E, U+200F, U+061C); every run of white space joined into
// one space and trimmed at both ends. When more than `maximum` user-perceived characters
// (grapheme clusters) remain, the text is cut after whole clusters and ends in "…", which
// counts as one of the `maximum`. A single cluster of absurd length (thousands of combining
// marks) is dropped rather than kept whole. Applying it twice gives the same text.
QString cleaned(QStringView text, qsizetype maximum);

} // namespace ServerText
