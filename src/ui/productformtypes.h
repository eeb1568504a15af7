#pragma once

#include "productfields.h"
#include "productservices.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

// The product form's types of the products library, as the screens name them in QML.
struct ProductServicesForeign {
    Q_GADGET
    QML_FOREIGN(ProductServices)
    QML_NAMED_ELEMENT(ProductServices)
    QML_UNCREATABLE("The app builds the one set of product services")
};

struct ProductFieldsForeign {
    Q_GADGET
    QML_FOREIGN(ProductFields)
    QML_NAMED_ELEMENT(ProductFields)
};
