#pragma once

#include <QString>

#include <memory>

namespace platform::audio {

//! The failed result of a create(): no object, and the reason in `error`.
template <class T>
std::unique_ptr<T> failWith(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return nullptr;
}

} // namespace platform::audio
