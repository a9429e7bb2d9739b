// A message box's caption on Wayland, where Qt draws the title bar itself
// (client-side decorations): on a headless weston, the varno program's box
// is read back from a screenshot, and its caption must stand whole in the
// bar, centred as the decoration centres a caption that fits.
//
// Needs VARNO_TEST_DISPLAY (scripts/test sets it) as the sign that display
// tests may run, and weston, weston-screenshooter and ImageMagick; skips
// without them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/host_files.h"
#include "support/temp_directory.h"
#include "support/x_display.h"

namespace varno::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// A screenshot as rows of RGB bytes.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  int Channel(int x, int y, int c) const {
    return static_cast<unsigned char>(rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]);
  }
  bool Light(int x, int y) const {
    const int r = Channel(x, y, 0), g = Channel(x, y, 1), b = Channel(x, y, 2);
    return r >= 230 && g >= 230 && b >= 230 && std::abs(r - g) < 6 && std::abs(g - b) < 6;
  }
};

// Where a box's caption stands in its title bar, from the screenshot: the
// box is the light area below the compositor's panel; the bar is its top
// `bar` rows; the ink in the bar falls into runs, the last three of them
// the bar's buttons and those before them the caption.
struct CaptionPlace {
  bool found = false;
  int frameLeft = 0, frameRight = 0;  // the box, inclusive
  int captionLeft = 0, captionRight = 0;
};

CaptionPlace FindCaption(const Picture& p, int panel, int bar) {
  CaptionPlace place;
  int top = -1, left = p.width, right = -1;
  for (int y = panel; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!p.Light(x, y)) continue;
      if (top < 0) top = y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (top < 0 || right - left < 40) return place;
  // The ink of the bar's rows, against the box's own colour.
  std::vector<bool> ink(static_cast<std::size_t>(p.width), false);
  for (int y = top + 3; y < top + bar - 3 && y < p.height; ++y) {
    for (int x = left + 3; x <= right - 3; ++x) {
      for (int c = 0; c < 3; ++c) {
        if (std::abs(p.Channel(x, y, c) - p.Channel(left + 3, top + 2, c)) > 30) ink[x] = true;
      }
    }
  }
  std::vector<std::pair<int, int>> runs;  // [first, last] columns, gaps of 4 or more between
  for (int x = left; x <= right; ++x) {
    if (!ink[x]) continue;
    if (!runs.empty() && x - runs.back().second <= 4) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  if (runs.size() < 4) return place;
  place.found = true;
  place.frameLeft = left;
  place.frameRight = right;
  place.captionLeft = runs.front().first;
  place.captionRight = runs[runs.size() - 4].second;
  return place;
}

std::optional<Picture> Screenshot(const std::string& scratch, const std::string& runtime,
                                  const std::string& socket) {
  const std::string folder = scratch + "/shots";
  fs::remove_all(folder);
  fs::create_directories(folder);
  int status = -1;
  RunTool({"sh", "-c", "cd '" + folder + "' && exec weston-screenshooter"},
          {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", socket}}, &status);
  for (const auto& e : fs::directory_iterator(folder)) {
    Picture p;
    std::istringstream size(
        RunTool({"convert", e.path().string(), "-format", "%w %h", "info:"}, {}));
    size >> p.width >> p.height;
    p.rgb = RunTool({"convert", e.path().string(), "-depth", "8", "rgb:-"}, {});
    if (p.width > 0 && p.rgb.size() == static_cast<std::size_t>(p.width) * p.height * 3) return p;
  }
  return std::nullopt;
}

TEST(WaylandCaption, ABoxShowsItsWholeCaption) {
  const char* allowed = std::getenv("VARNO_TEST_DISPLAY");
  if (!allowed || !*allowed) GTEST_SKIP() << "VARNO_TEST_DISPLAY is not set (scripts/test sets it)";
  for (const char* tool : {"weston", "weston-screenshooter", "convert"}) {
    if (!ToolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  TempDirectory scratch;
  const std::string runtime = scratch.Subdirectory("runtime");
  fs::permissions(runtime, fs::perms::owner_all);
  const std::string socket = "varno-caption-" + std::to_string(getpid());
  // --debug lets the screenshooter in.
  ChildProcess weston({"weston", "--backend=headless-backend.so", "--use-pixman",
                       "--idle-time=0", "--socket=" + socket, "--debug"},
                      {{"XDG_RUNTIME_DIR", runtime}}, scratch.path() + "/weston.log");
  ASSERT_TRUE(weston.Started());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(runtime + "/" + socket); }))
      << ReadHostFile(scratch.path() + "/weston.log");

  // A script that does not load: "Bad INF file" under "Error !", before
  // any other window.
  const std::string bad = scratch.Subdirectory("bad");
  WriteHostFile(bad + "/VEVEDA2.INF", "[setup]\nnothing here\n");
  const std::string home = scratch.Subdirectory("home");
  ChildProcess varno({VARNO_BINARY, "--drive", "C=" + scratch.Subdirectory("c"), "--source", bad},
                     {{"XDG_RUNTIME_DIR", runtime},
                      {"WAYLAND_DISPLAY", socket},
                      {"DISPLAY", std::nullopt},
                      {"QT_QPA_PLATFORM", std::nullopt},
                      {"HOME", home},
                      {"XDG_CONFIG_HOME", home + "/.config"},
                      {"XDG_DATA_HOME", home + "/.local/share"}},
                     scratch.path() + "/varno.txt");
  ASSERT_TRUE(varno.Started());

  // Qt's decoration: a 30-pixel bar; weston's panel: the top 32 rows.
  constexpr int kPanel = 40, kBar = 30;
  // Centred as a caption that fits is (to a pixel or two of rounding): one
  // cut short by the buttons ends early, and its ink leans left. Middles
  // are compared doubled, in whole pixels. The box learns the bar's height
  // only once it is shown and widens then, so a loaded machine may show it
  // narrow first: what counts is the box it settles as, seen alike twice.
  const auto centred = [](const CaptionPlace& p) {
    return std::abs((p.frameLeft + p.frameRight) - (p.captionLeft + p.captionRight)) <= 5;
  };
  CaptionPlace place, before;
  bool seen = false;
  const bool settled = WaitUntil(
      [&] {
        const std::optional<Picture> shot = Screenshot(scratch.path(), runtime, socket);
        if (!shot) return false;
        place = FindCaption(*shot, kPanel, kBar);
        seen = seen || place.found;
        const bool same = place.found && before.found && place.frameLeft == before.frameLeft &&
                          place.frameRight == before.frameRight &&
                          place.captionRight == before.captionRight;
        before = place;
        return same && centred(place);
      },
      seconds(30));
  ASSERT_TRUE(seen) << "no box on the screen: " << ReadHostFile(scratch.path() + "/varno.txt");
  EXPECT_TRUE(settled) << "the caption stands at " << place.captionLeft << ".."
                       << place.captionRight << " in a box at " << place.frameLeft << ".."
                       << place.frameRight << ": it was cut";
  varno.Stop();
}

}  // namespace
}  // namespace varno::testing
