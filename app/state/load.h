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

// The one load pattern of the holders. Starts fetch() (a call returning QCoro::Task<T>) under a new
// generation and hands its outcome to done(value, failure) — unless the owner is gone or a newer
// load started meanwhile. Failures never escape: done() receives them.
template<typename T, typename Fetch, typename Done>
void startLoad(QObject *owner, Generation &generation, Fetch fetch, Done done)
{
    const quint64 n = generation.next();
    [](QPointer<QObject> owner, Generation *generation, quint64 n, Fetch fetch, Done done) -> QCoro::Task<void> {
        std::optional<T> value;
        std::optional<ApiException> failure;
        try {
            value = co_await fetch();
        } catch (const ApiException &e) {
            failure = e;
        } catch (const std::exception &e) {
            failure = ApiException(failureText(e));
        }
        if (!owner || !generation->is(n))
            co_return;
        done(std::move(value), std::move(failure));
    }(QPointer<QObject>(owner), &generation, n, std::move(fetch), std::move(done));
}
