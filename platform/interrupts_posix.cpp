// The POSIX handler of SIGINT, SIGTERM, SIGHUP and SIGPIPE: it unlinks the
// listed temporary files and ends the program by the same signal, so that a
// calling shell sees 128 + the signal number and a shell loop stops too.
#include "platform/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace platform {

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The programs write their outputs one after another; a few places spare.
constexpr std::size_t temporary_slots = 4;

// Lock-free, so that the handler reads each whole pointer or nothing.
static_assert(std::atomic<const char*>::is_always_lock_free);
std::atomic<const char*> temporaries[temporary_slots];

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : ending_signals) sigaddset(&set, number);
  return set;
}

// Async-signal-safe throughout: unlink, sigaction, sigprocmask, raise.
extern "C" void end_by_signal(int number) {
  for (std::atomic<const char*>& slot : temporaries)
    if (const char* path = slot.load()) ::unlink(path);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
  // The signal is blocked while its handler runs: let the raised one in now.
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(number);
}

// Only over the default action: an ignored signal (nohup, a parent that
// ignores SIGPIPE) stays ignored, and a handler of someone else stays.
void install_handlers() {
  struct sigaction action {};
  action.sa_handler = end_by_signal;
  action.sa_mask = ending_signal_set();  // one handler at a time
  for (int number : ending_signals) {
    struct sigaction old {};
    if (::sigaction(number, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
      ::sigaction(number, &action, nullptr);
  }
}

sigset_t held_from;  // the mask in force before the hold

}  // namespace

interrupts_held::interrupts_held() {
  const sigset_t set = ending_signal_set();
  ::sigprocmask(SIG_BLOCK, &set, &held_from);
}

interrupts_held::~interrupts_held() { ::sigprocmask(SIG_SETMASK, &held_from, nullptr); }

void remember_temporary(const std::string& path) {
  install_handlers();
  for (std::atomic<const char*>& slot : temporaries) {
    if (slot.load() == nullptr) {
      slot.store(path.c_str());
      return;
    }
  }
}

void forget_temporary(const std::string& path) {
  for (std::atomic<const char*>& slot : temporaries)
    if (slot.load() == path.c_str()) slot.store(nullptr);
}

}  // namespace platform
