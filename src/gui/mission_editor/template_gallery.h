#pragma once
// The mission form's "Start from" section: a chip per template tab and, under it, the cards of
// the chosen tab's templates. A card replaces the window's draft with that template's.
#include "gui/mission_editor/form_section.h"

#include <QAbstractButton>
#include <QList>

class HubState;
class QGridLayout;
class QHBoxLayout;

class TemplateGallery : public FormSection {
    Q_OBJECT
public:
    explicit TemplateGallery(HubState& state, QWidget* parent = nullptr);
    // The tab or the draft changed: redraw the chips' and cards' selection, and the cards of a
    // newly chosen tab.
    void refresh();

    // The shown chips and cards, in order (objectNames "tab-<name>" and "card-<id>").
    QList<QAbstractButton*> chips() const { return chips_; }
    QList<QAbstractButton*> cards() const { return cards_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCards();
    void placeCards();

    HubState& state_;
    QList<QAbstractButton*> chips_;
    QList<QAbstractButton*> cards_;
    QGridLayout* grid_;
    QString shownTab_;
    bool built_ = false;
    int columns_ = 0;
};
