// The `zephle` on the user's path: hands a launch to the running copy, or becomes the app.
#include "front/front.h"

int main(int argc, char** argv) { return front::run(argc, argv, ZEPHLE_FRONT_APP); }
