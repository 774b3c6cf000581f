// The confinement's steps with their choices open, for the tests: the seccomp-only form of
// a kernel without Landlock can then be checked on a kernel that has it.
#pragma once

#include "platform/sandbox/Sandbox.h"

namespace sandbox::detail {

// confine(), using Landlock only when useLandlock is true and the kernel offers it.
bool confineWith(const Limits& limits, const QStringList& readablePaths, bool useLandlock,
                 QString* error);

} // namespace sandbox::detail
