#include "base/guide/crossing.h"

#include "base/guide/guide_geometry.h"

namespace Guide {

namespace {

using platform::AxRect;

constexpr double clickSlack = 10;
constexpr double focusSlack = 6;
// A box that grew or moved when it was clicked, or one just beside the ringed one.
constexpr double movedBoxReach = 120;

// Two steps on one control: the same control number, or the same ringed rectangle.
bool sameControl(const GuideStep& a, const GuideStep& b)
{
    if (a.control && b.control && *a.control == *b.control)
        return true;
    return a.target && b.target && *a.target == *b.target;
}

bool heldBack(const QList<GuideStep>& steps, const GuideStep& s)
{
    for (const GuideStep& t : steps)
        if (t.id < s.id && !t.done && sameControl(t, s))
            return true;
    return false;
}

bool touches(const AxRect& target, double slack, const AxRect& focus)
{
    return GuideGeometry::grown(target, slack).intersects(focus);
}

// The typing rules, shared by Return: none when they leave the question open.
std::optional<bool> keyIntoBox(const GuideStep& s, const std::optional<AxRect>& focus, bool text, bool afterClick)
{
    if (!focus || !s.target || touches(*s.target, focusSlack, *focus))
        return true;
    if (!text)
        return false;
    if (afterClick || touches(*s.target, movedBoxReach, *focus))
        return true;
    return std::nullopt;
}

bool earlierTypingDone(const QList<GuideStep>& steps, const GuideStep& s)
{
    for (const GuideStep& t : steps) {
        if (t.id >= s.id || !t.done || t.kind != GuideStep::Kind::type)
            continue;
        if ((t.control && s.control && *t.control == *s.control) || (t.target && s.target && *t.target == *s.target))
            return true;
    }
    return false;
}

struct Matcher {
    const QList<GuideStep>& steps;
    const GuideStep& s;

    bool operator()(const guide_act::Click& c) const
    {
        return s.kind == GuideStep::Kind::click && s.target
               && GuideGeometry::contains(GuideGeometry::grown(*s.target, clickSlack), c.at);
    }
    bool operator()(const guide_act::Typed& t) const
    {
        if (s.kind != GuideStep::Kind::type || s.thenEnter)
            return false;
        return keyIntoBox(s, t.focus, t.text, t.afterClick).value_or(false);
    }
    bool operator()(const guide_act::ReturnKey& r) const
    {
        const bool ends = s.kind == GuideStep::Kind::enter || (s.kind == GuideStep::Kind::type && s.thenEnter);
        if (!ends)
            return false;
        if (const std::optional<bool> decided = keyIntoBox(s, r.focus, r.text, r.afterClick))
            return *decided;
        // Return in a box whose typing the user already did.
        return earlierTypingDone(steps, s);
    }
};

} // namespace

std::optional<int> crossing(const QList<GuideStep>& steps, const GuideAct& act)
{
    for (const GuideStep& s : steps) {
        if (s.done || heldBack(steps, s))
            continue;
        if (std::visit(Matcher{steps, s}, act))
            return s.id;
    }
    return std::nullopt;
}

} // namespace Guide
