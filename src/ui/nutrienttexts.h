#pragma once

#include "nutrients.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The German names of the nutrients and the texts of the nutrient rows and inputs.
// Values are grams.
class NutrientTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // One shown nutrient: its display name and its grams as text, for example "12,5 g".
    struct Row {
        QString label;
        QString value;
        bool operator==(const Row&) const = default;
    };

    explicit NutrientTexts(QObject* parent = nullptr) : QObject(parent) {}

    // "Eiweiß", "Kohlenhydrate", "Fett", "Zucker", "Ballaststoffe", "Salz".
    static QString displayName(Nutrient::Case nutrient);
    // The rows of the nutrients the table has, in case order; other members are left out.
    static QList<Row> rowsOf(const NutrientMap& table);
    // The same for a map from raw value to number; members that are not numbers are left out.
    static QList<Row> rowsOf(const QVariantMap& values);

    // For QML: [{label, value}] as rowsOf().
    Q_INVOKABLE QVariantList rows(const QVariantMap& values) const;
    // The display name of a raw value ("protein" → "Eiweiß"); "" for other texts.
    Q_INVOKABLE QString name(const QString& rawValue) const;
    // The six input fields in case order: [{key: raw value, title: display name + " in g"}].
    Q_INVOKABLE QVariantList inputFields() const;
};
