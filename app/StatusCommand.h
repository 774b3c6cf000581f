// `vantree status`: the computer identifier and name, the storage roots, the password and
// the index state.
#pragma once

#include "app/CommandLine.h"

int runStatusCommand(CommandContext& context);
