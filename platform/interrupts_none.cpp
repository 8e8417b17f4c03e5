// WebAssembly has no signals: nothing ends the program from outside.
#include "platform/interrupts.h"

namespace platform {

interrupts_held::interrupts_held() = default;
interrupts_held::~interrupts_held() = default;
void remember_temporary(const std::string&) {}
void forget_temporary(const std::string&) {}

}  // namespace platform
