#pragma once
// Where a report card sends a report besides the clipboard: into a chat app, to the owner's
// phone through the Telegram bridge, and to the speech service to be read aloud. The app's
// wiring fills every outlet at the process entry (src/app/wiring/, each struct says where), and
// the entry stops the start when one is left empty (required_seams.cpp); a card shows the
// control of a service only while its hooks are installed, so nothing looks usable before it
// works.
#include <QString>

class QObject;
#include <functional>
#include <optional>

struct ReportOutlets {
    // The paste route: delivers a text to the user's chosen paste target (a chat app's message
    // box, or only the clipboard). Failures are handled inside. Filled by PasteOutlets::install,
    // called from installPaste (src/app/wiring/paste_wiring.cpp).
    struct Paste {
        std::function<void(const QString& text)> pasteIntoClaude;
        // The item's words, naming the chat app the user set ("Paste into Mousepad"); unset:
        // "Paste into Claude".
        std::function<QString()> label;
        bool ready() const { return bool(pasteIntoClaude); }
    };
    // The Telegram bridge: `share` starts sending to the owner's chat and returns at once;
    // `enabled` is whether the user has the bridge switched on (read on every draw). Filled by
    // installTelegram (src/app/wiring/telegram_wiring.cpp).
    struct Telegram {
        std::function<bool()> enabled;
        std::function<void(const QString& text)> share;
        bool ready() const { return bool(share) && bool(enabled); }
    };
    // The speech service: reads a text aloud under an identifier, stops, and tells which
    // identifier it is reading now (none while quiet). Filled by installSpeechOutlet
    // (src/app/wiring/voice_wiring.cpp).
    struct Speech {
        std::function<void(const QString& id, const QString& text)> speak;
        std::function<void()> stop;
        std::function<std::optional<QString>()> speaking;
        // Calls `changed` after each change of what is read, while `context` lives.
        std::function<void(QObject* context, std::function<void()> changed)> watch;
        bool ready() const { return bool(speak) && bool(stop) && bool(speaking); }
    };

    Paste paste;
    Telegram telegram;
    Speech speech;

    // The process's outlets, empty until the services install theirs.
    static ReportOutlets& shared()
    {
        static ReportOutlets outlets;
        return outlets;
    }
};
