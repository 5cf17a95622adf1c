/*
 * Turns SIGINT and SIGTERM into a Qt signal through a self-pipe. The handler writes the signal
 * number as one byte into a non-blocking pipe. A socket notifier on the read end runs ReadPipe in
 * the event loop, and ReadPipe emits received for each byte.
 */
#include "app/SignalClose.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// A file-level descriptor, because a signal handler gets no object to reach the pipe through.
int writeEnd = -1;

void OnSignal(int signalNumber) {
  // write can change errno, and the interrupted code must see the value it had.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] ssize_t n = write(writeEnd, &byte, 1);
  errno = saved;
}

}  // namespace

TSignalClose::TSignalClose(QObject* parent) : QObject(parent) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
  writeEnd = pipe_[1];
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TSignalClose::ReadPipe);

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &oldInt_);
  sigaction(SIGTERM, &action, &oldTerm_);
}

TSignalClose::~TSignalClose() {
  // The old handlers are restored before writeEnd is cleared and the pipe closed, so no handler
  // can write to a closed descriptor.
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
  writeEnd = -1;
  delete notifier_;
  close(pipe_[0]);
  close(pipe_[1]);
}

void TSignalClose::ReadPipe() {
  // The loop drains every pending byte until the non-blocking read fails, so two quick signals
  // give two emits.
  unsigned char byte = 0;
  while (read(pipe_[0], &byte, 1) == 1) emit received(byte);
}
