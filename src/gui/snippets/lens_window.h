#pragma once
// The one snippet window of the process, titled "Snippets". It and its model are made at the
// first opening over the store given then, and kept: closing hides it, and every later opening
// brings back the same window over the same store, with its set, selection and unsaved text.
class LensEditor;
class LensStore;
class QWidget;

namespace LensWindow {

inline constexpr int width = 980;
inline constexpr int height = 600;

// Shows the window, making it over `store` the first time; later stores are not used.
void open(const LensStore& store);
// The window and its model, or null before the first opening.
QWidget* window();
LensEditor* editor();

} // namespace LensWindow
