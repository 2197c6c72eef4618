#include "base/foundation/setting.h"

#include "platform/defaults.h"
#include "platform/desktop.h"

namespace {

// The type tag the defaults store keeps each kind under (see platform::Defaults).
template <class T>
constexpr int storedType();
template <>
constexpr int storedType<bool>() { return QMetaType::Bool; }
template <>
constexpr int storedType<qint64>() { return QMetaType::LongLong; }
template <>
constexpr int storedType<double>() { return QMetaType::Double; }
template <>
constexpr int storedType<QString>() { return QMetaType::QString; }

platform::Defaults& store(const QString& domain)
{
    platform::Desktop& desktop = platform::Desktop::current();
    return domain.isEmpty() ? desktop.standardDefaults() : desktop.domain(domain);
}

} // namespace

template <class T>
std::optional<T> Setting<T>::stored(const platform::Defaults& defaults) const
{
    const std::optional<QVariant> v = defaults.object(key);
    if (!v || v->typeId() != storedType<T>())
        return std::nullopt;
    return v->template value<T>();
}

template <class T>
std::optional<T> Setting<T>::stored() const
{
    return stored(store(domain));
}

template <class T>
void Setting<T>::set(platform::Defaults& defaults, const T& value) const
{
    defaults.set(key, QVariant::fromValue(value));
}

template <class T>
void Setting<T>::set(const T& value) const
{
    set(store(domain), value);
}

template struct Setting<bool>;
template struct Setting<qint64>;
template struct Setting<double>;
template struct Setting<QString>;
