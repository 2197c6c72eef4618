#pragma once
// Agent results and replies drawn as blocks: headings, paragraphs, bullet lists, tables and
// code. The text is outside input: its HTML is shown as text, and a clicked link opens only
// when it is http, https or mailto, through the desktop, never through the label itself.
#include "base/look/markdown.h"

#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

class MarkdownView : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownView(const QString& text = {}, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    // Where allowed links go; the desktop's URL handler unless a test puts its own.
    using Opener = std::function<bool(const QUrl&)>;
    void setOpener(Opener opener) { opener_ = std::move(opener); }
    // What a click on a link does: opens it when allowed; false when refused or not opened.
    bool activate(const QString& href);

signals:
    void linkRefused(const QUrl& url);

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QWidget* viewOf(const Markdown::Block& block);
    QLabel* inlineLabel(const QString& text, const QFont& font);

    QString text_;
    QVBoxLayout* column_;
    Opener opener_;
};
