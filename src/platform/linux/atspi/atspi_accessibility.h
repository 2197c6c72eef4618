#pragma once
// Other applications' controls through AT-SPI 2 over Qt D-Bus: the platform's accessibility
// vocabulary answered from the elements the link reaches (`AtspiLink`: where they live, the
// gated calls, the bulk reads), their typed reads (`AtspiReads`) and where the user is in an
// app (`AtspiFocus`). A bulk read goes a level of the tree at a time, each level's calls sent
// together.
#include "platform/ax.h"
#include "platform/linux/atspi/atspi_focus.h"
#include "platform/linux/atspi/atspi_link.h"
#include "platform/linux/atspi/atspi_reads.h"
#include "platform/linux/atspi/atspi_values.h"

#include <memory>
#include <optional>

namespace platform::lnx {

class AtspiBus;

class AtspiAccessibility final : public Accessibility {
public:
    static constexpr quint64 backendId = AtspiLink::backendId;
    // After a request timed out, the process's requests answer at once for this long.
    static constexpr int hungPauseMs = AtspiLink::hungPauseMs;
    // Rounds of calls a level's reads may take before the rest are read one call at a time (a
    // read that walks, as the focused element's search, would take a round per step).
    static constexpr int bulkRounds = 8;
    // Of a node with more children than this, a bulk read takes only those that show, which the
    // app picks out itself where it can (AT-SPI's collection): Chromium takes as long to list
    // five thousand children as to answer thousands of other calls, and each would be read.
    static constexpr int longList = 256;

    using Ref = AtspiRef;

    explicit AtspiAccessibility(std::shared_ptr<AtspiBus> bus);
    ~AtspiAccessibility() override;

    AxElement application(qint64 pid) const override;
    AxElement systemWide() const override;
    AxResult attribute(const AxElement& element, const QString& name) override;
    int setAttribute(const AxElement& element, const QString& name, const AxValue& value) override;
    int perform(const AxElement& element, const QString& action) override;
    AxResult elementAtPosition(const AxElement& app, AxPoint point) override;
    QList<AxNode> snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                           const AxDescend& descend = {}) override;
    void together(const QList<std::function<void()>>& reads) override;
    // On a Wayland session only X clients under XWayland place their windows on the screen.
    bool placesOnScreen(qint64 pid) const override;

private:
    // The children a bulk read goes on into: all of them, or of a long list those that show, at
    // most `most`; with `countFirst` the list is asked for only once its length is known.
    AxResult walkedChildren(const AxElement& e, int most, bool countFirst);
    // An application's "AXHelp", for an app missing from the registry altogether: what brings
    // it there; no value while it is there.
    AxResult applicationAttribute(const AxElement& app, const QString& name);
    AxResult systemWideAttribute(const AxElement& sys, const QString& name);
    int resize(const AxElement& e, double width, double height);
    // Of `e`'s descendants, the one on top at `at`, as Qt stacks them; null where none is there
    // but plain containers. `visits` bounds the children looked at.
    AxElement topmostQtAt(const AxElement& e, QPoint at, int depth, int* visits, int* error);
    // Text put in at the caret through the element's editable text, replacing its selection.
    int insertAtCaret(const AxElement& e, const QString& text);

    AtspiLink link_;
    AtspiReads reads_;
    AtspiFocus focus_;
};

} // namespace platform::lnx
