// Phone's launch modes: the serve mode, the ring and talk checks and the test talk links.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "base/phone/phone_talk.h"
#include "base/phone/ring.h"
#include "base/phone/status_server.h"
#include "base/shell/log.h"

using namespace devmodes;

namespace modes {

void addPhoneEntries(DevModeTable& t)
{
    t[SelfTest::serveTest] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        // The talk links come with the phone calls.
        StatusServer::testServe(launch.port.value_or(0), [&io](const QString& line) { io.print(line); });
        return std::nullopt;
    };
    t[SelfTest::ringCheck] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        StatusServer::testServe(launch.port.value_or(0), [&io](const QString& line) { io.print(line); });
        // Rings once two phones can be rung (a phone pairing meanwhile counts), then says how
        // it went; with fewer the run simply ends.
        auto watch = std::make_shared<foundation::TaskId>(0);
        *watch = foundation::Scheduler::main().every(200, [watch, &io] {
            Ring& ring = Ring::shared();
            if (ring.phones().size() < 2)
                return;
            foundation::Scheduler::main().cancel(*watch);
            ring.call(QStringLiteral("this is a ring test"), [&io, &ring](std::optional<QString> id) {
                io.print(QStringLiteral("ring: ") + id.value_or(QStringLiteral("none")) + QStringLiteral(" | ")
                         + ring.status() + QStringLiteral(" | phones left: ") + QString::number(ring.phones().size()));
            });
        });
        return std::nullopt;
    };
    // The overlay-network check runs on a worker while this thread waits, so it asks the tool
    // without the shared phone service or the main loop; the host's name is not printed.
    t[SelfTest::talkCheck] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        return talkCheck(
            [] {
                const PhoneTalk::Check c = PhoneTalk::tailnetCheckNow(PhoneTalk::defaultTool, Log::line);
                return TailnetAnswer{c.host, c.problem};
            },
            talkCheckTimeoutMs, io);
    };
    // The links go to the log with their token cut short; the full token stays in phone.json.
    t[DevFlag::talkLink].run = [](const DevFlagLaunch&, ProcessControl&) { PhoneTalk::shared().logTestLinks(); };
}

} // namespace modes
