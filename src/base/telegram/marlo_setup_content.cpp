/*
 * Derives the set-up window's texts and step flags from one snapshot of facts and keeps no state
 * of its own. of() builds a fresh value on each call, so a caller rebuilds it when a fact changes.
 * The bot's name and its owner steer the choices: which steps count as done, which lines are
 * filled and how the finishing button reads. of() uses link() for the bot's address, while
 * draftLine() and startedLine() word the goal step separately.
 */
#include "base/telegram/marlo_setup_content.h"

#include <QUrlQuery>

MarloSetupContent MarloSetupContent::of(const Facts& f)
{
    MarloSetupContent c;
    // An empty field gives "Set up Marlo on your phone", and the naming row below then offers
    // "Marlo" as its chip.
    const QString typed = f.typedName.isEmpty() ? QStringLiteral("Marlo") : f.typedName;
    c.title = "Set up " + typed + " on your phone";
    c.subtitle = subtitleText;
    c.named = f.bot.has_value();
    // An owner without a bot does not count. Both must be there, which also lets the greeting
    // below read the owner unchecked.
    c.connected = f.bot && f.owner;
    c.started = f.started;
    c.instructions = {
        {QStringLiteral("Open"), QStringLiteral("@BotFather")},
        {QStringLiteral("Send"), QStringLiteral("/newbot")},
        {QStringLiteral("Give it a name, like"), typed},
        {QStringLiteral("Give it a username ending in"), QStringLiteral("bot")},
        {"Tap the token it sends to copy it: " + f.appName + " catches it", QString()},
    };
    if (f.bot)
        c.connectedLine = "Connected: @" + *f.bot;
    if (c.connected)
        c.hello = f.persona + " said hello to you (" + *f.owner + "), and answers only you.";
    // A bot's user name is public, so the owner is whoever sends the code shown here, never
    // simply the first to write.
    c.invitation = "Send your bot the code below, and " + f.persona
                   + " introduces itself. Only the one who sends it is answered.";
    if (f.bot && f.code)
        c.codeLine = QStringLiteral("Your code:");
    c.openBot = f.bot ? "Open @" + *f.bot : QStringLiteral("Open your bot");
    // Without a bot botLink stays none; without a code the link carries no start query.
    if (f.bot)
        c.botLink = link(*f.bot, f.code);
    // True only between two events: the bot is connected, its owner not yet known. When the owner
    // appears it drops, and the button turns from "Later" to "Done".
    c.waiting = f.bot.has_value() && !c.connected;
    c.finish = c.connected ? QStringLiteral("Done") : QStringLiteral("Later");
    c.notes = {
        {QStringLiteral("powerplug"),
         f.persona + " needs this computer on. While it's on, " + f.appName
             + " keeps the computer from going to sleep (the screen can still turn off). Closing a laptop's lid "
               "still puts it to sleep; a computer that stays on at home is ideal."},
        {QStringLiteral("lock"),
         QStringLiteral(
             "It runs your own Claude Code, unmodified, on your own subscription, on this computer. It never "
             "sees or sends your Claude login, and nothing is hosted: your computer talks to Telegram "
             "directly.")},
        {QStringLiteral("phone"),
         "Calls: turn on Settings → Features → Calls with " + f.persona
             + ", then send /talk. They need Tailscale on this computer and your phone, so only your devices can "
               "reach it."},
        {QStringLiteral("gauge.with.dots.needle.33percent"),
         "Your plan is for ordinary, personal use: goals run once a day by default, and " + f.appName
             + " tells you if a day gets unusually busy."},
    };
    return c;
}

QStringList MarloSetupContent::stepTitles()
{
    return {QStringLiteral("Name it and pick its look"), QStringLiteral("Connect Telegram"), QStringLiteral("Say hi"),
            QStringLiteral("Give it a first goal")};
}

QUrl MarloSetupContent::link(const QString& username, const std::optional<QString>& start)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("t.me"));
    // The slash is needed: QUrl treats a URL with a host as invalid when its path does not begin
    // with one. User name my_bot gives the path /my_bot, and code K7 adds the query start=K7.
    url.setPath(u'/' + username);
    // Telegram sends "/start <code>" when the link is opened: the code pairs by itself.
    if (start) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("start"), *start);
        url.setQuery(q);
    }
    return url;
}

QString MarloSetupContent::draftLine(const Mission& mission)
{
    // A mission without a schedule ends in "once, now".
    return mission.kindLabel() + QStringLiteral(" · ")
           + (mission.schedule ? mission.schedule->label() : QStringLiteral("once, now"));
}

QString MarloSetupContent::startedLine(const QString& title, bool watch)
{
    // A watch that sees no change says nothing, so it promises only what it will send.
    if (watch)
        return "Started: " + title + ". It looks now, and tells you on Telegram when it sees the change.";
    return "Started: " + title + ". Its first report goes to Telegram when this first run ends.";
}
