#pragma once
// The application object: errors escaping an event handler go to the log.

#include <QApplication>

class TSkyvistaApp : public QApplication {
  Q_OBJECT
 public:
  TSkyvistaApp(int& argc, char** argv);

  // Hands a std::exception (or anything else) that escapes the delivery of an
  // event to Global->AppException; nothing is shown and the event counts as
  // not handled.
  bool notify(QObject* receiver, QEvent* event) override;
};
