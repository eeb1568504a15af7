/*
 * Keeps the state of a product form whose texts come from typing, from a barcode lookup or from a
 * photo of a nutrition table. Input and status setters go through `assign`, which also emits
 * `derivedChanged`, so hints, totals and the finished product are worked out afresh from the
 * current texts. Lookup and label reading are coroutines: the caller sets `m_loading` or
 * `m_readingLabel` before starting one, and the coroutine clears it as its last step. A label that
 * was read waits in `m_label` until `applyLabel` merges it into the inputs or `discardLabel` drops
 * it, and `product` returns nothing meanwhile.
 */
#include "productfields.h"

#include "labelreader.h"
#include "numbers.h"
#include "productlookup.h"

#include <QFile>
#include <cmath>
#include <qcoro/qcorofuture.h>

namespace {

// Also the mark by which `lookup` tells values of an earlier lookup from typed or photographed
// ones.
const QString openFoodFacts = QStringLiteral("Open Food Facts");

// A typed number within [minimum, maximum], by the common input rule.
std::optional<double> numberIn(const QString& text, double minimum, double maximum) {
    const std::optional<double> value = readNumber(text);
    // NaN compares false with both bounds and would pass the range test alone, hence the check for
    // a finite value. Both bounds belong to the range.
    if (!value || !std::isfinite(*value) || *value < minimum || *value > maximum)
        return std::nullopt;
    return value;
}

// The hint, the total and `product` all judge the text through this one function, so they agree: 0
// and 1000 pass, 1000.5 does not.
std::optional<double> kcalValue(const QString& text) {
    return numberIn(text, 0, 1000);
}

std::optional<double> amountValue(const QString& text) {
    return numberIn(text, 0.1, 100000);
}

QVariantMap numbers(const NutrientMap& table) {
    QVariantMap map;
    table.forEach([&map](QStringView name, double value) { map.insert(name.toString(), value); });
    return map;
}

// The path QFile opens for a file address: a local file, a resource, or the address itself
// (a content address of the platform's photo picker).
QString filePath(const QUrl& file) {
    if (file.isLocalFile())
        return file.toLocalFile();
    // qrc:/a.jpg has the path /a.jpg, which QFile opens as :/a.jpg.
    if (file.scheme() == u"qrc")
        return QLatin1Char(':') + file.path();
    return file.toString();
}

// The bytes of a photo file, or nothing when it cannot be read or is too large.
std::optional<QByteArray> photoBytes(const QUrl& file, qint64 maximum) {
    QFile reading(filePath(file));
    if (!reading.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed is asked for, which tells a file that just fits from one that is
    // too large without loading all of it. With a maximum of 10, a file of 10 bytes yields 10 and
    // passes, while one of 5000 yields 11 and is refused.
    QByteArray bytes = reading.read(maximum + 1);
    // A failed read can still return some bytes or none, so the error state is asked for
    // separately.
    if (bytes.size() > maximum || reading.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString unreadablePhoto() {
    return QStringLiteral("Das Foto konnte nicht gelesen werden.");
}

QString recognitionFailed() {
    return QStringLiteral("Das Foto konnte nicht ausgewertet werden. Versuche es erneut oder "
                          "gib die Werte von Hand ein.");
}

} // namespace

ProductFields::ProductFields(QObject* parent) : QObject(parent) {}

ProductFields::~ProductFields() {
    // A running lookup is resumed from here with a cancellation, while every member still
    // exists, and ends without touching the form.
    m_closing = true;
    // `runLookup` reads `m_closing` when this call resumes it, so the flag must be set first;
    // otherwise it would emit signals in the middle of the destruction.
    m_lookup.reset();
}

// An equal value emits nothing, which keeps a two-way binding from going round in circles. The new
// value is stored before the signals go out, so a slot that reads the form sees it already.
template <typename T>
void ProductFields::assign(T& field, T value, void (ProductFields::*signal)()) {
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(this->*signal)();
    Q_EMIT derivedChanged();
}

// Null is allowed: a lookup then ends with the unreachable message, and the camera and the label
// reader count as missing.
void ProductFields::setServices(ProductServices* services) {
    if (m_services == services)
        return;
    m_services = services;
    Q_EMIT servicesChanged();
}

void ProductFields::setCode(const QString& code) {
    assign(m_code, code, &ProductFields::codeChanged);
}

void ProductFields::setName(const QString& name) {
    assign(m_name, name, &ProductFields::nameChanged);
}

void ProductFields::setKcal(const QString& kcal) {
    assign(m_kcal, kcal, &ProductFields::kcalChanged);
}

void ProductFields::setNutrientInputs(const QMap<Nutrient::Case, QString>& inputs) {
    assign(m_nutrients, inputs, &ProductFields::nutrientsChanged);
}

QVariantMap ProductFields::nutrients() const {
    QVariantMap map;
    for (auto it = m_nutrients.cbegin(); it != m_nutrients.cend(); ++it)
        map.insert(Nutrient::rawValue(it.key()), it.value());
    return map;
}

// Replaces the whole set: a nutrient missing from `inputs` loses its text, and an unknown key is
// skipped.
void ProductFields::setNutrients(const QVariantMap& inputs) {
    QMap<Nutrient::Case, QString> texts;
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
        if (const std::optional<Nutrient::Case> nutrient = Nutrient::fromRawValue(it.key()))
            texts.insert(*nutrient, it.value().toString());
    setNutrientInputs(texts);
}

void ProductFields::setNutrient(const QString& rawValue, const QString& text) {
    const std::optional<Nutrient::Case> nutrient = Nutrient::fromRawValue(rawValue);
    if (!nutrient)
        return;
    // Changed in a copy, because `assign` compares the new map with the field: edited in place,
    // the two would be equal and no signal would go out.
    QMap<Nutrient::Case, QString> texts = m_nutrients;
    texts.insert(*nutrient, text);
    setNutrientInputs(texts);
}

void ProductFields::setAmount(const QString& amount) {
    assign(m_amount, amount, &ProductFields::amountChanged);
}

void ProductFields::setUnit(const QString& unit) {
    // Any other unit is ignored and the current one stays.
    if (unit == u"g" || unit == u"ml")
        assign(m_unit, unit, &ProductFields::unitChanged);
}

void ProductFields::setShowingLabelCamera(bool showing) {
    assign(m_showingLabelCamera, showing, &ProductFields::showingLabelCameraChanged);
}

void ProductFields::setSource(const QString& source) {
    assign(m_source, source, &ProductFields::sourceChanged);
}

void ProductFields::setLoading(bool loading) {
    assign(m_loading, loading, &ProductFields::loadingChanged);
}

void ProductFields::setStatus(std::optional<QString> status) {
    assign(m_status, std::move(status), &ProductFields::statusChanged);
}

void ProductFields::setReadingLabel(bool reading) {
    assign(m_readingLabel, reading, &ProductFields::readingLabelChanged);
}

void ProductFields::setLabelStatus(std::optional<QString> status) {
    assign(m_labelStatus, std::move(status), &ProductFields::labelStatusChanged);
}

void ProductFields::setLabel(std::optional<NutritionLabel> label) {
    assign(m_label, std::move(label), &ProductFields::labelChanged);
}

void ProductFields::setScanner(std::optional<BarcodeScanRequest> request) {
    // Every request is new (its own id), so it always counts as a change.
    if (!request && !m_scanner)
        return;
    m_scanner = std::move(request);
    Q_EMIT scannerChanged();
    Q_EMIT derivedChanged();
}

// ---------------------------------------------------------------------------------------------
// Derived values

QString ProductFields::labelHeading() const {
    if (m_label && m_label->unit)
        return QStringLiteral("Erkannt pro 100 ") + *m_label->unit;
    return QStringLiteral("Erkannte Werte");
}

bool ProductFields::hasLabelKcal() const {
    return m_label && m_label->values.value(u"kcal").has_value();
}

QString ProductFields::labelKcalText() const {
    if (!m_label)
        return {};
    const std::optional<double> kcal = m_label->values.value(u"kcal");
    return kcal ? number(*kcal, 2) + QStringLiteral(" kcal") : QString();
}

QVariantMap ProductFields::labelValues() const {
    return m_label ? numbers(m_label->values) : QVariantMap();
}

QString ProductFields::searchButtonText() const {
    return m_loading ? QStringLiteral("Suche läuft …") : QStringLiteral("Produkt suchen");
}

bool ProductFields::searchEnabled() const {
    return !m_loading && !m_readingLabel && ProductLookup::isValidBarcode(m_code);
}

bool ProductFields::hasAmountKcal() const {
    return amountValue(m_amount) && kcalValue(m_kcal);
}

QString ProductFields::amountKcalText() const {
    const std::optional<double> amount = amountValue(m_amount);
    const std::optional<double> kcal = kcalValue(m_kcal);
    if (!amount || !kcal)
        return {};
    // `kcal` is per 100 g or ml: an amount of 250 at 80 kcal gives 250 * 80 / 100 = 200.
    return number(*amount * *kcal / 100, 0) + QStringLiteral(" kcal");
}

std::optional<NutrientMap> ProductFields::amountNutrientMap() const {
    const std::optional<double> amount = amountValue(m_amount);
    if (!amount)
        return std::nullopt;
    // The factor is the amount in hundreds, so 50 g scales the values per 100 g by 0.5.
    return Nutrient::scaled(Nutrient::parse(m_nutrients), *amount / 100);
}

QVariantMap ProductFields::amountNutrients() const {
    const std::optional<NutrientMap> table = amountNutrientMap();
    return table ? numbers(*table) : QVariantMap();
}

std::optional<ProductAmount> ProductFields::product() const {
    // Values that are about to change, or a label still waiting for a decision, hold the product
    // back even when every input is valid.
    if (m_loading || m_readingLabel || m_label)
        return std::nullopt;
    const QString name = m_name.trimmed();
    const std::optional<double> kcal = kcalValue(m_kcal);
    const std::optional<double> amount = amountValue(m_amount);
    const std::optional<NutrientMap> nutrition = Nutrient::parse(m_nutrients);
    if (name.isEmpty() || !kcal || !amount || !nutrition)
        return std::nullopt;
    // A table without entries is handed over as absent. Nutrients are therefore optional, whereas
    // a text that does not parse has already ended the call above.
    return ProductAmount{
        .name = name,
        .kcal = *kcal,
        .amount = *amount,
        .unit = m_unit,
        .source = m_source,
        .nutrition = nutrition->isEmpty() ? std::nullopt : nutrition,
    };
}

// Tests the same conditions as `product`, in the same order, and names the first that fails; the
// hint is empty exactly when there is a product. A condition added to one of the two belongs in
// the other as well.
QString ProductFields::useHint() const {
    if (m_loading)
        return QStringLiteral("Warte, bis die Produktsuche fertig ist.");
    if (m_readingLabel)
        return QStringLiteral("Warte, bis die Nährwerte gelesen sind.");
    if (m_label)
        return QStringLiteral("Übernimm oder verwirf zuerst die erkannten Werte.");
    if (m_name.trimmed().isEmpty())
        return QStringLiteral("Gib einen Produktnamen ein.");
    if (!kcalValue(m_kcal))
        return QStringLiteral("Gib die kcal pro 100 g oder ml ein, von 0 bis 1.000.");
    if (!amountValue(m_amount))
        return QStringLiteral("Gib eine Menge von 0,1 bis 100.000 ein.");
    if (!Nutrient::parse(m_nutrients))
        return QStringLiteral("Prüfe die Nährwerte: Jeder ist eine Zahl von 0 bis 100 (Gramm "
                              "pro 100 g oder ml).");
    return {};
}

QString ProductFields::footer() {
    return QStringLiteral("Produktdaten von Open Food Facts (ODbL). Gleiche die Werte und die "
                          "Einheit mit der Verpackung ab. Du kannst die Werte auch selbst "
                          "eingeben.");
}

// ---------------------------------------------------------------------------------------------
// Barcode

void ProductFields::handOver(std::optional<QString>& barcodeToLookup) {
    if (!barcodeToLookup)
        return;
    // The caller's variable is emptied before anything else happens, so a code is looked up once
    // even if a signal from `setCode` leads back here.
    const QString code = *std::exchange(barcodeToLookup, std::nullopt);
    setCode(code);
    lookup(code);
}

// An empty string means no code. Here just a local copy is emptied, so calling again with the same
// string starts another lookup once none is running.
void ProductFields::handOver(const QString& barcodeToLookup) {
    std::optional<QString> code;
    if (!barcodeToLookup.isEmpty())
        code = barcodeToLookup;
    handOver(code);
}

void ProductFields::lookup(const QString& code) {
    // Scans and handed-over codes arrive here without passing the search button, so the conditions
    // are tested again.
    if (m_loading || !ProductLookup::isValidBarcode(code))
        return;
    // Set before the fields are cleared: `product` then offers no half-emptied form, and a call
    // from one of the following signals returns at once.
    setLoading(true);
    setStatus(std::nullopt);
    setLabel(std::nullopt);
    setLabelStatus(std::nullopt);
    // Values of an earlier lookup go; values typed or taken from a photo stay.
    if (m_source == openFoodFacts) {
        setName({});
        setKcal({});
        setNutrientInputs({});
        // With the mark gone, whatever is typed after a failed lookup counts as the user's own and
        // survives the start of the next one.
        setSource(QStringLiteral("Manuell"));
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    runLookup(code);
}

// `code` is taken by value because the coroutine goes on after `lookup` has returned, when the
// caller's string may be gone.
QCoro::Task<> ProductFields::runLookup(QString code) {
    if (!m_services) {
        setStatus(ProductMessages::unreachable());
        setLoading(false);
        co_return;
    }
    // A lookup of the current settings; the one before has ended.
    m_lookup = m_services->makeLookup();
    // `m_lookup` owns the lookup during the wait, which is what lets the destructor cancel it by
    // resetting the member.
    QCoro::Task<LookupResult> fetching = m_lookup->fetch(code);
    const LookupResult result = co_await fetching;
    if (!result) {
        // A cancellation comes only from the destructor: then the form goes away.
        if (result.error().cancelled) {
            if (!m_closing)
                setLoading(false);
            co_return;
        }
        // The inputs stay as `lookup` left them, so typed values outlive a failed search.
        setStatus(result.error().error.message);
        setLoading(false);
        co_return;
    }
    // A hit replaces name, kcal and nutrients, typed ones included. `m_loading` stays set until
    // the end, so `product` cannot return a mixture of old and new values.
    setName(result->name);
    // An unknown energy value empties the field instead of becoming 0, which would pass as a valid
    // input; the status below then asks for it.
    setKcal(result->kcal ? inputNumber(*result->kcal) : QString());
    setNutrientInputs(Nutrient::inputs(result->nutrition));
    setSource(openFoodFacts);
    if (!result->kcal)
        setStatus(QStringLiteral("Produkt gefunden. Trage die Kalorien von der Verpackung ein."));
    else if (result->brand)
        setStatus(QStringLiteral("Produkt gefunden · ") + *result->brand);
    else
        setStatus(QStringLiteral("Produkt gefunden."));
    setLoading(false);
}

void ProductFields::openScanner() {
    // The request can be copied and its callback run after the form is gone, so it holds a guarded
    // pointer instead of `this`. A scan does not clear the request; `closeScanner` does.
    QPointer<ProductFields> self(this);
    setScanner(BarcodeScanRequest{.onScan = [self](const QString& code) {
        if (!self)
            return;
        self->setCode(code);
        self->lookup(code);
    }});
}

void ProductFields::deliverScan(const QString& code) {
    // A scan that arrives after `closeScanner` finds no request and is dropped.
    if (!m_scanner || !m_scanner->onScan)
        return;
    // The request is copied: its callback may replace it.
    const BarcodeScanRequest request = *m_scanner;
    request.onScan(code);
}

void ProductFields::closeScanner() {
    setScanner(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Photo of the nutrition table

void ProductFields::openLabelCamera() {
    setLabelStatus(std::nullopt);
    const CameraAccess camera = m_services ? m_services->camera() : CameraAccess{};
    // Each callable is tested before use, and the left-to-right order matters: `hasPhotoCamera` is
    // called only once it is known to be set.
    if (!camera.hasPhotoCamera || !camera.hasPhotoCamera() || !camera.requestAccess) {
        setLabelStatus(QStringLiteral("Die Kamera ist auf diesem Gerät nicht verfügbar. Du "
                                      "kannst die Werte von Hand eingeben."));
        return;
    }
    askCameraAccess(camera);
}

QCoro::Task<> ProductFields::askCameraAccess(CameraAccess camera) {
    QPointer<ProductFields> self(this);
    // The camera (and the callable in it) lives in this frame while the system asks.
    QCoro::Task<bool> asking = camera.requestAccess();
    // Nothing cancels this wait when the form is deleted, unlike a lookup, so `self` is checked
    // before any member is touched. Both recognitions below follow the same rule.
    const bool granted = co_await asking;
    if (!self)
        co_return;
    if (granted)
        setShowingLabelCamera(true);
    else
        setLabelStatus(QStringLiteral("Erlaube den Kamerazugriff in den Einstellungen oder gib "
                                      "die Werte von Hand ein."));
}

void ProductFields::readLabel(const LabelPhoto& photo) {
    if (photo.image.isNull()) {
        setLabelStatus(unreadablePhoto());
        return;
    }
    // The buttons that bring photos are disabled while one is read.
    if (m_readingLabel)
        return;
    // The previous label goes before the reading starts, so a label on offer never belongs to an
    // older photo. A null image returned earlier and left it in place.
    setLabel(std::nullopt);
    setReadingLabel(true);
    recognizeImage(photo);
}

QCoro::Task<> ProductFields::recognizeImage(LabelPhoto photo) {
    QPointer<ProductFields> self(this);
    LabelReader* reader = m_services ? m_services->labelReader() : nullptr;
    if (!reader) {
        // Without a reader the coroutine ends before it ever waits, so the flag its caller has
        // just set must be cleared here too, or the form would stay blocked.
        setLabelStatus(recognitionFailed());
        setReadingLabel(false);
        co_return;
    }
    const QFuture<std::expected<NutritionLabel, AppError>> reading =
        reader->recognize(photo.image, photo.orientation);
    const std::expected<NutritionLabel, AppError> label = co_await reading;
    if (!self)
        co_return;
    if (label)
        finishReading(*label);
    else
        setLabelStatus(recognitionFailed());
    // Cleared after the label is set: the other way round, `product` could be handed out for a
    // moment although read values still await a decision.
    setReadingLabel(false);
}

void ProductFields::readLabelFile(const QUrl& file) {
    if (m_readingLabel)
        return;
    setLabelStatus(std::nullopt);
    // Read now: the camera may remove its file once the call returns.
    std::optional<QByteArray> bytes = photoBytes(file, maximumPhotoSize);
    if (!bytes) {
        setLabelStatus(unreadablePhoto());
        return;
    }
    // Reached once the bytes are in memory, so a file that cannot be read leaves an earlier label
    // on offer.
    setLabel(std::nullopt);
    setReadingLabel(true);
    // The bytes move into the coroutine's own parameter and no longer depend on the file.
    recognizeFile(std::move(*bytes));
}

QCoro::Task<> ProductFields::recognizeFile(QByteArray bytes) {
    QPointer<ProductFields> self(this);
    LabelReader* reader = m_services ? m_services->labelReader() : nullptr;
    if (!reader) {
        setLabelStatus(recognitionFailed());
        setReadingLabel(false);
        co_return;
    }
    // Decoding a photo of several megapixels takes a while: it runs with the recognition.
    const QFuture<std::expected<NutritionLabel, LabelReader::Failure>> reading =
        reader->recognizeFile(std::move(bytes));
    const std::expected<NutritionLabel, LabelReader::Failure> label = co_await reading;
    if (!self)
        co_return;
    if (label)
        finishReading(*label);
    else if (label.error() == LabelReader::Failure::unreadablePhoto)
        setLabelStatus(unreadablePhoto());
    else
        setLabelStatus(recognitionFailed());
    setReadingLabel(false);
}

void ProductFields::finishReading(const NutritionLabel& label) {
    // Tested first, because an ambiguous label has no values either and would otherwise get the
    // message about nothing being recognised. None of the three outcomes touches the inputs.
    if (label.ambiguous)
        setLabelStatus(QStringLiteral("Die Spalte pro 100 g oder 100 ml ist nicht eindeutig. "
                                      "Fotografiere sie mit den Zeilennamen oder gib die Werte "
                                      "von Hand ein."));
    else if (!label.values.isEmpty())
        setLabel(label);
    else
        setLabelStatus(QStringLiteral("Keine eindeutigen Werte erkannt. Fotografiere die "
                                      "Tabelle näher und bei gutem Licht."));
}

void ProductFields::apply(const NutritionLabel& label) {
    // Starts from the present texts so that the label is merged in: with fat "3" and salt "1"
    // entered and a label that holds just fat 3.5, fat is replaced and salt stays.
    QMap<Nutrient::Case, QString> texts = m_nutrients;
    // Values for the other basis are not kept.
    if (label.unit && *label.unit != m_unit) {
        setKcal({});
        texts.clear();
    }
    // A label without energy keeps the typed kcal when the basis is the same and leaves the field
    // empty when it differs.
    if (const std::optional<double> kcal = label.values.value(u"kcal"))
        setKcal(inputNumber(*kcal));
    const QMap<Nutrient::Case, QString> read = Nutrient::inputs(label.values);
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        texts.insert(it.key(), it.value());
    setNutrientInputs(texts);
    if (label.unit)
        assign(m_unit, *label.unit, &ProductFields::unitChanged);
    // With this source a later `lookup` does not clear the values when it starts; a hit still
    // replaces them.
    setSource(QStringLiteral("Verpackung"));
    // Dropping the label lets `product` return a value again, so it comes after all inputs, the
    // unit and the source are in place.
    setLabel(std::nullopt);
    setLabelStatus(QStringLiteral("Prüfe und ergänze die Werte vor dem Speichern."));
}

void ProductFields::applyLabel() {
    // Passes a copy: `apply` clears `m_label`, and slots run by its earlier signals may do so too,
    // which would leave a reference into the member dangling.
    if (m_label)
        apply(NutritionLabel(*m_label));
}

void ProductFields::discardLabel() {
    // The inputs were not changed by the reading, so there is nothing to restore.
    setLabel(std::nullopt);
}

void ProductFields::use() {
    // `used` carries no data; the values are to be had from `product`.
    if (hasProduct())
        Q_EMIT used();
}
