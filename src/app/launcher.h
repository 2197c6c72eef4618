#pragma once
// The first code of the process: a utility mode runs instead of the application, otherwise the
// menu-bar application starts.
namespace ProcessEntry {
int main(int argc, char** argv);
}
