#pragma once

#include "cameraaccess.h"
#include "productlookup.h"

#include <QObject>
#include <QSslConfiguration>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class LabelReader;
class QNetworkAccessManager;

// What every product form of the app shares: the network access manager and the settings of
// the product database's lookups, the one reader of nutrition-table photos and the camera.
// Built once by the app; the forms only borrow it (it must outlive their lookups).
class ProductServices : public QObject {
    Q_OBJECT

public:
    // `network` and `reader` must outlive the services.
    ProductServices(QNetworkAccessManager* network, LabelReader* reader, CameraAccess camera,
                    QObject* parent = nullptr);

    // The product database's base address (an HTTPS origin); the build's one by default.
    QUrl baseAddress() const { return m_baseAddress; }
    void setBaseAddress(const QUrl& origin) { m_baseAddress = origin; }
    // TLS settings of the lookups (tests trust their own certificate); the system's otherwise.
    void setSslConfiguration(const QSslConfiguration& configuration) { m_tls = configuration; }
    // The lookups' bounds; ProductLookup's own when not set.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    LabelReader* labelReader() const { return m_reader; }
    const CameraAccess& camera() const { return m_camera; }

    // A lookup with these settings, for one form; destroying it ends its requests.
    std::unique_ptr<ProductLookup> makeLookup() const;

private:
    QNetworkAccessManager* m_network;
    LabelReader* m_reader;
    CameraAccess m_camera;
    QUrl m_baseAddress;
    std::optional<QSslConfiguration> m_tls;
    std::optional<std::chrono::milliseconds> m_deadline;
    std::optional<std::chrono::milliseconds> m_transferTimeout;
};
