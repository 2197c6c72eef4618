/*
 * Keeps one fixed table of the tools that can be switched per agent, with a lookup over it by id,
 * and names the agents that get none. The table is built once and shared by reference.
 */
#include "tool_catalogue.h"

namespace engine {

const QList<ToolInfo>& ToolInfo::all()
{
    // For an own tool the second field has to be "mcp__zephle__" plus the first; for a web tool
    // the two are equal.
    static const QList<ToolInfo> tools{
        {QStringLiteral("WebSearch"), QStringLiteral("WebSearch"), QStringLiteral("Web search"),
         QStringLiteral("Sends search words to a web search service; changes nothing"), false},
        {QStringLiteral("WebFetch"), QStringLiteral("WebFetch"), QStringLiteral("Read web pages"),
         QStringLiteral("Opens web pages at any address and reads them; changes nothing"), false},
        {QStringLiteral("reddit"), QStringLiteral("mcp__zephle__reddit"), QStringLiteral("Reddit"),
         QStringLiteral("Reads public posts of a subreddit on reddit.com; changes nothing"), true},
        {QStringLiteral("hacker_news"), QStringLiteral("mcp__zephle__hacker_news"), QStringLiteral("Hacker News"),
         QStringLiteral("Reads stories and searches Hacker News through hn.algolia.com; changes nothing"), true},
        {QStringLiteral("weather"), QStringLiteral("mcp__zephle__weather"), QStringLiteral("Weather"),
         QStringLiteral("Sends a place name or position to open-meteo.com and reads its forecast; changes nothing"),
         true},
    };
    return tools;
}

const ToolInfo* ToolInfo::byId(const QString& id)
{
    // The scan runs over the static list itself, not a copy, so the returned pointer stays good
    // after the call.
    for (const ToolInfo& t : all()) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

bool toollessAgent(const QString& agent)
{
    // Exact, case-sensitive match: an unlisted agent counts as one with tools.
    return agent == QLatin1String("enhance") || agent == QLatin1String("guide") || agent == QLatin1String("briefing");
}

} // namespace engine
