#pragma once
// An element's properties read over the link, typed: its role, states, children, parent, place
// on the root (GTK 4 gives places in its window's frame, moved here by the window's place), key
// binding and toolkit, and the attributes made of them.
#include "platform/ax.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPoint>
#include <QString>
#include <optional>

namespace platform::lnx {

class AtspiLink;

class AtspiReads {
public:
    explicit AtspiReads(AtspiLink& link);
    AtspiReads(const AtspiReads&) = delete;
    AtspiReads& operator=(const AtspiReads&) = delete;

    std::optional<quint32> role(const AxElement& e, int* error);
    std::optional<quint64> states(const AxElement& e, int* error);
    QList<AxElement> children(const AxElement& e, int* error);
    std::optional<AxElement> parent(const AxElement& e, int* error);
    // An element's place on the root, in device pixels.
    std::optional<QList<int>> extents(const AxElement& e, int* error);
    // The place as the toolkit gives it (GTK 4: in its window's frame).
    std::optional<QList<int>> frameExtents(const AxElement& e, int* error);
    // What a GTK 4 element's place is moved by to be on the root: where its window's frame sits.
    std::optional<QPoint> windowOrigin(const AxElement& e, int* error);
    // The window an element is in (itself for a window), `depth` levels up from where it began.
    std::optional<AxElement> windowElementOf(const AxElement& e, int depth, int* error);
    std::optional<QString> keyBinding(const AxElement& e, int* error);
    // Shown on the screen as far as the element's toolkit says.
    bool shows(const AxElement& e, quint64 set);
    // The toolkit the element's application is written with ("GTK", "Qt", "Chromium").
    QString toolkit(const AxElement& e);

    AxResult roleAttribute(const AxElement& e);
    AxResult valueAttribute(const AxElement& e);
    AxResult keyAttribute(const AxElement& e, const QString& name);
    AxResult stateAttribute(const AxElement& e, int bit);
    AxResult positionOrSize(const AxElement& e, bool position);

private:
    AtspiLink& link_;
    QMutex lock_;
    // A GTK 4 element's window, by process and node.
    QHash<QPair<qint64, quint64>, quint64> windowNodes_;
};

} // namespace platform::lnx
