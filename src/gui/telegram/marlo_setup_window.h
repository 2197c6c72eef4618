#pragma once
// Puts the assistant's set-up in place: the persona window's content becomes the set-up view
// over a model of its own (one per window, kept with it), and the first-run offer opens that
// window once, after the welcome.
class QWidget;

namespace MarloSetupWindow {

void install();
// The window's content around a set-up view: the view at its own size, or, on a screen shorter
// than it, as much as the screen holds with the rest scrolled to.
QWidget* content(QWidget* view, QWidget* parent);

} // namespace MarloSetupWindow
