#pragma once

#include "api_client.h"
#include "models/json_read.h"

#include <QJsonObject>
#include <QString>

// Reading an answer whose shape is wrong is a failed call like any other: the caller gets
// the one error type, and the failure hook hears of it.
namespace api::detail {

[[noreturn]] inline void failRead(const QString &route)
{
    const ApiException failure = ApiException::unexpectedResponse();
    if (const auto &hook = ApiClient::failureHook()) {
        try {
            hook(route, std::nullopt, failure.error());
        } catch (...) {
            // The hook never changes what the caller receives.
        }
    }
    throw failure;
}

// Runs `read` on the answer; a list of the wrong structure becomes a failed call.
template<typename Read>
auto readAnswer(const QString &route, Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const json::JsonShapeError &) {
        failRead(route);
    }
}

// The object under `key`; a missing or non-object value fails the call.
inline QJsonObject requiredObject(const QString &route, const QJsonObject &answer, const QString &key)
{
    const QJsonValue v = answer.value(key);
    if (!v.isObject())
        failRead(route);
    return v.toObject();
}

} // namespace api::detail
