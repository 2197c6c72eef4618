/*
 * Implements the engine's own tools: each call checks its arguments, asks a public web service for
 * JSON and turns the answer into plain text lines. The descriptions at the bottom tell the client
 * what arguments each tool takes, and the dispatcher beside them picks the function by the same
 * id. Whatever goes wrong, from a bad argument to a failed fetch, comes back as a refusal with a
 * sentence the model can read. Only the weather tool uses the data home, for the user's saved
 * place.
 */
#include "own_tools.h"

#include "files.h"
#include "web_fetch.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

namespace engine {

namespace {

QJsonObject property(const char* type, const char* description)
{
    return {{"type", QLatin1String(type)}, {"description", QLatin1String(description)}};
}

// Turns away arguments that are not listed. "required" is left out when there is nothing to put in
// it.
QJsonObject schema(const QJsonObject& properties, const QStringList& required = {})
{
    QJsonObject s{{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
    if (!required.isEmpty())
        s.insert("required", QJsonArray::fromStringList(required));
    return s;
}

// The flag set here becomes isError in the server's reply.
ToolAnswer refusal(const QString& text) { return {text, true}; }

// A whole number between `low` and `high`, `fallback` when absent; none when it is not.
std::optional<int> boundedCount(const QJsonObject& args, const char* key, int low, int high, int fallback)
{
    const QJsonValue v = args.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    const double d = v.toDouble(std::nan(""));
    // The range is tested before the conversion, so int(d) cannot overflow. With 1 to 25, the
    // number 10.0 passes, while 0, 10.5, 26 and the text "10" are refused, not clamped.
    if (!v.isDouble() || d != std::trunc(d) || d < low || d > high)
        return std::nullopt;
    return int(d);
}

std::optional<QJsonObject> fetchObject(const QUrl& url, QString* error)
{
    // On failure fetchUrl's own text is what the caller shows; the text below is for an answer
    // that came but is not a JSON object.
    const auto body = fetchUrl(url, error);
    if (!body)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*body);
    if (!doc.isObject()) {
        *error = QStringLiteral("the answer was not the expected JSON");
        return std::nullopt;
    }
    return doc.object();
}

// A site's count; one past what a qint64 holds (a broken answer) reads as 0.
QString count(const QJsonValue& v)
{
    const double d = v.toDouble();
    // The bound lies just under 2^63, about 9.22e18, because converting a larger double to qint64
    // is undefined. A missing count is 0 as well, and a fraction is cut off.
    return QString::number(std::fabs(d) < 9.2e18 ? qint64(d) : 0);
}

// ---------------------------------------------------------------------------------------------
// reddit

ToolAnswer reddit(const QJsonObject& args)
{
    QString sub = args.value("subreddit").toString().trimmed();
    // Accepts the usual ways of writing a name: "/r/cpp" and "r/cpp" both become "cpp".
    sub.remove(QRegularExpression(QStringLiteral("^/?r/")));
    // A subreddit's name is all that reaches the address.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]{2,21}$"));
    // Slashes, dots and question marks fail the pattern, so the name can go straight into the path
    // below without escaping and cannot change which page is asked for.
    if (!name.match(sub).hasMatch())
        return refusal(QStringLiteral("Give a subreddit's name, like \"cpp\" (letters, digits and _ only)."));
    // An absent sort, or one that is not a text, falls back to hot. A text has to be one of the
    // three, because it becomes part of the path.
    const QString sort = args.value("sort").toString(QStringLiteral("hot"));
    if (sort != QLatin1String("hot") && sort != QLatin1String("new") && sort != QLatin1String("top"))
        return refusal(QStringLiteral("sort is hot, new or top."));
    const auto limit = boundedCount(args, "limit", 1, 25, 10);
    if (!limit)
        return refusal(QStringLiteral("limit is a whole number from 1 to 25."));

    QUrl url(QStringLiteral("https://www.reddit.com/r/%1/%2.json").arg(sub, sort));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("limit"), QString::number(*limit));
    // Asks Reddit for plain text; otherwise &, < and > in titles come back as HTML entities.
    q.addQueryItem(QStringLiteral("raw_json"), QStringLiteral("1"));
    // "top" needs a time span; a day matches what the tool's description promises.
    if (sort == QLatin1String("top"))
        q.addQueryItem(QStringLiteral("t"), QStringLiteral("day"));
    url.setQuery(q);
    QString error;
    const auto page = fetchObject(url, &error);
    if (!page)
        return refusal("Reddit could not be read: " + error);

    QStringList lines{QStringLiteral("r/%1, %2:").arg(sub, sort)};
    int n = 0;
    // A missing or mistyped level reads as an empty object or array, so an unexpected answer ends
    // in "No posts." and not in a crash.
    for (const QJsonValue& child : page->value("data").toObject().value("children").toArray()) {
        const QJsonObject post = child.toObject().value("data").toObject();
        // Also turns line breaks inside a title into spaces, so that each post keeps its layout.
        // Posts without a title are skipped before n is raised, which leaves no gap in the
        // numbering.
        const QString title = post.value("title").toString().simplified();
        if (title.isEmpty())
            continue;
        const QString link = "https://www.reddit.com" + post.value("permalink").toString();
        // The number is filled in first and the title last, so a title holding "%1" is printed as
        // it is and not taken for a placeholder.
        lines << QString() << QStringLiteral("%1. %2").arg(++n).arg(title);
        lines << QStringLiteral("   %1 points · %2 comments · %3")
                     .arg(count(post.value("score")), count(post.value("num_comments")), link);
        // A text post's url is its own comment page, already printed above; only a link leading
        // elsewhere gets a line of its own.
        const QString target = post.value("url").toString();
        if (!target.isEmpty() && target != link && !target.startsWith(link))
            lines << "   " + target;
    }
    if (n == 0)
        lines << QString() << QStringLiteral("No posts.");
    return {lines.join(QLatin1Char('\n'))};
}

// ---------------------------------------------------------------------------------------------
// Hacker News

ToolAnswer hackerNews(const QJsonObject& args)
{
    const QString query = args.value("query").toString().simplified();
    // Measured after the spaces are collapsed, in UTF-16 units, so an emoji usually counts as two
    // or more.
    if (query.size() > 200)
        return refusal(QStringLiteral("The query is too long."));
    const auto limit = boundedCount(args, "limit", 1, 30, 10);
    if (!limit)
        return refusal(QStringLiteral("limit is a whole number from 1 to 30."));

    QUrl url(QStringLiteral("https://hn.algolia.com/api/v1/search"));
    QUrlQuery q;
    // Without words to search for, the front page is listed; with them, the tag keeps comments out
    // of the results.
    if (query.isEmpty()) {
        q.addQueryItem(QStringLiteral("tags"), QStringLiteral("front_page"));
    } else {
        q.addQueryItem(QStringLiteral("query"), query);
        q.addQueryItem(QStringLiteral("tags"), QStringLiteral("story"));
    }
    q.addQueryItem(QStringLiteral("hitsPerPage"), QString::number(*limit));
    url.setQuery(q);
    QString error;
    const auto page = fetchObject(url, &error);
    if (!page)
        return refusal("Hacker News could not be read: " + error);

    QStringList lines{query.isEmpty() ? QStringLiteral("Hacker News, front page:")
                                      : QStringLiteral("Hacker News, stories about \"%1\":").arg(query)};
    int n = 0;
    // As with Reddit, a missing "hits" reads as an empty array and ends in "No stories."
    for (const QJsonValue& v : page->value("hits").toArray()) {
        const QJsonObject hit = v.toObject();
        const QString title = hit.value("title").toString().simplified();
        if (title.isEmpty())
            continue;
        lines << QString() << QStringLiteral("%1. %2").arg(++n).arg(title);
        // The link to the discussion is built from the item's id. The story's own address follows
        // only when there is one, since text posts have none.
        lines << QStringLiteral("   %1 points · %2 comments · https://news.ycombinator.com/item?id=%3")
                     .arg(count(hit.value("points")), count(hit.value("num_comments")),
                          hit.value("objectID").toString());
        if (!hit.value("url").toString().isEmpty())
            lines << "   " + hit.value("url").toString();
    }
    if (n == 0)
        lines << QString() << QStringLiteral("No stories.");
    return {lines.join(QLatin1Char('\n'))};
}

// ---------------------------------------------------------------------------------------------
// weather

QString weatherWords(int code)
{
    // Built once, on the first call. The keys are the weather codes the forecast service returns;
    // several share a wording, such as 56 and 57, and a code not listed gives "unknown weather".
    static const QMap<int, const char*> words{{0, "clear sky"},
                                              {1, "mainly clear"},
                                              {2, "partly cloudy"},
                                              {3, "overcast"},
                                              {45, "fog"},
                                              {48, "freezing fog"},
                                              {51, "light drizzle"},
                                              {53, "drizzle"},
                                              {55, "dense drizzle"},
                                              {56, "freezing drizzle"},
                                              {57, "freezing drizzle"},
                                              {61, "light rain"},
                                              {63, "rain"},
                                              {65, "heavy rain"},
                                              {66, "freezing rain"},
                                              {67, "freezing rain"},
                                              {71, "light snow"},
                                              {73, "snow"},
                                              {75, "heavy snow"},
                                              {77, "snow grains"},
                                              {80, "rain showers"},
                                              {81, "rain showers"},
                                              {82, "violent rain showers"},
                                              {85, "snow showers"},
                                              {86, "heavy snow showers"},
                                              {95, "thunderstorm"},
                                              {96, "thunderstorm with hail"},
                                              {99, "thunderstorm with hail"}};
    return QLatin1String(words.value(code, "unknown weather"));
}

// Latitude and longitude in degrees; the name only labels the answer and plays no part in the
// forecast request.
struct Place {
    double lat = 0, lon = 0;
    QString name;
};

// Tries three sources in order: coordinates in the arguments, the saved location when no place is
// named, then a lookup of the name. `why` is written only when none is returned, and is worded to
// be shown as it is.
std::optional<Place> placeOf(const DataHome& home, const QJsonObject& args, QString* why)
{
    const QJsonValue lat = args.value("latitude"), lon = args.value("longitude");
    // One number is enough to enter this branch, so a lone latitude is refused and not quietly
    // ignored. Coordinates win over a place name given with them. When neither is a JSON number,
    // as with the text "38.7" for both, they count as not given and the name decides.
    if (lat.isDouble() || lon.isDouble()) {
        if (!lat.isDouble() || !lon.isDouble() || std::fabs(lat.toDouble()) > 90 || std::fabs(lon.toDouble()) > 180) {
            *why = QStringLiteral("latitude and longitude go together, within ±90 and ±180.");
            return std::nullopt;
        }
        return Place{lat.toDouble(), lon.toDouble(),
                     QStringLiteral("%1, %2").arg(lat.toDouble(), 0, 'f', 4).arg(lon.toDouble(), 0, 'f', 4)};
    }
    const QString name = args.value("place").toString().simplified();
    if (name.isEmpty()) {
        // The user's last known place, read fresh: the app keeps it there when it may.
        const auto bytes = readBytes(home.home + "/location.json");
        // A missing file, bad JSON and a file without coordinates all end at the same request to
        // name a place.
        const QJsonObject here = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
        if (here.value("lat").isDouble() && here.value("lon").isDouble())
            return Place{here.value("lat").toDouble(), here.value("lon").toDouble(),
                         here.value("place").toString(QStringLiteral("where the user is"))};
        *why = QStringLiteral("Name a place: the user's location is not known.");
        return std::nullopt;
    }
    if (name.size() > 100) {
        *why = QStringLiteral("The place name is too long.");
        return std::nullopt;
    }
    QUrl url(QStringLiteral("https://geocoding-api.open-meteo.com/v1/search"));
    QUrlQuery q;
    // The name is free text, so it goes in as a query item and not into the path. Only the best
    // match is asked for, as just one is used.
    q.addQueryItem(QStringLiteral("name"), name);
    q.addQueryItem(QStringLiteral("count"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    url.setQuery(q);
    QString error;
    const auto found = fetchObject(url, &error);
    if (!found) {
        *why = "The place could not be looked up: " + error;
        return std::nullopt;
    }
    // first() of an empty array is undefined and turns into an empty object, so "no results" is
    // caught by the coordinate test below.
    const QJsonObject first = found->value("results").toArray().first().toObject();
    if (!first.value("latitude").isDouble() || !first.value("longitude").isDouble()) {
        *why = "No place called \"" + name + "\" was found.";
        return std::nullopt;
    }
    // Tells the model which of several places with the same name was taken. Repeated parts are
    // left out: name "Lisbon", region "Lisbon" and country "Portugal" give "Lisbon, Portugal".
    // Without a name in the answer, the text that was asked for is used.
    QStringList label{first.value("name").toString(name)};
    for (const char* key : {"admin1", "country"}) {
        const QString part = first.value(QLatin1String(key)).toString();
        if (!part.isEmpty() && !label.contains(part))
            label << part;
    }
    return Place{first.value("latitude").toDouble(), first.value("longitude").toDouble(),
                 label.join(QStringLiteral(", "))};
}

// Finds the place first and makes no forecast request without one. Up to two requests follow each
// other, the lookup and the forecast, and each failure has its own wording.
ToolAnswer weather(const DataHome& home, const QJsonObject& args)
{
    QString why;
    const auto place = placeOf(home, args, &why);
    if (!place)
        return refusal(why);
    QUrl url(QStringLiteral("https://api.open-meteo.com/v1/forecast"));
    QUrlQuery q;
    // Fixed notation with four decimals, about eleven metres of latitude. The default format could
    // write a value near zero with an exponent, like 1e-05.
    q.addQueryItem(QStringLiteral("latitude"), QString::number(place->lat, 'f', 4));
    q.addQueryItem(QStringLiteral("longitude"), QString::number(place->lon, 'f', 4));
    q.addQueryItem(QStringLiteral("current"),
                   QStringLiteral("temperature_2m,apparent_temperature,weather_code,wind_speed_10m"));
    q.addQueryItem(QStringLiteral("daily"),
                   QStringLiteral("weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max"));
    // Makes the service cut the days at the place's own midnight, so the daily highs and lows
    // belong to local dates.
    q.addQueryItem(QStringLiteral("timezone"), QStringLiteral("auto"));
    q.addQueryItem(QStringLiteral("forecast_days"), QStringLiteral("3"));
    url.setQuery(q);
    QString error;
    const auto forecast = fetchObject(url, &error);
    if (!forecast)
        return refusal("The forecast could not be read: " + error);

    const QJsonObject now = forecast->value("current").toObject();
    // The temperature decides whether the answer is usable at all; without it there is nothing to
    // report as the present weather.
    if (!now.value("temperature_2m").isDouble())
        return refusal(QStringLiteral("The forecast had no current weather."));
    QStringList lines{QStringLiteral("Weather for %1:").arg(place->name), QString()};
    // Each arg() fills the lowest placeholder left, so the order of the calls has to follow the
    // numbers in the text. Temperatures get one decimal and the wind none.
    lines << QStringLiteral("Now: %1, %2 °C (feels like %3 °C), wind %4 km/h")
                 .arg(weatherWords(now.value("weather_code").toInt()))
                 .arg(now.value("temperature_2m").toDouble(), 0, 'f', 1)
                 .arg(now.value("apparent_temperature").toDouble(), 0, 'f', 1)
                 .arg(now.value("wind_speed_10m").toDouble(), 0, 'f', 0);
    const QJsonObject daily = forecast->value("daily").toObject();
    // The daily values are parallel arrays: index i is the same day in each, and "time" sets how
    // many lines are written. Without it only the present weather is shown.
    const QJsonArray days = daily.value("time").toArray();
    for (qsizetype i = 0; i < days.size(); ++i) {
        // The first arg() takes two texts at once for %1 and %2; the next three fill %3 to %5. The
        // % after %5 is an ordinary sign, so a day may read: rain, 9 to 15 °C, 40% chance of rain.
        lines << QStringLiteral("%1: %2, %3 to %4 °C, %5% chance of rain")
                     .arg(days.at(i).toString(), weatherWords(daily.value("weather_code").toArray().at(i).toInt()))
                     .arg(daily.value("temperature_2m_min").toArray().at(i).toDouble(), 0, 'f', 0)
                     .arg(daily.value("temperature_2m_max").toArray().at(i).toDouble(), 0, 'f', 0)
                     .arg(daily.value("precipitation_probability_max").toArray().at(i).toInt());
    }
    return {lines.join(QLatin1Char('\n'))};
}

} // namespace

// The id has to be one that callOwnTool knows. An unknown id gives an empty object, not an error.
QJsonObject ownToolDescription(const QString& id)
{
    QJsonObject d;
    if (id == QLatin1String("reddit")) {
        // The limits and defaults told to the model here repeat the ones reddit() enforces: 1 to
        // 25, 10 when absent, and the three sorts. Change both together, or the model is refused
        // for values it was told to use.
        d = {
            {"description", "The current posts of one subreddit: titles, points, comment counts and links."},
            {"inputSchema", schema({{"subreddit", property("string", "The subreddit's name, without r/")},
                                    {"sort", QJsonObject{{"type", "string"},
                                                         {"enum", QJsonArray{"hot", "new", "top"}},
                                                         {"description", "hot (the default), new, or top of the day"}}},
                                    {"limit", property("integer", "How many posts, 1 to 25 (default 10)")}},
                                   {QStringLiteral("subreddit")})}};
    } else if (id == QLatin1String("hacker_news")) {
        // Nothing is required: a call without arguments lists ten stories of the front page. The
        // range of 1 to 30 is the one hackerNews() checks.
        d = {{"description", "Stories on Hacker News: the front page, or the stories matching a search."},
             {"inputSchema", schema({{"query", property("string", "Words to search for; none for the front page")},
                                     {"limit", property("integer", "How many stories, 1 to 30 (default 10)")}})}};
    } else if (id == QLatin1String("weather")) {
        // Nothing is required here either, as a call without a place falls back to the user's
        // saved location. That the two coordinates go together is not expressed in the schema;
        // placeOf() checks it.
        d = {{"description", "The weather now and for the next three days at a place."},
             {"inputSchema", schema({{"place", property("string", "A place name, like \"Lisbon\"")},
                                     {"latitude", property("number", "Instead of a name: the latitude")},
                                     {"longitude", property("number", "Instead of a name: the longitude")}})}};
    } else {
        return {};
    }
    // Added in one place from the id itself, so the name a client sends back in tools/call is the
    // one callOwnTool compares.
    d.insert("name", id);
    return d;
}

// The ids have to match those in ownToolDescription(). Arguments arrive unchecked beyond being an
// object, so each tool checks its own; an unknown id is answered as a refusal.
ToolAnswer callOwnTool(const DataHome& home, const QString& id, const QJsonObject& arguments)
{
    if (id == QLatin1String("reddit"))
        return reddit(arguments);
    if (id == QLatin1String("hacker_news"))
        return hackerNews(arguments);
    if (id == QLatin1String("weather"))
        return weather(home, arguments);
    return refusal("No tool " + id);
}

} // namespace engine
