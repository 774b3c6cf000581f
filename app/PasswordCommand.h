// `vantree password`: sets or clears the password.
#pragma once

#include "app/CommandLine.h"

int runPasswordCommand(CommandContext& context);
