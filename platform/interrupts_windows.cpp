// The Windows console handler: Ctrl-C, Ctrl-Break and a closed console
// window delete the listed temporary files, and the default handler then
// ends the program. It runs on a thread of its own, so a lock stands in
// for blocking signals.
#include "platform/interrupts.h"
#include "platform/wide_text_windows.h"

#include <windows.h>

#include <array>
#include <cstddef>

namespace platform {

namespace {

// The programs write their outputs one after another; a few places spare.
constexpr std::size_t temporary_slots = 4;

SRWLOCK lock = SRWLOCK_INIT;
std::array<std::wstring, temporary_slots> temporaries;
bool handler_installed = false;

BOOL WINAPI end_by_console_event(DWORD) {
  // The lock is kept: the program ends before its main thread could rename
  // a file that is being deleted. The temporary file is open with
  // FILE_SHARE_DELETE; it goes when its handle closes at the end.
  AcquireSRWLockExclusive(&lock);
  for (const std::wstring& path : temporaries)
    if (!path.empty()) DeleteFileW(path.c_str());
  return FALSE;  // on to the default handler, which ends the program
}

}  // namespace

interrupts_held::interrupts_held() { AcquireSRWLockExclusive(&lock); }

interrupts_held::~interrupts_held() { ReleaseSRWLockExclusive(&lock); }

void remember_temporary(const std::string& path) {
  if (!handler_installed) handler_installed = SetConsoleCtrlHandler(end_by_console_event, TRUE) != 0;
  for (std::wstring& slot : temporaries) {
    if (slot.empty()) {
      slot = wide(path);
      return;
    }
  }
}

void forget_temporary(const std::string& path) {
  const std::wstring name = wide(path);
  for (std::wstring& slot : temporaries)
    if (slot == name) slot.clear();
}

}  // namespace platform
