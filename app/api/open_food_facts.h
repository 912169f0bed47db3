#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The address of Open Food Facts: the setting "openFoodFactsUrl", else the public service.
QUrl openFoodFactsBase();

// A product's name by its barcode, asked of Open Food Facts directly (the household's server is
// not involved). Best effort: every failure is "no name", never an error.
namespace openfoodfacts {

inline constexpr std::chrono::milliseconds receiveLimit{10000};

// The name for the pantry ("Acme Rolled oats"), or empty when the service does not know the
// code or cannot be asked.
QCoro::Task<QString> productName(QNetworkAccessManager *network, QString code, QUrl base,
                                 std::chrono::milliseconds limit = receiveLimit);

// The name an answer's body gives; empty for anything but a found product.
QString nameIn(const QByteArray &body);

} // namespace openfoodfacts
