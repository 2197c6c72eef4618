#include "app/wiring/phone_wiring.h"

#include "base/agents/agent_store.h"
#include "base/fleet/telegram_presence.h"
#include "base/foundation/clock.h"
#include "base/look/clock_style.h"
#include "base/look/fuel.h"
#include "base/phone/apns.h"
#include "base/phone/broker.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/pippet.h"
#include "base/phone/pippet_pair_model.h"
#include "base/phone/ring.h"
#include "base/phone/status_page.h"
#include "base/phone/status_server.h"
#include "base/shell/marlo.h"
#include "base/shell/startup_schedule.h"
#include "base/shell/wired.h"
#include "base/shell/zephle.h"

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
    // The page and its document read the agent store, the usage limits and the bridge's presence.
    wired::maker<StatusPage::Deps>() = [] {
        StatusPage::Deps d;
        d.store = &AgentStore::shared();
        d.clock = &foundation::Clock::system();
        d.uses24 = Clock::uses24();
        d.inTokens = [] { return Fuel::inTokens(); };
        d.limitsFile = Zephle::read(QStringLiteral("usage/limits.jsonl"));
        // The store's publications, counted from the first document on; one cache for the page
        // and the document alike.
        static quint64 published = 0;
        static const bool counting = [] {
            QObject::connect(&AgentStore::shared(), &AgentStore::changed, &AgentStore::shared(), [] { ++published; });
            return true;
        }();
        Q_UNUSED(counting);
        d.storeRevision = [] { return published; };
        static const std::shared_ptr<StatusPage::StoreCache> cache = std::make_shared<StatusPage::StoreCache>();
        d.cache = cache;
        // The bridge installs its presence when the start makes it.
        d.telegramEnabled = [] {
            const TelegramPresence* t = TelegramPresence::installed();
            return t && t->enabled();
        };
        d.botName = []() -> std::optional<QString> {
            const TelegramPresence* t = TelegramPresence::installed();
            return t ? t->botName() : std::nullopt;
        };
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
