#include "base/settings/usps_keys_model.h"

#include "base/foundation/process_runner.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// An answer is one short line; anything past this is not one.
constexpr qsizetype answerCap = 16 * 1024;
// A keyring that does not answer must not hold the pane's runs for ever.
constexpr qint64 runLimitMs = 30'000;
} // namespace

UspsKeysModel::UspsKeysModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

// Typing is not a change worth redrawing for: the field already shows it.
void UspsKeysModel::setClientID(const QString& text) { clientID_ = text; }

void UspsKeysModel::setSecret(const QString& text) { secret_ = text; }

QString UspsKeysModel::trimmed(const QString& key)
{
    // Spaces of any width, tabs and line breaks at the ends; what lies between stays as typed.
    qsizetype from = 0, to = key.size();
    const auto blank = [](QChar c) { return c.isSpace() || c.category() == QChar::Separator_Space; };
    while (from < to && blank(key[from]))
        ++from;
    while (to > from && blank(key[to - 1]))
        --to;
    return key.mid(from, to - from);
}

bool UspsKeysModel::canSave() const { return !trimmed(clientID_).isEmpty() && !trimmed(secret_).isEmpty(); }

QByteArray UspsKeysModel::payload(const QString& clientID, const QString& secret)
{
    QJsonObject o;
    o.insert(QStringLiteral("client_id"), trimmed(clientID));
    o.insert(QStringLiteral("client_secret"), trimmed(secret));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

UspsKeysModel::Status UspsKeysModel::status(const QByteArray& answer)
{
    Status s;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return s;
    const QJsonObject o = doc.object();
    s.saved = o.value(QStringLiteral("saved")).isBool() && o.value(QStringLiteral("saved")).toBool();
    s.keyring = o.value(QStringLiteral("store")).toString() != QLatin1String("unreachable");
    s.locked = o.value(QStringLiteral("store")).toString() == QLatin1String("locked");
    return s;
}

bool UspsKeysModel::savedBy(const QByteArray& answer) { return answer.contains("\"saved\": true"); }

void UspsKeysModel::run(const QStringList& args, const std::optional<QByteArray>& input,
                        std::function<void(const QByteArray&)> done, const std::function<void()>& starting)
{
    // Without a known engine root there is no engine to ask: never a guess such as /bin/zephle.
    const std::optional<QString> program = deps_.program ? deps_.program() : std::nullopt;
    if (!program || program->isEmpty())
        return;
    if (starting)
        starting();
    foundation::ProcessRunner::Request r;
    r.program = *program;
    r.args = args;
    r.environment = deps_.environment;
    // Always a pipe, closed after what is written: the engine never waits on our own input.
    r.input = input.value_or(QByteArray());
    r.mergeErr = true;
    r.outCap = answerCap;
    r.timeLimitMs = runLimitMs;
    // An engine that never started answers as one that said nothing: the save reads as failed.
    foundation::ProcessRunner::run(r, this, [done = std::move(done)](const foundation::ProcessRunner::Result& res) {
        done(res.started ? res.out : QByteArray());
    });
}

void UspsKeysModel::refresh()
{
    run({QStringLiteral("usps-keys"), QStringLiteral("status")}, std::nullopt, [this](const QByteArray& answer) {
        // No engine, or one that did not start: nothing is known, and nothing changes.
        if (answer.isEmpty())
            return;
        const Status s = status(answer);
        saved_ = s.saved;
        keyring_ = s.keyring;
        emit changed();
    });
}

void UspsKeysModel::save()
{
    if (!canSave())
        return;
    if (busy_)
        return;
    const QByteArray body = payload(clientID_, secret_);
    run(
        {QStringLiteral("usps-keys"), QStringLiteral("set")}, body,
        [this](const QByteArray& answer) {
            busy_ = false;
            if (savedBy(answer)) {
                clientID_.clear();
                secret_.clear();
                note_ = savedNote;
            } else {
                // What was typed stays, so a second try needs no retyping.
                const Status s = status(answer);
                note_ = s.locked ? lockedNote : s.keyring ? failedNote : noKeyringNote;
            }
            emit changed();
            refresh();
        },
        [this] { working(savingNote); });
}

void UspsKeysModel::remove()
{
    if (busy_)
        return;
    run(
        {QStringLiteral("usps-keys"), QStringLiteral("remove")}, std::nullopt,
        [this](const QByteArray& answer) {
            busy_ = false;
            // "Removed" only when the engine says it removed them.
            const QJsonDocument doc = QJsonDocument::fromJson(answer);
            note_ = doc.isObject() && doc.object().value(QStringLiteral("removed")).toBool(false) ? removedNote
                                                                                                  : notRemovedNote;
            emit changed();
            refresh();
        },
        [this] { working(removingNote); });
}

void UspsKeysModel::working(const QString& note)
{
    busy_ = true;
    note_ = note;
    emit changed();
}
