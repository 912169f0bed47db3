#pragma once

#include "api/api_exception.h"

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

// QCoro 0.8's waitFor never returns when the task throws: catch inside, rethrow outside.
template<typename T>
T waitTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr &err) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (...) {
                err = std::current_exception();
            }
        }(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr &err, std::optional<T> &out) -> QCoro::Task<void> {
            try {
                out = co_await std::move(t);
            } catch (...) {
                err = std::current_exception();
            }
        }(std::move(task), error, result));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// The server's refusal of a call, or none when the call went through.
template<typename T>
std::optional<ApiException> apiFailureOf(QCoro::Task<T> task)
{
    try {
        waitTask(std::move(task));
    } catch (const ApiException &e) {
        return e;
    }
    return std::nullopt;
}
