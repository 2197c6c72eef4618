// The talk routes: the wire face of a phone call. Every JSON answer is status 200, errors
// included; only a refused link (403) and an unknown route or clip (404) use other statuses.
#include "base/foundation/clock.h"
#include "base/phone/phone_talk.h"
#include "base/speech/voice.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>
#include <cmath>

namespace {

// Absent, empty and malformed values all come back as nullopt: "12" gives 12, while "12a" and ""
// give nothing. chunk refuses a piece without a number; poll puts 0 in its place.
std::optional<qint64> integer(const QMap<QString, QString>& query, const QString& key)
{
    if (!query.contains(key))
        return std::nullopt;
    bool ok = false;
    const qint64 v = query.value(key).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Keeps a missing key apart from one sent with an empty value, which QMap::value alone would not.
std::optional<QString> item(const QMap<QString, QString>& query, const QString& key)
{
    return query.contains(key) ? std::optional<QString>(query.value(key)) : std::nullopt;
}

int wordCount(const QString& text) { return int(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size()); }

QString gap(const PhoneTurn& t, const char* a, const char* b)
{
    const auto g = t.gap(QString::fromLatin1(a), QString::fromLatin1(b));
    return g ? QString::asprintf("%.2f", *g) : QStringLiteral("?");
}

// Malformed bytes give nullopt instead of the replacement characters QString::fromUtf8 would put
// in.
std::optional<QString> utf8(const QByteArray& bytes)
{
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    return text;
}

const QString busyError = QStringLiteral("busy");

} // namespace

// Dispatches on method and path, so a known path with the wrong method ends in the 404 at the
// bottom. Each branch either answers through done at once or hands done to a method that may
// answer later, after transcription, rendering or a poll's wait.
void PhoneTalk::handle(const HttpRequest& r, bool authorized, Done done)
{
    if (!authorized && !valid(item(r.query, QStringLiteral("t")))) {
        done(pageAnswer(403, deps_.expiredPage()));
        return;
    }
    touch();
    const QString& m = r.method;
    const QString& p = r.path;
    const bool get = m == QLatin1String("GET"), post = m == QLatin1String("POST");
    if (get && p == QLatin1String("/talk/trace")) {
        done(traceLines());
    } else if (get && p == QLatin1String("/talk")) {
        // The stamp is taken before the first line is traced because traceLines drops lines that
        // sort below it; the other way round "page opened" could be missing from the page's own
        // trace.
        traceSince_ = stamp();
        trace(QStringLiteral("mac   page opened"));
        warm(std::nullopt, true);
        done(pageAnswer(200, deps_.page()));
    } else if (post && p == QLatin1String("/talk/chunk")) {
        chunk(r, std::move(done));
    } else if (post && p == QLatin1String("/talk/turn")) {
        turnRoute(r, std::move(done));
    } else if (get && p == QLatin1String("/talk/poll")) {
        poll(r, std::move(done));
    } else if (post && p == QLatin1String("/talk/where")) {
        where(r.body, std::move(done));
    } else if (post && p == QLatin1String("/talk/note")) {
        trace(QStringLiteral("phone ") + utf8(r.body).value_or(QString()));
        done(json({{QStringLiteral("ok"), true}}));
    } else if (post && p == QLatin1String("/talk/greet")) {
        greet(std::move(done));
    } else if (post && p == QLatin1String("/talk/stop")) {
        interrupt();
        done(json({{QStringLiteral("ok"), true}}));
    } else if (get && p.startsWith(QLatin1String("/talk/audio/"))) {
        done(audio(p.mid(12)));
    } else {
        done(HttpAnswer::notFound());
    }
}

// The two routes that carry audio get audioLimit, and only with a key that opens; any other
// request is held to smallBody. A new route that takes audio has to be named here too, or its
// clips meet the small limit.
qint64 PhoneTalk::bodyLimit(const HttpRequest& r) const
{
    const bool audio = r.method == QLatin1String("POST")
                       && (r.path == QLatin1String("/talk/chunk") || r.path == QLatin1String("/talk/turn"));
    return audio && opens(item(r.query, QStringLiteral("t"))) ? audioLimit : HttpReader::smallBody;
}

std::optional<HttpAnswer> PhoneTalk::refusal(const HttpRequest& r) const
{
    if (opens(item(r.query, QStringLiteral("t"))))
        return std::nullopt;
    return pageAnswer(403, deps_.expiredPage());
}

QString PhoneTalk::named(const QString& page, const QString& name)
{
    // In markup the name is escaped for HTML; inside a script it stands in a string literal, so
    // it is escaped as JSON there (and never closes the script): "A&B" stays "A&B" on screen
    // and a backslash or quote in it cannot break the code.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact));
    // QJsonDocument holds an array or object at its top, hence the one-element array. Cutting two
    // characters from each end takes off the bracket and quote, so ["Pip"], seven characters,
    // leaves Pip.
    json = json.mid(2, json.size() - 4);
    json.replace(QLatin1String("</"), QLatin1String("<\\/"));
    json.replace(QLatin1Char('\''), QLatin1String("\\u0027")); // a literal may be single-quoted
    // JSON allows these two separators unescaped inside a string, but JavaScript before ES2019
    // reads them as line ends, which would break the literal.
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    const QString marked = html(name);
    // Non-greedy and matching across newlines, so each script block ends at its own closing tag
    // rather than at the last one in the page. An unclosed script is not matched and is treated as
    // markup.
    static const QRegularExpression script(QStringLiteral("<script\\b[^>]*>.*?</script\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype at = 0;
    const auto markup = [&](qsizetype from, qsizetype to) {
        out += page.mid(from, to - from).replace(QStringLiteral("Marlo"), marked);
    };
    // Walks the page once, with at marking where the last script ended. For a script at 10 to 50
    // in a page of 100 characters, 0 to 10 is markup, 10 to 50 gets the JSON form, and the call
    // after the loop covers 50 to 100. Inserted names are not scanned again.
    for (auto it = script.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        markup(at, m.capturedStart());
        out += m.captured().replace(QStringLiteral("Marlo"), json);
        at = m.capturedEnd();
    }
    markup(at, page.size());
    return out;
}

HttpAnswer PhoneTalk::pageAnswer(int status, const QString& page) const
{
    return {status, QStringLiteral("text/html; charset=utf-8"), named(page, deps_.marloName()).toUtf8()};
}

HttpAnswer PhoneTalk::traceLines() const
{
    QFile f(traceFile());
    QStringList lines;
    if (f.open(QIODevice::ReadOnly)) {
        const QStringList all = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Lines are compared with the stamp as plain text, which needs trace lines to begin with a
        // stamp whose text order is its time order. A change to the stamp's format must keep that.
        for (const QString& l : all)
            if (l >= traceSince_)
                lines << l;
    }
    if (lines.size() > 400)
        lines = lines.mid(lines.size() - 400);
    return json({{QStringLiteral("lines"), QJsonArray::fromStringList(lines)}});
}

// ---- pieces and turns ----

void PhoneTalk::chunk(const HttpRequest& r, Done done)
{
    // Takes one piece of an utterance that is still going on. The piece is queued for hearing and
    // acknowledged at once; pieceDone gathers the text in pieces_ until turnRoute takes the
    // collection together with the last clip.
    const auto utt = item(r.query, QStringLiteral("utt"));
    const auto seq = integer(r.query, QStringLiteral("seq"));
    if (!utt || !seq) {
        done(json({{QStringLiteral("error"), QStringLiteral("no utt")}}));
        return;
    }
    if (r.body.size() > audioLimit) {
        done(json({{QStringLiteral("error"), QStringLiteral("too large")}}));
        return;
    }
    trace(QStringLiteral("mac   piece in    utt %1 #%2, %3 s").arg(*utt).arg(*seq).arg(r.body.size() / 32000));
    if (!pieces_.contains(*utt)) {
        // A client names its utterances; one that never sends their turn must not grow the
        // table for ever: past the bound the oldest collection goes.
        if (pieces_.size() >= openUtterances) {
            auto oldest = pieces_.end();
            // Only collections with nothing pending may go, since pieceDone still has text to
            // deliver to the others. If all of them have pieces pending, none is erased and the
            // table passes the bound.
            for (auto it = pieces_.begin(); it != pieces_.end(); ++it)
                if (it->pending == 0 && (oldest == pieces_.end() || it->order < oldest->order))
                    oldest = it;
            if (oldest != pieces_.end())
                pieces_.erase(oldest);
        }
        pieces_[*utt].order = ++piecesOrder_;
    }
    ++pieces_[*utt].pending;
    QPointer<PhoneTalk> self(this);
    const QString u = *utt;
    const qint64 s = *seq;
    // The whisper line keeps arrival order, so the pieces of one utterance are transcribed one
    // after another in the order they came.
    transcribe(r.body, item(r.query, QStringLiteral("whisper")), std::nullopt, [self, u, s](const QString& text) {
        if (self)
            self->pieceDone(u, s, text);
    });
    done(json({{QStringLiteral("ok"), true}}));
}

// Files one piece's text under its sequence number. If a turn has already taken the collection,
// late text is dropped rather than starting a new collection.
void PhoneTalk::pieceDone(const QString& utt, qint64 seq, const QString& text)
{
    auto it = pieces_.find(utt);
    if (it == pieces_.end())
        return;
    it->text.insert(seq, text);
    trace(QStringLiteral("mac   piece heard utt %1 #%2: %3").arg(utt).arg(seq).arg(text));
    if (--it->pending > 0)
        return;
    // The waiters are moved out before the first one runs: a waiter goes on to hear the turn's
    // last clip, and that result takes this collection out of pieces_, so the loop must not depend
    // on the iterator.
    const QList<std::function<void()>> waiters = std::move(it->waiters);
    it->waiters.clear();
    for (const auto& w : waiters)
        w();
}

void PhoneTalk::turnRoute(const HttpRequest& r, Done done)
{
    const bool during = r.query.value(QStringLiteral("during")) == QLatin1String("1");
    if (current_ && !during) {
        done(json({{QStringLiteral("error"), busyError}}));
        return;
    }
    // Taken before hearing starts, so the time a clip waits in the whisper line counts in the
    // turn's timing.
    const qint64 received = now();
    QPointer<PhoneTalk> self(this);
    // A body opening with a brace is tried as words already recognised on the phone. If it doesn't
    // parse to an object, it falls through and is heard as audio.
    if (r.body.startsWith('{')) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            const QJsonObject o = doc.object();
            std::optional<QString> language;
            const QJsonValue l = o.value(QLatin1String("language"));
            // Keeps two letters, so "en-US" becomes "en". An empty or missing language leaves the
            // choice to ask.
            if (l.isString() && !l.toString().isEmpty())
                language = l.toString().left(2).toLower();
            const QString text = o.value(QLatin1String("text")).toString().trimmed();
            heardTurn(r, text, language, true, received, std::move(done));
            return;
        }
    }
    if (r.body.size() > audioLimit) {
        done(json({{QStringLiteral("error"), QStringLiteral("too large")}}));
        return;
    }
    const auto utt = item(r.query, QStringLiteral("utt"));
    const auto seq = integer(r.query, QStringLiteral("seq"));
    const auto hint = item(r.query, QStringLiteral("whisper"));
    if (utt && seq) {
        // Hears the last clip and joins it to the earlier pieces. This may run at once or be
        // parked in the collection's waiters, so the closure carries its own copies of the request
        // and done.
        auto joinPieces = [self, r, done, received, u = *utt, s = *seq, hint]() mutable {
            if (!self)
                return;
            self->transcribe(r.body, hint, std::nullopt, [self, r, done, received, u, s](const QString& last) mutable {
                if (!self)
                    return;
                // take removes the collection, so it can't be joined to a second turn. With
                // nothing collected under this name it gives an empty one, and the last clip alone
                // makes the text.
                Pieces collected = self->pieces_.take(u);
                collected.text.insert(s, last);
                QStringList kept;
                for (const QString& t : std::as_const(collected.text))
                    if (!t.isEmpty())
                        kept << t;
                self->heardTurn(r, kept.join(QLatin1Char(' ')), std::nullopt, false, received, std::move(done));
            });
        };
        auto it = pieces_.find(*utt);
        // pieceDone runs the waiters when pending reaches 0, so the turn doesn't start without a
        // piece that is still being heard.
        if (it != pieces_.end() && it->pending > 0)
            it->waiters.append(std::move(joinPieces));
        else
            joinPieces();
        return;
    }
    transcribe(r.body, hint, item(r.query, QStringLiteral("lang")),
               [self, r, done, received](const QString& text) mutable {
                   if (self)
                       self->heardTurn(r, text, std::nullopt, false, received, std::move(done));
               });
}

// Makes a turn out of recognised words: it joins words that continue the last turn, interrupts the
// answer being talked over, stores the new turn and asks it. Empty text, a busy service and an
// echo return before interrupt is reached, so noise doesn't stop an answer.
void PhoneTalk::heardTurn(const HttpRequest& r, QString text, const std::optional<QString>& language, bool onPhone,
                          qint64 received, Done done)
{
    if (text.isEmpty()) {
        done(json({{QStringLiteral("heard"), QString()}}));
        return;
    }
    const bool during = r.query.value(QStringLiteral("during")) == QLatin1String("1");
    // Another turn may have been asked while these words were being heard: asking both would
    // hang one answer's sentences on the other.
    if (current_ && !during) {
        done(json({{QStringLiteral("error"), busyError}}));
        return;
    }
    // Points into turns_, so it is good only until the table changes; what is needed later, such
    // as oldSaid, is copied out before the insert below.
    const Turn* last = latest_ && turns_.contains(*latest_) ? &turns_[*latest_] : nullptr;
    if (during && last && isEcho(text, last->sentences.join(QLatin1Char(' ')))) {
        deps_.log(QStringLiteral("phone: ignored an echo (%1 words)").arg(wordCount(text)));
        done(json({{QStringLiteral("echo"), true}, {QStringLiteral("heard"), text}}));
        return;
    }
    bool ok = false;
    const double startValue = r.query.value(QStringLiteral("start")).toDouble(&ok);
    const std::optional<double> start = ok && r.query.contains(QStringLiteral("start")) && std::isfinite(startValue)
                                            ? std::optional<double>(startValue)
                                            : std::nullopt;
    bool joined = false;
    std::optional<double> oldSaid;
    // The caller is taken to be going on with the same thought when no clip of the last answer was
    // fetched and that turn is still being answered or arrived under 30 seconds ago. "What's the
    // weather" and then "in Paris" are asked as one question. A greeting has no heard words, so
    // nothing joins it.
    if (last && last->played == 0 && !last->heard.isEmpty()
        && ((current_ && current_ == latest_)
            || (last->t.contains(QStringLiteral("received"))
                && now() - last->t.value(QStringLiteral("received")) < 30'000))) {
        // With both start times known, the clip that began first goes first: new words started at
        // 5 are put ahead of old ones started at 8. Otherwise they follow in order of arrival.
        if (start && *start > 0 && last->said > 0 && *start < last->said)
            text = text + QLatin1Char(' ') + last->heard;
        else
            text = last->heard + QLatin1Char(' ') + text;
        joined = true;
        if (last->said > 0)
            oldSaid = last->said;
    }
    if (during || current_) {
        interrupt();
        // None of the old answer was fetched and the joined text asks its question again, so the
        // note about a cut-off reply would mislead the engine.
        if (joined)
            cutOff_.reset();
    }
    QString line = QStringLiteral("mac   turn heard  ");
    if (joined)
        line += QStringLiteral("(joined with the last) ");
    if (during)
        line += QStringLiteral("(while ") + deps_.marloName() + QStringLiteral(" busy) ");
    trace(line + QStringLiteral(": ") + text);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const double begun = start.value_or(0.0);
    double said = begun > 0 ? begun : 0;
    // A joined turn keeps the earlier start: 8 joined with 5 is stored as 5. Without a start of
    // its own it takes the old one, so a third clip can still be put in order.
    if (oldSaid && (said == 0 || *oldSaid < said))
        said = *oldSaid;
    Turn t;
    t.heard = text;
    t.heardBy = onPhone ? QStringLiteral("Apple Speech (iPhone)") : heardBy_;
    t.said = said;
    t.t.insert(QStringLiteral("received"), received);
    t.t.insert(QStringLiteral("heard"), now());
    // The ready-made clip becomes the turn's first sentence, so a poll can return it before the
    // engine has said anything. The id is recorded before ask runs, because ask adds its note, and
    // spoke drops repeats, on the strength of it.
    if (midThought(text) && backchannel_) {
        t.append(QStringLiteral("Mm-hm."), *backchannel_);
        backchanneled_.insert(id);
        trace(QStringLiteral("mac   backchannel right away"));
    }
    // The turn must be in the table before ask makes it current, since spoke and finished look it
    // up there.
    turns_.insert(id, t);
    turnOrder_.append(id);
    ask(text, id, item(r.query, QStringLiteral("model")), r.query.value(QStringLiteral("phrase")) == QLatin1String("1"),
        language, onPhone);
    done(json({{QStringLiteral("turn"), id}, {QStringLiteral("heard"), text}, {QStringLiteral("merged"), joined}}));
}

// ---- the answer ----

void PhoneTalk::poll(const HttpRequest& r, Done done)
{
    const auto id = item(r.query, QStringLiteral("turn"));
    if (!id || !turns_.contains(*id)) {
        done(json({{QStringLiteral("error"), QStringLiteral("no turn")}}));
        return;
    }
    // A count below zero is no count: everything is new to that client.
    const qint64 from = std::max<qint64>(0, integer(r.query, QStringLiteral("from")).value_or(0));
    if (r.query.value(QStringLiteral("wait")) == QLatin1String("1"))
        pollWait(*id, from, now() + pollMs, std::move(done));
    else
        done(pollAnswer(*id, from));
}

// Waits without blocking: the check is scheduled again after pollStepMs until the turn is done,
// has audio beyond from, or the deadline passes. The turn is looked up by id each time because it
// may be pruned between two steps.
void PhoneTalk::pollWait(const QString& id, qint64 from, qint64 deadline, Done done)
{
    const auto it = turns_.constFind(id);
    if (it == turns_.constEnd() || it->done || it->audio.size() > from || now() >= deadline) {
        done(pollAnswer(id, from));
        return;
    }
    QPointer<PhoneTalk> self(this);
    deps_.scheduler->after(pollStepMs, [self, id, from, deadline, done]() mutable {
        if (self)
            self->pollWait(id, from, deadline, std::move(done));
        else
            done(json({{QStringLiteral("error"), QStringLiteral("no turn")}}));
    });
}

HttpAnswer PhoneTalk::pollAnswer(const QString& id, qint64 from) const
{
    const auto it = turns_.constFind(id);
    if (it == turns_.constEnd())
        return json({{QStringLiteral("error"), QStringLiteral("no turn")}});
    const Turn& t = *it;
    QJsonObject timing;
    const auto put = [&](const char* key, const char* a, const char* b) {
        if (const auto g = t.gap(QString::fromLatin1(a), QString::fromLatin1(b)))
            timing.insert(QString::fromLatin1(key), *g);
    };
    put("whisper", "received", "heard");
    // The page names the recogniser that heard, not always Whisper.
    if (!t.heardBy.isEmpty())
        timing.insert(QStringLiteral("heard_by"), t.heardBy);
    put("claude", "heard", "text");
    put("voice", "text", "voiced");
    // from is the count the client already has: with 3 sentences and from=2 only the third is
    // sent, and a count past the end gives empty lists. end is held back until done, so the client
    // isn't told of the hang-up while the goodbye is still being rendered.
    return json({{QStringLiteral("sentences"), QJsonArray::fromStringList(t.sentences.mid(from))},
                 {QStringLiteral("audio"), QJsonArray::fromStringList(t.audio.mid(from))},
                 {QStringLiteral("done"), t.done},
                 {QStringLiteral("end"), t.done && t.end},
                 {QStringLiteral("timing"), timing}});
}

HttpAnswer PhoneTalk::audio(const QString& name)
{
    // Only names this service made are served: the name picks an entry, never a path.
    const auto path = clipFile(name);
    QFile f(path.value_or(QString()));
    if (!path || !f.open(QIODevice::ReadOnly))
        return HttpAnswer::text(404, "gone");
    const QByteArray bytes = f.readAll();
    // The turn that owns the clip; the shared "Mm-hm." is credited to the newest turn holding it.
    std::optional<QString> owner;
    for (qsizetype i = turnOrder_.size() - 1; i >= 0 && !owner; --i)
        if (turns_.value(turnOrder_[i]).audio.contains(name))
            owner = turnOrder_[i];
    if (owner) {
        Turn& t = turns_[*owner];
        const qsizetype position = t.audio.indexOf(name);
        // position starts at 0 and played is a count: fetching the third clip makes it 3, and
        // fetching the first again leaves it at 3. heardTurn and interrupt read it as how much of
        // the answer reached the caller.
        t.played = std::max<qint64>(t.played, position + 1);
        if (!t.t.contains(QStringLiteral("played"))) {
            t.t.insert(QStringLiteral("played"), now());
            logTiming(*owner);
            if (t.t.contains(QStringLiteral("received")))
                trace(
                    QStringLiteral("mac   timing      ") + (t.heardBy.isEmpty() ? QStringLiteral("Whisper") : t.heardBy)
                    + u' ' + gap(t, "received", "heard") + QStringLiteral(" s · Claude ") + gap(t, "heard", "text")
                    + QStringLiteral(" s · voice ") + gap(t, "text", "voiced") + QStringLiteral(" s · first audio out ")
                    + QString::asprintf("%.2f", (now() - t.t.value(QStringLiteral("received"))) / 1000.0)
                    + QStringLiteral(" s after the clip arrived"));
        }
        trace(QStringLiteral("mac   audio sent  #%1: %2").arg(position + 1).arg(t.sentences.value(position)));
    }
    return {200, QStringLiteral("audio/wav"), bytes};
}

// ---- greeting and location ----

QString PhoneTalk::greetingLine(int hour, int pick)
{
    // A pick from 0 to 4 takes one of these; any other leaves it to the hour. Pick 5 at 14:00
    // gives "how's your afternoon?", at 22:00 "how was your day?".
    static const QStringList lines{QStringLiteral("what's up?"), QStringLiteral("how's it going?"),
                                   QStringLiteral("what's on your mind?"), QStringLiteral("how's your day going?"),
                                   QStringLiteral("good to hear from you. What's up?")};
    if (pick >= 0 && pick < lines.size())
        return lines[pick];
    if (hour < 5)
        return QStringLiteral("you're up late. What's going on?");
    if (hour < 12)
        return QStringLiteral("good morning. What's up?");
    if (hour < 18)
        return QStringLiteral("how's your afternoon?");
    return QStringLiteral("how was your day?");
}

// The greeting is stored as a turn with an answer but no question, so the client gets it through
// the same poll and clip routes as a reply. It becomes latest_ but not current_, so the caller's
// first words aren't refused as busy. The request is answered once rendering is over.
void PhoneTalk::greet(Done done)
{
    const QString first = deps_.fullUserName().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    QString opener = deps_.random(2) == 0 ? QStringLiteral("Hi") : QStringLiteral("Hey");
    if (!first.isEmpty())
        opener += QLatin1Char(' ') + first;
    const QString line
        = callReason_ ? *callReason_ : greetingLine(deps_.clock->now().toLocalTime().time().hour(), deps_.random(6));
    const QString greeting = opener + QStringLiteral(", ") + line;
    callReason_.reset();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Turn t;
    t.t.insert(QStringLiteral("received"), now());
    turns_.insert(id, t);
    turnOrder_.append(id);
    latest_ = id;
    // Kept for the next ask, which tells the engine how the call was opened, since the greeting is
    // not sent through the session here.
    greeted_ = greeting;
    trace(QStringLiteral("mac   greeting    : ") + greeting);
    Voice* v = voice();
    QPointer<PhoneTalk> self(this);
    auto rendered = [self, id, greeting, done](const QStringList& files) {
        if (!self)
            return;
        auto it = self->turns_.find(id);
        if (it == self->turns_.end()) {
            for (const QString& f : files)
                QFile::remove(f);
            done(json({{QStringLiteral("turn"), id}}));
            return;
        }
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".wav");
            self->addClip(name, files[i], true);
            // One greeting may come as several files. The text goes with the first and the others
            // get an empty string, so it isn't shown twice.
            it->append(i == 0 ? greeting : QString(), name);
        }
        if (files.isEmpty())
            it->append(greeting, QString());
        it->done = true;
        done(json({{QStringLiteral("turn"), id}}));
    };
    if (v)
        v->render(greeting, this, rendered);
    else
        rendered({});
}

void PhoneTalk::where(const QByteArray& body, Done done)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    const QJsonValue lat = o.value(QLatin1String("lat")), lon = o.value(QLatin1String("lon"));
    if (!lat.isDouble() || !lon.isDouble() || !std::isfinite(lat.toDouble()) || !std::isfinite(lon.toDouble())) {
        done(json({{QStringLiteral("error"), QStringLiteral("bad")}}));
        return;
    }
    // With location turned off the client still gets its ok, but nothing is stored.
    if (deps_.locationDisabled()) {
        done(json({{QStringLiteral("ok"), true}}));
        return;
    }
    const auto positive = [&](const char* key) -> std::optional<double> {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isDouble() && v.toDouble() >= 0 ? std::optional<double>(v.toDouble()) : std::nullopt;
    };
    Where w;
    w.lat = lat.toDouble();
    w.lon = lon.toDouble();
    w.speed = positive("speed");
    w.heading = positive("heading");
    const QJsonValue at = o.value(QLatin1String("at")), accuracy = o.value(QLatin1String("accuracy"));
    w.atMs = now();
    // at is in seconds, atMs in milliseconds. The clamp keeps the value within qint64, since
    // casting a double outside its range is undefined, and min stops a phone whose clock runs
    // ahead from dating a position in the future.
    if (at.isDouble() && std::isfinite(at.toDouble()))
        w.atMs = std::min<qint64>(w.atMs, qint64(std::clamp(at.toDouble() * 1000, -9e15, 9e15)));
    w.accuracy = accuracy.isDouble() ? accuracy.toDouble() : 0;
    if (phoneAt_)
        w.place = phoneAt_->place;
    phoneAt_ = w;
    forgetWhere(1'800'000);
    const QString motion = !w.speed ? QStringLiteral("speed unknown")
                                    : (*w.speed < 0.5 ? QStringLiteral("still") : QStringLiteral("moving"));
    const auto whole = [](double v) {
        return std::isfinite(v) && std::abs(v) < 9e15 ? QString::number(qint64(v)) : QStringLiteral("?");
    };
    // Accuracy, motion and age are logged; the coordinates are not.
    deps_.log(QStringLiteral("phone: location update (±") + whole(w.accuracy) + QStringLiteral(" m, ") + motion
              + QStringLiteral(", measured ") + whole((now() - w.atMs) / 1000.0) + QStringLiteral("s ago)"));
    placeName(w.lat, w.lon);
    done(json({{QStringLiteral("ok"), true}}));
}
