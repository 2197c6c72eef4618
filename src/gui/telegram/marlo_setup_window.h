#pragma once
// Puts the assistant's set-up in place: the persona window's content becomes the set-up view
// over a model of its own (one per window, kept with it), and the first-run offer opens that
// window once, after the welcome.
namespace MarloSetupWindow {

void install();

} // namespace MarloSetupWindow
