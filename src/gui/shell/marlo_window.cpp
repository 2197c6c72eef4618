/*
 * Builds a page for the persona's name and look, and keeps one top-level window that shows either
 * that page or content installed from elsewhere. The page holds no copy of the name or look: a
 * click writes through Env, and refresh() reads both back from the defaults. Changes to those two
 * keys made elsewhere reach the same refresh() by the defaults' signal. The window half keeps its
 * state in two function-local statics, the window and the content maker, so a maker must be set
 * before the first show() to have an effect.
 */
#include "gui/shell/marlo_window.h"

#include "base/foundation/clock.h"
#include "base/foundation/wired.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "base/shell/shell_settings.h"
#include "gui/shell/kept_window.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace gui {

namespace {
constexpr int avatarPoints = 128;
constexpr int lookPoints = 28;
} // namespace

// Only show() asks for this Env here; the constructor takes any Env, so a page can run on other
// defaults and another clock.
MarloPage::Env MarloPage::Env::process() { return wired::make<Env>("gui::MarloPage::Env"); }

// The page borrows env.defaults, which must not be null and must outlive it. rename and now are
// called without a check, and calling an empty std::function throws, so both have to be set.
MarloPage::MarloPage(Env env, QWidget* parent) : QWidget(parent), env_(std::move(env))
{
    Q_ASSERT(env_.defaults);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::wide);
    column->setSpacing(Look::Space::large);

    avatar_ = new QLabel(this);
    avatar_->setObjectName(QStringLiteral("avatar"));
    avatar_->setFixedSize(avatarPoints, avatarPoints);
    // Scales whatever size the picture is drawn at to the fixed square, so the layout doesn't move
    // when the look changes.
    avatar_->setScaledContents(true);
    column->addWidget(avatar_, 0, Qt::AlignHCenter);

    auto* nameTitle = new QLabel(QStringLiteral("Name"), this);
    nameTitle->setFont(Look::font(font(), Look::Text::headline));
    column->addWidget(nameTitle);
    auto* nameLine = new QHBoxLayout;
    name_ = new QLineEdit(this);
    name_->setMaxLength(200);
    nameLine->addWidget(name_, 1);
    auto* rename = new QPushButton(QStringLiteral("Rename"), this);
    nameLine->addWidget(rename);
    column->addLayout(nameLine);
    // After Return the field still has focus, so refresh() leaves the typed text in place; an
    // emptied field is filled with the stored name again.
    const auto submit = [this] {
        env_.rename(name_->text());
        refresh();
    };
    connect(name_, &QLineEdit::returnPressed, this, submit);
    connect(rename, &QPushButton::clicked, this, submit);

    auto* lookTitle = new QLabel(QStringLiteral("Look"), this);
    lookTitle->setFont(Look::font(font(), Look::Text::headline));
    column->addWidget(lookTitle);
    auto* lookLine = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    // The index in Marlo::looks() is also the button's id in the group and its place in looks_;
    // refresh() and lookButton() rely on all three agreeing.
    for (int i = 0; i < Marlo::looks().size(); ++i) {
        const MarloLook& look = Marlo::looks()[i];
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("look:") + look.symbol);
        b->setCheckable(true);
        // Drawn for the device pixel ratio at this moment, so the icon is sharp on a scaled
        // screen.
        b->setIcon(QIcon(QPixmap::fromImage(Symbols::image(look.symbol, look.color, lookPoints, devicePixelRatioF()))));
        b->setIconSize(QSize(lookPoints, lookPoints));
        b->setToolTip(look.colorName);
        group->addButton(b, i);
        lookLine->addWidget(b);
        looks_ << b;
    }
    lookLine->addStretch(1);
    column->addLayout(lookLine);
    // idClicked comes only from a user's click, so the setChecked() calls in refresh() can't lead
    // back here and store a look again.
    connect(group, &QButtonGroup::idClicked, this, [this](int look) {
        Marlo::chooseLook(look, *env_.defaults, env_.now(), env_.avatarFile);
        refresh();
    });
    column->addStretch(1);

    connect(env_.defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == shell_settings::personaName.key || key == shell_settings::personaLook.key)
            refresh();
    });
    refresh();
}

// Gives null for an index outside the looks, since QList::value() returns a default there.
QPushButton* MarloPage::lookButton(int look) const { return looks_.value(look); }

void MarloPage::refresh()
{
    // Text being typed survives a refresh set off by another change, such as a new look; an empty
    // field is refilled even while it has focus.
    if (!name_->hasFocus() || name_->text().isEmpty())
        name_->setText(Marlo::name(*env_.defaults));
    const int look = Marlo::lookIndex(*env_.defaults);
    // The group is exclusive and refuses to uncheck its checked button. Going from look 0 to 2,
    // setChecked(false) on 0 does nothing, then setChecked(true) on 2 releases 0.
    for (int i = 0; i < looks_.size(); ++i)
        looks_[i]->setChecked(i == look);
    avatar_->setPixmap(QPixmap::fromImage(Marlo::avatarImage(look)));
}

} // namespace gui

namespace MarloWindow {

namespace {
// A QPointer turns null if the widget is destroyed by other means, and show() then builds a new
// window instead of using a dead pointer.
QPointer<QWidget>& held()
{
    static QPointer<QWidget> w;
    return w;
}
std::function<QWidget*(QWidget*)>& content()
{
    static std::function<QWidget*(QWidget*)> make;
    return make;
}
} // namespace

QWidget* window() { return held().data(); }

// Only stores the maker: a window that already exists keeps the content it was built with.
void useContent(std::function<QWidget*(QWidget* parent)> make) { content() = std::move(make); }

void show()
{
    QWidget* w = held();
    if (!w) {
        // The phone may ask for the picture at any time after this.
        Marlo::writeAvatar();
        w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        w->setObjectName(QStringLiteral("marloWindow"));
        // Closing just hides the window, so the next show() brings back the same widget with its
        // state.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        // The set-up sizes itself to its steps; the window follows it and is not resized by hand.
        if (content())
            layout->setSizeConstraint(QLayout::SetFixedSize);
        else
            w->resize(560, 420);
        layout->addWidget(content() ? content()(w) : new gui::MarloPage(gui::MarloPage::Env::process(), w));
        platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
        w->setWindowTitle(Marlo::name(defaults));
        // With w as the context object the connection ends when the window is destroyed, so the
        // captured w is never used after that.
        QObject::connect(&defaults, &platform::Defaults::changed, w, [w, &defaults](const QString& key) {
            if (key == shell_settings::personaName.key)
                w->setWindowTitle(Marlo::name(defaults));
        });
        // Placed at the size it shows at: the set-up's steps make the window taller than a new
        // window's first size, and a window centred at that size would reach below the screen.
        w->adjustSize();
        KeptWindow::place(w);
        // Stored last, so window() answers null while the content is still being built.
        held() = w;
    }
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace MarloWindow
