// A stand-in for the Windows installer, started by setup.exe in the Wine
// test.  It records what it sees in the log file named by the environment
// variable VARNO_TEST_INSTALLER_LOG, one line each:
//   command <its command line>     at its start
//   window                         once its "QV-INSTALLER" window exists
//   restored                       when someone restored it from minimised
//   end                            just before it exits
// It runs its message loop at once but creates its window only after
// VARNO_TEST_INSTALLER_DELAY_MS (so a program that waits for it to be ready
// for input still returns before the window exists), shows the window
// minimised, and closes it when the file named by VARNO_TEST_INSTALLER_QUIT
// appears (or 40 seconds after its start).

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

constexpr UINT_PTR kQuitPollTimer = 1;
constexpr UINT kQuitPollMs = 100;
constexpr DWORD kLifetimeMs = 40000;

std::string Environment(const char* name) {
  char value[1024];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void Log(const std::string& line) {
  std::string path = Environment("VARNO_TEST_INSTALLER_LOG");
  if (path.empty()) return;
  HANDLE log = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  std::string record = line + "\n";
  DWORD written = 0;
  WriteFile(log, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(log);
}

struct State {
  HINSTANCE instance = nullptr;
  std::string quit_file;
  DWORD start = 0;
  bool minimised = false;
};
State state;

LRESULT CALLBACK InstallerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

LRESULT CALLBACK InstallerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (wparam == SIZE_MINIMIZED) {
        state.minimised = true;
      } else if (wparam == SIZE_RESTORED && state.minimised) {
        state.minimised = false;
        Log("restored");
      }
      return 0;
    case WM_TIMER: {
      bool asked = !state.quit_file.empty() &&
                   GetFileAttributesA(state.quit_file.c_str()) != INVALID_FILE_ATTRIBUTES;
      if (asked || GetTickCount() - state.start > kLifetimeMs) DestroyWindow(window);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

void CALLBACK CreateInstallerWindow(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  HWND window = CreateWindowA("QV-INSTALLER", "Test installer", WS_OVERLAPPEDWINDOW, 100, 100,
                              320, 200, nullptr, nullptr, state.instance, nullptr);
  if (window == nullptr) {
    PostQuitMessage(1);
    return;
  }
  ShowWindow(window, SW_SHOWMINIMIZED);
  SetTimer(window, kQuitPollTimer, kQuitPollMs, nullptr);
  Log("window");
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  state.instance = instance;
  state.start = GetTickCount();
  state.quit_file = Environment("VARNO_TEST_INSTALLER_QUIT");
  Log(std::string("command ") + GetCommandLineA());

  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = InstallerProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = "QV-INSTALLER";
  if (!RegisterClassA(&window_class)) return 1;
  UINT delay = static_cast<UINT>(std::atoi(Environment("VARNO_TEST_INSTALLER_DELAY_MS").c_str()));
  SetTimer(nullptr, 0, delay > 0 ? delay : 1, CreateInstallerWindow);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  Log("end");
  return 0;
}
