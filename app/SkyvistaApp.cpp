/*
 * Wraps event delivery so that an exception escaping any handler goes to Global->AppException,
 * when Global exists, and the event counts as not handled.
 */
#include "app/SkyvistaApp.h"

#include <QIcon>
#include <stdexcept>

#include "settings/uGlobal.h"

TSkyvistaApp::TSkyvistaApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Skyvista");
}

bool TSkyvistaApp::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (Global) Global->AppException(error);
  } catch (...) {
    if (Global) Global->AppException(std::runtime_error("Unknown error"));
  }
  return false;
}
