#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace tq {

// A failure as a value: a code for callers to branch on and a French text to show, from which
// addresses, tokens and passwords have already been removed.
struct Error {
    QString code;    // the service's code ("EMAIL_EXISTS", "PERMISSION_DENIED") or our own
    QString message; // shown to the user as it stands
    int status = 0;  // the HTTP status, 0 when no answer came
};

// Nothing to give back but success.
struct Done {};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(Error error)
        : m_value(std::move(error))
    {
    }

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<T>(m_value); }
    T& value() & { return std::get<T>(m_value); }
    T&& value() && { return std::get<T>(std::move(m_value)); }
    const Error& error() const { return std::get<Error>(m_value); }

private:
    std::variant<T, Error> m_value;
};

} // namespace tq
