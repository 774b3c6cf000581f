// Running the agent: one agent per user, the delegate's launch sequence, then the event loop
// until the process ends. The vantree command runs the headless agent itself and starts the
// desktop session as an executable of its own (vantree-desktop), so that only that one
// loads the widget libraries.
#pragma once

#include "app/CommandLine.h"

#include <functional>
#include <memory>

class QGuiApplication;
class vt_AppDelegate;

// True when a window system can be reached: a platform chosen explicitly, or an X11 or
// Wayland display. Without one a widget application would abort.
bool displayAvailable();

// With the application object made: hands over to a running agent and answers 0 when there
// is one; else listens for hand-overs, launches the delegate makeDelegate answers and runs
// the event loop.
int runAgentLoop(QGuiApplication& application,
                 const std::function<std::unique_ptr<vt_AppDelegate>()>& makeDelegate);

// The agent without any window or tray, in this process.
int runHeadlessAgent(CommandContext& context);

// The name of the desktop session's executable, among the agent's private files.
inline constexpr char kDesktopExecutable[] = "vantree-desktop";
