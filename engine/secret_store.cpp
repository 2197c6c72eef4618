#include "secret_store.h"

// Qt's keyword macros would rewrite GLib's own member names.
#undef signals
#undef slots
#include <gio/gio.h>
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

// Whether a Secret Service can answer at all, told at once: a session bus reachable without
// starting one (GLib would otherwise launch one through X11 and wait half a minute for it), on
// which the service runs or can be started. Without it every libsecret call waits out its
// timeout before it fails.
bool serviceOnBus()
{
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !g_file_test((runtime + "/bus").constData(), G_FILE_TEST_EXISTS))
            return false;
        address = "unix:path=" + runtime + "/bus";
    }
    GError* error = nullptr;
    GDBusConnection* bus
        = g_dbus_connection_new_for_address_sync(address.constData(),
                                                 GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                                      | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                 nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    bool found = false;
    for (const char* method : {"ListNames", "ListActivatableNames"}) {
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", method, nullptr, G_VARIANT_TYPE("(as)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
        if (!reply) {
            g_clear_error(&error);
            continue;
        }
        GVariantIter* names = nullptr;
        g_variant_get(reply, "(as)", &names);
        const gchar* name = nullptr;
        while (!found && g_variant_iter_next(names, "&s", &name))
            found = g_strcmp0(name, "org.freedesktop.secrets") == 0;
        g_variant_iter_free(names);
        g_variant_unref(reply);
        if (found)
            break;
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return found;
}

// Whether the collection new items go to is locked. A store into it fails at once where the
// keyring cannot ask for its password (no prompter on the bus, no display for one), and with the
// same error where the user dismissed the prompt.
bool defaultCollectionLocked()
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    SecretCollection* collection
        = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    g_clear_error(&error);
    const bool locked = collection && secret_collection_get_locked(collection);
    if (collection)
        g_object_unref(collection);
    g_object_unref(service);
    return locked;
}

} // namespace

SecretAnswer lookupUspsKeys()
{
    quiet();
    if (!serviceOnBus())
        return {};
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
    if (!serviceOnBus())
        return {};
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Zephle USPS API keys",
                                                       value.constData(), nullptr, &error, "kind", kind, nullptr);
    SecretAnswer a;
    // A dismissed prompt is a cancelled call, not a keyring that cannot be reached.
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    a.reachable = cancelled || reachableAfter(error);
    a.ok = stored && !error;
    if (!a.ok && a.reachable)
        a.locked = (error && g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) || cancelled
                   || defaultCollectionLocked();
    if (error)
        g_error_free(error);
    return a;
}

SecretAnswer clearUspsKeys()
{
    quiet();
    if (!serviceOnBus())
        return {};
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
