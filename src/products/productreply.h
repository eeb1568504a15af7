#pragma once

#include "apperror.h"
#include "nutrients.h"

#include <QByteArrayView>
#include <QString>
#include <expected>
#include <optional>

// A packaged product as the product database describes it, in the diary's units: energy in
// kcal and nutrients in grams, both per 100 g or 100 ml.
// Name and brand are the database's texts cleaned for the screen (ServerText::cleaned, at
// most ServerText::nameLength characters).
struct ProductInfo {
    QString name;                 // never empty
    std::optional<double> kcal;   // 0 to 1000; absent when the database gives no usable energy
    std::optional<QString> brand; // as sent, cleaned (may list several); never empty
    NutrientMap nutrition;        // six nutrients at most, each 0 to 100

    bool operator==(const ProductInfo&) const = default;
};

// The five sentences a product lookup can fail with.
namespace ProductMessages {
QString badCode();
QString notFound();
QString tooManyRequests();
QString unreachable();
QString noValues();
} // namespace ProductMessages

// Reads the body of a successful (HTTP 200) reply of the product API for the barcode `code`.
// An unreadable body fails with ProductMessages::unreachable(), a reply without a product with
// notFound(), a product without any usable energy or nutrient with noValues().
[[nodiscard]] std::expected<ProductInfo, AppError> decodeProductReply(QByteArrayView body,
                                                                      const QString& code);
