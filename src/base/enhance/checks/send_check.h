#pragma once
// The enhancer's send check, for reading by eye: the words a send composes for three sample
// asks, then the picture side of a send: ten test pictures written as PNG files, put on a
// private pasteboard as file items, read back and checked for order and readability, with the
// time each step took. Nothing reaches a chat app, the data home, the settings or the log.
#include <QString>
#include <functional>

namespace platform {
class Pasteboards;
}

// Prints the check's lines. `temp` is the folder the pictures' folder is made in.
void sendCheck(platform::Pasteboards& pasteboards, const QString& temp,
               const std::function<void(const QString&)>& print);
// A string as the debugger shows it: in double quotes, a line break as \n, a quote or a
// backslash after a backslash.
QString debugQuoted(const QString& text);
