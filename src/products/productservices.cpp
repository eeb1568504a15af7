/*
 * Holds what the product forms share and makes lookups from its settings, which are copied at that
 * moment.
 */
#include "productservices.h"

ProductServices::ProductServices(QNetworkAccessManager* network, LabelReader* reader,
                                 CameraAccess camera, QObject* parent)
    : QObject(parent), m_network(network), m_reader(reader), m_camera(std::move(camera)),
      m_baseAddress(ProductLookup::defaultBaseAddress()) {}

std::unique_ptr<ProductLookup> ProductServices::makeLookup() const {
    // Made without a QObject parent, so that the returned pointer is the lookup's one owner.
    auto lookup = std::make_unique<ProductLookup>(m_network);
    lookup->setBaseAddress(m_baseAddress);
    if (m_tls)
        lookup->setSslConfiguration(*m_tls);
    if (m_deadline)
        lookup->setDeadline(*m_deadline);
    if (m_transferTimeout)
        lookup->setTransferTimeout(*m_transferTimeout);
    return lookup;
}
