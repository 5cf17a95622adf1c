// Start-up and shutdown of the process.

#include <QApplication>
#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/SignalClose.h"
#include "app/SkyvistaApp.h"
#include "app/WarningBox.h"
#include "app/fMain.h"
#include "settings/uGlobal.h"

namespace {

// Floating-point faults give infinities and NaN everywhere, threads included
// (they inherit the environment of the thread that starts them).
void MaskFloatingPointExceptions() {
  std::feclearexcept(FE_ALL_EXCEPT);
#ifdef __GLIBC__
  fedisableexcept(FE_ALL_EXCEPT);
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  MaskFloatingPointExceptions();
  // A peer that closes early must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  if (!Global) Global = new TGlobal();
  Global->Options.PresentWarning = PresentWarningBox;

  TSkyvistaApp app(argc, argv);

  // SIGINT and SIGTERM run the window's own close sequence. A signal that
  // arrives while FormCreate runs ends its box (and any later one: after
  // exit() a nested loop returns at once) and closes the window right after
  // its creation.
  TfrmMain* window = nullptr;
  bool closeAtOnce = false;
  TSignalClose signalClose;
  QObject::connect(&signalClose, &TSignalClose::received, [&] {
    if (window) {
      window->close();
      return;
    }
    closeAtOnce = true;
    QCoreApplication::exit(0);
  });

  window = new TfrmMain();
  QObject::connect(window, &TfrmMain::closed, [] {
    BeginShutdown();
    // Also ends a warning box that is still open, so the loop can end.
    QCoreApplication::exit(0);
  });
  if (closeAtOnce) {
    window->close();
  } else {
    window->show();
    app.exec();
  }

  delete Global;
  Global = nullptr;

  if (window->ServerBusy()) {
    // The stop timed out: a request thread may still hold RequestLock, so the
    // window and its server stay alive until the process ends.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  delete window;
  return 0;
}
