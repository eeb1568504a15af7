#pragma once

#include "enums.h"
#include "ids.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The request that opens the add-meal screen: a fresh id for every draft (each opens a new
// sheet), the meal to preselect, whether to start in product mode, and a scanned barcode.
struct EntryDraft {
    Q_GADGET
    QML_VALUE_TYPE(entryDraft)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(int meal READ mealIndex)
    Q_PROPERTY(bool product MEMBER product)
    Q_PROPERTY(QString barcode READ barcodeText)

public:
    QString id = newId();
    Meal meal = Meal::snack;
    bool product = false;
    std::optional<QString> barcode;

    int mealIndex() const { return int(meal); }
    QString barcodeText() const { return barcode.value_or(QString()); }
    bool operator==(const EntryDraft&) const = default;
};
