// setup.exe: shows the loading dialog while it expands the Windows installer
// into the Windows directory, starts it, polls every 5 seconds until the
// installer's window has gone, deletes the copy and ends.  A second start
// while the installer runs only brings the installer to the front.

#include <windows.h>

#include "setup/setup_logic.h"
#include "setup/setup_resource.h"
#include "setup/setup_win32.h"

namespace varno::setup {
namespace {

// What the invisible window's poll needs; it lives in WinMain's frame and
// the window reaches it through its user data.
struct WaitState {
  UINT_PTR TimerID = 0;
  DWORD startTick = 0;
  InstallerWait wait{true};
};

bool InstallerWindowExists() { return FindWindowA(INSTALLER_CLASS_NAME, nullptr) != nullptr; }

}  // namespace

int AppliAlreadyRun() {
  HWND installer = FindWindowA(INSTALLER_CLASS_NAME, nullptr);
  if (installer == nullptr) return 0;
  HWND popup = GetLastActivePopup(installer);
  BringWindowToTop(popup);
  if (IsIconic(popup)) ShowWindow(popup, SW_RESTORE);
  return 1;
}

INT_PTR CALLBACK WaitProc(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The copy runs here, so the dialog is painted once before it and stays
    // up exactly as long as it takes.
    CenterWindow(dialog);
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    EndDialog(dialog, MainFunction(reinterpret_cast<char*>(lparam)));
  }
  return FALSE;
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wparam, lparam);
  auto* state = reinterpret_cast<WaitState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (wparam != kPollTimerId || state == nullptr) return 0;
  if (state->wait.Ended(InstallerWindowExists(), GetTickCount() - state->startTick)) {
    KillTimer(window, state->TimerID);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DeleteInstallerCopy();
    PostQuitMessage(0);
  }
  return 0;
}

void CenterWindow(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  MoveWindow(window, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
             (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, FALSE);
}

}  // namespace varno::setup

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  using namespace varno::setup;
  if (AppliAlreadyRun()) return 0;
  // One loader at a time: a second one started while the first is still
  // copying or starting the installer (its window not yet up) would
  // overwrite the program file the first one is about to run.
  HANDLE onlyLoader = CreateMutexA(nullptr, FALSE, "varno-setup-loader");
  if (onlyLoader != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(onlyLoader);
    return 0;
  }

  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WndProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = WND_CLASS_NAME;
  if (!RegisterClassA(&windowClass)) return 0;
  HWND window = CreateWindowA(WND_CLASS_NAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, instance,
                              nullptr);
  if (window == nullptr) return 0;

  char commandLine[kTextSize];
  if (DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_LOADING), nullptr, WaitProc,
                      reinterpret_cast<LPARAM>(commandLine)) != 1) {
    return 0;
  }

  WaitState state;
  state.startTick = GetTickCount();
  bool started = WinExec(commandLine, static_cast<UINT>(show)) >= 32;
  if (!started) Error(IDS_FILES_MISSING);
  state.wait = InstallerWait(started);
  // WinExec returns once the installer waits for input, often with its
  // window up: a window that short-lived still counts as seen.
  state.wait.Look(InstallerWindowExists());

  // Without the timer the wait would never end: report it and take the
  // copy away again.
  state.TimerID = SetTimer(window, kPollTimerId, kPollPeriodMs, nullptr);
  if (state.TimerID == 0) {
    Error(IDS_NO_MEMORY);
    DeleteInstallerCopy();
    return 0;
  }
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
