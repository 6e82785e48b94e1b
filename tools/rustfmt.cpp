/*
 * Formats text by running rustfmt as a child process, with one pipe to its input and one from its
 * output. The order is fixed: make the pipes, spawn, close the child's ends here, exchange the
 * data, then wait for the exit status. A failure at any of these stages yields nullopt, and
 * partial output is dropped.
 */
#include "rustfmt.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace tfwrap::cli {

namespace {

/// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // The moved-from object is set to -1 so that its destructor does not close the descriptor a
  // second time.
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

std::optional<Pipe> make_pipe() {
  int fds[2];
  // Close-on-exec keeps the original pipe ends out of rustfmt; the copies made by dup2 lack the
  // flag and stay open. If rustfmt inherited the write end of its own input, it would never see
  // end of input.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

/// Spawns rustfmt with its standard input and output on the given ends.
std::optional<pid_t> spawn_rustfmt(int stdin_fd, int stdout_fd, std::string_view edition) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::string program = "rustfmt";
  std::string flag = "--edition";
  std::string value(edition);
  std::array<char*, 4> argv = {program.data(), flag.data(), value.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "rustfmt", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  return pid;
}

/// Writes `input` to `to` while reading `from` until it closes, so that
/// neither side can block the other on a full pipe.
bool exchange(Fd to, Fd from, std::string_view input, std::string& output) {
  // Poll promises room for some bytes, not for the whole rest. A blocking write could therefore
  // stall here while rustfmt is itself stuck writing its output.
  if (::fcntl(to.get(), F_SETFL, O_NONBLOCK) != 0) return false;
  std::size_t written = 0;
  if (input.empty()) to.reset();
  char buffer[1 << 16];
  while (from.valid()) {
    std::array<pollfd, 2> fds = {pollfd{from.get(), POLLIN, 0}, pollfd{to.get(), POLLOUT, 0}};
    // Once the input is closed its entry holds -1, and the count of 1 leaves it out.
    const nfds_t count = to.valid() ? 2 : 1;
    if (::poll(fds.data(), count, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (to.valid() && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(to.get(), input.data() + written, input.size() - written);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      // A write may take only part: if 65536 of 100000 bytes go, the next round sends the
      // remaining 34464. After EAGAIN or EINTR nothing is added and poll runs again.
      if (n > 0) written += static_cast<std::size_t>(n);
      if (written == input.size()) to.reset();  // end of input for rustfmt
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::read(from.get(), buffer, sizeof buffer);
      if (n < 0 && errno != EINTR) return false;
      // A read of 0 means rustfmt closed its output; this ends the loop even if input is left, and
      // the return below then reports failure.
      if (n == 0) from.reset();
      if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return written == input.size();
}

}  // namespace

std::optional<std::string> format_with_rustfmt(std::string_view source, std::string_view edition) {
  auto input = make_pipe();
  auto output = make_pipe();
  if (!input || !output) return std::nullopt;
  const auto pid = spawn_rustfmt(input->read.get(), output->write.get(), edition);
  // These copies must go before the exchange: while this process holds the output's write end,
  // reading never reaches the end.
  input->read.reset();
  output->write.reset();
  if (!pid) return std::nullopt;

  // rustfmt may stop reading early; a write to its closed input must fail
  // with EPIPE rather than end this process.
  struct sigaction ignore = {};
  struct sigaction previous = {};
  // Set only after the spawn, since an ignored signal stays ignored across exec and rustfmt would
  // inherit it.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  std::string formatted;
  const bool exchanged =
      exchange(std::move(input->write), std::move(output->read), source, formatted);
  ::sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  // Waits even after a failed exchange, so that no zombie remains.
  while (::waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!exchanged || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return formatted;
}

}  // namespace tfwrap::cli
