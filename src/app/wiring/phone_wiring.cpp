#include "app/wiring/phone_wiring.h"

#include "base/phone/apns.h"
#include "base/phone/broker.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/pippet.h"
#include "base/phone/pippet_pair_model.h"
#include "base/phone/ring.h"
#include "base/phone/status_server.h"
#include "base/shell/marlo.h"
#include "base/shell/startup_schedule.h"
#include "base/shell/wired.h"

#include <QDir>

namespace wiring {

void installPhone()
{
    // The pairing window shows the phone service, the relay, the iCloud record, the ringing and
    // the push key, each the process's one.
    wired::maker<PippetPairModel::Deps>() = [] {
        PippetPairModel::Deps d;
        d.pippet = &Pippet::shared();
        d.marloName = [] { return Marlo::name(); };
        d.relayUrl = [] { return Broker::shared().url(); };
        d.relayStatus = [] { return Broker::shared().status(); };
        d.icloudAvailable = [] { return ICloudPair::shared().available(); };
        d.icloudUnavailable = [] { return ICloudPair::shared().unavailableText(); };
        d.icloudEnabled = [] { return ICloudPair::shared().enabled(); };
        d.icloudStatus = [] { return ICloudPair::shared().status(); };
        d.setIcloud = [](bool on) { ICloudPair::shared().setEnabled(on); };
        d.ring = [](const QString& reason) { Ring::shared().call(reason); };
        d.ringStatus = [] { return Ring::shared().status(); };
        d.pushKeyDir = APNs::shared().dir();
        d.pushKeyFile = [] { return APNs::shared().keyFile(); };
        d.homeFolder = QDir::homePath();
        return d;
    };
}

void phoneStart(StartupServices& s)
{
    s.statusServer = [] { StatusServer::shared(); };
    s.relayStart = [] { Broker::shared().start(); };
    s.iCloudPairStart = [] { ICloudPair::shared().start(); };
}

} // namespace wiring
