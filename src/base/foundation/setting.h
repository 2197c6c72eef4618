#pragma once
// One user setting: a key of a defaults domain, the type its value must have and the value that
// stands in when it is absent or stored with another type. Reading it this way replaces the
// string lookups with hand-written type checks; a wrong-typed value in the file is never
// coerced (a stored "1" is not true).
//
// Kinds: bool, qint64, double, QString, QStringList (a list whose every item is a text) and
// QVariantList (any list; its reader judges the items), instantiated in setting.cpp so this
// header stays light.
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace platform {
class Defaults;
}

template <class T> struct Setting {
    QString key;
    T fallback{};
    // The defaults domain; empty for the application's own.
    QString domain{};

    // The stored value when it has this setting's type, else none.
    std::optional<T> stored(const platform::Defaults& defaults) const;
    std::optional<T> stored() const;
    // The stored value, or the fallback.
    T get(const platform::Defaults& defaults) const { return stored(defaults).value_or(fallback); }
    T get() const { return stored().value_or(fallback); }
    void set(platform::Defaults& defaults, const T& value) const;
    void set(const T& value) const;
};

extern template struct Setting<bool>;
extern template struct Setting<qint64>;
extern template struct Setting<double>;
extern template struct Setting<QString>;
extern template struct Setting<QStringList>;
extern template struct Setting<QVariantList>;
