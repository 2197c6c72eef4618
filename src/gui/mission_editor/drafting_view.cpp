/*
 * Takes a goal from the user, has the engine draft a mission from it and shows how that is going.
 * The text goes into the window state as it is typed; the button, Return and Ctrl+Return all call
 * draftFromGoal(), which reads the goal back from there and writes the outcome there too.
 * refresh() then shows the state: button or spinner, and the error. The request needs the state
 * alone, so it can outlive the view.
 */
#include "gui/mission_editor/drafting_view.h"

#include "base/agent_window/hub_state.h"
#include "base/agents/agent_engine.h"
#include "base/look/palette.h"
#include "base/mission_editor/draft_reader.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A small turning arc while a draft is under way.
class DraftingSpinner : public QWidget {
public:
    explicit DraftingSpinner(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("drafting"));
        setFixedSize(18, 18);
        timer_.setInterval(80);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // Twelve steps of 30 degrees at 80 ms each make one turn in just under a second.
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is visible, so refresh() starts and stops it through
    // setVisible() alone.
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::secondary().in(palette()), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree, counter-clockwise when positive. The negated
        // angle turns the arc clockwise, and 270 * 16 leaves a quarter of the circle open.
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace

DraftingView::DraftingView(HubState& state, AgentEngine& engine, QWidget* parent)
    : FormSection(QStringLiteral("What's the goal?"), parent), state_(state), engine_(engine)
{
    setFooter(QStringLiteral("One sentence. Claude picks the kind, sources, agents and schedule and fills in the form "
                             "below; nothing runs until you create it."));
    auto* row = new QWidget(card());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::medium);
    h->setAlignment(Qt::AlignTop);
    goal_ = new QPlainTextEdit(row);
    goal_->setObjectName(QStringLiteral("goal"));
    goal_->setPlaceholderText(QStringLiteral("Tell me when a 14-inch laptop with 32 GB is under $900 at Costco"));
    goal_->setTabChangesFocus(true);
    goal_->installEventFilter(this);
    FormLook::fitLines(goal_, 1, 3);
    connect(goal_, &QPlainTextEdit::textChanged, this, [this] {
        // The text that refresh() writes already equals the goal, so it isn't sent back to the
        // state.
        if (goal_->toPlainText() != state_.goal())
            state_.setGoal(goal_->toPlainText());
    });
    h->addWidget(goal_, 1, Qt::AlignTop);

    button_ = new QPushButton(Symbols::icon(QStringLiteral("sparkles")), QStringLiteral("Draft it"), row);
    button_->setObjectName(QStringLiteral("draft"));
    button_->setToolTip(QStringLiteral("Draft the mission from this goal (Ctrl+Return)"));
    connect(button_, &QPushButton::clicked, this, [this] { draftFromGoal(state_, engine_); });
    h->addWidget(button_, 0, Qt::AlignTop);
    spinner_ = new DraftingSpinner(row);
    h->addWidget(spinner_, 0, Qt::AlignTop);
    rows()->addWidget(row);

    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Works with the focus anywhere in this section, but not from the rest of the form.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this] { draftFromGoal(state_, engine_); });

    error_ = new QLabel(card());
    error_->setObjectName(QStringLiteral("draftError"));
    error_->setWordWrap(true);
    error_->setFont(FormLook::caption(this));
    FormLook::setRed(error_);
    rows()->addWidget(error_);
    refresh();
}

void DraftingView::refresh()
{
    FormLook::sync(goal_, state_.goal());
    const bool drafting = state_.drafting();
    button_->setVisible(!drafting);
    spinner_->setVisible(drafting);
    // The same test that draftFromGoal() makes, so the button is enabled exactly when a click
    // would send something.
    button_->setEnabled(DraftReader::goalToSend(state_.goal(), drafting).has_value());
    const std::optional<QString>& error = state_.draftError();
    if (error_->text() != error.value_or(QString()))
        error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
}

bool DraftingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == goal_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return submits the goal; Shift-Return starts a new line in it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            // The key is consumed even when no draft starts, so Return on a blank goal doesn't add
            // an empty line.
            draftFromGoal(state_, engine_);
            return true;
        }
    }
    return FormSection::eventFilter(watched, event);
}

void DraftingView::draftFromGoal(HubState& state, AgentEngine& engine)
{
    const std::optional<QString> goal = DraftReader::goalToSend(state.goal(), state.drafting());
    if (!goal)
        return;
    // Set before the request goes out: goalToSend() looks at this flag, and the keys reach this
    // method without passing the button's enabled state.
    state.setDrafting(true);
    state.setDraftError(std::nullopt);
    // The answer may come after the window state is gone; it is then dropped.
    QPointer<HubState> target(&state);
    engine.draftMission(*goal, [target, goal = *goal](AgentEngine::Draft answer) {
        if (!target)
            return;
        // Cleared before the answer is read, so success and failure both end the spinner. The
        // answer is read against the goal that was sent, not what the field holds by now.
        target->setDrafting(false);
        const std::optional<MissionDraft> draft = DraftReader::read(answer, goal, MissionDraft::Context::current());
        if (!draft) {
            target->setDraftError(DraftReader::failure);
            return;
        }
        target->setDraft(*draft);
    });
}
