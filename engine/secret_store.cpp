#include "secret_store.h"

// Qt's keyword macros would rewrite GLib's own member names.
#undef signals
#undef slots
#include <libsecret/secret.h>

namespace engine {

namespace {

const SecretSchema* schema()
{
    static const SecretSchema s
        = {"org.zephle.UspsKeys",
           SECRET_SCHEMA_NONE,
           {{"kind", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
           0,
           nullptr,
           nullptr,
           nullptr,
           nullptr,
           nullptr,
           nullptr,
           nullptr};
    return &s;
}

constexpr const char* kind = "usps";

// Nothing of GLib's reaches standard error: the app reads it in one pipe with our answer.
GLogWriterOutput quietWriter(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }
void quiet()
{
    static const bool once = [] {
        g_log_set_writer_func(quietWriter, nullptr, nullptr);
        return true;
    }();
    (void)once;
}

// A keyring that answered with a refusal is reachable; no bus, no service on it or a service
// that does not answer is not.
bool reachableAfter(const GError* error)
{
    if (!error)
        return true;
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
        return false;
    return error->domain == SECRET_ERROR;
}

} // namespace

SecretAnswer lookupUspsKeys()
{
    quiet();
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "kind", kind, nullptr);
    SecretAnswer a;
    a.reachable = reachableAfter(error);
    a.ok = !error;
    if (found) {
        a.value = QByteArray(found);
        secret_password_free(found);
    }
    if (error)
        g_error_free(error);
    return a;
}

SecretAnswer storeUspsKeys(const QByteArray& value)
{
    quiet();
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Zephle USPS API keys",
                                                       value.constData(), nullptr, &error, "kind", kind, nullptr);
    SecretAnswer a;
    a.reachable = reachableAfter(error);
    a.ok = stored && !error;
    if (error)
        g_error_free(error);
    return a;
}

SecretAnswer clearUspsKeys()
{
    quiet();
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "kind", kind, nullptr);
    SecretAnswer a;
    a.reachable = reachableAfter(error);
    a.ok = !error;
    if (error)
        g_error_free(error);
    return a;
}

} // namespace engine
