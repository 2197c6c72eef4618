#pragma once
// A turn's prompt as its row draws it: two lines at most, the second cut with an ellipsis. A list
// asks every row's height whenever its rows change and the lines only of the rows in view, so the
// lines are kept by font, width and text, and their count is mostly found without a layout.
#include <QCache>
#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>

class PromptLines {
public:
    // The lines of `prompt` in `width`, laid out anew.
    static QStringList layOut(const QString& prompt, const QFont& font, int width);

    // The same lines, kept.
    QStringList of(const QString& prompt, const QFont& font, int width);
    // How many lines `of` gives (1 or 2).
    int count(const QString& prompt, const QFont& font, int width);

private:
    QCache<QString, QStringList> lines_{4096};
    // Advances of the characters before U+0300 by font; -1 where not measured yet.
    QHash<QString, QList<qreal>> advances_;
};
