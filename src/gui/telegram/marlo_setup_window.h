#pragma once
// The assistant's set-up window's frame. The app's wiring (src/app/wiring/telegram_wiring.cpp)
// makes the persona window's content the set-up view in it, and the first-run offer open it.
class QWidget;

namespace MarloSetupWindow {

// The window's content around a set-up view: the view at its own size, or, on a screen shorter
// than it, as much as the screen holds with the rest scrolled to.
QWidget* content(QWidget* view, QWidget* parent);

} // namespace MarloSetupWindow
