#pragma once
// One sample ticket of the practice run: proposed, ranked with a reason, picked, queued,
// worked and done with a proof. Nothing of it is ever saved or sent.
#include <QHashFunctions>
#include <QString>
#include <optional>

struct MockTicket {
    qint64 id = 0;
    QString repo;
    QString title;
    QString about;
    QString estimate; // "2h"
    std::optional<QString> reason;
    std::optional<qint64> rank; // 1 is first
    bool picked = false;
    QString state = QStringLiteral("proposed"); // "proposed", "queued", "doing", "done"
    std::optional<QString> answer;
    std::optional<QString> proof;

    bool operator==(const MockTicket&) const = default;
};

inline size_t qHash(const MockTicket& t, size_t seed = 0)
{
    seed = qHashMulti(seed, t.id, t.repo, t.title, t.about, t.estimate, t.picked, t.state);
    for (const auto& v : {t.reason, t.answer, t.proof})
        seed = v ? qHashMulti(seed, true, *v) : qHashMulti(seed, false);
    return t.rank ? qHashMulti(seed, true, *t.rank) : qHashMulti(seed, false);
}
