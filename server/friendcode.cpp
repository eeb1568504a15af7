/*
 * Makes friend codes and reduces the accepted spellings to the 12 plain digits. parse() works on
 * an upper-cased copy and strips prefixes from a view of it, which is why both prefix constants
 * are in capitals.
 */
#include "friendcode.h"

#include "randomtext.h"

#include <QString>
#include <algorithm>

namespace {

constexpr QStringView qrPrefix = u"KOSTKLADDE:FRIEND:";
constexpr QStringView displayPrefix = u"KK-";

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

bool allHex(QStringView text) {
    return std::all_of(text.begin(), text.end(), isHexDigit);
}

} // namespace

std::string FriendCode::generate() {
    return RandomText::hex(6, true);
}

std::optional<std::string> FriendCode::parse(QStringView text) {
    // Upper case for ASCII only: a letter that becomes A–F or K by Unicode case mapping (a
    // full-width "ａ") is no digit of a code.
    QString code = text.trimmed().toString();
    for (QChar& c : code)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    QStringView rest = code;
    // After the QR prefix the display form must follow; bare digits are refused there.
    if (rest.startsWith(qrPrefix)) {
        rest = rest.sliced(qrPrefix.size());
        if (!rest.startsWith(displayPrefix))
            return std::nullopt;
    }
    QString digits;
    if (rest.startsWith(displayPrefix)) {
        rest = rest.sliced(displayPrefix.size());
        // What follows "KK-" is 4+1+4+1+4 = 14 characters with hyphens at 4 and 9. The size test
        // comes first so that the indexing stays in range.
        if (rest.size() != 14 || rest[4] != u'-' || rest[9] != u'-')
            return std::nullopt;
        digits.append(rest.sliced(0, 4)).append(rest.sliced(5, 4)).append(rest.sliced(10, 4));
    } else {
        digits = rest.toString();
    }
    if (digits.size() != 12 || !allHex(digits))
        return std::nullopt;
    return digits.toLatin1().toStdString();
}
