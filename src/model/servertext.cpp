#include "servertext.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// Characters that set, embed, isolate or mark the writing direction: they can make text
// read differently from what it holds, and reach into the text shown around it.
bool isDirectionControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

// Code units one user-perceived character may take on average: enough for the longest
// emoji sequences, far too little for a cluster of thousands of combining marks.
constexpr qsizetype unitsPerCharacter = 16;

} // namespace

QString ServerText::cleaned(QStringView text, qsizetype maximum) {
    maximum = std::max<qsizetype>(maximum, 1);
    const qsizetype budget = maximum * unitsPerCharacter;

    // Controls, direction characters and white space; reading stops once the result is
    // certain to be cut.
    QString result;
    result.reserve(std::min(text.size(), budget + 1));
    bool blank = false; // white space since the last character kept
    for (qsizetype i = 0; i < text.size() && result.size() <= budget;) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        i += width;
        if (QChar::isSpace(c)) { // line breaks and tabs included
            blank = true;
            continue;
        }
        if (QChar::isSurrogate(c) || QChar::category(c) == QChar::Other_Control ||
            isDirectionControl(c))
            continue;
        if (blank && !result.isEmpty())
            result += u' ';
        blank = false;
        result.append(text.sliced(i - width, width));
    }

    if (result.isEmpty())
        return result;

    // The end of the last whole character that leaves room for the ellipsis.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, result);
    qsizetype count = 0;
    qsizetype keep = 0;
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        if (++count > maximum || end > budget)
            break;
        if (count < maximum && end < budget)
            keep = end;
        if (end == result.size())
            return result; // nothing to cut
    }
    result.truncate(keep);
    if (result.endsWith(u' '))
        result.chop(1);
    return result + u'…';
}
