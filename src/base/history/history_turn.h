#pragma once
// One turn of a session (a prompt and what came back) as the engine's "session" lists it.
// Decoded strictly, like the sessions; identified by its time and the start of its prompt.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct HistoryTurn {
    // Where Claude Code recorded far fewer output tokens than the turn's text holds (the engine's
    // "outShort"): how many replies, their recorded output and the characters of their text.
    struct ShortOutput {
        qint64 replies = 0, out = 0, chars = 0;
        bool operator==(const ShortOutput&) const = default;
    };

    std::optional<QString> at;
    QString prompt;
    QString answer;
    QStringList images;
    qint64 tools = 0;
    qint64 out = 0;
    qint64 in = 0;
    std::optional<QStringList> also;
    std::optional<bool> working;
    std::optional<QString> uuid;
    std::optional<bool> byClaude;
    std::optional<ShortOutput> outShort;

    // `at` (empty when absent) followed by the first 40 characters of the prompt. Two turns of
    // one session may share it.
    QString id() const;
    // The answer as the window shows it: the written answer, else why there is none.
    QString shownAnswer() const;
    // `at` as a moment; only the form with fractional seconds is read.
    std::optional<QDateTime> time() const;

    bool operator==(const HistoryTurn& other) const;

    static std::optional<HistoryTurn> fromJson(const QJsonObject& object, QString* why = nullptr);
    static std::optional<QList<HistoryTurn>> listFromJson(const QByteArray& bytes, QString* why = nullptr);
};

size_t qHash(const HistoryTurn& turn, size_t seed = 0);
