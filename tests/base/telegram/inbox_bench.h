#pragma once
// The Telegram bench with the real incoming side and reports over it; the bridge's other half
// (commands, the turn runner, drafts, the agent store's runs and ratings) recorded by the test.
#include "base/speech/voice.h"
#include "base/telegram/telegram_bench.h"
#include "base/telegram/telegram_inbox.h"
#include "base/telegram/telegram_owed.h"
#include "base/telegram/telegram_reports.h"

#include <QJsonDocument>
#include <QMap>

namespace support {

// The incoming side's dependencies on a bench: its bridge, settings, clock and home, photos in
// `photos`, the language read off the text and a Whisper recogniser, lines into the bench's log.
inline TelegramInbox::Deps inboxDeps(TelegramBench& bench, const QString& photos)
{
    TelegramInbox::Deps d;
    d.telegram = bench.telegram.get();
    d.defaults = &bench.defaults;
    d.clock = &bench.clock;
    d.scheduler = &bench.scheduler;
    d.home = bench.home;
    d.photoFolder = photos;
    d.appName = QStringLiteral("Zephle");
    d.languageOf = [](const QString& text) { return Voice::languageOf(text, QStringLiteral("en")); };
    d.recognizerLabel = [] { return QStringLiteral("Whisper"); };
    d.log = [&bench](const QString& line) { bench.logged.append(line); };
    return d;
}

// A polling bridge whose incoming side is the real one, with the other half's seams recorded.
struct InboxBench : TelegramBench {
    std::unique_ptr<TelegramInbox> inbox;
    std::unique_ptr<TelegramReports> reports;
    QString photos = dir.filePath("private");
    int nexts = 0;
    QStringList drafts;
    QStringList rates;
    QMap<QString, QString> runs; // run id → agent, as the store would find it
    bool takeCommands = false;
    // Hears a note's file id; none: nothing is made out of any note.
    std::function<void(const QString&, std::function<void(std::optional<QString>)>)> transcribe;
    int briefs = 0;

    // `startMs`: where the clock stands from the start (0: the bench's own fixed moment).
    explicit InboxBench(const QByteArray& file = R"({"token":"4242:SECRET-token"})", qint64 startMs = 0)
    {
        if (startMs)
            clock.set(startMs);
        writeFile(file);
        telegram = std::make_unique<Telegram>(deps());
        TelegramInbox::Deps d = inboxDeps(*this, photos);
        d.command = [this](const QString&, std::function<void(bool)> done) { done(takeCommands); };
        d.next = [this] { ++nexts; };
        d.transcribe = [this](const QString& fileID, std::function<void(std::optional<QString>)> done) {
            if (transcribe)
                transcribe(fileID, std::move(done));
            else
                done(std::nullopt);
        };
        d.draftReply = [this](qint64 chat, const QString& to) { drafts.append(QString::number(chat) + " " + to); };
        d.agentOfRun = [this](const QString& id) -> std::optional<QString> {
            return runs.contains(id) ? std::optional(runs.value(id)) : std::nullopt;
        };
        d.rate = [this](const QString& agent, const QString& id, const QString& verdict) {
            rates.append(agent + "/" + id + " " + verdict);
        };
        inbox = std::make_unique<TelegramInbox>(std::move(d));
        TelegramReports::Deps r;
        r.telegram = telegram.get();
        r.inbox = inbox.get();
        r.label = [](const QString& agent) { return AgentStore::capitalized(agent); };
        r.scheduleBrief = [this] { ++briefs; };
        r.log = [this](const QString& line) { logged.append(line); };
        reports = std::make_unique<TelegramReports>(std::move(r));
        telegram->setHandlers(inbox->handlers());
        telegram->setEnabled(true);
    }
    ~InboxBench()
    {
        telegram.reset();
        reports.reset();
        inbox.reset();
    }

    // Pushes one update and waits until the loop asked past it.
    void deliver(const QJsonObject& update)
    {
        const qint64 id = service.pushUpdate(update);
        EXPECT_TRUE(QTest::qWaitFor([&] { return telegram->offset() > id && service.held() > 0; }, 20'000))
            << QJsonDocument(update).toJson().constData();
    }
    static QJsonObject privateMessage(qint64 from, QJsonObject fields, QJsonObject sender = {})
    {
        sender.insert("id", from);
        fields.insert("from", sender);
        fields.insert("chat", QJsonObject{{"id", from}, {"type", "private"}});
        return QJsonObject{{"message", fields}};
    }
    static QJsonObject groupMessage(qint64 from, const QString& text, bool forum = true)
    {
        return QJsonObject{
            {"message", QJsonObject{{"from", QJsonObject{{"id", from}}},
                                    {"chat", QJsonObject{{"id", -100777}, {"type", "supergroup"}, {"is_forum", forum}}},
                                    {"text", text}}}};
    }
    QStringList sentTo(qint64 chat) const
    {
        QStringList out;
        for (const auto& c : service.callsOf("sendMessage"))
            if (c.params().value("chat_id").toInteger() == chat)
                out.append(c.params().value("text").toString());
        return out;
    }
    std::optional<TelegramOwed> owed() const { return TelegramOwed::load(TelegramOwed::path(home)); }
};

} // namespace support

using support::InboxBench;
