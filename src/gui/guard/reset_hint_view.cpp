/*
 * Builds a small panel with an explanation, a command on a tinted ground, a Copy button and a
 * button that asks for a relaunch. The constructor makes the widgets once and ends with refresh(),
 * which fills in the texts that depend on the application's name or the command; the owner calls
 * refresh() again when those may have changed. The buttons go straight to the functions in Env.
 */
#include "gui/guard/reset_hint_view.h"

#include "base/foundation/wired.h"
#include "base/guard/reset_hint.h"
#include "gui/shell/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace gui {

namespace {
// The command on its faint rounded ground.
class CommandLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        {
            // This painter has a scope of its own so that it has ended before QLabel::paintEvent
            // opens another on the same widget; Qt allows only one active painter per paint
            // device.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor ground = Look::secondary(palette());
            ground.setAlphaF(0.12);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, ground);
        }
        QLabel::paintEvent(e);
    }
};
} // namespace

ResetHintView::Env ResetHintView::Env::process() { return wired::make<Env>("gui::ResetHintView::Env"); }

// appName and command are called unchecked, and already from here through refresh(), so both must
// be set beforehand: an empty std::function throws when called.
ResetHintView::ResetHintView(Env env, QWidget* parent) : QWidget(parent), env_(std::move(env))
{
    setObjectName(QStringLiteral("resetHint"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 0, 0, 0);
    column->setSpacing(Look::Space::small);

    explanation_ = new QLabel(this);
    explanation_->setWordWrap(true);
    explanation_->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(explanation_, Palette::secondary());
    column->addWidget(explanation_);

    auto* line = new QHBoxLayout;
    command_ = new CommandLabel(this);
    command_->setObjectName(QStringLiteral("resetCommand"));
    QFont mono = Look::font(font(), Look::Text::caption);
    mono.setFamily(QStringLiteral("monospace"));
    // Where no font family has this name, the hint steers the font matching to a fixed-width one.
    mono.setStyleHint(QFont::Monospace);
    command_->setFont(mono);
    command_->setContentsMargins(8, 4, 8, 4);
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    line->addWidget(command_);

    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, [this] { env_.copy(env_.command()); });
    line->addWidget(copy);

    reopen_ = new QPushButton(this);
    reopen_->setAutoDefault(false);
    connect(reopen_, &QPushButton::clicked, this, [this] { env_.reopen(); });
    line->addWidget(reopen_);
    line->addStretch(1);
    column->addLayout(line);
    refresh();
}

void ResetHintView::refresh()
{
    const QString app = env_.appName();
    explanation_->setText(ResetHint::explanation(app));
    command_->setText(env_.command());
    reopen_->setText(ResetHint::reopenLabel(app));
}

} // namespace gui
