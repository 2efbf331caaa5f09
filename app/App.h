#pragma once
// The crashcar program: sets up the runtime from the command line, loads the first scene and
// runs frames until asked to stop, writing the trace and screenshots on the way.

#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace crashcar {

// Returns the process exit status: 0, or 2 for bad flags and unreadable files.
int RunApp(const AppOptions& options);
int Main(const std::vector<std::string>& args);

}  // namespace crashcar
