#pragma once
// The `zephle` a user starts: when a copy of this user's already runs and the launch only hands
// it something (a plain launch, or flags that open something in it), the front hands it over
// and ends with what the copy answered, without loading the app and its libraries; any other
// launch, and a launch with no copy running, becomes the app itself (exec, same arguments and
// environment).
namespace front {

// `app`: the app's executable relative to the folder of this program's own executable.
int run(int argc, char** argv, const char* app);

} // namespace front
