/*
 * Makes text ids from Qt's random UUIDs, without shared state.
 */
#include "ids.h"

#include <QUuid>

QString newId() {
    // QUuid writes its hexadecimal digits in lower case, hence toUpper().
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
