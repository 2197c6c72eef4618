#include "app/wiring/phone_wiring.h"

#include "base/phone/broker.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/status_server.h"
#include "base/shell/startup_schedule.h"

namespace wiring {

void phoneStart(StartupServices& s)
{
    s.statusServer = [] { StatusServer::shared(); };
    s.relayStart = [] { Broker::shared().start(); };
    s.iCloudPairStart = [] { ICloudPair::shared().start(); };
}

} // namespace wiring
