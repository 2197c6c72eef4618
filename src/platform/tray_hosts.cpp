/*
 * Listens on the shared X connection for client messages and calls `appeared` when one announces a
 * new owner of this screen's tray selection. The listener is removed when `context` is destroyed,
 * and the QPointer inside it keeps the callback from running for a context already gone.
 */
#include "platform/tray_hosts.h"

#include "platform/linux/x11/x11_connection.h"

#include <QByteArray>
#include <QPointer>

namespace platform {

bool watchX11TrayHosts(QObject* context, std::function<void()> appeared)
{
    lnx::X11Connection* x = lnx::X11Connection::shared();
    if (!x)
        return false;
    // MANAGER goes to the root window with StructureNotify.
    x->selectRootEvents(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    const quint32 manager = x->atom("MANAGER");
    const quint32 selection = x->atom(QByteArray("_NET_SYSTEM_TRAY_S" + QByteArray::number(x->screen())).constData());
    auto id = std::make_shared<int>(0);
    *id = x->listen([manager, selection, context = QPointer<QObject>(context),
                     appeared = std::move(appeared)](const xcb_generic_event_t* e) {
        // The top bit of response_type marks events sent by another client, as this one is, so it
        // is masked off before comparing.
        if (!context || (e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        // A MANAGER message carries a timestamp in data32[0] and the selection's atom in
        // data32[1].
        if (m->type == manager && m->format == 32 && m->data.data32[1] == selection)
            appeared();
    });
    QObject::connect(context, &QObject::destroyed, x, [x, id] { x->unlisten(*id); });
    return true;
}

} // namespace platform
