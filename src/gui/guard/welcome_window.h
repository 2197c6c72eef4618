#pragma once
// The one Welcome window of the process: made by the first show(), centred once, kept when
// closed (the same model and place come back with the next show()). Closing it with its close
// button stores nothing and makes no offer.
class QWidget;
class WelcomeModel;

namespace gui {
class WelcomeView;
}

namespace WelcomeWindow {

// Makes the window on first use, then activates the application and brings it to the front.
void show();
// Closes it when it exists.
void close();
// The window and its view; null before the first show().
QWidget* window();
gui::WelcomeView* view();

} // namespace WelcomeWindow
