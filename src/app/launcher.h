#pragma once
// The first code of the process: a utility mode runs instead of the application, otherwise the
// menu-bar application starts.
namespace Launcher {
int main(int argc, char** argv);
}
