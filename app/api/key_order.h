#pragma once

#include <QByteArray>
#include <QJsonObject>

// QJsonObject keeps keys sorted, but a few answers mean something by their key order (the
// household's aisle order). For every object under one of those keys, this adds a sibling
// "<key>@order" list with the keys as they stood in the raw answer.
namespace keyorder {

inline const char *const kOrderSuffix = "@order";

QJsonObject keep(const QByteArray &raw, QJsonObject answer);

} // namespace keyorder
