// The main window and the application object, driven through their widgets
// under the offscreen platform, with real sockets on loopback.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/HostAddresses.h"
#include "app/SkyvistaApp.h"
#include "app/WarningBox.h"
#include "app/fMain.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/uGlobal.h"

namespace {

// A listening socket on 127.0.0.1; port 0 picks a free one.
class TListener {
 public:
  // Binds before listening and reads the port back with getsockname, because with port 0 the
  // kernel chooses it. A failed bind or listen, such as on a port that is already taken, throws.
  explicit TListener(uint16_t port = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0)
      throw std::runtime_error("cannot listen");
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  // Closing releases the port, so a port from FreePort is free again but not reserved.
  ~TListener() { close(fd_); }
  TListener(const TListener&) = delete;
  TListener& operator=(const TListener&) = delete;
  uint16_t Port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// The temporary listener closes at the end of the expression, so the port is only likely to stay
// free until the caller binds it.
uint16_t FreePort() { return TListener().Port(); }

// Probes by binding and closes again at once, so true means the port was bindable at that moment.
bool CanListenOn(uint16_t port) {
  try {
    TListener l(port);
    return true;
  } catch (...) {
    return false;
  }
}

// One request over loopback; the whole answer up to the server's close.
QByteArray HttpGet(uint16_t port, const QByteArray& target) {
  // Sends HTTP/1.0 and reads until recv returns 0 or an error, giving everything the server sent
  // before closing. A refused connection or a short send gives an empty array.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  QByteArray answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const QByteArray request = "GET " + target + " HTTP/1.0\r\n\r\n";
    if (send(fd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size()) {
      char buf[4096];
      for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, n);
    }
  }
  close(fd);
  return answer;
}

// What TBoxCloser records of each dismissed box; mainWindowVisible lets a test tell whether a box
// appeared before the main window was shown.
struct TSeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  int buttonCount;
  bool mainWindowVisible;
};

// Dismisses every message box as soon as it shows, with OK, and keeps what it saw.
class TBoxCloser : public QObject {
 public:
  // Polls every 5 ms through the event loop, which also runs inside a modal box's exec, so boxes
  // shown from the GUI thread are caught while they wait.
  TBoxCloser() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &TBoxCloser::Check);
    timer_.start();
  }
  QList<TSeenBox> seen;

 private:
  // Main-window visibility is sampled before any box is closed, so it reflects the moment the box
  // was seen.
  void Check() {
    bool mainVisible = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmMain*>(w) && w->isVisible()) mainVisible = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      seen.append({box->windowTitle(), box->text(), box->icon(),
                   static_cast<int>(box->buttons().size()), mainVisible});
      // Clicking OK ends the box's exec and lets the code that showed it continue.
      box->button(QMessageBox::Ok)->click();
    }
  }
  QTimer timer_;
};

// The exact bytes that saving default Settings into a fresh file produces: Setup before Last, CR
// LF lines, and each section followed by a blank line.
const QByteArray FirstRunIni =
    "[Setup]\r\nServerIp=0.0.0.0\r\nServerPort=30080\r\nAutostart=0\r\n\r\n"
    "[Last]\r\nMode=0\r\nAlt=0\r\nAltAct=200\r\nAltAsl=10\r\nAltAgl=1\r\nMinAlt=1000\r\nTilt=60\r\n\r\n";

// Throws from event(), so a test can see what the application object does with an exception that
// escapes a handler.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent*) override { throw std::runtime_error("escaped from a handler"); }
};

}  // namespace

// init gives each test a fresh temporary directory, box closer and Global.
class TestApp : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<TBoxCloser> closer;
  std::unique_ptr<TfrmMain> window;

  QString IniPath() const { return dir->filePath("Skyvista.ini"); }

  // A fresh Global over the temporary directory, reading `ini` if given.
  void StartGlobal(const QByteArray& ini = {}) {
    // Deletes any previous Global and resets Settings to its defaults before the file is written,
    // so each test starts from its ini text alone.
    delete Global;
    Global = nullptr;
    Settings = TSettings{};
    // Without ini text no file is written, and Global meets a missing file, as on a first run.
    if (!ini.isEmpty()) {
      QFile f(IniPath());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(ini);
    }
    TGlobalOptions options;
    // Pointing IniDirectory at the temporary directory keeps the tests away from the executable's
    // own Skyvista.ini.
    options.IniDirectory = dir->path().toStdString();
    Global = new TGlobal(options);
  }

  TfrmMain& Open(TfrmMainOptions options = {}) {
    // Defaults the host lookup to loopback alone, so the address list does not depend on the
    // machine.
    if (!options.HostAddresses)
      options.HostAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
    window = std::make_unique<TfrmMain>(options);
    return *window;
  }

  template <typename T>
  T* W(const char* name) {
    // A missing control aborts the whole run through qFatal rather than failing one test.
    T* w = window->findChild<T*>(name);
    if (!w) qFatal("no control %s", name);
    return w;
  }

  QStringList Items() {
    QStringList list;
    auto* cb = W<QComboBox>("cbIP");
    for (int i = 0; i < cb->count(); ++i) list << cb->itemText(i);
    return list;
  }

  enum class TState { Incomplete, Stopped, Running, Other };
  // Incomplete means neither button works; Stopped allows Start and editing; Running allows only
  // Stop and locks all three server fields. Any other mix is Other, so an inconsistent combination
  // fails the comparison.
  TState State() {
    const bool start = W<QPushButton>("btnStart")->isEnabled();
    const bool stop = W<QPushButton>("btnStop")->isEnabled();
    const bool edit = W<QComboBox>("cbIP")->isEnabled() && W<QLineEdit>("emPort")->isEnabled() &&
                      W<QCheckBox>("ckAutostart")->isEnabled();
    const bool noEdit = !W<QComboBox>("cbIP")->isEnabled() && !W<QLineEdit>("emPort")->isEnabled() &&
                        !W<QCheckBox>("ckAutostart")->isEnabled();
    if (!start && !stop && edit) return TState::Incomplete;
    if (start && !stop && edit) return TState::Stopped;
    if (!start && stop && noEdit) return TState::Running;
    return TState::Other;
  }

  // Clicks Start with the mouse, so the window's own click handler runs as it would for a user.
  void StartOn(const QString& ip, uint16_t port) {
    W<QComboBox>("cbIP")->setEditText(ip);
    W<QLineEdit>("emPort")->setText(QString::number(port));
    QTest::mouseClick(W<QPushButton>("btnStart"), Qt::LeftButton);
  }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    closer = std::make_unique<TBoxCloser>();
    StartGlobal();
  }

  // The window is destroyed while Global still exists, and the box closer stays until the window
  // is gone.
  void cleanup() {
    window.reset();
    delete Global;
    Global = nullptr;
    closer.reset();
    dir.reset();
  }

  void firstStartShowsTheDefaults() {
    Open();
    QCOMPARE(window->windowTitle(), QString("Skyvista"));
    QCOMPARE(W<QComboBox>("cbIP")->currentText(), QString("0.0.0.0"));
    QCOMPARE(W<QLineEdit>("emPort")->text(), QString("30080"));
    QVERIFY(!W<QCheckBox>("ckAutostart")->isChecked());
    QVERIFY(W<QRadioButton>("rbVpMode1")->isChecked());
    QVERIFY(!W<QRadioButton>("rbVpMode2")->isChecked());
    QVERIFY(W<QRadioButton>("rbAltAct")->isChecked());
    QCOMPARE(W<QSpinBox>("udAltAct")->text(), QString("200"));
    QCOMPARE(W<QSpinBox>("udAltAsl")->text(), QString("10"));
    QCOMPARE(W<QSpinBox>("udAltAgl")->text(), QString("1"));  // not the design value 10
    QCOMPARE(W<QLineEdit>("emMinAgl")->text(), QString("1000"));
    QCOMPARE(W<QSlider>("trackTilt")->value(), 60);
    QCOMPARE(W<QGroupBox>("grpTilt")->title(), QString(" &Tilt (60) "));
    QCOMPARE(State(), TState::Stopped);
    QCOMPARE(W<QLabel>("lblRequestCount")->text(), QString("0"));
    window->show();
    // Checked only after show, because isVisible is false for every widget of a hidden window.
    QVERIFY(!W<QLabel>("imgActive")->isVisible());
  }

  void designCaptionsRangesAndKeyboardOrder() {
    Open();
    QCOMPARE(W<QGroupBox>("grpServer")->title(), QString(" &Server "));
    QCOMPARE(W<QGroupBox>("grpVp")->title(), QString(" Viewpoint &Mode "));
    QCOMPARE(W<QGroupBox>("grpAlt")->title(), QString(" Viewpoint &Altitude "));
    QCOMPARE(W<QLabel>("Label3")->text(), QString("Minimum altitude above ground:"));
    QCOMPARE(W<QLabel>("Label5")->text(), QString("x 1000 ft"));
    auto* act = W<QSpinBox>("udAltAct");
    QCOMPARE(act->minimum(), 10);
    QCOMPARE(act->maximum(), 990);
    QCOMPARE(act->singleStep(), 10);
    QVERIFY(!act->isGroupSeparatorShown());
    QVERIFY(!act->wrapping());
    for (const char* name : {"udAltAsl", "udAltAgl"}) {
      QCOMPARE(W<QSpinBox>(name)->minimum(), 0);
      QCOMPARE(W<QSpinBox>(name)->maximum(), 999);
    }
    auto* tilt = W<QSlider>("trackTilt");
    QCOMPARE(tilt->orientation(), Qt::Vertical);
    QCOMPARE(tilt->maximum(), 90);
    QCOMPARE(tilt->pageStep(), 5);
    QCOMPARE(tilt->tickInterval(), 10);
    QCOMPARE(tilt->tickPosition(), QSlider::TicksBothSides);
    QCOMPARE(W<QLabel>("imgActive")->size(), QSize(32, 32));
    QVERIFY(!W<QLabel>("imgActive")->pixmap().isNull());

    // The loop walks the focus chain once around, from cbIP back to cbIP, keeping the first
    // appearance of each listed control, so unlisted widgets in between do not matter.
    const QStringList expected{"cbIP", "emPort", "ckAutostart", "btnStart", "btnStop",
                               "rbVpMode1", "rbVpMode2", "rbAltAct", "udAltAct", "rbAltAsl",
                               "udAltAsl", "rbAltAgl", "udAltAgl", "emMinAgl", "trackTilt"};
    QStringList order;
    QWidget* w = W<QComboBox>("cbIP");
    do {
      if (expected.contains(w->objectName()) && !order.contains(w->objectName()))
        order << w->objectName();
      w = w->nextInFocusChain();
    } while (w != W<QComboBox>("cbIP"));
    QCOMPARE(order, expected);
  }

  void addressListRules_data() {
    QTest::addColumn<bool>("lookupWorks");
    QTest::addColumn<QStringList>("host");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("lookup fails") << false << QStringList{}
                                  << QStringList{"127.0.0.1", "0.0.0.0"};
    QTest::newRow("neither found") << true << QStringList{"10.0.0.5", "192.168.1.2"}
                                   << QStringList{"0.0.0.0", "127.0.0.1", "10.0.0.5", "192.168.1.2"};
    QTest::newRow("loopback keeps its place") << true << QStringList{"10.0.0.5", "127.0.0.1"}
                                              << QStringList{"0.0.0.0", "10.0.0.5", "127.0.0.1"};
    QTest::newRow("both found") << true << QStringList{"127.0.0.1", "0.0.0.0", "10.0.0.5"}
                                << QStringList{"127.0.0.1", "0.0.0.0", "10.0.0.5"};
    QTest::newRow("nothing found") << true << QStringList{} << QStringList{"0.0.0.0", "127.0.0.1"};
  }

  void addressListRules() {
    QFETCH(bool, lookupWorks);
    QFETCH(QStringList, host);
    QFETCH(QStringList, items);
    TfrmMainOptions options;
    // Throwing makes the window's host lookup fail, which is the case of the first row.
    options.HostAddresses = [&]() -> std::vector<std::string> {
      if (!lookupWorks) throw std::runtime_error("no resolver");
      std::vector<std::string> v;
      for (const QString& s : host) v.push_back(s.toStdString());
      return v;
    };
    Open(options);
    QCOMPARE(Items(), items);
    // Whatever the list order, the edit text starts as the saved ServerIp, here the default.
    QCOMPARE(W<QComboBox>("cbIP")->currentText(), QString("0.0.0.0"));
  }

  void hostLookupGivesDistinctDottedAddresses() {
    std::vector<std::string> found;
    try {
      // Runs the real lookup; a machine whose resolver throws skips this test instead of failing
      // it.
      found = HostIPv4Addresses();
    } catch (const std::exception& e) {
      QSKIP(e.what());
    }
    for (size_t i = 0; i < found.size(); ++i) {
      in_addr a{};
      // Each address must parse as dotted IPv4 and differ from every address before it.
      QVERIFY2(inet_pton(AF_INET, found[i].c_str(), &a) == 1, found[i].c_str());
      for (size_t j = 0; j < i; ++j) QVERIFY(found[i] != found[j]);
    }
  }

  void statesFollowTextsAndServer() {
    Open();
    auto* ip = W<QComboBox>("cbIP");
    auto* port = W<QLineEdit>("emPort");
    QCOMPARE(State(), TState::Stopped);
    ip->setEditText("");
    QCOMPARE(State(), TState::Incomplete);
    ip->setCurrentIndex(0);  // choosing from the list
    QCOMPARE(State(), TState::Stopped);
    port->setText("");
    QCOMPARE(State(), TState::Incomplete);
    port->setText(" ");  // blanks count as text
    QCOMPARE(State(), TState::Stopped);

    const uint16_t free = FreePort();
    StartOn("127.0.0.1", free);
    QCOMPARE(State(), TState::Running);
    QVERIFY(window->ServerActive());
    QVERIFY(!W<QLabel>("imgActive")->isHidden());
    // While the server runs, no other socket can bind the port, which shows the server really
    // listens there.
    QVERIFY(!CanListenOn(free));
    // The view settings stay usable while running.
    QVERIFY(W<QSlider>("trackTilt")->isEnabled() && W<QSpinBox>("udAltAct")->isEnabled());

    QTest::mouseClick(W<QPushButton>("btnStop"), Qt::LeftButton);
    QCOMPARE(State(), TState::Stopped);
    QVERIFY(!window->ServerActive());
    QVERIFY(W<QLabel>("imgActive")->isHidden());
    // After Stop the port is bindable again, so the listening socket was closed.
    QVERIFY(CanListenOn(free));
    QVERIFY(closer->seen.isEmpty());
  }

  // Two ways Start can fail: a port another socket holds, and an address text that does not parse.
  void startErrorsShowAPlainBox_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("occupy");
    QTest::addColumn<QString>("message");
    QTest::newRow("port in use") << "127.0.0.1" << true
                                 << "Could not bind socket. Address and port are already in use.";
    QTest::newRow("invalid address") << "300.1.1.1" << false
                                     << "300.1.1.1 is not a valid IP address.";
  }

  void startErrorsShowAPlainBox() {
    QFETCH(QString, ip);
    QFETCH(bool, occupy);
    QFETCH(QString, message);
    // other stays bound for the whole test, so when occupy is set the window's bind on that port
    // must fail.
    TListener other;
    const uint16_t port = occupy ? other.Port() : FreePort();
    Open();
    // A nonzero count is planted first, so the test can see Start reset it although Start fails.
    W<QLabel>("lblRequestCount")->setText("7");
    StartOn(ip, port);
    QCOMPARE(closer->seen.size(), 1);
    const TSeenBox box = closer->seen.front();
    QCOMPARE(box.text, message);
    QCOMPARE(box.title, QString("Skyvista"));
    // NoIcon with one button pins the plain box, unlike the Warning box of PresentWarningBox.
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttonCount, 1);
    QCOMPARE(State(), TState::Stopped);
    QVERIFY(W<QLabel>("imgActive")->isHidden());
    QCOMPARE(W<QLabel>("lblRequestCount")->text(), QString("0"));  // reset even when failing
  }

  // Out-of-range Tilt values are clamped to the slider's 0..90. Mode=5 shows as the second mode
  // and is saved as 1. Alt=7 checks rbAltAgl and is saved as 2, while Alt=1 checks rbAltAsl.
  void settingsRoundTrip_data() {
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<int>("slider");
    QTest::addColumn<bool>("mode2");
    QTest::addColumn<QString>("altButton");
    QTest::addColumn<int>("savedMode");
    QTest::addColumn<int>("savedAlt");
    QTest::newRow("tilt above range") << QByteArray("Tilt=120") << 90 << false << "rbAltAct" << 0 << 0;
    QTest::newRow("tilt below range") << QByteArray("Tilt=-5") << 0 << false << "rbAltAct" << 0 << 0;
    QTest::newRow("odd mode and alt") << QByteArray("Mode=5\r\nAlt=7") << 60 << true << "rbAltAgl" << 1 << 2;
    QTest::newRow("alt 1") << QByteArray("Alt=1") << 60 << false << "rbAltAsl" << 0 << 1;
  }

  void settingsRoundTrip() {
    QFETCH(QByteArray, setup);
    QFETCH(int, slider);
    QFETCH(bool, mode2);
    QFETCH(QString, altButton);
    QFETCH(int, savedMode);
    QFETCH(int, savedAlt);
    // The file holds only Setup, so the Last values read afterwards must come from the save at
    // close.
    StartGlobal("[Setup]\r\n" + setup + "\r\n");
    Open();
    QCOMPARE(W<QSlider>("trackTilt")->value(), slider);
    QCOMPARE(W<QGroupBox>("grpTilt")->title(), QString(" &Tilt (%1) ").arg(slider));
    QCOMPARE(W<QRadioButton>("rbVpMode2")->isChecked(), mode2);
    QVERIFY(W<QRadioButton>(altButton.toLatin1().constData())->isChecked());
    // Closing the window saves; the file is then read back through a separate TIniFile.
    window->close();
    TIniFile saved(IniPath().toStdString());
    QCOMPARE(saved.ReadInteger("Last", "Tilt", -1), slider);
    QCOMPARE(saved.ReadInteger("Last", "Mode", -1), savedMode);
    QCOMPARE(saved.ReadInteger("Last", "Alt", -1), savedAlt);
  }

  void spinValuesAreTakenAsSixteenBits() {
    // 65736 is 200 as a 16-bit number.
    StartGlobal("[Setup]\r\nAltAct=65736\r\nAltAsl=65546\r\n");
    Open();
    QCOMPARE(W<QSpinBox>("udAltAct")->value(), 200);
    // AltAsl=65546 is 65536 + 10, so its low 16 bits give 10.
    QCOMPARE(W<QSpinBox>("udAltAsl")->value(), 10);
  }

  void editedControlsAreSavedAtClose() {
    Open();
    W<QComboBox>("cbIP")->setEditText("127.0.0.1");
    W<QLineEdit>("emPort")->setText("8080");
    W<QCheckBox>("ckAutostart")->setChecked(true);
    W<QRadioButton>("rbAltAsl")->setChecked(true);
    W<QSpinBox>("udAltAsl")->setValue(25);
    W<QLineEdit>("emMinAgl")->setText("x");  // not a number: the old value stays
    W<QSlider>("trackTilt")->setValue(30);
    QCOMPARE(W<QGroupBox>("grpTilt")->title(), QString(" &Tilt (30) "));
    window->close();
    TIniFile saved(IniPath().toStdString());
    QCOMPARE(saved.ReadString("Setup", "ServerIp", ""), std::string("127.0.0.1"));
    QCOMPARE(saved.ReadInteger("Setup", "ServerPort", 0), 8080);
    QCOMPARE(saved.ReadBool("Setup", "Autostart", false), true);
    // rbAltAsl is AltMode 1, which is saved to Last/Alt.
    QCOMPARE(saved.ReadInteger("Last", "Alt", -1), 1);
    QCOMPARE(saved.ReadInteger("Last", "AltAsl", -1), 25);
    QCOMPARE(saved.ReadInteger("Last", "MinAlt", -1), 1000);
    QCOMPARE(saved.ReadInteger("Last", "Tilt", -1), 30);
  }

  void closeAtOnceWritesTheFirstRunFile() {
    Open();
    // No file exists before closing, because StartGlobal wrote none and opening the window saves
    // nothing.
    QVERIFY(!QFile::exists(IniPath()));
    window->close();
    QFile f(IniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A byte-for-byte comparison pins the section order, key order, CR LF endings and blank lines.
    QCOMPARE(f.readAll(), FirstRunIni);
  }

  void requestsAreCountedAndSeeTheCurrentControls() {
    Open();
    const uint16_t port = FreePort();
    StartOn("127.0.0.1", port);
    QCOMPARE(State(), TState::Running);

    const QByteArray first = HttpGet(port, "/");
    // The server answers with HTTP/1.1 even to this HTTP/1.0 request.
    QVERIFY2(first.startsWith("HTTP/1.1 200 OK\r\n"), first.constData());
    const QByteArray link = "http://127.0.0.1:" + QByteArray::number(port) + "/ma.kml";
    QVERIFY(first.contains(link));
    // QTRY_COMPARE keeps processing events until the label shows the count or the wait times out.
    QTRY_COMPARE(W<QLabel>("lblRequestCount")->text(), QString("1"));

    // The view settings take effect with the next request.
    W<QSlider>("trackTilt")->setValue(30);
    // The upper-case path still reaches the KML server, because the handler lower-cases the path
    // before checking its suffix.
    const QByteArray kml = HttpGet(port, "/FA.kml");
    // The pattern accepts 30 with or without a fraction of zeros, so the KML number format is not
    // pinned.
    QVERIFY2(QRegularExpression("<tilt>30(\\.0*)?</tilt>").match(QString::fromUtf8(kml)).hasMatch(),
             kml.constData());
    QTRY_COMPARE(W<QLabel>("lblRequestCount")->text(), QString("2"));
  }

  void startAgainAfterServingCountsFromZero() {
    Open();
    const uint16_t port = FreePort();
    StartOn("127.0.0.1", port);
    HttpGet(port, "/");
    QTRY_COMPARE(W<QLabel>("lblRequestCount")->text(), QString("1"));
    QTest::mouseClick(W<QPushButton>("btnStop"), Qt::LeftButton);
    QCOMPARE(W<QLabel>("lblRequestCount")->text(), QString("1"));  // kept while stopped
    // The server closed that connection itself, so it lingers in TIME_WAIT on
    // this port; a new Start on the same port must still bind.
    QTest::mouseClick(W<QPushButton>("btnStart"), Qt::LeftButton);
    // The first box's text, if any, becomes the failure message.
    QVERIFY2(closer->seen.isEmpty(), qPrintable(closer->seen.value(0).text));
    QCOMPARE(State(), TState::Running);
    // Start zeroes the label before any request arrives.
    QCOMPARE(W<QLabel>("lblRequestCount")->text(), QString("0"));
    HttpGet(port, "/");
    QTRY_COMPARE(W<QLabel>("lblRequestCount")->text(), QString("1"));
  }

  void portTextNotANumberKeepsThePreviousPort() {
    const uint16_t port = FreePort();
    StartGlobal("[Setup]\r\nServerIp=127.0.0.1\r\nServerPort=" + QByteArray::number(port) + "\r\n");
    Open();
    // "abc" fails ParseWholeNumber, so ServerPort keeps the value read from the file and the
    // server binds there, while the box still shows "abc".
    W<QLineEdit>("emPort")->setText("abc");
    QTest::mouseClick(W<QPushButton>("btnStart"), Qt::LeftButton);
    QCOMPARE(State(), TState::Running);
    QCOMPARE(window->ServerLocalPort(), port);
    QCOMPARE(W<QLineEdit>("emPort")->text(), QString("abc"));
  }

  void closeWhileRunningStopsTheServer() {
    Open();
    const uint16_t port = FreePort();
    StartOn("127.0.0.1", port);
    QVERIFY(window->ServerActive());
    // close must emit closed exactly once.
    QSignalSpy closed(window.get(), &TfrmMain::closed);
    window->close();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!window->ServerActive());
    // Closing frees the port and saves the port the server was running on.
    QVERIFY(CanListenOn(port));
    TIniFile saved(IniPath().toStdString());
    QCOMPARE(saved.ReadInteger("Setup", "ServerPort", 0), port);
  }

  void autostartFailureIsShownBeforeTheWindow() {
    // other holds the configured port, so the autostart inside the window's construction fails.
    TListener other;
    StartGlobal("[Setup]\r\nServerIp=127.0.0.1\r\nServerPort=" + QByteArray::number(other.Port()) +
                "\r\nAutostart=1\r\n");
    Open();
    QCOMPARE(closer->seen.size(), 1);
    QCOMPARE(closer->seen.front().text,
             QString("Could not bind socket. Address and port are already in use."));
    QVERIFY(!closer->seen.front().mainWindowVisible);
    QCOMPARE(State(), TState::Stopped);
    QVERIFY(W<QLabel>("imgActive")->isHidden());
  }

  void autostartWithEmptyAddressRunsOnAllInterfaces() {
    const uint16_t port = FreePort();
    // An empty ServerIp serves all interfaces, yet the empty address text leaves the controls
    // Incomplete until it is filled in.
    StartGlobal("[Setup]\r\nServerIp=\r\nServerPort=" + QByteArray::number(port) + "\r\nAutostart=1\r\n");
    Open();
    QVERIFY(closer->seen.isEmpty());
    QVERIFY(window->ServerActive());
    QVERIFY(!W<QLabel>("imgActive")->isHidden());
    QCOMPARE(State(), TState::Incomplete);
    QVERIFY(HttpGet(port, "/").startsWith("HTTP/1.1 200"));
    W<QComboBox>("cbIP")->setEditText("0.0.0.0");
    QCOMPARE(State(), TState::Running);
  }

  void warningFromAnotherThreadWaitsForTheBox() {
    std::atomic<bool> returned{false};
    // The worker calls the box from outside the GUI thread. QTRY_VERIFY keeps the event loop
    // running so the box can appear and the closer can dismiss it, after which the call returns.
    std::thread worker([&] {
      PresentWarningBox("No simulator.");
      returned = true;
    });
    QTRY_VERIFY(returned.load());
    worker.join();
    QCOMPARE(closer->seen.size(), 1);
    QCOMPARE(closer->seen.front().title, QString("Skyvista"));
    QCOMPARE(closer->seen.front().text, QString("No simulator."));
    QCOMPARE(closer->seen.front().icon, QMessageBox::Warning);
    QCOMPARE(closer->seen.front().buttonCount, 1);
  }

  void errorEscapingAHandlerIsLoggedNotShown() {
    const QString log = dir->filePath("debug.log");
    // Setup/Debug names the log file, so WriteLog writes to it.
    StartGlobal("[Setup]\r\nDebug=" + log.toUtf8() + "\r\n");
    ThrowingObject target;
    QEvent event(QEvent::User);
    // Nothing here catches the exception, so it must be stopped inside sendEvent by the
    // application object created in main, and the event reported as not handled.
    QVERIFY(!QCoreApplication::sendEvent(&target, &event));
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A log line ends with ": ", the exception text and CR LF, as LogLine builds it.
    QVERIFY(f.readAll().contains(": escaped from a handler\r\n"));
    QVERIFY(closer->seen.isEmpty());
  }
};

int main(int argc, char** argv) {
  // The application object is created before the tests, because their widgets, timers and event
  // loop need it.
  TSkyvistaApp app(argc, argv);
  TestApp tests;
  // qExec runs init before and cleanup after each test slot.
  return QTest::qExec(&tests, argc, argv);
}

#include "test_app.moc"
