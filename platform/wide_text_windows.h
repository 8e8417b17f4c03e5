// Names between the programs' UTF-8 and the wide characters of Windows.
#pragma once

#include <string>

namespace platform {

std::wstring wide(const std::string& text);
std::string utf8(const wchar_t* text);

}  // namespace platform
