#pragma once
// One paired phone as devices.json keeps it. Its bearer token is never kept, only the token's
// SHA-256, so the file gives nobody a way in.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct PippetDevice {
    QString device_id;               // a random UUID, lower case, made at pairing
    QString token_sha256;            // 64 lower-case hex digits
    QString device_name;             // at most 64 characters; "iPhone" when the phone sent none
    double paired_at = 0;            // seconds since 1970
    double last_seen = 0;            // seconds since 1970
    std::optional<QString> voip;     // the VoIP push token, lower-case hex
    std::optional<QString> voip_env; // "development" or "production", exactly when voip is set
    bool operator==(const PippetDevice&) const = default;

    QJsonObject toJson() const;
    // None unless every required key is there with its type (and the optional ones, when there,
    // are texts).
    static std::optional<PippetDevice> fromJson(const QJsonObject& o);
    // The whole file: a JSON array of complete records, else none.
    static std::optional<QList<PippetDevice>> listFromJson(const QByteArray& bytes);
    static QByteArray listToJson(const QList<PippetDevice>& devices);
};
