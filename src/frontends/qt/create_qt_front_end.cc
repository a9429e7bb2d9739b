// CreateQtFrontEnd: the application object and the Qt front end, for the
// front-end choice of the program.
//
// Qt ends the process (abort) when none of the platforms it is given comes
// up: a display that is gone, one that refuses us, a missing plugin. So the
// platforms asked for are given with one more after them that always comes
// up and shows nothing; the application coming up on it means that the
// display cannot be used, which is then an answer instead of the end. Qt's
// messages while the application is made are kept to say why; a fatal one
// (when even the last platform is missing) ends the process as a window
// system that cannot be set up ends it, with status 1, and no abort; and a
// server that closes the connection cannot end it with SIGPIPE.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>

#include "frontends/qt/qt_front_end.h"
#include "frontends/qt/qt_module_entry.h"

namespace varno {
namespace {

constexpr const char* kLastPlatform = "minimal";
constexpr int kWindowSystemFailed = 1;
// Qt's messages about the platforms it tried before one came up.
constexpr std::string_view kPluginCategory = "qt.qpa.plugin";

// The platform names of a list as QT_QPA_PLATFORM has it: "a;b:options".
std::vector<std::string> PlatformNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(';'), list.size());
    std::string_view item = list.substr(0, end);
    item = item.substr(0, std::min(item.find(':'), item.size()));
    if (!item.empty()) {
      std::string name(item);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      names.push_back(std::move(name));
    }
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return names;
}

// Qt's messages while the application object is made: kept rather than
// printed, since they matter only when no platform comes up. Qt takes a
// plain function as its handler, so the one collection at work is found
// through a pointer of this file.
class StartupMessages {
 public:
  StartupMessages() {
    active_ = this;
    previous_ = qInstallMessageHandler(&StartupMessages::Handle);
  }
  ~StartupMessages() { Stop(); }
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;

  void Stop() {
    if (active_ != this) return;
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  // The kept messages, "category: text" each, separated by "; ".
  std::string Text() const {
    std::string text;
    for (const Message& m : messages_) {
      if (!text.empty()) text += "; ";
      text += m.category.empty() || m.category == "default" ? m.text : m.category + ": " + m.text;
    }
    return text;
  }
  // Passes on to the handler before ours what does not concern the
  // platforms tried before the one that came up.
  void Replay() const {
    for (const Message& m : messages_) {
      if (m.category == kPluginCategory) continue;
      QMessageLogger logger(nullptr, 0, nullptr, m.category.c_str());
      switch (m.type) {
        case QtDebugMsg: logger.debug("%s", m.text.c_str()); break;
        case QtInfoMsg: logger.info("%s", m.text.c_str()); break;
        default: logger.warning("%s", m.text.c_str()); break;
      }
    }
  }

 private:
  struct Message {
    QtMsgType type;
    std::string category;
    std::string text;
  };

  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    StartupMessages* self = active_;
    if (!self) return;
    self->messages_.push_back(
        Message{type, context.category ? context.category : "", text.toLocal8Bit().toStdString()});
    if (type == QtFatalMsg) {
      std::fprintf(stderr, "varno: the window system cannot be set up: %s\n",
                   self->Text().c_str());
      std::fflush(stderr);
      _exit(kWindowSystemFailed);
    }
  }

  static inline StartupMessages* active_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  std::vector<Message> messages_;
};

// A server that takes the connection and closes it (no X server at all, or
// one that refuses us) makes the X library's next write raise SIGPIPE,
// which would end the process: the signal is ignored while the
// application object is made, and the write then fails as it should.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~PipeSignalIgnored() { sigaction(SIGPIPE, &previous_, nullptr); }
  PipeSignalIgnored(const PipeSignalIgnored&) = delete;
  PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

// The arguments that the application object keeps for its whole life: the
// program's, then "-platform" with the platforms to try when there are any.
class ApplicationArguments {
 protected:
  ApplicationArguments(int argc, char** argv, const std::string& platforms) {
    for (int i = 0; i < argc && argv && argv[i]; ++i) texts_.emplace_back(argv[i]);
    if (texts_.empty()) texts_.emplace_back("varno");
    if (!platforms.empty()) {
      texts_.emplace_back("-platform");
      texts_.push_back(platforms);
    }
    for (std::string& t : texts_) pointers_.push_back(t.data());
    pointers_.push_back(nullptr);
    count_ = static_cast<int>(texts_.size());
  }

  int count_ = 0;
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

class InstallerApplication : private ApplicationArguments, public QApplication {
 public:
  InstallerApplication(int argc, char** argv, const std::string& platforms)
      : ApplicationArguments(argc, argv, platforms), QApplication(count_, pointers_.data()) {}
};

}  // namespace

Problem CreateQtFrontEnd(int& argc, char** argv, const std::string& platforms,
                         std::unique_ptr<WindowSystemBase>* ui) {
  if (QCoreApplication::instance()) {
    *ui = std::make_unique<QtFrontEnd>();
    return Problem();
  }
  std::string asked = platforms;
  if (asked.empty()) {
    if (const char* named = std::getenv("QT_QPA_PLATFORM")) asked = named;
  }
  // Before the application object: the X11 class of the windows comes from
  // this name.
  QCoreApplication::setApplicationName("QV-INSTALLER");
  StartupMessages messages;
  std::unique_ptr<InstallerApplication> app;
  {
    PipeSignalIgnored noPipeSignal;
    app = std::make_unique<InstallerApplication>(
        argc, argv, asked.empty() ? std::string() : asked + ";" + kLastPlatform);
  }
  messages.Stop();
  if (!asked.empty()) {
    const std::vector<std::string> names = PlatformNames(asked);
    const std::string came = QGuiApplication::platformName().toStdString();
    if (std::find(names.begin(), names.end(), came) == names.end()) {
      const std::string why = messages.Text();
      return Problem::IoError("the window system cannot be set up (" + asked + ")" +
                              (why.empty() ? std::string() : ": " + why));
    }
  }
  messages.Replay();
  *ui = std::make_unique<QtFrontEnd>(std::move(app));
  return Problem();
}

}  // namespace varno
