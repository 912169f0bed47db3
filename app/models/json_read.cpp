/*
 * Implements the lenient JSON readers every record uses. asText is the common base: the integer
 * readers, real on non-number input, optText, text and texts all convert through it, so a number,
 * bool or nested value can stand where text was expected and numeric text where a number was. Null
 * and missing values become empty optionals or defaults before any conversion. Only objects and
 * texts throw, and only when a present value is not a list.
 */
#include "json_read.h"

#include <QJsonDocument>
#include <QStringList>
#include <cmath>

namespace json {

QString asText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // A whole number under 9e15 in magnitude prints without a decimal point, so 3.0 gives "3";
        // other numbers use 15 significant digits, so 2.5 gives "2.5".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        // Arrays and objects come back as compact JSON text.
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined give an empty string.
    default:
        return {};
    }
}

static std::optional<qint64> parseInt(const QJsonValue &v)
{
    bool ok = false;
    // Text such as " 42 " parses after trimming; "4.5", "abc" and a bool's "true" do not, and give
    // none.
    const qint64 n = asText(v).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The same bound asText uses before casting a double to an integer; anything larger or non-finite
// reads as none.
static bool inIntRange(double d) { return std::isfinite(d) && std::fabs(d) < 9.0e15; }

// Integers stay, text is parsed; a real number is made whole by `whole`.
template<typename Whole>
static std::optional<qint64> readInteger(const QJsonValue &v, Whole whole)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!inIntRange(d))
            return std::nullopt;
        // With integer, 2.7 gives 3 and -2.7 gives -3; with integerCut they give 2 and -2.
        return static_cast<qint64>(whole(d));
    }
    // Strings, bools, lists and objects are read through their text.
    return parseInt(v);
}

std::optional<qint64> integer(const QJsonValue &v)
{
    return readInteger(v, [](double d) { return std::llround(d); });
}

std::optional<qint64> integerCut(const QJsonValue &v)
{
    return readInteger(v, [](double d) { return std::trunc(d); });
}

std::optional<double> real(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = asText(v).trimmed().toDouble(&ok);
    // A JSON number is returned as it stands above; parsed text must also be finite.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QString> optText(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    QString t = asText(v);
    // An empty string counts as absent, so "" and null read the same.
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

QString text(const QJsonValue &v, const QString &def)
{
    // Unlike optText, an empty string stays an empty string here; only null or missing gives the
    // default.
    if (v.isNull() || v.isUndefined())
        return def;
    return asText(v);
}

bool flag(const QJsonValue &v) { return v.isBool() && v.toBool(); }

// Only the number 1.0 counts beside true; 2 or the text "1" do not.
bool flagOrOne(const QJsonValue &v) { return flag(v) || (v.isDouble() && v.toDouble() == 1.0); }

QList<QJsonObject> objects(const QJsonValue &v)
{
    QList<QJsonObject> out;
    if (v.isNull() || v.isUndefined())
        return out;
    if (!v.isArray())
        throw JsonShapeError("expected a list");
    const QJsonArray arr = v.toArray();
    out.reserve(arr.size());
    for (const auto &e : arr)
        if (e.isObject())
            out.append(e.toObject());
    return out;
}

QList<QString> texts(const QJsonValue &v)
{
    QList<QString> out;
    if (v.isNull() || v.isUndefined())
        return out;
    if (!v.isArray())
        throw JsonShapeError("expected a list");
    for (const auto &e : v.toArray())
        out.append(asText(e));
    return out;
}

QJsonValue orNull(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<double> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<qint64> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

QList<QPair<QString, QString>> orderedPairs(const QJsonObject &parent, const QString &key)
{
    QList<QPair<QString, QString>> out;
    const QJsonValue v = parent.value(key);
    if (!v.isObject())
        return out;
    const QJsonObject o = v.toObject();
    QStringList order;
    // Keys listed under key@order come first, each kept only if the object has it and it is not
    // listed already; the rest follow in QJsonObject's iteration order. Example: an order of
    // ["b","x","b"] over an object holding a and b gives b, then a.
    for (const QJsonValue &k : parent.value(key + QLatin1String("@order")).toArray())
        if (k.isString() && o.contains(k.toString()) && !order.contains(k.toString()))
            order.append(k.toString());
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());
    for (const QString &k : order)
        out.append({k, text(o.value(k))});
    return out;
}

} // namespace json
