#pragma once
// The Telegram bridge as the app runs it: the bridge and the parts around it, each handed what it
// calls of the others. Telegram::shared() makes it on first use once this is installed.
struct MenuContext;
struct StartupServices;

namespace wiring {

// Fills Telegram::assembly(), the report cards' Telegram outlet and what the assistant's set-up
// window is made with (MarloSetupModel::Deps, MarloSetupView::Env, MarloNameField::Env); called
// once, before anything asks for the bridge.
void installTelegram();
// The start's telegram hook.
void telegramStart(StartupServices& s);
// The welcome's offer of the assistant's set-up, and the persona window's set-up steps.
void telegramMenus(MenuContext& ctx);

} // namespace wiring
