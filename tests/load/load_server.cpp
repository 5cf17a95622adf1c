// The serving path of the program in a process of its own, for the load tests
// that watch its resident memory: serves the image:PATH source on 127.0.0.1
// and a free port, prints "port N", and on SIGTERM stops and prints
// "served N" (the request count). Usage: load_server IMAGE_PATH

#include <csignal>
#include <cstdio>
#include <exception>

#include "LoadImage.h"
#include "ServedProgram.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE_PATH\n", argv[0]);
    return 2;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    TServedProgram program(LoadIni(argv[1]), false);
    program.Start();
    std::printf("port %u\n", program.Port());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    program.server->Stop();
    std::printf("served %d\n", program.handler->RequestCount());
    std::fflush(stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
