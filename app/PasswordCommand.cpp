#include "app/CommandLine.h"

#include <cstdio>

int runPasswordCommand(CommandContext&)
{
    std::fputs("vantree: this command is not available yet\n", stderr);
    return 2;
}
