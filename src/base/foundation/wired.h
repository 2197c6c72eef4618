#pragma once
// What the running app's wiring makes for a type of base/ or gui/: the type declares what it needs
// (its Deps or Env) and a process accessor, src/app/wiring/ says how the running app fills it and
// installs that maker at the process entry (wiring::installProcessWiring), and the accessor makes
// the value with what was installed. So every connection of the running app is found in the
// wiring, and base/ never reaches up into app/. Each maker is also a required slot
// (src/app/wiring/required_seams.cpp): a build that installs none refuses to start.
//
// It sits at the floor of base/ so that every concern, the look too, can take its value from here.
#include <QString>
#include <functional>

namespace wired {

// Where the line naming a maker nothing installed is written before the process stops: the app's
// log, which the wiring installs. The line goes to standard error as well, installed or not.
std::function<void(const QString&)>& log();

// Says which maker nothing installed, then stops the process: a value made without its wiring
// would leave a feature half-connected without a word.
[[noreturn]] void missing(const char* name);

// The one maker of T's running value; the wiring fills it.
template <class T> std::function<T()>& maker()
{
    static std::function<T()> make;
    return make;
}

// T's running value, made by what the wiring installed.
template <class T> T make(const char* name)
{
    const std::function<T()>& m = maker<T>();
    if (!m)
        missing(name);
    return m();
}

} // namespace wired
