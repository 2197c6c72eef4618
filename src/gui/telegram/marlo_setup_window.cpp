#include "gui/telegram/marlo_setup_window.h"

#include "base/shell/marlo_setup.h"
#include "base/telegram/marlo_setup_model.h"
#include "base/telegram/marlo_setup_offer.h"
#include "gui/shell/marlo_window.h"
#include "gui/telegram/marlo_setup_view.h"

namespace MarloSetupWindow {

void install()
{
    MarloWindow::useContent([](QWidget* parent) -> QWidget* {
        auto* model = new MarloSetupModel(MarloSetupModel::Deps::process(), parent);
        return new gui::MarloSetupView(*model, gui::MarloSetupView::Env::process(), parent);
    });
    MarloSetup::install([] { MarloSetupOffer::offer(MarloSetupOffer::Deps::process([] { MarloWindow::show(); })); });
}

} // namespace MarloSetupWindow
