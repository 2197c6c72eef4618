#pragma once
// An environment variable set (or unset) for one scope and put back as it was at its end.
#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace support {

class ScopedVariable {
public:
    // Sets `name` to `value`, or unsets it when `value` is none.
    ScopedVariable(const char* name, const std::optional<QByteArray>& value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

} // namespace support
