// The varno program's windows where users meet them: on an X server (a
// private Xvfb) with a window manager (Openbox), the Qt front end on its
// xcb platform, driven with xdotool and read back with xprop, xwininfo and
// import. The main window is named for the product, dialogs follow it when
// it is dragged, and a narrow box shows its whole caption.
//
// Needs VARNO_TEST_DISPLAY (scripts/test sets it) as the sign that X tests
// may run, and Xvfb, Openbox, xdotool, the X utilities and ImageMagick;
// skips without them. Each test has an X server and a window manager of
// its own.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/host_files.h"
#include "support/temp_directory.h"
#include "support/x_display.h"

namespace varno::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const fs::path kSample = VARNO_SAMPLE_DIR;
constexpr const char* kClass = "QV-INSTALLER";

class X11WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* allowed = std::getenv("VARNO_TEST_DISPLAY");
    if (!allowed || !*allowed) {
      GTEST_SKIP() << "VARNO_TEST_DISPLAY is not set (scripts/test sets it)";
    }
    if (!ToolInstalled("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    std::string why;
    x_ = PrivateXServer::Start(true, scratch_.path(), &why, Screen());
    if (!x_) GTEST_SKIP() << why;
    runtime_ = scratch_.Subdirectory("runtime");
    fs::permissions(runtime_, fs::perms::owner_all);
    fs::create_directories(scratch_.path() + "/c");
  }
  void TearDown() override {
    varno_.reset();
    x_.reset();
  }
  const XDisplay& display() const { return x_->display(); }
  // The private X server's screen, "WIDTHxHEIGHT".
  virtual std::string Screen() const { return "1024x768"; }

  // Starts varno on the private display with the product in `source`, its
  // extras disk in drive B: unless `driveB` names another directory, with
  // `more` in its environment.
  void StartVarno(const std::string& source, const std::string& driveB = "",
                  const EnvironmentChanges& more = {}) {
    const std::string home = scratch_.Subdirectory("home");
    const std::string b = driveB.empty() ? (kSample / "disk2").string() : driveB;
    EnvironmentChanges environment{{"DISPLAY", display().name()},
                                   {"WAYLAND_DISPLAY", std::nullopt},
                                   {"QT_QPA_PLATFORM", std::nullopt},
                                   {"XDG_RUNTIME_DIR", runtime_},
                                   {"HOME", home},
                                   {"XDG_CONFIG_HOME", home + "/.config"},
                                   {"XDG_DATA_HOME", home + "/.local/share"},
                                   {"LSAN_OPTIONS", "suppressions=" VARNO_X11_LEAK_SUPPRESSIONS}};
    environment.insert(environment.end(), more.begin(), more.end());
    varno_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VARNO_BINARY, "--drive", "A=" + (kSample / "disk1").string(),
                                 "--drive", "B=" + b, "--drive",
                                 "C=" + scratch_.path() + "/c", "--source", source},
        environment, Output());
    ASSERT_TRUE(varno_->Started());
  }
  std::string Output() const { return scratch_.path() + "/varno.txt"; }
  std::string Said() const { return ReadHostFile(Output()); }

  // The window of varno's with this title, once it is mapped.
  unsigned long Await(const std::string& title, unsigned long other = 0) {
    unsigned long found = 0;
    WaitUntil([&] {
      for (unsigned long id : display().WindowsOfClass(kClass)) {
        if (id != other && display().Property(id, "_NET_WM_NAME") == "\"" + title + "\"") {
          found = id;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  // Where the window is; a window that is gone is nowhere, far off the
  // screen, so that it never stands where a test looks for it.
  XGeometry Where(unsigned long window) const {
    return display().Geometry(window).value_or(XGeometry{-100000, -100000, 0, 0});
  }
  // Where a phase dialog belongs: its bottom on the main window's bottom,
  // (W + 1) / 40 from its right edge. False while either is not on screen.
  bool AtBottomRight(unsigned long dialog, unsigned long main) const {
    const std::optional<XGeometry> d = display().Geometry(dialog), m = display().Geometry(main);
    return d && m && d->bottom() == m->bottom() &&
           m->right() - d->right() == (m->width + 1) / 40;
  }
  // A box's centre on the main window's (to the pixel that halving loses).
  bool CentredOver(unsigned long box, unsigned long main) const {
    const std::optional<XGeometry> b = display().Geometry(box), m = display().Geometry(main);
    return b && m && std::abs((b->x + b->width / 2) - (m->x + m->width / 2)) <= 1 &&
           std::abs((b->y + b->height / 2) - (m->y + m->height / 2)) <= 1;
  }

  // The window with its frame inside a screen `width` by `height`: nothing
  // of it cut off, its title bar where it can be grabbed.
  ::testing::AssertionResult Inside(unsigned long window, int width, int height) const {
    const std::optional<XGeometry> client = display().Geometry(window);
    const std::optional<XGeometry> frame = display().Geometry(display().TopFrame(window));
    if (!client || !frame) return ::testing::AssertionFailure() << "it is not on the screen";
    if (frame->x < 0 || frame->y < 0 || frame->right() > width || frame->bottom() > height) {
      return ::testing::AssertionFailure()
             << "its frame is at " << frame->x << "," << frame->y << ", " << frame->width << "x"
             << frame->height;
    }
    return ::testing::AssertionSuccess();
  }

  // The window a dialog belongs to (WM_TRANSIENT_FOR), 0 when none.
  unsigned long OwnerOf(unsigned long dialog) const {
    const std::string owner =
        display().Tool({"xprop", "-id", std::to_string(dialog), "WM_TRANSIENT_FOR"});
    const std::size_t at = owner.find("0x");
    return at == std::string::npos ? 0 : std::strtoul(owner.c_str() + at, nullptr, 16);
  }
  void Keys(unsigned long window, const std::string& key) {
    display().Tool({"xdotool", "windowactivate", "--sync", std::to_string(window)});
    display().Tool({"xdotool", "key", "--clearmodifiers", key});
  }

  TempDirectory scratch_;
  std::string runtime_;
  std::unique_ptr<PrivateXServer> x_;
  std::unique_ptr<ChildProcess> varno_;
};


// The title bar names the product as the window paints it; the X11 class,
// by which other programs find the installer, stays QV-INSTALLER.
TEST_F(X11WindowTest, MainWindowIsNamedForTheProductAndKeepsItsClass) {
  StartVarno((kSample / "disk1").string());
  const unsigned long main = Await("Tallybird Installation");
  ASSERT_NE(main, 0u) << Said();
  EXPECT_EQ(display().Property(main, "WM_CLASS"), "\"varno\", \"QV-INSTALLER\"");
  EXPECT_EQ(display().Property(main, "WM_NAME"), "\"Tallybird Installation\"");
}

// The user drags the main window by its title bar while dialog 200 is
// open, and the window manager moves it while dialog 700 and then the exit
// question are open: each follows, and dialog 700, opened after the drag,
// comes up against the window where it is.
TEST_F(X11WindowTest, DialogsFollowTheMainWindowTheUserDrags) {
  StartVarno((kSample / "disk1").string());
  const unsigned long destination = Await("Tallybird 1.0");
  ASSERT_NE(destination, 0u) << Said();
  const unsigned long main = OwnerOf(destination);
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(WaitUntil([&] { return AtBottomRight(destination, main); }));

  // Drag by the title bar (the frame's title lies above the client), in
  // steps, as a hand moves.
  const XGeometry start = Where(main);
  const int grabX = start.x + start.width / 2, grabY = start.y - 8;
  const int dx = 40 - start.x, dy = 60 - start.y;
  std::vector<std::string> drag = {"xdotool", "mousemove", std::to_string(grabX),
                                   std::to_string(grabY), "sleep", "0.2", "mousedown", "1",
                                   "sleep", "0.2"};
  for (int step = 1; step <= 4; ++step) {
    for (const std::string& word :
         {std::string("mousemove"), std::to_string(grabX + dx * step / 4),
          std::to_string(grabY + dy * step / 4), std::string("sleep"), std::string("0.05")}) {
      drag.push_back(word);
    }
  }
  drag.insert(drag.end(), {"sleep", "0.2", "mouseup", "1"});
  display().Tool(drag);
  XGeometry dragged = start;
  ASSERT_TRUE(WaitUntil([&] {
    const XGeometry now = Where(main);
    const bool settled =
        now.width > 0 && now.x == dragged.x && now.y == dragged.y && now.x != start.x;
    dragged = now;
    return settled;
  })) << "the drag did not move the main window";
  EXPECT_TRUE(WaitUntil([&] { return AtBottomRight(destination, main); }))
      << "dialog 200 stayed at " << Where(destination).x << "," << Where(destination).y
      << ", the main window is at " << dragged.x << "," << dragged.y;

  Keys(destination, "Return");  // Continue
  const unsigned long components = Await("Tallybird 1.0", destination);
  ASSERT_NE(components, 0u) << Said();
  EXPECT_TRUE(WaitUntil([&] { return AtBottomRight(components, main); }))
      << "dialog 700 opened at " << Where(components).x << "," << Where(components).y
      << ", the main window is at " << Where(main).x << "," << Where(main).y;

  display().Tool({"xdotool", "windowmove", std::to_string(main), "300", "200"});
  ASSERT_TRUE(WaitUntil([&] { return Where(main).x == 300 && Where(main).y == 200; }));
  EXPECT_TRUE(WaitUntil([&] { return AtBottomRight(components, main); }))
      << "dialog 700 stayed at " << Where(components).x << "," << Where(components).y;

  Keys(components, "Escape");  // the exit question
  const unsigned long question = Await("Installation");
  ASSERT_NE(question, 0u) << Said();
  auto centred = [&] { return CentredOver(question, main); };
  EXPECT_TRUE(WaitUntil(centred));
  display().Tool({"xdotool", "windowmove", std::to_string(main), "100", "120"});
  ASSERT_TRUE(WaitUntil([&] { return Where(main).x == 100 && Where(main).y == 120; }));
  EXPECT_TRUE(WaitUntil(centred)) << "the box stayed at " << Where(question).x << ","
                                  << Where(question).y;

  Keys(question, "Return");  // Yes
  EXPECT_EQ(varno_->Wait(seconds(20)), 0) << Said();
}

// At twice the scale on a small screen the windows, sized from the font,
// would not fit: each is on the screen whole, title bar included, from the
// main window to the exit question.
class SmallScreenTest : public X11WindowTest {
 protected:
  std::string Screen() const override { return "800x600"; }
};

TEST_F(SmallScreenTest, AtTwiceTheScaleEveryWindowStaysOnASmallScreen) {
  constexpr int kWidth = 800, kHeight = 600;
  StartVarno((kSample / "disk1").string(), scratch_.Subdirectory("no-extras"),
             {{"QT_SCALE_FACTOR", "2"}});
  auto check = [&](unsigned long window, const char* what) {
    ASSERT_NE(window, 0u) << what << ": " << Said();
    WaitUntil([&] { return bool(Inside(window, kWidth, kHeight)); }, seconds(5));
    EXPECT_TRUE(Inside(window, kWidth, kHeight)) << what;
  };
  const unsigned long main = Await("Tallybird Installation");
  check(main, "the main window");
  const unsigned long destination = Await("Tallybird 1.0");
  check(destination, "dialog 200");
  Keys(destination, "Return");
  const unsigned long components = Await("Tallybird 1.0", destination);
  check(components, "dialog 700");
  Keys(components, "Return");
  const unsigned long prompt = Await("Install");  // the extras disk is asked for
  check(prompt, "dialog 100");
  check(Await("Tallybird 1.0", components), "dialog 800");
  Keys(prompt, "Escape");
  const unsigned long question = Await("Installation");
  check(question, "the exit question");
  Keys(question, "Return");
  EXPECT_EQ(varno_->Wait(seconds(20)), 0) << Said();
}

// The component list shows which line the keyboard is on: Down and Up
// move a mark that Space would toggle, so each changes what dialog 700
// shows (the selection itself stays as it was).
TEST_F(X11WindowTest, TheComponentListMarksTheKeyboardLine) {
  StartVarno((kSample / "disk1").string());
  const unsigned long destination = Await("Tallybird 1.0");
  ASSERT_NE(destination, 0u) << Said();
  Keys(destination, "Return");
  const unsigned long components = Await("Tallybird 1.0", destination);
  ASSERT_NE(components, 0u) << Said();
  display().Tool({"xdotool", "windowactivate", "--sync", std::to_string(components)});
  auto shot = [&] {
    return display().Tool({"import", "-window", std::to_string(components), "-depth", "8",
                           "rgb:-"});
  };
  // Once painted, the dialog looks the same from one look to the next.
  std::string shown = shot();
  ASSERT_TRUE(WaitUntil([&] {
    const std::string now = shot();
    const bool settled = !now.empty() && now == shown;
    shown = now;
    return settled;
  }));
  for (const char* key : {"Down", "Up"}) {
    SCOPED_TRACE(key);
    Keys(components, key);
    EXPECT_TRUE(WaitUntil([&] { return shot() != shown; }, seconds(5)))
        << "the key changed nothing on the screen";
    shown = shot();
  }
  Keys(components, "Escape");
  const unsigned long question = Await("Installation");
  ASSERT_NE(question, 0u) << Said();
  Keys(question, "Return");
  EXPECT_EQ(varno_->Wait(seconds(20)), 0) << Said();
}

// A service manager's stop, or a user's kill, while the copy waits for its
// user (the disk prompt; the question whether the disk is in): the first
// SIGTERM ends the wait as Cancel and Yes would, and varno ends with
// "not installed".
TEST_F(X11WindowTest, ASignalEndsAWaitOfTheCopyAtOnce) {
  struct Case {
    const char* name;
    bool continueFirst;  // Continue at the disk prompt: the question comes
    const char* waiting;  // the title of what waits
  } cases[] = {
      {"the disk prompt", false, "Install"},
      {"the verification question", true, "Installation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string empty = scratch_.Subdirectory(std::string("empty-") + c.name);
    fs::remove_all(scratch_.path() + "/c");  // nothing to ask about overwriting
    fs::create_directories(scratch_.path() + "/c");
    StartVarno((kSample / "disk1").string(), empty);
    const unsigned long destination = Await("Tallybird 1.0");
    ASSERT_NE(destination, 0u) << Said();
    Keys(destination, "Return");
    const unsigned long components = Await("Tallybird 1.0", destination);
    ASSERT_NE(components, 0u) << Said();
    Keys(components, "Return");
    const unsigned long prompt = Await("Install");
    ASSERT_NE(prompt, 0u) << Said();
    if (c.continueFirst) {
      Keys(prompt, "Return");
      ASSERT_NE(Await("Installation"), 0u) << Said();
    }
    ASSERT_TRUE(varno_->Running()) << Said();
    kill(varno_->pid(), SIGTERM);
    EXPECT_EQ(varno_->Wait(seconds(10)), 0) << c.waiting << " still waits: " << Said();
    EXPECT_NE(Said().find("stopped by signal 15"), std::string::npos) << Said();
    varno_.reset();
  }
}

// The columns of an RGB image that differ from the background at the left
// edge of their row: the caption's ink.
std::vector<bool> InkColumns(const std::string& rgb, int width, int height) {
  std::vector<bool> ink(static_cast<std::size_t>(width), false);
  auto at = [&](int x, int y, int c) {
    return static_cast<unsigned char>(rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]);
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        if (std::abs(at(x, y, c) - at(0, y, c)) > 40) ink[x] = true;
      }
    }
  }
  return ink;
}

// Openbox centres a caption that fits in its title bar's label, and cuts
// one that does not with an ellipsis that fills the label to its ends. A
// narrow box ("Error !" over "Bad INF file", shown before the main window)
// must leave room on both sides of its caption.
TEST_F(X11WindowTest, NarrowBoxShowsItsWholeCaption) {
  const std::string bad = scratch_.Subdirectory("bad");
  WriteHostFile(bad + "/VEVEDA2.INF", "[setup]\nnothing here\n");
  StartVarno(bad);
  const unsigned long box = Await("Error !");
  ASSERT_NE(box, 0u) << Said();
  // The label: the widest window of the frame's title bar.
  auto widestBar = [&](unsigned long parent) {
    std::pair<unsigned long, XGeometry> best{0, {}};
    for (const auto& [id, g] : display().Children(parent)) {
      if (g.height >= 10 && g.height <= 30 && g.width > best.second.width) best = {id, g};
    }
    return best;
  };
  const auto title = widestBar(display().TopFrame(box));
  ASSERT_NE(title.first, 0u) << "no title bar: is a window manager running?";
  const auto label = widestBar(title.first);
  ASSERT_NE(label.first, 0u);
  const int w = label.second.width, h = label.second.height;
  const std::string rgb =
      display().Tool({"import", "-window", std::to_string(label.first), "-depth", "8", "rgb:-"});
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w) * h * 3);
  const std::vector<bool> ink = InkColumns(rgb, w, h);
  int left = 0, right = 0;
  while (left < w && !ink[left]) ++left;
  while (right < w && !ink[w - 1 - right]) ++right;
  ASSERT_LT(left, w) << "the caption drew nothing";
  EXPECT_GE(left, 5) << "the caption fills its label of " << w << " pixels: it was cut";
  EXPECT_GE(right, 5) << "the caption fills its label of " << w << " pixels: it was cut";

  Keys(box, "Return");
  EXPECT_EQ(varno_->Wait(seconds(20)), 0) << Said();
}

}  // namespace
}  // namespace varno::testing
