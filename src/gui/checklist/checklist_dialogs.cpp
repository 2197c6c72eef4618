/*
 * Builds the prompts as a set of callbacks that the rest of the checklist can call without knowing
 * about widgets. Both text prompts follow one path: make the fields in a loose box, have the
 * shared frame wrap them in a dialog, connect the answer, then show it and focus the first field.
 * The call returns while the dialog is still open, and the answer arrives through the dialog's
 * finished signal. Each dialog deletes itself on closing, so nobody has to keep a pointer to it.
 */
#include "gui/checklist/checklist_dialogs.h"

#include "base/shell/app_name.h"

#include "gui/shell/look.h"
#include "gui/shell/shown.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// May return null when the application has no active window; the dialog then opens without a
// parent.
QWidget* checklistPromptParent()
{
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return QApplication::activeModalWidget();
}

// A prompt's frame: the message over `fields`, then the confirming button (the default) and
// Cancel. Shown modal at once; deletes itself when closed.
QDialog* checklistPromptDialog(const QString& message, const QString& button, QWidget* fields)
{
    auto* d = new QDialog(checklistPromptParent());
    d->setObjectName(QStringLiteral("checklistPrompt"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::ApplicationModal);
    gui::Shown::setTitle(d, message);
    auto* col = new QVBoxLayout(d);
    col->setContentsMargins(Look::Margin::page);
    col->setSpacing(Look::Space::large);
    auto* text = new QLabel(d);
    text->setObjectName(QStringLiteral("promptMessage"));
    text->setFont(Look::font(d->font(), Look::Text::headline));
    gui::Shown::setText(text, message);
    col->addWidget(text);
    // The box arrives without a parent. From here the dialog owns it and deletes it with its
    // fields.
    fields->setParent(d);
    col->addWidget(fields);
    auto* buttons = new QDialogButtonBox(d);
    QPushButton* ok = buttons->addButton(gui::Shown::words(button), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("promptConfirm"));
    // Return in a text field then confirms the prompt.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(gui::Shown::words(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("promptCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    col->addWidget(buttons);
    return d;
}

QLineEdit* checklistPromptField(QWidget* parent, const QString& name, const QString& text, const QString& hint,
                                int width)
{
    auto* f = new QLineEdit(text, parent);
    f->setObjectName(name);
    if (!hint.isEmpty())
        gui::Shown::setPlaceholder(f, hint);
    f->setFixedWidth(width);
    return f;
}

} // namespace

namespace ChecklistDialogs {

ChecklistPrompts prompts()
{
    ChecklistPrompts p;
    p.alert = [](const QString& message, const QString& info) {
        auto* box = new QMessageBox(checklistPromptParent());
        box->setObjectName(QStringLiteral("checklistAlert"));
        // Titled with the app's name, not the program's.
        box->setWindowTitle(AppName::shown());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->setIcon(QMessageBox::Warning);
        box->setText(gui::Shown::words(message));
        // The engine's refusal is shown as it said it.
        box->setInformativeText(info);
        box->setStandardButtons(QMessageBox::Ok);
        box->show();
    };
    p.ask = [](const QString& title, const QString& initial, const QString& button, ChecklistPrompts::Text done) {
        auto* box = new QWidget;
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(Look::Margin::none);
        QLineEdit* field = checklistPromptField(box, QStringLiteral("promptField"), initial, {}, 320);
        // At least 24 pixels high, more if the font needs it: a hint of 21 gives 24, a hint of 30
        // stays 30.
        field->setFixedHeight(std::max(24, field->sizeHint().height()));
        col->addWidget(field);
        QDialog* d = checklistPromptDialog(title, button, box);
        // finished comes for confirming, cancelling, Escape and closing the window alike, so the
        // caller gets an answer in each case. It is an empty optional unless the prompt was
        // confirmed with text left after trimming: confirming a blank field counts as cancelling.
        QObject::connect(d, &QDialog::finished, d, [field, done](int result) {
            std::optional<QString> text;
            if (result == QDialog::Accepted) {
                const QString t = ChecklistPrompts::trimmed(field->text());
                if (!t.isEmpty())
                    text = t;
            }
            done(text);
        });
        // show() rather than exec() keeps this from running an event loop of its own, so the
        // caller carries on at once.
        d->show();
        d->activateWindow();
        field->setFocus();
    };
    p.ask2 = [](const QString& title, const ChecklistItem& item, const QString& button, ChecklistPrompts::Texts done) {
        auto* box = new QWidget;
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(Look::Margin::none);
        col->setSpacing(Look::Space::medium);
        QLineEdit* name
            = checklistPromptField(box, QStringLiteral("promptTitle"), item.text, QStringLiteral("Title"), 360);
        // A row without a description starts with an empty field, the same as one whose
        // description is empty.
        QLineEdit* about = checklistPromptField(box, QStringLiteral("promptDescription"),
                                                item.about.value_or(QString()), QStringLiteral("Description"), 360);
        col->addWidget(name);
        col->addWidget(about);
        QDialog* d = checklistPromptDialog(title, button, box);
        QObject::connect(d, &QDialog::finished, d, [name, about, done](int result) {
            std::optional<std::pair<QString, QString>> texts;
            if (result == QDialog::Accepted) {
                const QString t = ChecklistPrompts::trimmed(name->text());
                // Only the title decides. A blank title gives no answer at all, even if the
                // description was edited, while a blank description is passed on as an empty
                // string.
                if (!t.isEmpty())
                    texts = std::pair{t, ChecklistPrompts::trimmed(about->text())};
            }
            done(texts);
        });
        d->show();
        d->activateWindow();
        name->setFocus();
    };
    return p;
}

} // namespace ChecklistDialogs
