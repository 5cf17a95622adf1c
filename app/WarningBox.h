#pragma once
// The warning box of Global->ShowWarning, shown by the GUI thread for any caller.

#include <string>

// Shows a warning box titled "Skyvista" with one OK button, owned by no window,
// and returns once it is dismissed. From a thread other than the GUI thread the
// box is handed to the GUI thread and the caller waits; once the process has
// begun to shut down such a caller never returns (the process ends under it).
// Without an application object the call returns at once.
void PresentWarningBox(const std::string& text);

// Marks the start of the shutdown: the request threads still waiting for a
// warning box must not run on into a destroyed Global.
void BeginShutdown();
