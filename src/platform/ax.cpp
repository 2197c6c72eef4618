#include "platform/ax.h"

namespace platform {

size_t qHash(const AxElement& e, size_t seed) { return ::qHashMulti(seed, e.backend, e.pid, e.node); }

QString AxResult::string() const
{
    // An answer of another type gives an empty string, so only the error field tells a failed read
    // from an empty text.
    const QString* s = get<QString>();
    return s ? *s : QString();
}

QList<AxNode> Accessibility::snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                                      const AxDescend& descend)
{
    QList<AxNode> nodes;
    if (root.isNull() || maxNodes <= 0)
        return nodes;
    // The list is both the result and the queue, so the walk goes level by level and a parent
    // comes before its children. A root with children A and B, where A has a child C, gives root,
    // A, B, C with parent indexes -1, 0, 0, 1 and depths 0, 1, 1, 2.
    nodes.append({root, -1, 0, {}});
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // Appending moves the list, so the node is read by index, never by reference.
        const AxElement element = nodes[i].element;
        bool answers = true;
        for (const QString& a : attributes) {
            // A process that cannot complete a request is asked nothing more in this read.
            nodes[i].values.append(answers ? attribute(element, a) : AxResult{AxError::cannotComplete, {}});
            answers = nodes[i].values.last().error != AxError::cannotComplete;
        }
        // The failed node has a value for each attribute, but nodes queued behind it stay in the
        // result with no values.
        if (!answers)
            break;
        // A full list stops the adding of children only; the nodes already queued still have their
        // attributes read.
        if (nodes.size() >= maxNodes || (descend && !descend(nodes[i])))
            continue;
        const AxResult children = attribute(element, QStringLiteral("AXChildren"));
        if (const auto* list = children.get<QList<AxElement>>()) {
            const int depth = nodes[i].depth + 1;
            for (const AxElement& c : *list) {
                if (nodes.size() >= maxNodes)
                    break;
                nodes.append({c, int(i), depth, {}});
            }
        }
    }
    return nodes;
}

void Accessibility::together(const QList<std::function<void()>>& reads)
{
    for (const std::function<void()>& read : reads)
        read();
}

int NoAccessibility::refuse()
{
    // test_and_set returns the earlier state, so only the first refusal is logged, even with
    // several threads asking.
    if (!told_.test_and_set())
        qInfo("platform: accessibility of other applications not available on Linux (%s; every element request "
              "answered -25204)",
              qPrintable(why_));
    return AxError::cannotComplete;
}

AxElement NoAccessibility::application(qint64) const { return {}; }
AxElement NoAccessibility::systemWide() const { return {}; }
AxResult NoAccessibility::attribute(const AxElement&, const QString&) { return {refuse(), {}}; }
int NoAccessibility::setAttribute(const AxElement&, const QString&, const AxValue&) { return refuse(); }
int NoAccessibility::perform(const AxElement&, const QString&) { return refuse(); }
AxResult NoAccessibility::elementAtPosition(const AxElement&, AxPoint) { return {refuse(), {}}; }

QList<AxNode> NoAccessibility::snapshot(const AxElement&, const QStringList&, int, const AxDescend&)
{
    // Refuses once for the whole walk and gives no nodes, not even the root.
    refuse();
    return {};
}

} // namespace platform
