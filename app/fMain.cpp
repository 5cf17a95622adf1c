/*
 * Implements the main window. The constructor's FormCreate builds the shared request handler and
 * the HTTP server, fills the address list, wires the controls, loads Settings into them and
 * publishes them to the handler. Start copies the controls into Settings and starts the server on
 * those values. closeEvent runs FormCloseQuery (stop and save) and then FormClose (drop the
 * handler) once, guarded by closed_, and emits closed. Request threads keep their own reference to
 * the handler after the window drops its reference.
 */
#include "app/fMain.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <exception>

#include "app/HostAddresses.h"
#include "http/HttpServer.h"
#include "kml/KmlDocuments.h"
#include "kml/RequestHandler.h"
#include "settings/Settings.h"
#include "settings/uGlobal.h"
#include "ui_fMain.h"

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

// Returns the zero-based position of the first checked button, or -1 when none is checked. For
// example, only the third button checked gives 2.
int RadioIndex(std::initializer_list<const QAbstractButton*> buttons) {
  int index = 0;
  for (const QAbstractButton* button : buttons) {
    if (button->isChecked()) return index;
    ++index;
  }
  return -1;
}

}  // namespace

TfrmMain::TfrmMain(TfrmMainOptions options, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmMain>()), options_(std::move(options)) {
  Q_INIT_RESOURCE(skyvista);
  // A caller can supply its own lookup; otherwise the real resolver is used.
  if (!options_.HostAddresses) options_.HostAddresses = HostIPv4Addresses;
  ui->setupUi(this);
  setWindowIcon(QIcon(":/icons/skyvista.png"));
  try {
    FormCreate();
  } catch (const std::exception& error) {
    // As for any other handler: logged, and the window is still created.
    if (Global) Global->AppException(error);
  }
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate() {
  // RequestLock lives in the handler; the count comes back through the GUI
  // thread's queue, never waited for.
  QPointer<TfrmMain> self(this);
  // Request threads call this with the new count. It only queues the label update on the GUI
  // thread, and the QPointer drops the update if the window is already gone.
  auto notify = [self](int32_t count) {
    QMetaObject::invokeMethod(
        qApp, [self, count] { if (self) self->ShowRequestCount(count); }, Qt::QueuedConnection);
  };
  auto serveKml = [](const std::string& path, THttpResponse& response) {
    ServeKml(*Global, Settings, path, response);
  };
  // Global may be null here, and then DefaultHelpUrl is used.
  handler_ = std::make_shared<TRequestHandler>(Settings, serveKml, notify,
                                               Global ? Global->HelpUrl : DefaultHelpUrl);
  // The callback captures its own shared_ptr copy, so the handler lives as long as the server's
  // callback, whatever happens to handler_.
  HttpServer = std::make_unique<THttpServer>(
      [handler = handler_](const THttpRequest& request, THttpResponse& response) {
        handler->HttpServerCommandGet(request, response);
      });

  // ConnectControls runs before SettingsToControls, so each loaded value that changes a control
  // reaches reflectState and PublishControls. The explicit PublishControls covers controls whose
  // value did not change.
  FillAddressList();
  ConnectControls();
  SettingsToControls();
  PublishControls();
  reflectState();

  if (Settings.Autostart) {
    QCoreApplication::processEvents();
    btnStartClick();
  }
}

void TfrmMain::FillAddressList() {
  std::optional<std::vector<std::string>> found;
  try {
    // A throwing lookup leaves found empty, and ServerIpItems then supplies its two fixed items.
    found = options_.HostAddresses();
  } catch (...) {
    // The design-time items stay.
  }
  // The typed text is saved and restored, because clear() also empties the edit field.
  const QString text = ui->cbIP->currentText();
  ui->cbIP->clear();
  for (const std::string& item : ServerIpItems(found)) ui->cbIP->addItem(QString::fromStdString(item));
  ui->cbIP->setEditText(text);
}

void TfrmMain::ConnectControls() {
  connect(ui->cbIP, &QComboBox::editTextChanged, this, &TfrmMain::reflectState);
  connect(ui->cbIP, &QComboBox::activated, this, &TfrmMain::reflectState);
  connect(ui->emPort, &QLineEdit::textChanged, this, &TfrmMain::reflectState);
  connect(ui->trackTilt, &QSlider::valueChanged, this, &TfrmMain::trackTiltChange);
  connect(ui->btnStart, &QPushButton::clicked, this, &TfrmMain::btnStartClick);
  connect(ui->btnStop, &QPushButton::clicked, this, &TfrmMain::btnStopClick);

  // Every change reaches the handler's copy, which requests read on their own threads.
  connect(ui->cbIP, &QComboBox::editTextChanged, this, &TfrmMain::PublishControls);
  connect(ui->emPort, &QLineEdit::textChanged, this, &TfrmMain::PublishControls);
  connect(ui->emMinAgl, &QLineEdit::textChanged, this, &TfrmMain::PublishControls);
  connect(ui->ckAutostart, &QCheckBox::toggled, this, &TfrmMain::PublishControls);
  for (QRadioButton* rb : {ui->rbVpMode1, ui->rbVpMode2, ui->rbAltAct, ui->rbAltAsl, ui->rbAltAgl})
    connect(rb, &QRadioButton::toggled, this, &TfrmMain::PublishControls);
  for (QSpinBox* ud : {ui->udAltAct, ui->udAltAsl, ui->udAltAgl})
    connect(ud, &QSpinBox::valueChanged, this, &TfrmMain::PublishControls);
  connect(ui->trackTilt, &QSlider::valueChanged, this, &TfrmMain::PublishControls);
}

void TfrmMain::SettingsToControls() {
  const TSettings s = Settings;
  ui->cbIP->setEditText(QString::fromStdString(s.ServerIp));
  ui->emPort->setText(QString::number(s.ServerPort));
  ui->ckAutostart->setChecked(s.Autostart);
  (s.Mode == 0 ? ui->rbVpMode1 : ui->rbVpMode2)->setChecked(true);
  (s.Alt == 0 ? ui->rbAltAct : s.Alt == 1 ? ui->rbAltAsl : ui->rbAltAgl)->setChecked(true);
  // Each value is narrowed to int16_t before the spin box applies its own range.
  ui->udAltAct->setValue(static_cast<int16_t>(s.AltAct));
  ui->udAltAsl->setValue(static_cast<int16_t>(s.AltAsl));
  ui->udAltAgl->setValue(static_cast<int16_t>(s.AltAgl));
  ui->emMinAgl->setText(QString::number(s.MinAlt));
  // The slider keeps itself within 0..90.
  ui->trackTilt->setValue(s.Tilt);
  // setValue emits nothing when the slider already holds that value, so the group title is set
  // here directly.
  trackTiltChange();
}

TControlValues TfrmMain::CurrentControls() const {
  TControlValues c;
  // For an editable combo box, currentText is the edit text, so a typed address not in the list is
  // read too.
  c.IpText = Text(ui->cbIP->currentText());
  c.PortText = Text(ui->emPort->text());
  c.Autostart = ui->ckAutostart->isChecked();
  // This is -1 when no button of the group is checked.
  c.VpMode = RadioIndex({ui->rbVpMode1, ui->rbVpMode2});
  c.AltMode = RadioIndex({ui->rbAltAct, ui->rbAltAsl, ui->rbAltAgl});
  c.AltAct = ui->udAltAct->value();
  c.AltAsl = ui->udAltAsl->value();
  c.AltAgl = ui->udAltAgl->value();
  c.MinAltText = Text(ui->emMinAgl->text());
  c.Tilt = ui->trackTilt->value();
  return c;
}

// The leading :: selects the free function of the same name, which writes the control values into
// Settings. btnStartClick catches whatever it or StartServer throws.
void TfrmMain::ControlsToSettings() { ::ControlsToSettings(CurrentControls(), Settings); }

void TfrmMain::PublishControls() {
  // handler_ is null after FormClose, so control changes from then on publish nothing.
  if (handler_) handler_->SetControls(CurrentControls());
}

void TfrmMain::ShowRequestCount(int32_t count) { ui->lblRequestCount->setText(QString::number(count)); }

bool TfrmMain::ServerActive() const { return HttpServer && HttpServer->Active(); }

// Unlike ServerActive, this stays true after Stop while connection threads remain; main uses it to
// decide whether the window may be deleted.
bool TfrmMain::ServerBusy() const {
  return HttpServer && (HttpServer->Active() || HttpServer->ConnectionThreads() > 0);
}

uint16_t TfrmMain::ServerLocalPort() const { return HttpServer ? HttpServer->LocalPort() : 0; }

void TfrmMain::reflectState() {
  // Start needs both an address and a port text; with the port empty, Start and Stop are both
  // disabled. The address, port and autostart fields are locked while the server runs.
  const bool have = !ui->cbIP->currentText().isEmpty() && !ui->emPort->text().isEmpty();
  const bool running = have && ServerActive();
  ui->btnStart->setEnabled(have && !running);
  ui->btnStop->setEnabled(running);
  ui->cbIP->setEnabled(!running);
  ui->emPort->setEnabled(!running);
  ui->ckAutostart->setEnabled(!running);
}

void TfrmMain::trackTiltChange() {
  ui->grpTilt->setTitle(QString(" &Tilt (%1) ").arg(ui->trackTilt->value()));
}

// The server reads Settings, not the controls, so ControlsToSettings must run first, as
// btnStartClick does.
void TfrmMain::StartServer() { HttpServer->Start(Settings.ServerIp, Settings.ServerPort); }

void TfrmMain::StopServer() { HttpServer->Stop(); }

void TfrmMain::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, "Skyvista", QString::fromStdString(text), QMessageBox::Ok, this);
  box.exec();
}

void TfrmMain::btnStartClick() {
  if (!handler_) return;  // closed already
  // The count and its label are reset before the attempt, so a failed start also shows 0.
  handler_->ResetCount();
  ui->lblRequestCount->setText("0");
  try {
    ControlsToSettings();
    StartServer();
    // The active image is shown only when neither step threw.
    ui->imgActive->setVisible(true);
  } catch (const std::exception& error) {
    ShowMessage(error.what());
  }
  reflectState();
}

void TfrmMain::btnStopClick() {
  try {
    // The image is hidden before stopping, so it stays hidden even when Stop throws.
    ui->imgActive->setVisible(false);
    StopServer();
  } catch (const std::exception& error) {
    ShowMessage(error.what());
  }
  reflectState();
}

bool TfrmMain::FormCloseQuery() {
  // Errors from stopping and from saving are swallowed, and the settings are still saved after a
  // failed stop.
  if (ServerActive()) {
    try {
      StopServer();
    } catch (...) {
    }
  }
  try {
    ControlsToSettings();
    if (Global) Global->SaveSettings();
  } catch (...) {
  }
  // Every path returns true, failures included.
  return true;
}

void TfrmMain::FormClose() {
  // Threads still inside the server keep their own reference to the handler
  // and with it RequestLock.
  handler_.reset();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // A later close, for example from the signal connection in main, is accepted without stopping or
  // saving again.
  if (closed_) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
  // closed_ is set before FormClose and before the closed signal, whose slot in main ends the
  // event loop.
  closed_ = true;
  FormClose();
  emit closed();
}
