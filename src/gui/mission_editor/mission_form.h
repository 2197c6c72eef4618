#pragma once
// The reading pane's mission form, for a new mission and for editing a saved one: the goal
// and the gallery (new only), the blanks, the mission's texts, kind, team and role, its agents,
// its schedule, and Cancel and the create button. Every control edits the window's draft in
// place; the form keeps nothing of its own between redraws except what it shows.
//
// Saving checks the draft first and writes nothing while anything is wrong: an empty title or
// blank, a start that has passed, an end before the start, a title another mission has, team
// agents that share a name. The reasons show under the buttons.
#include "base/mission_editor/mission_form_rules.h"
#include "gui/shell/page_view.h"

#include <QList>
#include <QStringList>
#include <optional>

class BlanksSection;
class DraftRoster;
class DraftingView;
class FormSection;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class ScheduleSection;
class TemplateGallery;

class MissionForm : public PageView {
    Q_OBJECT
public:
    MissionForm(const ReadingPage& page, const ReadingInput& input, const PageContext& context,
                QWidget* parent = nullptr);
    void refresh(const ReadingPage& page, const ReadingInput& input) override;
    // Redraws from the window's draft and the store.
    void refresh();

    // The create button's action: checks, writes the mission (and its team's objective) and
    // turns to its page; does nothing but show why when the draft cannot be saved.
    void save();
    void cancel();

    DraftingView* goalSection() const { return drafting_; }
    TemplateGallery* templateGallery() const { return gallery_; }
    BlanksSection* blanksSection() const { return blanks_; }
    DraftRoster* roster() const { return roster_; }
    ScheduleSection* scheduleSection() const { return schedule_; }
    FormSection* missionSection() const { return mission_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }
    // What keeps the button disabled, as shown under it.
    QStringList shownProblems() const { return shown_; }

private:
    void build();
    void edit(const std::function<void(MissionDraft&)>& change);
    MissionFormRules::Check check() const;
    void syncTeams();
    void syncSkills();

    ReadingPage page_;
    DraftingView* drafting_ = nullptr;
    TemplateGallery* gallery_ = nullptr;
    BlanksSection* blanks_ = nullptr;
    FormSection* mission_ = nullptr;
    QLineEdit* title_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLabel* briefLabel_ = nullptr;
    QPlainTextEdit* brief_ = nullptr;
    QToolButton* optionalToggle_ = nullptr;
    QWidget* optional_ = nullptr;
    QLineEdit* team_ = nullptr;
    QToolButton* teams_ = nullptr;
    QLineEdit* objective_ = nullptr;
    QLineEdit* role_ = nullptr;
    QLabel* noSkills_ = nullptr;
    QWidget* skillsRow_ = nullptr;
    QToolButton* skills_ = nullptr;
    QWidget* untilRow_ = nullptr;
    QLineEdit* until_ = nullptr;
    FormSection* agents_ = nullptr;
    DraftRoster* roster_ = nullptr;
    ScheduleSection* schedule_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* create_ = nullptr;
    QLabel* needs_ = nullptr;
    QLabel* errors_ = nullptr;

    bool syncing_ = false;
    // The user's own open or close of the team group, until another draft comes in.
    std::optional<bool> optionalByHand_;
    std::optional<QString> optionalFor_;
    QStringList circlesShown_;
    QList<agentstore::Plugin> pluginsShown_;
    QStringList shown_;
};
