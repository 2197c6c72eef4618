/*
 * Supplies the Highlight pane's wording and the paste targets it offers. The edition decides
 * whether chat is listed, while the explanation takes chat as a plain flag and never looks at the
 * edition itself. A stored string is first turned into a target, which then selects its
 * explanation. No function here keeps state between calls.
 */
#include "base/settings/highlight_pane.h"

#include "base/shell/edition_features.h"

namespace HighlightPane {

bool hasChat(Flavor edition) { return editionOffers(edition, Feature::chat); }

QList<PasteTarget> targets(Flavor edition)
{
    QList<PasteTarget> out;
    // Filters the full list in place of building one, so the order stays that of
    // PasteTargets::all().
    for (PasteTarget t : PasteTargets::all())
        if (t != PasteTarget::chat || hasChat(edition))
            out << t;
    return out;
}

// The chat flag changes only the Claude text, where it picks what happens to a screenshot while
// Claude is closed.
QString explanation(PasteTarget target, const QString& appName, bool chat)
{
    switch (target) {
    case PasteTarget::claude:
        return QStringLiteral("Claude comes forward and the paste lands in its message box, from any app. ")
               + (chat ? QStringLiteral("If Claude is closed, screenshots go to %1's Chat.").arg(appName)
                       : QStringLiteral("If Claude is closed, a picture waits on the clipboard."));
    case PasteTarget::grok:
        return QStringLiteral("Grok Bot comes forward and the paste lands in its message box, from any app. If Grok "
                              "Bot is closed, a picture waits on the clipboard.");
    case PasteTarget::chat:
        return QStringLiteral("Screenshots open in %1's Chat, ready for your question.").arg(appName);
    case PasteTarget::front:
        return QStringLiteral("Pastes into whatever app you are in.");
    case PasteTarget::clipboard:
        return QStringLiteral("Nothing is pasted for you. You'll hear a pop, then press ⌘V in any app.");
    }
    // Reached only by a value outside the five cases, which gets an empty explanation.
    return {};
}

PasteTarget storedTarget(const QString& raw) { return PasteTargets::fromRawValue(raw).value_or(PasteTarget::claude); }

QString numberHelp(const QString& appName)
{
    return QStringLiteral(
               "Each picture pasted into Claude gets a label, so your words can say “in 🖼 2”. Counting "
               "starts over when you send the message (Return in Claude), after five quiet minutes, or "
               "from the menu bar's Reset. Removing a picture in Claude doesn't renumber the rest: ")
           + appName + QStringLiteral(" can't see Claude's attachments");
}

// The 1 is written out here and must stay equal to the default of SettingsKeys::pictureLines.
QString linesLabel(int lines) { return lines == 1 ? QStringLiteral("1 (default)") : QString::number(lines); }

QString chordSwitch(const QString& keysLabel)
{
    return QStringLiteral("Start with ") + keysLabel + QStringLiteral(" (hold, then drag)");
}

QString penFooter(const QString& keysLabel)
{
    return QStringLiteral("What you draw with ") + keysLabel
           + QStringLiteral(", on the screen and in the picture that goes into Claude.");
}

} // namespace HighlightPane
