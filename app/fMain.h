#pragma once
// The main window: the address and port of the HTTP service, Start and Stop,
// Autostart, the request counter and the follow-view settings.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/ControlValues.h"

class QCloseEvent;
class THttpServer;
class TRequestHandler;

namespace Ui {
class TfrmMain;
}

struct TfrmMainOptions {
  // The host's IPv4 addresses, in resolver order; throws when they cannot be
  // determined.
  std::function<std::vector<std::string>()> HostAddresses;
};

// Needs Global. FormCreate runs inside the constructor: with Autostart set the
// service starts (and a failure is shown) before the window is first shown.
class TfrmMain : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmMain(TfrmMainOptions options = {}, QWidget* parent = nullptr);
  ~TfrmMain() override;
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  // What the controls show now.
  TControlValues CurrentControls() const;
  // Writes TSettings from the controls (main thread, service stopped).
  void ControlsToSettings();

  bool ServerActive() const;
  // Whether the HTTP server still holds connection threads (a stop that timed out).
  bool ServerBusy() const;
  uint16_t ServerLocalPort() const;

 signals:
  // The close sequence has run; the window is about to hide.
  void closed();

 public slots:
  void reflectState();
  void trackTiltChange();
  void btnStartClick();
  void btnStopClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  bool FormCloseQuery();
  void FormClose();
  void FillAddressList();
  void SettingsToControls();
  void ConnectControls();
  void PublishControls();
  void ShowRequestCount(int32_t count);
  void ShowMessage(const std::string& text);
  void StartServer();
  void StopServer();

  std::unique_ptr<Ui::TfrmMain> ui;
  TfrmMainOptions options_;
  // Shared with the server's handler so RequestLock outlives every thread that
  // can reach it.
  std::shared_ptr<TRequestHandler> handler_;
  std::unique_ptr<THttpServer> HttpServer;
  bool closed_ = false;
};
