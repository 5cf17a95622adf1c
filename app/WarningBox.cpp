/*
 * Shows warning boxes on the GUI thread for callers on any thread. The GUI thread opens the box
 * itself. Any other thread queues the box to the application object and blocks until it closes.
 * After BeginShutdown, such threads park for good instead of returning.
 */
#include "app/WarningBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> shuttingDown{false};

void ShowBox(const QString& text) {
  QMessageBox box(QMessageBox::Warning, "Skyvista", text, QMessageBox::Ok);
  box.exec();
}

[[noreturn]] void ParkUntilProcessEnds() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

void PresentWarningBox(const std::string& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  const QString message = QString::fromStdString(text);
  if (QThread::currentThread() == app->thread()) {
    ShowBox(message);
    return;
  }
  // This is also checked before the hand-off, so a thread that arrives after BeginShutdown queues
  // no box at all.
  if (shuttingDown) ParkUntilProcessEnds();
  QMetaObject::invokeMethod(app, [message] { ShowBox(message); }, Qt::BlockingQueuedConnection);
  // The box may have been ended by the shutdown rather than by the user.
  if (shuttingDown) ParkUntilProcessEnds();
}

void BeginShutdown() { shuttingDown = true; }
