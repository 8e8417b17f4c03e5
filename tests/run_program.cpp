// Child processes and files for the end-to-end tests. Output streams are
// collected through temporary files, so that a child that writes a lot can
// never block on a full pipe; run_program_piped uses real pipes on purpose
// and serves both of them at once from one poll loop.
#include "tests/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace {

// The name is removed at once, so the file lives only as long as its descriptors and nothing is
// left behind when a test fails.
int open_scratch() {
  char name[] = "/tmp/run_program_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name);
  return fd;
}

// Takes ownership of `fd` and closes it. The child wrote through the same open file and so moved
// the shared offset to the end; without the rewind the read would return nothing.
std::string slurp(int fd) {
  std::string bytes;
  lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  close(fd);
  return bytes;
}

// The pointers borrow from `path` and `args`, which must outlive the vector. The closing null
// pointer is what execv needs to find the end; the casts only satisfy its parameter type.
std::vector<char*> argument_vector(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Follows the shell's convention: an exit status is passed on, and death by signal 15 gives 143.
int status_of(int wstatus) {
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

// The smallest pipe buffer Linux grants: one page.
constexpr int smallest_pipe = 4096;

// SIGPIPE ignored while the value lives, so that feeding a child that has
// stopped reading gives EPIPE here instead of ending the test program.
class sigpipe_ignored {
 public:
  sigpipe_ignored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~sigpipe_ignored() { sigaction(SIGPIPE, &saved_, nullptr); }
  sigpipe_ignored(const sigpipe_ignored&) = delete;
  sigpipe_ignored& operator=(const sigpipe_ignored&) = delete;

 private:
  struct sigaction saved_ {};
};

// A short stand-in for a file's bytes, so that a failed comparison of two
// snapshots stays readable.
std::string digest(const std::string& bytes) {
  // Up to 32 bytes the content stands for itself; beyond that, files count as equal when size and
  // hash agree.
  if (bytes.size() <= 32) return bytes;
  return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
}

// The -1 left behind marks the stream as finished, which is what the poll loop tests, and makes a
// second call harmless.
void close_once(int& fd) {
  if (fd < 0) return;
  close(fd);
  fd = -1;
}

// Runs the program on the given standard streams, closes `in`, and returns
// its exit status.
// Starts the program on the given standard streams, with `signal_number`
// (if not 0) back at its default action: an ignored signal would stay
// ignored across exec.
pid_t start_child(const std::string& path, const std::vector<std::string>& args, int in, int out, int err,
                  int signal_number = 0) {
  // Built before the fork, so that the child only has to set up its streams and exec.
  std::vector<char*> argv = argument_vector(path, args);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (signal_number != 0) signal(signal_number, SIG_DFL);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers copied
    // from the test program, which would otherwise be flushed twice; 127 is the shell's status for
    // a command that cannot be run.
    _exit(127);
  }
  return pid;
}

// Ownership of `in` passes to this call, so a caller may hand over a scratch file it keeps no
// handle to. `out` and `err` stay open for the caller to read afterwards.
int run_child(const std::string& path, const std::vector<std::string>& args, int in, int out, int err) {
  pid_t pid = start_child(path, args, in, out, err);
  close(in);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return status_of(wstatus);
}

}  // namespace

program_result run_program(const std::string& path, const std::vector<std::string>& args, const std::string& input) {
  int in_fd = open_scratch();
  if (!input.empty() && write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("cannot stage standard input");
  // The child shares this file offset, so without the rewind it would start at the end of its
  // input and read nothing.
  lseek(in_fd, 0, SEEK_SET);
  int out_fd = open_scratch();
  int err_fd = open_scratch();

  program_result result;
  result.status = run_child(path, args, in_fd, out_fd, err_fd);
  result.out = slurp(out_fd);
  result.err = slurp(err_fd);
  return result;
}

program_result run_program_signalled(const std::string& path, const std::vector<std::string>& args,
                                     const std::string& input, const std::function<bool()>& ready, int signal_number) {
  constexpr int waits = 1000;
  constexpr useconds_t wait_microseconds = 10000;  // ten seconds in all
  int in_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The input is written before any reader exists, so it must fit into the smallest pipe; a larger
  // one could block here for good.
  if (input.size() > static_cast<std::size_t>(smallest_pipe) ||
      write(in_pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("cannot stage standard input");
  int out_fd = open_scratch();
  int err_fd = open_scratch();
  pid_t pid = start_child(path, args, in_pipe[0], out_fd, err_fd, signal_number);
  close(in_pipe[0]);
  int wait = 0;
  while (!ready() && ++wait < waits) usleep(wait_microseconds);
  // `wait` reaches `waits` only when the last check failed too. The child is then killed outright,
  // so that the waitpid below returns even if the program ignores the requested signal.
  kill(pid, wait < waits ? signal_number : SIGKILL);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // Closed only after the child has ended: an earlier close would give it end of file, and it
  // could finish by itself before the signal came.
  close(in_pipe[1]);
  if (wait == waits) throw std::runtime_error("the program never became ready for the signal");
  program_result result;
  result.status = status_of(wstatus);
  result.out = slurp(out_fd);
  result.err = slurp(err_fd);
  return result;
}

program_result run_program_on_terminal(const std::string& path, const std::vector<std::string>& args) {
  // O_NOCTTY, here and on the slave side, keeps the pseudo terminal from becoming the test
  // program's controlling terminal.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo terminal");
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (terminal < 0) throw std::runtime_error("cannot open the pseudo terminal");
  struct termios raw;
  tcgetattr(terminal, &raw);
  // Raw mode turns off output processing, which could otherwise turn each "\n" into "\r\n".
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
  int err_fd = open_scratch();
  program_result result;
  result.status = run_child(path, args, open_scratch(), terminal, err_fd);
  close(terminal);
  // What the program wrote is waiting on the master side; the slave is
  // closed, so reading stops with EIO once it is taken.
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
  close(master);
  result.err = slurp(err_fd);
  return result;
}

program_result run_program_piped(const std::string& path, const std::vector<std::string>& args,
                                 const std::string& input, std::size_t read_limit) {
  sigpipe_ignored guard;
  int in_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    throw std::runtime_error("pipe failed");
  }
#ifdef F_SETPIPE_SZ
  fcntl(out_pipe[1], F_SETPIPE_SZ, smallest_pipe);  // a larger pipe only makes cases slower
#endif
  int err_fd = open_scratch();
  int to_child = in_pipe[1];
  int from_child = out_pipe[0];
  if (read_limit == 0) close_once(from_child);
  pid_t pid = start_child(path, args, in_pipe[0], out_pipe[1], err_fd, SIGPIPE);
  close(in_pipe[0]);
  // The parent must give up its copy of the writing end, or reading from the child would never
  // come to an end of file.
  close(out_pipe[1]);
  // POLLOUT promises only some room, not room for the whole rest. A blocking write could wait for
  // a child that is itself stuck on its full output pipe, and neither would move again.
  fcntl(to_child, F_SETFL, fcntl(to_child, F_GETFL) | O_NONBLOCK);

  program_result result;
  std::size_t sent = 0;
  // With nothing to send, the close gives the child its end of file at once; the loop closes this
  // end only after a write.
  if (input.empty()) close_once(to_child);
  while (to_child >= 0 || from_child >= 0) {
    pollfd watched[2];
    nfds_t count = 0;
    if (to_child >= 0) watched[count++] = {to_child, POLLOUT, 0};
    if (from_child >= 0) watched[count++] = {from_child, POLLIN, 0};
    if (poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Errors and hang-ups count as events too: the write or read that follows then reports the
      // broken pipe or the end of file, and the stream is closed.
      if (watched[i].revents == 0) continue;
      if (watched[i].fd == to_child) {
        ssize_t n = write(to_child, input.data() + sent, input.size() - sent);
        if (n > 0) sent += static_cast<std::size_t>(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0 || sent == input.size()) close_once(to_child);  // done, or nobody reads
      } else if (watched[i].fd == from_child) {
        char buffer[65536];
        // Never asks for more than the limit leaves: with a limit of 100 and 60 bytes taken, 40.
        // It cannot be 0, because the stream is closed as soon as the limit is reached, so a
        // result of 0 does mean end of file.
        std::size_t wanted = std::min(sizeof buffer, read_limit - result.out.size());
        ssize_t n = read(from_child, buffer, wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) result.out.append(buffer, static_cast<std::size_t>(n));
        if (n <= 0 || result.out.size() == read_limit) close_once(from_child);
      }
    }
  }
  // Waiting is left until both pipes are closed; before that the child might be blocked on either
  // of them.
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = status_of(wstatus);
  result.err = slurp(err_fd);
  return result;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link counts as existing even when its target is
  // gone.
  return lstat(path.c_str(), &st) == 0;
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().lexically_relative(dir).string();
    // The status is that of the entry, not of a link's target, so a link is recorded by where it
    // points and a dangling one does not fail the snapshot.
    fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (fs::is_directory(status)) entries[name] = "<directory>";
    else entries[name] = digest(read_file(entry.path().string()));
  }
  return entries;
}

temp_dir::temp_dir() {
  std::string pattern = std::filesystem::temp_directory_path() / "tapetools_XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

temp_dir::~temp_dir() {
  // Passing an error code keeps remove_all from throwing file system errors out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}
