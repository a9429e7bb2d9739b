// Installing a large distribution through the Qt front end on the offscreen
// platform against the silent front end, in the same run. Every block of
// the copy repaints the progress bar and pumps the queue, which the GUI
// must do without slowing the copy much: the goal is a ratio of at most
// 1.25.
//
//   gui_install_bench [--size-mb N] [--rounds R] [benchmark flags]
//
// The distribution (N MiB in files of 16 MiB, bytes that do not compress)
// is made once in a scratch folder; drive C: is emptied before each
// installation (not timed). A first installation of each kind warms the
// page cache.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "frontends/qt/qt_front_end.h"
#include "frontends/silent/silent_front_end.h"
#include "host/drive_map.h"
#include "host/fault_injection_host.h"
#include "host/posix_host.h"
#include "session/session.h"
#include "shell/program.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = std::size_t{16} << 20;

class NoStartHost : public FaultInjectionHost {
 public:
  using FaultInjectionHost::FaultInjectionHost;
  HostError StartProgram(std::string_view, std::string_view) override { return HostError::kNone; }
};

struct Bench {
  fs::path root, disk, driveC;
  std::vector<double> silent, qt;  // seconds per installation
};

void MakeDistribution(Bench& b, int sizeMb) {
  fs::create_directories(b.disk);
  std::string script =
      "[setup]\nPACKAGENAME,\"Bench 1.0\"\nCAPTIONNAME,Bench\nAPPNAME,Bench\n"
      "RELEASESTRING,1.0\nCOPYRIGHTSTR,\"(c) bench\"\n[disks]\n1,A:\\,\"Bench Disk\"\n"
      "[directories]\n0,C:\\BENCH\n[apps]\n";
  const int files = std::max(1, sizeMb / 16);
  std::vector<char> block(kFileBytes);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < files; ++i) {
    for (std::size_t k = 0; k + 8 <= block.size(); k += 8) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      std::memcpy(&block[k], &x, 8);
    }
    char name[32];
    std::snprintf(name, sizeof name, "FILE%03d.DAT", i);
    std::ofstream(b.disk / name, std::ios::binary).write(block.data(), block.size());
    script += "0,R,0,," + std::string(name) + ",,,,16384\n";
  }
  std::ofstream(b.disk / "VEVEDA2.INF") << script;
}

// Presses Enter in every dialog that waits and on every box: the default
// answers, as the silent front end gives them.
class AutoClicker {
 public:
  explicit AutoClicker(QtFrontEnd& ui) : ui_(ui) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }

 private:
  void Tick() {
    if (auto* box = dynamic_cast<QMessageBox*>(ui_.ActiveMessageBox())) {
      if (box->isVisible() && box->defaultButton()) box->defaultButton()->click();
      return;
    }
    if (!ui_.WaitsForUser() || ui_.WaitCount() == lastWait_) return;
    lastWait_ = ui_.WaitCount();
    if (QWidget* dialog = ui_.WidgetOf(ui_.ActiveDialog())) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(dialog, &press);
    }
  }
  QtFrontEnd& ui_;
  QTimer timer_;
  std::uint64_t lastWait_ = 0;
};

double Install(Bench& b, bool gui) {
  std::error_code ignored;
  fs::remove_all(b.driveC, ignored);
  fs::create_directories(b.driveC);
  DriveMap drives;
  drives.Set(1, b.disk.string());
  drives.Set(3, b.driveC.string());
  PosixHost posix(drives);
  NoStartHost host(posix);
  std::unique_ptr<WindowSystemBase> ui;
  std::unique_ptr<AutoClicker> clicker;
  if (gui) {
    auto qt = std::make_unique<QtFrontEnd>();
    clicker = std::make_unique<AutoClicker>(*qt);
    ui = std::move(qt);
  } else {
    SilentFrontEnd::Options options;
    ui = std::make_unique<SilentFrontEnd>(std::move(options));
  }
  Session session(*ui, host);
  SetSourceDirectory(session, "A:");
  const auto start = std::chrono::steady_clock::now();
  const int code = RunInstaller(session);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (code != 1) std::fprintf(stderr, "gui_install_bench: an installation failed (%d)\n", code);
  return seconds;
}

void Register(Bench& b, const char* name, bool gui, int rounds) {
  benchmark::RegisterBenchmark(name, [&b, gui](benchmark::State& state) {
    for (auto _ : state) {
      const double seconds = Install(b, gui);
      state.SetIterationTime(seconds);
      (gui ? b.qt : b.silent).push_back(seconds);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(b.disk / "FILE000.DAT")) *
                            static_cast<std::int64_t>(std::distance(
                                fs::directory_iterator(b.disk), fs::directory_iterator()) - 1));
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(rounds);
}

int Main(int argc, char** argv) {
  int sizeMb = 1024;
  int rounds = 3;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--size-mb") && i + 1 < argc) sizeMb = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else rest.push_back(argv[i]);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const testing::TempDirectory scratch(fs::temp_directory_path(), "varno-gui-bench-");
  Bench b;
  b.root = scratch.path();
  b.disk = b.root / "disk";
  b.driveC = b.root / "drive_c";
  const testing::ScopedUserDirectories user(scratch.path());
  if (!getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", b.root.c_str(), 1);

  QApplication::setApplicationName("QV-INSTALLER");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  std::fprintf(stderr, "making a distribution of %d MiB in %s\n", sizeMb, b.disk.c_str());
  MakeDistribution(b, sizeMb);
  Install(b, false);  // the page cache holds the distribution from here on
  Install(b, true);

  int restc = static_cast<int>(rest.size());
  benchmark::Initialize(&restc, rest.data());
  Register(b, "install/silent", false, rounds);
  Register(b, "install/qt_offscreen", true, rounds);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (!b.silent.empty() && !b.qt.empty()) {
    const double silent = *std::min_element(b.silent.begin(), b.silent.end());
    const double qt = *std::min_element(b.qt.begin(), b.qt.end());
    std::printf("best of %d: silent %.3f s, qt offscreen %.3f s, ratio %.3f (goal at most 1.25)\n",
                rounds, silent, qt, qt / silent);
  }
  return 0;
}

}  // namespace
}  // namespace varno

int main(int argc, char** argv) { return varno::Main(argc, argv); }
