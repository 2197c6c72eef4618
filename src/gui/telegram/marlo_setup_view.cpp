/*
 * Builds the widgets of a four-step set-up once and then keeps them in step with a
 * MarloSetupModel. Edits and clicks call the model or a function in Env; the model's changed
 * signal runs refresh, which gathers the facts, has MarloSetupContent turn them into texts, and
 * sets texts, marks and visibility from the result. The alternatives within a step are sibling
 * boxes, all built up front, of which refresh shows the ones that apply. build must have finished
 * before refresh can use the members it fills. Showing the view starts the model's clipboard watch
 * and hiding it stops the watch.
 */
#include "gui/telegram/marlo_setup_view.h"

#include "base/foundation/wired.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "base/telegram/marlo_setup_model.h"
#include "base/telegram/telegram.h"
#include "gui/shell/fit_height.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/spinner.h"
#include "gui/telegram/bot_step.h"
#include "gui/telegram/chip.h"
#include "gui/telegram/drag_avatar.h"
#include "gui/telegram/look_button.h"
#include "gui/telegram/setup_step_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gui {

namespace {

constexpr int tileSide = 44;
constexpr int nameWidth = 160;
constexpr int markSide = 14;
constexpr int noteMark = 12;
constexpr int spinnerSide = 16;

// Plain text is set explicitly because QLabel otherwise guesses the format, and a text that looks
// like markup, such as a title with tags in it, would be rendered instead of shown as written.
QLabel* wrapping(QWidget* parent, Look::Text style = Look::Text::body)
{
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setFont(Look::font(l->font(), style));
    return l;
}

// The layout has no parent yet. The caller must add it to another layout or set it on a widget,
// which then owns it.
QHBoxLayout* row(int spacing)
{
    auto* r = new QHBoxLayout;
    r->setContentsMargins(Look::Margin::none);
    r->setSpacing(spacing);
    return r;
}

// Installs the layout on box, which must not have one yet: Qt refuses a second layout on the same
// widget.
QVBoxLayout* column(QWidget* box, int spacing)
{
    auto* c = new QVBoxLayout(box);
    c->setContentsMargins(Look::Margin::none);
    c->setSpacing(spacing);
    return c;
}

// A button drawn as a link.
QPushButton* linkButton(QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    Look::tint(b, QPalette::Link);
    return b;
}

} // namespace

MarloSetupView::Env MarloSetupView::Env::process() { return wired::make<Env>("gui::MarloSetupView::Env"); }

// The model is held by reference and must outlive the view. build comes first so that the widgets
// exist, then the connection, and the closing refresh gives the empty labels their first texts.
MarloSetupView::MarloSetupView(MarloSetupModel& model, Env env, QWidget* parent)
    : QWidget(parent), model_(model), env_(std::move(env))
{
    setObjectName(QStringLiteral("marloSetup"));
    setFixedWidth(contentWidth);
    build();
    connect(&model_, &MarloSetupModel::changed, this, &MarloSetupView::refresh);
    refresh();
}

MarloSetupView::~MarloSetupView() = default;

// Adds a line to box's own layout, so box must already have a box layout, which the callers
// install with column. The text label is returned and the mark's label comes back through symbol;
// both stay empty until refresh fills them.
QLabel* MarloSetupView::greenLine(QWidget* box, QLabel** symbol)
{
    auto* line = row(Look::Space::small);
    *symbol = new QLabel(box);
    (*symbol)->setFixedSize(markSide, markSide);
    // Aligned to the top, so the mark stays beside the first line when the text wraps.
    line->addWidget(*symbol, 0, Qt::AlignTop);
    QLabel* text = wrapping(box);
    Look::tint(text, Palette::green());
    line->addWidget(text, 1);
    static_cast<QBoxLayout*>(box->layout())->addLayout(line);
    return text;
}

// Creates the widgets in the order they appear from top to bottom. Texts and marks that depend on
// the model are left empty here and filled by refresh.
void MarloSetupView::build()
{
    auto* stack = column(this, Look::Space::none);
    // Replaces the zero margins and spacing that column has just set; the steps and the other
    // parts stand 16 apart.
    stack->setContentsMargins(Look::Margin::wide);
    stack->setSpacing(16);

    // Header.
    auto* header = row(Look::Space::large);
    const MarloLook& look = Marlo::looks().value(int(model_.look()));
    tile_ = new IconTile(look.symbol, look.color, tileSide, this);
    tile_->setFixedSize(tileSide, tileSide);
    header->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(Look::Space::hair);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setFont(Look::font(font(), Look::Text::title2, QFont::DemiBold));
    title_->setTextFormat(Qt::PlainText);
    words->addWidget(title_);
    subtitle_ = wrapping(this);
    words->addWidget(subtitle_);
    header->addLayout(words, 1);
    stack->addLayout(header);

    const QStringList titles = MarloSetupContent::stepTitles();
    // A table of member functions, so one loop makes the four steps. It runs parallel to the
    // titles: index 0 pairs the first title with buildStep1, and the object name becomes "step1".
    // A step added or removed must change the table, the titles, the loop bound and the setDone
    // calls in refresh together.
    QWidget* (MarloSetupView::*builders[])() = {&MarloSetupView::buildStep1, &MarloSetupView::buildStep2,
                                                &MarloSetupView::buildStep3, &MarloSetupView::buildStep4};
    for (int i = 0; i < 4; ++i) {
        auto* step = new SetupStepRow(i + 1, titles[i], this);
        step->setObjectName(QStringLiteral("step%1").arg(i + 1));
        step->body()->addWidget((this->*builders[i])());
        steps_ << step;
        stack->addWidget(step);
    }

    stack->addWidget(Look::divider(this));

    auto* notes = new QVBoxLayout;
    notes->setSpacing(Look::Space::small);
    // Marks and texts are appended in pairs, so the same index in noteMarks_ and notes_ belongs to
    // one line; refresh relies on this.
    for (int i = 0; i < 4; ++i) {
        auto* line = row(Look::Space::small);
        auto* mark = new QLabel(this);
        mark->setFixedSize(noteMark, noteMark);
        line->addWidget(mark, 0, Qt::AlignTop);
        QLabel* text = wrapping(this, Look::Text::caption);
        text->setObjectName(QStringLiteral("note%1").arg(i + 1));
        line->addWidget(text, 1);
        notes->addLayout(line);
        noteMarks_ << mark;
        notes_ << text;
    }
    stack->addLayout(notes);

    auto* closing = row(Look::Space::medium);
    closing->addStretch(1);
    finish_ = new QPushButton(this);
    finish_->setObjectName(QStringLiteral("finish"));
    finish_->setDefault(true);
    // Closing changes nothing of the set-up: reopened, it shows where it stopped.
    // Hidden, not closed, as the Welcome's Later: the kept window keeps its native window.
    connect(finish_, &QPushButton::clicked, this, [this] { window()->hide(); });
    closing->addWidget(finish_);
    stack->addLayout(closing);
    // From here on refresh may run. A change event can reach the view earlier, while some of the
    // member pointers are still unset, and refresh then returns at once.
    built_ = true;
}

// The name field and the look buttons share one line. Neither keeps a value of its own: both
// report to the model, and refresh sets them from it.
QWidget* MarloSetupView::buildStep1()
{
    auto* box = new QWidget(this);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(Look::Margin::none);
    line->setSpacing(Look::Space::roomy);
    name_ = new QLineEdit(box);
    name_->setObjectName(QStringLiteral("name"));
    name_->setFixedWidth(nameWidth);
    name_->setAccessibleName(QStringLiteral("Name"));
    Shown::setPlaceholder(name_, QStringLiteral("Marlo"));
    name_->setText(model_.name());
    // Every keystroke is stored; the persona's reader trims it.
    connect(name_, &QLineEdit::textEdited, &model_, &MarloSetupModel::setName);
    line->addWidget(name_);
    // The index in Marlo::looks() is the look's identity throughout: it picks the tile, goes to
    // setLook on a click and is compared with the model's look in refresh.
    for (int i = 0; i < Marlo::looks().size(); ++i) {
        auto* b = new LookButton(i, box);
        connect(b, &QAbstractButton::clicked, this, [this, i] { model_.setLook(i); });
        line->addWidget(b);
        looks_ << b;
    }
    line->addStretch(1);
    return box;
}

// Holds both states of the step: the instructions with the token row while there is no bot, and
// connectedBox_ once there is one. The problem line belongs to the first state.
QWidget* MarloSetupView::buildStep2()
{
    auto* box = new QWidget(this);
    auto* c = column(box, Look::Space::medium);

    instructions_ = new QWidget(box);
    auto* list = column(instructions_, 5);
    for (int n = 1; n <= 5; ++n) {
        // Made without a parent, because BotStep takes it over as its content a few lines down.
        auto* content = new QWidget;
        auto* line = row(Look::Space::small);
        content->setLayout(line);
        auto* text = new QLabel(content);
        text->setTextFormat(Qt::PlainText);
        text->setFont(Look::font(font(), Look::Text::callout));
        line->addWidget(text);
        instructionTexts_ << text;
        // The first four instructions end in a chip and the fifth is text alone. instructionTexts_
        // thus has five entries and chips_ four, with the same index meaning the same row in both.
        if (n < 5) {
            auto* chip = new Chip(QString(), content);
            chip->setObjectName(QStringLiteral("chip%1").arg(n));
            line->addWidget(chip);
            chips_ << chip;
        }
        list->addWidget(new BotStep(n, content, instructions_));
    }
    c->addWidget(instructions_);

    tokenRow_ = new QWidget(box);
    auto* tokenLine = new QHBoxLayout(tokenRow_);
    tokenLine->setContentsMargins(Look::Margin::none);
    tokenLine->setSpacing(Look::Space::medium);
    botFather_ = new QPushButton(tokenRow_);
    botFather_->setObjectName(QStringLiteral("openBotFather"));
    Shown::setText(botFather_, QStringLiteral("Open BotFather"));
    // Auto-default is off here and on the other buttons inside the steps, so that in a dialog none
    // of them takes over Return from the finish button when it gets focus.
    botFather_->setAutoDefault(false);
    connect(botFather_, &QPushButton::clicked, this,
            [this] { env_.open(MarloSetupContent::link(QStringLiteral("BotFather"))); });
    tokenLine->addWidget(botFather_);
    token_ = new QLineEdit(tokenRow_);
    token_->setObjectName(QStringLiteral("token"));
    token_->setAccessibleName(QStringLiteral("Bot token"));
    // The token is the bot's key: not shown to whoever looks over the shoulder.
    token_->setEchoMode(QLineEdit::Password);
    Shown::setPlaceholder(token_, QStringLiteral("or paste the token here"));
    // textEdited is sent for the user's edits only, not for setText, so the text that refresh
    // writes into the field does not come back to the model as input. The name and goal fields
    // rely on the same thing.
    connect(token_, &QLineEdit::textEdited, &model_, &MarloSetupModel::setToken);
    connect(token_, &QLineEdit::returnPressed, &model_, &MarloSetupModel::use);
    tokenLine->addWidget(token_, 1);
    // The spinner and the Use button stand side by side in the row, but refresh shows just one of
    // them, depending on whether a check is running.
    checkSpinner_ = new Spinner(spinnerSide, tokenRow_);
    checkSpinner_->setObjectName(QStringLiteral("checking"));
    tokenLine->addWidget(checkSpinner_);
    use_ = new QPushButton(tokenRow_);
    use_->setObjectName(QStringLiteral("use"));
    use_->setAutoDefault(false);
    Shown::setText(use_, QStringLiteral("Use"));
    connect(use_, &QPushButton::clicked, &model_, &MarloSetupModel::use);
    tokenLine->addWidget(use_);
    c->addWidget(tokenRow_);
    problem_ = wrapping(box, Look::Text::callout);
    problem_->setObjectName(QStringLiteral("problem"));
    Look::tint(problem_, Palette::red());
    c->addWidget(problem_);

    connectedBox_ = new QWidget(box);
    auto* cc = column(connectedBox_, Look::Space::medium);
    auto* top = row(Look::Space::small);
    connectedMark_ = new QLabel(connectedBox_);
    connectedMark_->setFixedSize(markSide, markSide);
    top->addWidget(connectedMark_);
    connected_ = new QLabel(connectedBox_);
    connected_->setObjectName(QStringLiteral("connected"));
    connected_->setTextFormat(Qt::PlainText);
    Look::tint(connected_, Palette::green());
    top->addWidget(connected_);
    disconnect_ = linkButton(connectedBox_);
    disconnect_->setObjectName(QStringLiteral("disconnect"));
    disconnect_->setAutoDefault(false);
    Shown::setText(disconnect_, QStringLiteral("Disconnect"));
    connect(disconnect_, &QPushButton::clicked, this, &MarloSetupView::disconnectBot);
    top->addWidget(disconnect_);
    top->addStretch(1);
    cc->addLayout(top);
    auto* picture = row(Look::Space::medium);
    avatar_ = new DragAvatar(env_.avatarFile, connectedBox_);
    picture->addWidget(avatar_);
    avatarHint_ = wrapping(connectedBox_, Look::Text::callout);
    Shown::setText(avatarHint_, MarloSetupContent::avatarHint);
    picture->addWidget(avatarHint_, 1);
    cc->addLayout(picture);
    c->addWidget(connectedBox_);
    return box;
}

// Two boxes for the two states: the greeting once connected, and the invitation with its code,
// link button and waiting line until then.
QWidget* MarloSetupView::buildStep3()
{
    auto* box = new QWidget(this);
    auto* c = column(box, Look::Space::medium);
    helloBox_ = new QWidget(box);
    // greenLine adds to the layout of the box it is given, so this must come before it.
    column(helloBox_, Look::Space::none);
    hello_ = greenLine(helloBox_, &helloMark_);
    hello_->setObjectName(QStringLiteral("hello"));
    c->addWidget(helloBox_);

    inviteBox_ = new QWidget(box);
    auto* ic = column(inviteBox_, Look::Space::medium);
    invite_ = wrapping(inviteBox_);
    invite_->setObjectName(QStringLiteral("invite"));
    ic->addWidget(invite_);
    codeRow_ = new QWidget(inviteBox_);
    auto* codeLine = new QHBoxLayout(codeRow_);
    codeLine->setContentsMargins(Look::Margin::none);
    codeLine->setSpacing(Look::Space::small);
    codeLabel_ = new QLabel(codeRow_);
    codeLabel_->setFont(Look::font(font(), Look::Text::callout));
    codeLine->addWidget(codeLabel_);
    code_ = new Chip(QString(), codeRow_);
    code_->setObjectName(QStringLiteral("code"));
    codeLine->addWidget(code_);
    codeLine->addStretch(1);
    ic->addWidget(codeRow_);
    auto* open = row(Look::Space::medium);
    openBot_ = new QPushButton(inviteBox_);
    openBot_->setObjectName(QStringLiteral("openBot"));
    openBot_->setAutoDefault(false);
    // content_ is read at the time of the click, so the button opens the link from the latest
    // refresh; without a link the click does nothing.
    connect(openBot_, &QPushButton::clicked, this, [this] {
        if (content_.botLink)
            env_.open(*content_.botLink);
    });
    open->addWidget(openBot_);
    waitSpinner_ = new Spinner(spinnerSide, inviteBox_);
    waitSpinner_->setObjectName(QStringLiteral("waitingSpinner"));
    open->addWidget(waitSpinner_);
    waiting_ = new QLabel(inviteBox_);
    waiting_->setObjectName(QStringLiteral("waiting"));
    Shown::setText(waiting_, QStringLiteral("Waiting for your message…"));
    Look::tint(waiting_, Palette::secondary());
    open->addWidget(waiting_);
    open->addStretch(1);
    ic->addLayout(open);
    c->addWidget(inviteBox_);
    return box;
}

// Three boxes that take turns: the started line, the draft with Start and Change, and the goal
// form. Next or Return asks the model for a draft, Change clears it, and refresh picks the box
// from what the model then holds.
QWidget* MarloSetupView::buildStep4()
{
    auto* box = new QWidget(this);
    auto* c = column(box, Look::Space::medium);

    startedBox_ = new QWidget(box);
    column(startedBox_, Look::Space::none);
    started_ = greenLine(startedBox_, &startedMark_);
    started_->setObjectName(QStringLiteral("started"));
    c->addWidget(startedBox_);

    draftBox_ = new QWidget(box);
    auto* dc = column(draftBox_, Look::Space::medium);
    auto* summary = new QVBoxLayout;
    summary->setSpacing(Look::Space::tight);
    draftTitle_ = wrapping(draftBox_, Look::Text::callout);
    draftTitle_->setObjectName(QStringLiteral("draftTitle"));
    // Replaces the callout font that wrapping has set with the same style in demi-bold.
    draftTitle_->setFont(Look::font(font(), Look::Text::callout, QFont::DemiBold));
    summary->addWidget(draftTitle_);
    draftBrief_ = wrapping(draftBox_, Look::Text::callout);
    draftBrief_->setObjectName(QStringLiteral("draftBrief"));
    Look::tint(draftBrief_, Palette::secondary());
    summary->addWidget(draftBrief_);
    draftLine_ = wrapping(draftBox_, Look::Text::caption);
    draftLine_->setObjectName(QStringLiteral("draftLine"));
    Look::tint(draftLine_, Palette::secondary());
    summary->addWidget(draftLine_);
    dc->addLayout(summary);
    auto* buttons = row(Look::Space::medium);
    start_ = new QPushButton(draftBox_);
    start_->setObjectName(QStringLiteral("start"));
    start_->setAutoDefault(false);
    Shown::setText(start_, QStringLiteral("Start"));
    connect(start_, &QPushButton::clicked, &model_, &MarloSetupModel::startGoal);
    buttons->addWidget(start_);
    change_ = linkButton(draftBox_);
    change_->setObjectName(QStringLiteral("change"));
    change_->setAutoDefault(false);
    Shown::setText(change_, QStringLiteral("Change"));
    connect(change_, &QPushButton::clicked, &model_, &MarloSetupModel::clearDraft);
    buttons->addWidget(change_);
    buttons->addStretch(1);
    dc->addLayout(buttons);
    // This label and goalProblem_ show the same model problem. Each sits in its own box, so the
    // message appears under the form the user is looking at.
    draftProblem_ = wrapping(draftBox_, Look::Text::callout);
    draftProblem_->setObjectName(QStringLiteral("draftProblem"));
    Look::tint(draftProblem_, Palette::red());
    dc->addWidget(draftProblem_);
    c->addWidget(draftBox_);

    goalBox_ = new QWidget(box);
    auto* gc = column(goalBox_, Look::Space::medium);
    goalIntro_ = wrapping(goalBox_);
    Shown::setText(goalIntro_, MarloSetupContent::goalIntro);
    gc->addWidget(goalIntro_);
    auto* field = row(Look::Space::medium);
    goal_ = new QLineEdit(goalBox_);
    goal_->setObjectName(QStringLiteral("goal"));
    goal_->setAccessibleName(QStringLiteral("First goal"));
    Shown::setPlaceholder(goal_, MarloSetupContent::goalPlaceholder);
    connect(goal_, &QLineEdit::textEdited, &model_, &MarloSetupModel::setGoal);
    connect(goal_, &QLineEdit::returnPressed, &model_, &MarloSetupModel::makeDraft);
    field->addWidget(goal_, 1);
    goalSpinner_ = new Spinner(spinnerSide, goalBox_);
    goalSpinner_->setObjectName(QStringLiteral("drafting"));
    field->addWidget(goalSpinner_);
    next_ = new QPushButton(goalBox_);
    next_->setObjectName(QStringLiteral("next"));
    next_->setAutoDefault(false);
    Shown::setText(next_, QStringLiteral("Next"));
    connect(next_, &QPushButton::clicked, &model_, &MarloSetupModel::makeDraft);
    field->addWidget(next_);
    gc->addLayout(field);
    goalProblem_ = wrapping(goalBox_, Look::Text::callout);
    goalProblem_->setObjectName(QStringLiteral("goalProblem"));
    Look::tint(goalProblem_, Palette::red());
    gc->addWidget(goalProblem_);
    c->addWidget(goalBox_);
    return box;
}

// Sets the view from the model's present state and keeps no record of what changed, so it can run
// at any time after build and any number of times. A new widget that depends on the model needs
// its line here, or it will keep its first look.
void MarloSetupView::refresh()
{
    if (!built_)
        return;
    Telegram* telegram = model_.telegram();
    MarloSetupContent::Facts f;
    f.typedName = model_.name();
    // The functions in Env may be unset, and calling an empty std::function throws, so each is
    // tested first and has a fallback.
    f.persona = env_.persona ? env_.persona() : QStringLiteral("Marlo");
    f.appName = env_.appName ? env_.appName() : QString();
    f.bot = model_.bot();
    // The model may have no Telegram object, and the owner is then simply unknown.
    f.owner = telegram ? telegram->ownerName() : std::nullopt;
    f.code = model_.pairingCode();
    f.started = model_.started().has_value();
    // Kept in a member and not a local, because the handler of openBot_ reads the link from it
    // later.
    content_ = MarloSetupContent::of(f);
    const QPalette& pal = palette();
    const QColor green = Palette::green().in(pal);
    const QColor secondary = Look::secondary(pal);

    const MarloLook& look = Marlo::looks().value(int(model_.look()));
    auto* tile = static_cast<IconTile*>(tile_);
    // The tile is replaced only when the symbol differs, so the many refreshes that leave the look
    // alone, such as those while typing, do not create widgets.
    if (tile->symbol() != look.symbol) {
        auto* fresh = new IconTile(look.symbol, look.color, tileSide, this);
        fresh->setFixedSize(tileSide, tileSide);
        // The view's own layout is the outer stack, while the tile sits in the header row nested
        // in it; replaceWidget searches nested layouts by default and so finds it.
        tile->parentWidget()->layout()->replaceWidget(tile, fresh);
        // Taking a widget's place in the layout does not delete it: the old tile would stay a
        // child of the view.
        tile->deleteLater();
        tile_ = fresh;
    }
    title_->setText(content_.title);
    Shown::setText(subtitle_, content_.subtitle);
    Look::tint(subtitle_, Palette::secondary());

    steps_[0]->setDone(content_.named);
    steps_[1]->setDone(content_.named);
    steps_[2]->setDone(content_.connected);
    steps_[3]->setDone(content_.started);

    // Step 1: the field is the writer of the name; it is set only when the model moved otherwise.
    if (name_->text() != model_.name())
        name_->setText(model_.name());
    // setChecked does not send clicked, so marking the chosen look here does not call setLook
    // again.
    for (LookButton* b : looks_)
        b->setChecked(b->look() == model_.look());

    // Step 2.
    const bool bot = model_.bot().has_value();
    instructions_->setVisible(!bot);
    tokenRow_->setVisible(!bot);
    // Bounded by both lists, so a differing number of instructions cannot run past the labels.
    // With five instructions, indexes 0 to 3 also fill a chip and index 4 fills the text alone.
    for (qsizetype i = 0; i < content_.instructions.size() && i < instructionTexts_.size(); ++i) {
        Shown::setText(instructionTexts_[i], content_.instructions[i].text);
        if (i < chips_.size())
            chips_[i]->setText(content_.instructions[i].chip);
    }
    // Written only on a difference: setText moves the cursor to the end, which would disturb
    // someone typing in the middle of the token.
    if (token_->text() != model_.token())
        token_->setText(model_.token());
    checkSpinner_->setVisible(model_.checking());
    use_->setVisible(!model_.checking());
    // An empty token cannot be sent with the button.
    use_->setEnabled(!model_.token().isEmpty());
    // Tested against bot as well, since the label sits outside both tokenRow_ and connectedBox_
    // and is not hidden along with either.
    problem_->setVisible(!bot && model_.problem().has_value());
    problem_->setText(model_.problem().value_or(QString()));
    connectedBox_->setVisible(bot);
    connected_->setText(content_.connectedLine);
    // The green is painted into the pixmap, so the mark has to be made anew for each palette;
    // changeEvent calls refresh for that reason.
    connectedMark_->setPixmap(Look::symbolPixmap(QStringLiteral("checkmark.circle.fill"), green, markSide, this));
    // The picture's file may have changed with the look. It is read again only while its box is
    // shown.
    if (bot)
        avatar_->reload();
    Look::tint(avatarHint_, Palette::secondary());

    // Step 3.
    helloBox_->setVisible(content_.connected);
    hello_->setText(content_.hello);
    helloMark_->setPixmap(Look::symbolPixmap(QStringLiteral("checkmark.circle.fill"), green, markSide, this));
    // The exact opposite of helloBox_, so one of the two is visible at any time.
    inviteBox_->setVisible(!content_.connected);
    Shown::setText(invite_, content_.invitation);
    // The whole row is hidden when there is no code line, so no empty chip is left standing.
    codeRow_->setVisible(!content_.codeLine.isEmpty());
    Shown::setText(codeLabel_, content_.codeLine);
    code_->setText(model_.pairingCode().value_or(QString()));
    Shown::setText(openBot_, content_.openBot);
    // Disabled until a bot is known.
    openBot_->setEnabled(bot);
    waitSpinner_->setVisible(content_.waiting);
    waiting_->setVisible(content_.waiting);

    // Step 4: the started line, else the draft, else the goal form.
    const bool started = model_.started().has_value();
    // started wins over a draft that is still there. With both set, drafted is false and only the
    // started line shows; with a draft alone the draft box shows; with neither, the goal form.
    const bool drafted = !started && model_.draft().has_value();
    startedBox_->setVisible(started);
    // startedLine is given the dereferenced optional, which is valid only when it holds a value.
    if (started)
        Shown::setText(started_, MarloSetupContent::startedLine(*model_.started(), model_.startedWatch()));
    startedMark_->setPixmap(Look::symbolPixmap(QStringLiteral("checkmark.circle.fill"), green, markSide, this));
    draftBox_->setVisible(drafted);
    // The draft labels are filled whenever a draft exists, even if startedBox_ is what shows;
    // without one they keep their old texts inside a hidden box.
    if (const auto& d = model_.draft()) {
        draftTitle_->setText(d->title);
        draftBrief_->setText(d->brief);
        Shown::setText(draftLine_, MarloSetupContent::draftLine(*d));
    }
    // A goal can be drafted before the owner is connected, but it can be started only after.
    start_->setEnabled(content_.connected);
    draftProblem_->setVisible(drafted && model_.goalProblem().has_value());
    draftProblem_->setText(model_.goalProblem().value_or(QString()));
    goalBox_->setVisible(!started && !drafted);
    if (goal_->text() != model_.goal())
        goal_->setText(model_.goal());
    // As with the token check, the spinner takes the button's place while the model is drafting.
    goalSpinner_->setVisible(model_.drafting());
    next_->setVisible(!model_.drafting());
    next_->setEnabled(!model_.goal().isEmpty());
    // No test for started is needed: goalBox_ is hidden then, and its children with it.
    goalProblem_->setVisible(!drafted && model_.goalProblem().has_value());
    goalProblem_->setText(model_.goalProblem().value_or(QString()));

    // Stops at the shorter of the two lists; labels beyond the content's notes keep what they had.
    for (qsizetype i = 0; i < content_.notes.size() && i < notes_.size(); ++i) {
        Shown::setText(notes_[i], content_.notes[i].text);
        Look::tint(notes_[i], Palette::secondary());
        noteMarks_[i]->setPixmap(Look::symbolPixmap(content_.notes[i].symbol, secondary, noteMark, this));
    }
    Shown::setText(finish_, content_.finish);
    // Comes last, because the height depends on the boxes shown and on how the new texts wrap at
    // the fixed width.
    fitHeight();
}

// confirmDisconnect returns no answer that is used here, so the result is taken from configured
// right afterwards; the question must be settled by the time it returns. If configured still says
// yes, the model keeps its bot. An unset configured counts as no, and the bot is cleared.
void MarloSetupView::disconnectBot()
{
    if (env_.confirmDisconnect)
        env_.confirmDisconnect();
    // Whatever the answer, the bridge's file tells whether the bot is still there.
    if (!env_.configured || !env_.configured())
        model_.clearBot();
}

// The gui:: prefix is needed: inside the class the bare name finds this method and not the free
// function.
void MarloSetupView::fitHeight() { gui::fitHeight(this, contentWidth); }

void MarloSetupView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Begins the watch that hideEvent ends, so the clipboard is followed only while the view is
    // shown. The refresh after it picks up what changed in the meantime, including the avatar's
    // file, which no signal here reports.
    model_.watchClipboard();
    refresh();
}

// The finish button hides the window and does not close it, so this event, and not the destructor,
// is where the watch ends.
void MarloSetupView::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    model_.stopWatch();
}

void MarloSetupView::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Pixmaps made by refresh carry the colours of the old palette and do not follow a new one by
    // themselves.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

void MarloSetupView::keyPressEvent(QKeyEvent* e)
{
    // Enter on the number pad arrives with KeypadModifier set, so that flag is masked out before
    // the test. Return with Shift, Control or another modifier goes on to QWidget.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The token and goal fields take their Return themselves; elsewhere it is the default button.
        QWidget* focus = focusWidget();
        // QLineEdit lets Return travel on to its parent after returnPressed, so the key arrives
        // here too. Without this test, Return in the token field would call use and then hide the
        // window. The name field is not exempt: Return there clicks finish.
        if (focus != token_ && focus != goal_)
            finish_->click();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace gui
