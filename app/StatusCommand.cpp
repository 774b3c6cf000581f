#include "app/CommandLine.h"

#include <cstdio>

int runStatusCommand(CommandContext&)
{
    std::fputs("vantree: this command is not available yet\n", stderr);
    return 2;
}
