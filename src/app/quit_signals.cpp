/*
 * Turns the three quit signals into a Qt signal by a self-pipe: the handler writes one byte into
 * one end of a socket pair, and a QSocketNotifier on the other end wakes the event loop. There the
 * bytes are drained, an alarm is armed and QuitRequested is emitted. The pair in wake_up and the
 * installed handlers are process-wide state, set up by the constructor and undone by the
 * destructor.
 */
#include "app/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace notavo {

namespace {

int wake_up[2] = {-1, -1};
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Async-signal-safe: one byte into the socket, errno left as it was.
void WakeUpEventLoop(int /*signal*/) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_up[1], &byte, 1);
  errno = saved;
}

void SetHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kQuitSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

QuitSignals::QuitSignals() {
  // When the pair cannot be made, notifier_ stays null, no handler is installed and the destructor
  // does nothing.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wake_up) != 0) return;
  notifier_ = new QSocketNotifier(wake_up[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(wake_up[0], bytes, sizeof bytes) > 0) {
    }
    // SIGALRM's default action ends the process; nothing here catches it.
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(kLongestEndSeconds);
    // The alarm is armed before the emit, so the limit holds however long the connected slots
    // take.
    emit QuitRequested();
  });
  SetHandlers(WakeUpEventLoop);
}

QuitSignals::~QuitSignals() {
  if (notifier_ == nullptr) return;
  SetHandlers(SIG_DFL);
  ::close(wake_up[0]);
  ::close(wake_up[1]);
  wake_up[0] = wake_up[1] = -1;
}

}  // namespace notavo
