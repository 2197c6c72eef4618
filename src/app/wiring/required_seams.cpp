#include "app/wiring/required_seams.h"

#include "base/agent_window/report_forwarding.h"
#include "base/paste/paster.h"
#include "base/telegram/telegram.h"
#include "gui/settings/settings_window.h"

#include <functional>

namespace wiring {

namespace {

struct Seam {
    const char* name;
    std::function<bool()> filled;
};

// Every slot that installProcessWiring() must fill. A new required slot is added here.
QList<Seam> requiredSeams()
{
    const ReportOutlets& outlets = ReportOutlets::shared();
    return {
        {"Telegram::assembly (the bridge with its inbox, turns and reports)",
         [] { return bool(Telegram::assembly()); }},
        {"Paster::assembly (the paste route with its chat hook)", [] { return bool(Paster::assembly()); }},
        {"ReportOutlets::paste (a report card's \"Paste into Claude\")", [&outlets] { return outlets.paste.ready(); }},
        {"ReportOutlets::telegram (a report card's \"Send to my phone (Telegram)\")",
         [&outlets] { return outlets.telegram.ready(); }},
        {"ReportOutlets::speech (a report card's \"Read aloud\")", [&outlets] { return outlets.speech.ready(); }},
        {"SettingsWindow::sourcesMaker (every pane's services)", [] { return bool(SettingsWindow::sourcesMaker()); }},
    };
}

} // namespace

QStringList emptySeams()
{
    QStringList empty;
    for (const Seam& seam : requiredSeams())
        if (!seam.filled())
            empty.append(QString::fromLatin1(seam.name));
    return empty;
}

} // namespace wiring
