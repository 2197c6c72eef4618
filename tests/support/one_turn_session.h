#pragma once
// A Claude Code transcript of one prompt and its answer, as Claude Code writes it, for the
// tests that have the engine choose a session.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace support {

inline const QString oneTurnId = QStringLiteral("5b3f0c1e-7a2d-4c1b-9e8f-0a1b2c3d4e5f");

inline QByteArray oneTurnSession(const QString& prompt, const QString& answer = QStringLiteral("Done."),
                                 const QString& cwd = QStringLiteral("/home/ann/shop"))
{
    const QJsonObject user{{"type", "user"},
                           {"cwd", cwd},
                           {"sessionId", oneTurnId},
                           {"uuid", "u1"},
                           {"timestamp", "2025-09-01T10:00:00.000Z"},
                           {"message", QJsonObject{{"role", "user"}, {"content", prompt}}}};
    const QJsonObject reply{
        {"type", "assistant"},
        {"cwd", cwd},
        {"sessionId", oneTurnId},
        {"requestId", "r1"},
        {"uuid", "a1"},
        {"timestamp", "2025-09-01T10:01:00.000Z"},
        {"message", QJsonObject{{"id", "m1"},
                                {"role", "assistant"},
                                {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", answer}}}}}}};
    return QJsonDocument(user).toJson(QJsonDocument::Compact) + "\n"
           + QJsonDocument(reply).toJson(QJsonDocument::Compact) + "\n";
}

} // namespace support
