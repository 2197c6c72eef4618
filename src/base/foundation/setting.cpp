/*
 * Reads and writes typed settings in a defaults store. A read takes the raw QVariant for the key
 * and passes it through a type check that yields none on a mismatch, which the header's get turns
 * into the fallback. The overloads without a store find one by domain and forward to those that
 * take one. The explicit instantiations at the end pair with the header's extern declarations, so
 * a new kind needs a line in both.
 */
#include "base/foundation/setting.h"

#include "platform/defaults.h"
#include "platform/desktop.h"

namespace {

// The value as this kind when the stored one has its type (see platform::Defaults for what the
// store keeps), else none.
template <class T> std::optional<T> as(const QVariant& v)
{
    // The types must be identical: a stored int does not pass for a qint64.
    if (v.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return v.value<T>();
}

template <> std::optional<QStringList> as<QStringList>(const QVariant& v)
{
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList out;
    for (const QVariant& item : v.toList()) {
        // One item of another type refuses the whole list; an empty list passes.
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

platform::Defaults& store(const QString& domain)
{
    platform::Desktop& desktop = platform::Desktop::current();
    return domain.isEmpty() ? desktop.standardDefaults() : desktop.domain(domain);
}

} // namespace

template <class T> std::optional<T> Setting<T>::stored(const platform::Defaults& defaults) const
{
    const std::optional<QVariant> v = defaults.object(key);
    return v ? as<T>(*v) : std::nullopt;
}

template <class T> std::optional<T> Setting<T>::stored() const { return stored(store(domain)); }

template <class T> void Setting<T>::set(platform::Defaults& defaults, const T& value) const
{
    defaults.set(key, QVariant::fromValue(value));
}

template <class T> void Setting<T>::set(const T& value) const { set(store(domain), value); }

template struct Setting<bool>;
template struct Setting<qint64>;
template struct Setting<double>;
template struct Setting<QString>;
template struct Setting<QStringList>;
template struct Setting<QVariantList>;
