/*
 * Labels past asks for the menu and loads a chosen one back into the enhance model. A pick looks
 * its id up in the recent list and hands the item to open, which saves the current work, clears
 * the old messages and then reads either a run's files or a kept entry's folder. The save has to
 * come first, because loading overwrites the draft, result and pictures it stores.
 */
#include "base/enhance/enhance_recent.h"

#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_request.h"
#include "base/foundation/stored_file.h"
#include "base/look/clock_style.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"

namespace {
// A kept picture is a screen capture: a 5K screen's PNG stays well under this.
constexpr qint64 enhancePictureLimit = 64 << 20;
} // namespace

namespace EnhanceHistory {

WhenStyle WhenStyle::current()
{
    const Clock::Context c = Clock::Context::current();
    return WhenStyle{c.style, Clock::uses24(c), c.locale, c.today};
}

QString when(const QDateTime& at) { return when(at, WhenStyle::current()); }

QString when(const QDateTime& at, const WhenStyle& c)
{
    const bool h24 = c.uses24;
    QLocale locale = c.locale;
    // A style of the user's own overrides the region, and uses24 alone then picks the locale. With
    // no style or "system" the user's locale stays.
    if (c.style && *c.style != QLatin1String("system"))
        locale = QLocale(h24 ? QStringLiteral("en_GB") : QStringLiteral("en_US"));
    // Made local before the dates are compared: 23:30 UTC on the 2nd is already the 3rd at UTC+2,
    // and may be today.
    const QDateTime local = at.toLocalTime();
    if (local.date() == c.today)
        return QStringLiteral("Today ")
               + locale.toString(local.time(), h24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
    return locale.toString(local.date(), QStringLiteral("MMM d"));
}

QList<MenuRow> menuRows(const Deps& deps, const WhenStyle& c)
{
    QList<MenuRow> rows;
    for (const Item& i : recent(deps, menuLimit))
        rows.append(MenuRow{i.id, i.title, when(i.at, c)});
    return rows;
}

void open(const Item& item, EnhanceModel& model) { open(Deps{}, item, model); }

void open(const Deps& given, const Item& item, EnhanceModel& model)
{
    Deps d = given;
    if (d.home.isEmpty())
        d.home = Zephle::home();
    auto log = d.log ? d.log : [](const QString& line) { Log::line(line); };
    if (model.entry() != item.id)
        save(d, model, false);
    model.setProblem(std::nullopt);
    model.setNote(std::nullopt);
    model.setExpanded(std::nullopt);

    if (item.fromRun) {
        const RunAsk ask = run(d, item.id).value_or(RunAsk{});
        // The file holds the agent's raw answer, so it goes through unwrap again. A missing file
        // or one that isn't valid UTF-8 gives an empty result, and the draft is still restored.
        const auto answer = foundation::stored::whole(d.runs() + u'/' + item.id + QStringLiteral("/result.md"));
        model.setDraft(ask.ask);
        model.setResult(answer && QByteArrayView(*answer).isValidUtf8() ? Enhance::unwrap(QString::fromUtf8(*answer))
                                                                        : QString());
        model.setShots({});
        model.setEntry(std::nullopt);
        if (const qsizetype n = ask.notes.size(); n > 0)
            model.setNote(QStringLiteral("This ask had %1 picture%2, from before pictures were kept: take them "
                                         "again with Highlight.")
                              .arg(n)
                              .arg(n == 1 ? QString() : QStringLiteral("s")));
        log(QStringLiteral("enhance: opened a recent ask (from a run)"));
        return;
    }

    const QString dir = d.folder() + u'/' + item.id;
    const auto bytes
        = item.id.contains(u'/') ? std::nullopt : foundation::stored::whole(dir + QStringLiteral("/entry.json"));
    const std::optional<Entry> e = bytes ? Entry::fromJson(*bytes) : std::nullopt;
    if (!e)
        return;
    model.setDraft(e->ask);
    model.setResult(e->result);
    QList<EnhanceShot> shots;
    // The notes decide how many pictures are looked for, notes[0] going with picture-1.png. One
    // that can't be read is dropped with its note and later ones move up: if the second of three
    // is gone, the third becomes the second.
    for (qsizetype i = 0; i < e->notes.size(); ++i) {
        const auto png
            = foundation::stored::whole(dir + QStringLiteral("/picture-%1.png").arg(i + 1), enhancePictureLimit);
        if (png)
            shots.append(EnhanceShot{QUuid::createUuid(), *png, e->notes[i]});
    }
    model.setShots(shots);
    model.setEntry(item.id);
    log(QStringLiteral("enhance: opened a recent ask (kept)"));
}

bool pick(const Deps& deps, const QString& id, EnhanceModel& model)
{
    // Searches more asks than the menu lists, so a row that newer asks have since pushed out of
    // the first 20 can still be found.
    for (const Item& i : recent(deps, pickLimit)) {
        if (i.id == id) {
            open(deps, i, model);
            return true;
        }
    }
    return false;
}

} // namespace EnhanceHistory
