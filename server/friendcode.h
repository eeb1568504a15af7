#pragma once

#include <QStringView>
#include <optional>
#include <string>

// Friend codes: 48 random bits written as 12 upper-case hexadecimal digits ("3F9A04C2B71E").
// People pass them on in three forms, all accepted:
//   the code itself           3F9A04C2B71E
//   the display form          KK-3F9A-04C2-B71E
//   the QR text of the app    kostkladde:friend:KK-3F9A-04C2-B71E
// in any mix of upper and lower case, with white space (any Unicode space or line break)
// around them.
namespace FriendCode {

// A new random code.
std::string generate();

// The 12 upper-case digits of a code given in one of the forms above; nothing for any other
// text (another length, other characters, other grouping or prefix).
std::optional<std::string> parse(QStringView text);

} // namespace FriendCode
