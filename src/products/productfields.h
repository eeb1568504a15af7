#pragma once

#include "barcodescanrequest.h"
#include "labelphoto.h"
#include "nutrients.h"
#include "nutritionlabel.h"
#include "productamount.h"
#include "productservices.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ProductLookup;

// The product form: one packaged product and the amount of it that was eaten or goes into a
// recipe, filled from a barcode lookup, a photo of the nutrition table or typing. kcal and
// nutrient inputs are per 100 g or 100 ml, the amount is in `unit` ("g" or "ml"). It holds
// only its own input; "Übernehmen" hands product() to the owner through used().
//
// Every state change happens on the main thread. Going away ends a running lookup; a photo
// still being read is dropped when its result arrives.
class ProductFields : public QObject {
    Q_OBJECT
    Q_PROPERTY(ProductServices* services READ services WRITE setServices NOTIFY servicesChanged)

    // The state, as typed or filled in.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString kcal READ kcal WRITE setKcal NOTIFY kcalChanged)
    // Raw value of a nutrient → its typed text.
    Q_PROPERTY(QVariantMap nutrients READ nutrients WRITE setNutrients NOTIFY nutrientsChanged)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY amountChanged)
    Q_PROPERTY(QString unit READ unit WRITE setUnit NOTIFY unitChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool showingLabelCamera READ showingLabelCamera WRITE setShowingLabelCamera NOTIFY
                   showingLabelCameraChanged)
    Q_PROPERTY(bool readingLabel READ readingLabel NOTIFY readingLabelChanged)
    Q_PROPERTY(bool hasLabelStatus READ hasLabelStatus NOTIFY labelStatusChanged)
    Q_PROPERTY(QString labelStatus READ labelStatusText NOTIFY labelStatusChanged)
    Q_PROPERTY(bool scanRequested READ scanRequested NOTIFY scannerChanged)

    // The suggestions read from a photo.
    Q_PROPERTY(bool hasLabel READ hasLabel NOTIFY labelChanged)
    Q_PROPERTY(QString labelHeading READ labelHeading NOTIFY labelChanged)
    Q_PROPERTY(bool hasLabelKcal READ hasLabelKcal NOTIFY labelChanged)
    Q_PROPERTY(QString labelKcalText READ labelKcalText NOTIFY labelChanged)
    // Raw value → number, for NutritionRows.
    Q_PROPERTY(QVariantMap labelValues READ labelValues NOTIFY labelChanged)

    // Derived from the state.
    Q_PROPERTY(QString searchButtonText READ searchButtonText NOTIFY derivedChanged)
    Q_PROPERTY(bool searchEnabled READ searchEnabled NOTIFY derivedChanged)
    Q_PROPERTY(bool cameraButtonsEnabled READ cameraButtonsEnabled NOTIFY derivedChanged)
    Q_PROPERTY(bool codeFieldEnabled READ codeFieldEnabled NOTIFY derivedChanged)
    Q_PROPERTY(bool hasAmountKcal READ hasAmountKcal NOTIFY derivedChanged)
    Q_PROPERTY(QString amountKcalText READ amountKcalText NOTIFY derivedChanged)
    // Raw value → grams in the amount, for NutritionRows; empty when not shown.
    Q_PROPERTY(QVariantMap amountNutrients READ amountNutrients NOTIFY derivedChanged)
    Q_PROPERTY(bool hasAmountNutrients READ hasAmountNutrients NOTIFY derivedChanged)
    Q_PROPERTY(bool hasProduct READ hasProduct NOTIFY derivedChanged)
    // Why "Übernehmen" is disabled; empty while a product is present.
    Q_PROPERTY(QString useHint READ useHint NOTIFY derivedChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)

public:
    explicit ProductFields(QObject* parent = nullptr);
    ~ProductFields() override;

    ProductServices* services() const { return m_services; }
    void setServices(ProductServices* services);

    QString code() const { return m_code; }
    void setCode(const QString& code);
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString kcal() const { return m_kcal; }
    void setKcal(const QString& kcal);
    const QMap<Nutrient::Case, QString>& nutrientInputs() const { return m_nutrients; }
    void setNutrientInputs(const QMap<Nutrient::Case, QString>& inputs);
    QVariantMap nutrients() const;
    // Members that are no nutrient's raw value are left out.
    void setNutrients(const QVariantMap& inputs);
    // One nutrient's input by raw value, as NutritionInputs reports typing.
    Q_INVOKABLE void setNutrient(const QString& rawValue, const QString& text);
    QString amount() const { return m_amount; }
    void setAmount(const QString& amount);
    QString unit() const { return m_unit; }
    // Only "g" and "ml" are taken.
    void setUnit(const QString& unit);
    QString source() const { return m_source; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& status() const { return m_status; }
    bool hasStatus() const { return m_status.has_value(); }
    QString statusText() const { return m_status.value_or(QString()); }
    bool showingLabelCamera() const { return m_showingLabelCamera; }
    void setShowingLabelCamera(bool showing);
    bool readingLabel() const { return m_readingLabel; }
    const std::optional<QString>& labelStatus() const { return m_labelStatus; }
    bool hasLabelStatus() const { return m_labelStatus.has_value(); }
    QString labelStatusText() const { return m_labelStatus.value_or(QString()); }
    const std::optional<BarcodeScanRequest>& scanner() const { return m_scanner; }
    bool scanRequested() const { return m_scanner.has_value(); }

    // The suggestions on show, set when a photo's reading gives values.
    const std::optional<NutritionLabel>& label() const { return m_label; }
    void setLabel(std::optional<NutritionLabel> label);
    bool hasLabel() const { return m_label.has_value(); }
    // "Erkannt pro 100 g" (or ml) when the label states its basis, else "Erkannte Werte".
    QString labelHeading() const;
    bool hasLabelKcal() const;
    QString labelKcalText() const;
    QVariantMap labelValues() const;

    QString searchButtonText() const;
    bool searchEnabled() const;
    bool cameraButtonsEnabled() const { return !m_loading && !m_readingLabel; }
    bool codeFieldEnabled() const { return !m_loading; }
    // "Kalorien für diese Menge": the kcal in the amount, when amount and kcal are valid.
    bool hasAmountKcal() const;
    QString amountKcalText() const;
    // The nutrients in the amount, when the amount is valid and a nutrient is given.
    std::optional<NutrientMap> amountNutrientMap() const;
    QVariantMap amountNutrients() const;
    bool hasAmountNutrients() const { return amountNutrientMap().has_value(); }

    // What "Übernehmen" hands over: absent while a lookup or a photo runs, while suggestions
    // wait, or while an input is missing or invalid.
    std::optional<ProductAmount> product() const;
    bool hasProduct() const { return product().has_value(); }
    // The first thing that keeps product() absent, as a request to the user; empty when a
    // product is present.
    QString useHint() const;

    static QString footer();

    // When the barcode field is shown: a code the owner placed in `barcodeToLookup` is taken
    // out of it, written into the code field and looked up.
    void handOver(std::optional<QString>& barcodeToLookup);
    // The same for QML; an empty text means no code.
    Q_INVOKABLE void handOver(const QString& barcodeToLookup);
    // Looks `code` up in the product database, unless a lookup runs or the code is no barcode.
    Q_INVOKABLE void lookup(const QString& code);

    // Asks the owner to show the barcode scanner; a scanned code is written into the code
    // field and looked up.
    Q_INVOKABLE void openScanner();
    // The scanner sheet's result, passed to the request.
    Q_INVOKABLE void deliverScan(const QString& code);
    // The scanner sheet closed.
    Q_INVOKABLE void closeScanner();

    // Shows the photo camera once the system grants access.
    Q_INVOKABLE void openLabelCamera();
    // Reads the nutrition table in a photo.
    void readLabel(const LabelPhoto& photo);
    // Reads the nutrition table in a photo file (from the camera or picked by the user). The
    // bytes are read at once, so the file may go away after the call.
    Q_INVOKABLE void readLabelFile(const QUrl& file);
    // Takes the suggestions of `label` into the inputs.
    void apply(const NutritionLabel& label);
    // The same with the suggestions on show.
    Q_INVOKABLE void applyLabel();
    Q_INVOKABLE void discardLabel();

    // "Übernehmen": emits used() when a product is present.
    Q_INVOKABLE void use();

    // Largest photo file read, bytes.
    static constexpr qint64 maximumPhotoSize = 64 * 1024 * 1024;

Q_SIGNALS:
    void servicesChanged();
    void codeChanged();
    void nameChanged();
    void kcalChanged();
    void nutrientsChanged();
    void amountChanged();
    void unitChanged();
    void sourceChanged();
    void loadingChanged();
    void statusChanged();
    void showingLabelCameraChanged();
    void readingLabelChanged();
    void labelStatusChanged();
    void labelChanged();
    void scannerChanged();
    // Any of the state above changed, so the derived values may have.
    void derivedChanged();
    // "Übernehmen" was pressed with a product present; the owner reads product().
    void used();

private:
    // Assigns `value` to `field` and emits `signal` and derivedChanged() when it differs.
    template <typename T> void assign(T& field, T value, void (ProductFields::*signal)());
    void setSource(const QString& source);
    void setLoading(bool loading);
    void setStatus(std::optional<QString> status);
    void setReadingLabel(bool reading);
    void setLabelStatus(std::optional<QString> status);
    void setScanner(std::optional<BarcodeScanRequest> request);

    QCoro::Task<> runLookup(QString code);
    QCoro::Task<> askCameraAccess(CameraAccess camera);
    QCoro::Task<> recognizeImage(LabelPhoto photo);
    QCoro::Task<> recognizeFile(QByteArray bytes);
    // Ends a photo reading with its label.
    void finishReading(const NutritionLabel& label);

    QPointer<ProductServices> m_services;
    std::unique_ptr<ProductLookup> m_lookup; // the running or last lookup
    bool m_closing = false;                  // the destructor runs

    QString m_code;
    QString m_name;
    QString m_kcal;
    QMap<Nutrient::Case, QString> m_nutrients;
    QString m_amount = QStringLiteral("100");
    QString m_unit = QStringLiteral("g");
    QString m_source = QStringLiteral("Manuell");
    bool m_loading = false;
    std::optional<QString> m_status;
    bool m_showingLabelCamera = false;
    bool m_readingLabel = false;
    std::optional<QString> m_labelStatus;
    std::optional<NutritionLabel> m_label;
    std::optional<BarcodeScanRequest> m_scanner;
};
