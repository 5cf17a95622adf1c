#pragma once
// SIGINT and SIGTERM, turned into a Qt signal on the GUI thread.

#include <QObject>
#include <csignal>

class QSocketNotifier;

// Installs handlers for SIGINT and SIGTERM that write to a pipe; the GUI
// thread's event loop reads it and emits received(). Only one instance may
// exist; destruction restores the previous handlers.
class TSignalClose : public QObject {
  Q_OBJECT
 public:
  explicit TSignalClose(QObject* parent = nullptr);
  ~TSignalClose() override;
  TSignalClose(const TSignalClose&) = delete;
  TSignalClose& operator=(const TSignalClose&) = delete;

 signals:
  void received(int signalNumber);

 private:
  void ReadPipe();

  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};
