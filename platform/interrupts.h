// Removal of the temporary files of unfinished outputs when a signal (or on
// Windows a console event) ends the program: an interrupted run leaves
// nothing behind, and the program still ends as that signal says.
#pragma once

#include <string>

namespace platform {

// While a value lives, an ending signal waits (POSIX: it is blocked;
// Windows: the console handler waits), so that a temporary file and the
// list of those to remove change together: a signal never finds a file
// created but not yet listed, nor a name that a rename has just made the
// output's. Holds do not nest.
class interrupts_held {
 public:
  interrupts_held();
  ~interrupts_held();
  interrupts_held(const interrupts_held&) = delete;
  interrupts_held& operator=(const interrupts_held&) = delete;
};

// Lists `path` for removal by an ending signal, or takes it off the list.
// Called while interrupts are held; `path` must stay unchanged until it is
// forgotten, as the handler reads it in place. Each call installs the
// handlers where a signal has its default action (one ignored, as under
// nohup, stays ignored).
void remember_temporary(const std::string& path);
void forget_temporary(const std::string& path);

}  // namespace platform
