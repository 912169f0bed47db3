#pragma once

#include "api/api_exception.h"

#include <QObject>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

// What a holder shows while it loads from the server: the value, whether a load runs, and
// the user's text of the last failure.
template<typename T>
struct LoadState
{
    bool loading = false;
    std::optional<QString> error;
    T value{};
};

// Every load takes a new number; an answer that comes back under an older number is stale.
class Generation
{
public:
    quint64 next() { return ++m_n; }
    bool is(quint64 n) const { return n == m_n; }
    // Makes every answer under way stale (sign-out, a new client).
    void drop() { ++m_n; }

private:
    quint64 m_n = 0;
};

// What one load brought back: the value, or the failure.
template<typename T>
struct LoadOutcome
{
    std::optional<T> value;
    std::optional<ApiException> failure;
};

// The one load pattern of the holders, to wait for. Starts fetch() (a call returning
// QCoro::Task<T>) under a new generation and gives its outcome; nothing when the owner is gone or
// a newer load started meanwhile. Failures never escape: the outcome holds them.
template<typename T, typename Fetch>
QCoro::Task<std::optional<LoadOutcome<T>>> loadLatest(QObject *owner, Generation &generation, Fetch fetch)
{
    const QPointer<QObject> alive(owner);
    const quint64 n = generation.next();
    LoadOutcome<T> outcome;
    try {
        outcome.value = co_await fetch();
    } catch (const ApiException &e) {
        outcome.failure = e;
    } catch (const std::exception &e) {
        outcome.failure = ApiException(failureText(e));
    }
    if (!alive || !generation.is(n))
        co_return std::nullopt;
    co_return outcome;
}

// The same without waiting: hands the outcome to done(value, failure).
template<typename T, typename Fetch, typename Done>
void startLoad(QObject *owner, Generation &generation, Fetch fetch, Done done)
{
    [](QCoro::Task<std::optional<LoadOutcome<T>>> load, Done done) -> QCoro::Task<void> {
        std::optional<LoadOutcome<T>> outcome = co_await std::move(load);
        if (outcome)
            done(std::move(outcome->value), std::move(outcome->failure));
    }(loadLatest<T>(owner, generation, std::move(fetch)), std::move(done));
}
