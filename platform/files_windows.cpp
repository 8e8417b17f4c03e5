// Windows versions of the shared file and terminal calls. Names arrive in
// UTF-8 and reach the system as wide characters.
#include "platform/files.h"
#include "platform/files_system.h"
#include "platform/interrupts.h"
#include "platform/wide_text_windows.h"

#include <windows.h>  // before the other system headers, which need its types

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <random>

namespace platform {

namespace {

constexpr int temporary_name_tries = 100;

// The handle still belongs to the stream, so callers must not close it.
HANDLE handle_of(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

// The file information of a regular file (no directory, device or pipe).
bool regular_file_information(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
  // A directory's handle is of the disk type too, hence the attribute test at the end.
  // `information` may be used only when this returns true.
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(handle, &information) && !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<file_identity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!regular_file_information(handle, information)) return std::nullopt;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. A
  // high half of 1 and a low half of 5 give 0x100000005.
  return file_identity{information.dwVolumeSerialNumber,
                       std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

// An existing name opened only to look at it.
HANDLE open_to_inspect(const std::wstring& name) {
  // Asking for no access and sharing everything lets this succeed while another program has the
  // file open. A directory can be opened only with the backup flag.
  return CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::wstring random_suffix() {
  static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  // Counted in characters, not bytes: 36 letters and the terminating zero make 37, so the last
  // index is 35.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters / sizeof *letters - 2);
  std::wstring suffix(6, L' ');
  for (wchar_t& c : suffix) c = letters[pick(source)];
  return suffix;
}

// Creates a new file ".NAME.XXXXXX" beside `target`; CREATE_NEW makes sure
// it is no file that was there before.
std::FILE* create_temporary(const std::wstring& target, std::wstring& temporary) {
  // The colon counts as a separator for names such as "C:out.mzt", whose leaf starts at index 2.
  // For "dir\out.mzt" the leaf starts at 4, giving "dir\.out.mzt." and the suffix. Without a
  // separator the whole name is the leaf.
  const std::size_t slash = target.find_last_of(L"\\/:");
  const std::size_t leaf_at = slash == std::wstring::npos ? 0 : slash + 1;
  for (int attempt = 0; attempt < temporary_name_tries; ++attempt) {
    temporary = target.substr(0, leaf_at) + L"." + target.substr(leaf_at) + L"." + random_suffix();
    // Shared for deletion alone: the console handler deletes it while open.
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // Only a taken name is worth another try; a missing folder or a refusal would fail the same
      // way each time.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    // From here the descriptor owns the handle: closing it closes the handle. When this call fails
    // the handle is still separate and is closed by itself.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(handle);
      DeleteFileW(temporary.c_str());
      return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    // The new file is removed here because the caller learns of no name to clean up when it gets a
    // null stream.
    if (!stream) {
      _close(fd);
      DeleteFileW(temporary.c_str());
    }
    return stream;
  }
  return nullptr;
}

}  // namespace

std::wstring wide(const std::string& text) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered before the
  // call.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The first call only measures and the second fills. With an explicit length no terminating zero
  // is counted; a failed measurement gives an empty result.
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), units);
  return result;
}

std::string utf8(const wchar_t* text) {
  // The length -1 makes the count include the terminating zero: "AB" measures 3, empty text 1 and
  // a failure 0, so both of the last give an empty string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.pop_back();  // the terminating zero
  return result;
}

std::vector<std::string> arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  // The fallback keeps the narrow arguments as the runtime passed them, which need not be UTF-8.
  if (!wide_arguments) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back(utf8(wide_arguments[i]));
  // The array and its strings are one block, freed by this single call once they have been copied.
  LocalFree(wide_arguments);
  return result;
}

std::optional<std::string> arguments_codeset() { return "UTF-8"; }

open_result open_input_file(const std::string& name, std::FILE*& stream) {
  stream = _wfopen(wide(name).c_str(), L"rb");
  if (stream) return open_result::opened;
  // A directory does not open as a file; it is no input, as elsewhere.
  const DWORD attributes = GetFileAttributesW(wide(name).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return open_result::cannot_read;
  return open_result::cannot_open;
}

bool is_directory(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(wide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<file_identity> identify(std::FILE* stream) { return identity_of(handle_of(stream)); }

std::optional<file_identity> identify(const std::string& name) {
  // Opened without following up on access rights, so a file that may not be read can still be
  // recognized.
  HANDLE handle = open_to_inspect(wide(name));
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<file_identity> named = identity_of(handle);
  CloseHandle(handle);
  return named;
}

namespace {

// Windows itself tells a missing file from a missing folder, so no separate look at the folder is
// needed as on POSIX. A file that another program holds open without sharing counts as permission
// denied.
open_problem problem_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return open_problem::no_such_file;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return open_problem::no_folder;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return open_problem::permission_denied;
    case ERROR_WRITE_PROTECT: return open_problem::read_only;
    default: return open_problem::unknown;
  }
}

}  // namespace

open_problem examine_input(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(wide(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return problem_of(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return open_problem::is_directory;
  // Attributes can be readable when the content is not, so the file is opened for reading to
  // obtain the real error. Full sharing keeps this attempt from adding a conflict of its own.
  HANDLE handle = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return problem_of(GetLastError());
  CloseHandle(handle);
  return open_problem::unknown;  // it opens now
}

open_problem examine_output(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(wide(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const open_problem problem = problem_of(GetLastError());
    // A missing output is no obstacle, since a new file would be made. With its folder present,
    // what remains is that the folder does not let one be created.
    return problem == open_problem::no_such_file ? open_problem::permission_denied : problem;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return open_problem::is_directory;
  return open_problem::permission_denied;  // read-only, or its folder is
}

std::optional<std::uint64_t> regular_file_size(std::FILE* stream) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!regular_file_information(handle_of(stream), information)) return std::nullopt;
  // Two 32-bit halves: a high half of 1 and a low half of 0 make 4 GiB.
  return std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
}

// _isatty is true for the NUL device too; only a console has a mode.
bool is_terminal(std::FILE* stream) {
  DWORD mode;
  return GetConsoleMode(handle_of(stream), &mode) != 0;
}

void set_binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool replace_file(const std::string& from, const std::string& to) {
  // Without this flag the move would fail whenever the output already exists. Copying to another
  // volume is not allowed for, and not needed, as the temporary file lies beside the target.
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void remove_file(const std::string& name) { DeleteFileW(wide(name).c_str()); }

bool output_file::open_named(const std::string& name) {
  const std::wstring target = wide(name);
  HANDLE existing = open_to_inspect(target);
  if (existing == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Only a missing file leads on to creating one. A missing folder reports a different error and
    // is refused here.
    if (error != ERROR_FILE_NOT_FOUND) return false;
  } else {
    const DWORD type = GetFileType(existing);
    BY_HANDLE_FILE_INFORMATION information;
    const bool got = GetFileInformationByHandle(existing, &information);
    // Closed before the file is opened or replaced below; type and attributes have been fetched by
    // now.
    CloseHandle(existing);
    // A device (NUL, a serial port) or a pipe is written directly.
    if (type != FILE_TYPE_DISK) {
      stream_ = _wfopen(target.c_str(), L"wb");
      return stream_ != nullptr;
    }
    // `information` holds nothing usable when the query failed, so `got` is tested first. A
    // read-only file is refused here, before a temporary file is made.
    if (!got || (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return false;
  }
  std::wstring temporary;
  {
    interrupts_held held;  // Ctrl-C now must find the new file listed
    stream_ = create_temporary(target, temporary);
    // temporary_ is still empty at this point, so discard() has nothing to remove;
    // create_temporary has deleted whatever it made.
    if (!stream_) return false;
    // Kept in UTF-8 because replace_file and remove_file take their names in that form and widen
    // them again.
    temporary_ = utf8(temporary.c_str());
    remember_temporary(temporary_);
  }
  target_ = name;
  return true;
}

}  // namespace platform
