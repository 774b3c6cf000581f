// The command line: common options, then a subcommand or the agent itself.
#pragma once

#include <QStringList>
#include <cstdio>

// What every subcommand gets: the process arguments (for the Qt application object) and
// the arguments left after the common options and the subcommand name.
struct CommandContext
{
    int& argc;
    char** argv;
    QStringList arguments;
    bool headless = false;
};

// The usage text printed by --help and `vantree help`.
QString usageText();

// The text `vantree COMMAND --help` and `vantree help COMMAND` print; its first line is the
// command's usage line.
QString subcommandHelp(const QString& name);

// Writes the text to the stream as UTF-8.
void printText(FILE* stream, const QString& text);

// A usage error of the subcommand: "vantree: PROBLEM", then its usage line, on standard
// error. Answers the exit code 2.
int usageError(const QString& subcommand, const QString& problem);

// The agent itself (app/AgentRunner.cpp); the subcommands are declared in the header of
// their subject (StatusCommand.h, PasswordCommand.h, LinkCommands.h).
int runAgent(CommandContext& context);

// How an executable runs the agent itself: runAgent (the vantree command: headless here, or
// the desktop session started as its own executable), or the desktop session
// (vantree-desktop).
using AgentRunner = int (*)(CommandContext&);

// Parses the common options, applies them (settings, logging) and runs the subcommand, or
// the agent with runner. Answers the process exit code.
int runCommandLine(int argc, char** argv, AgentRunner runner = runAgent);
