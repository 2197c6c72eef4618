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
