/*
 * Splits in one pass into views of the caller's text, which must outlive them.
 */
#include "words.h"

QList<QStringView> words(QStringView text) {
    QList<QStringView> pieces;
    qsizetype start = -1;
    // Goes one step past the end, counted as space, to close a final word.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text[i].isSpace();
        if (space && start >= 0) {
            pieces.append(text.sliced(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return pieces;
}
