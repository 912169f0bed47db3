#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// Lenient readers of server JSON, shared by every record. They never fail on a missing key or an
// unexpected scalar; only a list of the wrong structure fails (JsonShapeError), where a reader says so.
namespace json {

struct JsonShapeError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A JSON value as the text the server meant: whole numbers without decimals.
QString asText(const QJsonValue &v);

// null gives none; integers stay; other numbers are rounded; text is parsed as an integer.
std::optional<qint64> integer(const QJsonValue &v);
// Numbers are cut toward zero instead of rounded; text parsed as an integer.
std::optional<qint64> integerCut(const QJsonValue &v);
std::optional<double> real(const QJsonValue &v);
// null gives none; anything else its text; an empty text gives none.
std::optional<QString> optText(const QJsonValue &v);
// null or missing gives the default; anything else its text.
QString text(const QJsonValue &v, const QString &def = {});
// Only the JSON value true.
bool flag(const QJsonValue &v);
// JSON true or the number 1.
bool flagOrOne(const QJsonValue &v);

// Objects of a list, skipping other elements. A missing or null value is an empty list;
// any other non-list value fails the read.
QList<QJsonObject> objects(const QJsonValue &v);
// Each element taken as its text; same rule for a non-list value.
QList<QString> texts(const QJsonValue &v);

// An object of key → label as ordered pairs, in the order the answer had them (see
// api/key_order.h); empty when the value under `key` is not an object.
QList<QPair<QString, QString>> orderedPairs(const QJsonObject &parent, const QString &key);

QJsonValue orNull(const std::optional<QString> &v);
QJsonValue orNull(const std::optional<double> &v);
QJsonValue orNull(const std::optional<qint64> &v);

} // namespace json
