#pragma once
// Sending the Enhance window's work into the chat app: the pictures in order, then the words
// (the rewrite, else the rough ask) with one line per picture naming its label and note, in one
// pass through the paste route. A send that landed empties the window for the next ask and
// marks the saved ask sent; one that did not keeps everything, leaves the words on the
// clipboard and says how to paste them by hand. Copying puts the rewrite on the clipboard.
#include <QString>
#include <QStringList>
#include <functional>

class EnhanceModel;
class Paster;

namespace Enhance {

// The words and the picture lines ("🖼 1 note"), each later line after `lines` line feeds (a
// blank when 0); words and lines joined by two line feeds when there are pictures.
QString sendText(const QString& words, const QStringList& notes, int lines);
// The rewrite trimmed, else the ask trimmed.
QString sendWords(const EnhanceModel& model);

struct SendDeps {
    Paster* paster = nullptr;                           // Paster::shared() when null
    std::function<void(EnhanceModel&, bool sent)> save; // EnhanceHistory::save when unset
    std::function<void()> hide;                         // the window and pill out of the way
    std::function<void()> reopen;                       // Enhance.open(), so the note shows
};

// What the Enhance window lends a send of the shared model: hiding itself and the pill while
// the pass runs, and opening again when it failed.
void setWindowHooks(std::function<void()> hide, std::function<void()> reopen);

// Sends the work of `model` (Enhance::model() for the first form); nothing to send does nothing.
void send();
void send(EnhanceModel& model, const SendDeps& deps);
// The rewrite on the clipboard as it stands, with the Pop sound.
void copy();
void copy(const EnhanceModel& model, Paster& paster);

// "Not sent: <why> Nothing here was cleared, …" in this desktop's words; an empty `appName`
// means no chat app is set, and the words are to be pasted where the user wants them.
QString notSentNote(const QString& why, const QString& appName);

} // namespace Enhance
