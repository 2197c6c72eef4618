#include "base/guide/guide_step.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<GuideStep::Kind, const char*>, 4> stepKinds{{
    {GuideStep::Kind::click, "click"},
    {GuideStep::Kind::type, "type"},
    {GuideStep::Kind::enter, "enter"},
    {GuideStep::Kind::see, "see"},
}};
}

std::optional<GuideStep::Kind> GuideStep::kindFrom(const QString& text)
{
    for (const auto& [kind, word] : stepKinds)
        if (text == QLatin1String(word))
            return kind;
    return std::nullopt;
}

QString GuideStep::text(Kind kind)
{
    for (const auto& [k, word] : stepKinds)
        if (k == kind)
            return QString::fromLatin1(word);
    return {};
}
