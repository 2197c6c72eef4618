// The process entry.
#include "app/launcher.h"

int main(int argc, char** argv) { return ProcessEntry::main(argc, argv); }
