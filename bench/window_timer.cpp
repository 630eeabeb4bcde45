// Drives the real window from outside for whole-process timings under
// hyperfine (scripts/bench-whole-process), so the program needs no switch of
// its own for being timed:
//   window_timer open STATE PROGRAM          starts PROGRAM; ends at the first
//                                            paint of its mapped main window
//   window_timer open-usable STATE PROGRAM   the same, then ends when the window
//                                            takes a command: its start-up is over
//                                            and the card list takes keys
//   window_timer open-changed STATE PROGRAM  as open-usable, then types into the card
//   window_timer save-and-close STATE        Ctrl+S, Ctrl+Q; ends when it exits
//   window_timer stop STATE                  SIGTERM; ends when it exits
// STATE is a file holding the process and window ids between the steps.
//
// "Shown" is the first DAMAGE report on the main window after it was mapped:
// Qt gives its windows no background, so nothing but the program's own first
// frame draws into it. Keys go through XTEST, which queues them like a
// keyboard's, so Ctrl+Q can never overtake Ctrl+S. Both extensions are
// loaded at run time: only their libraries are installed, not their headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// This glibc's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

constexpr const char* kTitle = "Torvane Notavo";
constexpr std::chrono::seconds kPatience{60};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "window_timer: %s\n", message.c_str());
  std::exit(1);
}

template <typename Function>
Function Load(const char* library, const char* name) {
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) Fail(std::string("cannot load ") + library);
  void* symbol = ::dlsym(handle, name);
  if (symbol == nullptr) Fail(std::string(library) + " has no " + name);
  return reinterpret_cast<Function>(symbol);
}

struct Extensions {
  int damage_event = 0;
  XID (*damage_create)(Display*, Drawable, int) = nullptr;
  Bool (*fake_key)(Display*, unsigned int, Bool, unsigned long) = nullptr;

  explicit Extensions(Display* display) {
    using Query = Bool (*)(Display*, int*, int*);
    using Version = Status (*)(Display*, int*, int*);
    constexpr const char* kDamage = "libXdamage.so.1";
    int error_base = 0;
    if (!Load<Query>(kDamage, "XDamageQueryExtension")(display, &damage_event, &error_base)) {
      Fail("the X server has no DAMAGE");
    }
    // The server refuses damage requests from a client that has not said
    // which version it speaks.
    int major = 1, minor = 1;
    Load<Version>(kDamage, "XDamageQueryVersion")(display, &major, &minor);
    damage_create = Load<decltype(damage_create)>(kDamage, "XDamageCreate");
    fake_key = Load<decltype(fake_key)>("libXtst.so.6", "XTestFakeKeyEvent");
  }
};

struct State {
  pid_t pid = 0;
  Window window = 0;
};

std::optional<State> ReadState(const char* path) {
  std::ifstream in(path);
  State state;
  if (!(in >> state.pid >> state.window) || state.pid <= 0) return std::nullopt;
  return state;
}

void WriteState(const char* path, const State& state) {
  std::ofstream out(path, std::ios::trunc);
  out << state.pid << ' ' << state.window << '\n';
  if (!out.flush()) Fail(std::string("cannot write ") + path);
}

std::string Title(Display* display, Window window) {
  const Atom names[] = {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME};
  for (Atom name : names) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 256, False, AnyPropertyType, &type, &format,
                           &items, &rest, &data) == Success &&
        data != nullptr) {
      std::string title(reinterpret_cast<char*>(data), format == 8 ? items : 0);
      XFree(data);
      if (!title.empty()) return title;
    }
  }
  return {};
}

// Waits for the next X event, or for the program to end, or gives up.
bool NextEvent(Display* display, pid_t child, XEvent& event,
               std::chrono::steady_clock::time_point deadline) {
  while (XPending(display) == 0) {
    if (child > 0 && ::waitpid(child, nullptr, WNOHANG) == child) Fail("the program ended");
    if (std::chrono::steady_clock::now() > deadline) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
  }
  XNextEvent(display, &event);
  return true;
}

State Open(Display* display, const Extensions& extensions, char** program) {
  const Window root = DefaultRootWindow(display);
  // Watching before the program starts, so its window cannot be missed.
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  const pid_t child = ::fork();
  if (child < 0) Fail("cannot fork");
  if (child == 0) {
    ::setsid();
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    ::execvp(program[0], program);
    std::perror(program[0]);
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::vector<Window> candidates;
  Window shown = 0;
  XEvent event;
  while (NextEvent(display, child, event, deadline)) {
    if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
      const Window window = event.xcreatewindow.window;
      XSelectInput(display, window, StructureNotifyMask);
      extensions.damage_create(display, window, /*XDamageReportRawRectangles*/ 0);
      candidates.push_back(window);
      // Mapped before the selection took effect: it is shown, and its first
      // frame may still be ahead.
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) &&
          attributes.map_state == IsViewable && Title(display, window) == kTitle) {
        shown = window;
      }
    } else if (event.type == MapNotify && event.xmap.event == event.xmap.window) {
      const Window window = event.xmap.window;
      if (std::find(candidates.begin(), candidates.end(), window) != candidates.end() &&
          Title(display, window) == kTitle) {
        shown = window;
      }
    } else if (event.type == extensions.damage_event && shown != 0 && event.xany.window == shown) {
      return State{child, shown};
    }
  }
  Fail("no window was shown within a minute");
}

void Key(Display* display, const Extensions& extensions, KeySym modifier, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  const KeyCode modifier_code = modifier == NoSymbol ? 0 : XKeysymToKeycode(display, modifier);
  if (modifier_code != 0) extensions.fake_key(display, modifier_code, True, CurrentTime);
  extensions.fake_key(display, code, True, CurrentTime);
  extensions.fake_key(display, code, False, CurrentTime);
  if (modifier_code != 0) extensions.fake_key(display, modifier_code, False, CurrentTime);
}

// Gives the window the keyboard as a click on it would, and waits for it.
void Focus(Display* display, Window window) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = 2;  // asked for by the user, not by the program
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &message);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == window) return;
    if (std::chrono::steady_clock::now() > deadline) Fail("the window never got the keyboard");
    ::usleep(1000);
  }
}

// Lets the window finish what it draws now (a change of focus, say).
void Settle(Display* display, const State& state) {
  XEvent event;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (NextEvent(display, state.pid, event, deadline)) {
  }
}

// Types one letter into the card in view and waits until the window has
// drawn again, so the card is in edit before anything else is timed. The
// caller checks the saved file: a blinking caret draws too.
void ChangeCard(Display* display, const Extensions& extensions, const State& state) {
  Focus(display, state.window);
  Settle(display, state);
  Key(display, extensions, NoSymbol, XK_x);
  XFlush(display);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  XEvent event;
  while (NextEvent(display, state.pid, event, deadline)) {
    if (event.type == extensions.damage_event && event.xany.window == state.window) {
      Settle(display, state);
      return;
    }
  }
  Fail("the window did not show the typing");
}

bool StaysOnTop(Display* display, Window window) {
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &items,
                         &rest, &data) != Success ||
      data == nullptr) {
    return false;
  }
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  const bool found = std::find(atoms, atoms + items, above) != atoms + items;
  XFree(data);
  return found;
}

// Presses Ctrl+T (Stay On Top) until the window manager has put the window
// on top. Until the start-up is over the window drops commands at once,
// while it goes on painting and answering the window manager; the first
// command it takes says the cards are read and listed and the list takes
// keys. A press is given time to take effect before the next, which would
// otherwise undo it.
void AwaitCommandTaken(Display* display, const Extensions& extensions, const State& state) {
  constexpr auto kPressEvery = std::chrono::milliseconds(10);
  Focus(display, state.window);
  XSelectInput(display, state.window, StructureNotifyMask | PropertyChangeMask);
  const Atom net_state = XInternAtom(display, "_NET_WM_STATE", False);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    Key(display, extensions, XK_Control_L, XK_t);
    XFlush(display);
    const auto next_press = std::chrono::steady_clock::now() + kPressEvery;
    XEvent event;
    while (NextEvent(display, state.pid, event, next_press)) {
      if (event.type == PropertyNotify && event.xproperty.atom == net_state &&
          StaysOnTop(display, state.window)) {
        return;
      }
    }
  }
  Fail("the window never took a command");
}

// Ends when the process is gone, the window's child or not.
void AwaitExit(pid_t pid) {
  const int handle = ::pidfd_open(pid, 0);
  if (handle < 0) return;  // already gone
  pollfd exit{handle, POLLIN, 0};
  const int ready =
      ::poll(&exit, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count()));
  ::close(handle);
  if (ready != 1) Fail("the program did not end within a minute");
}

void Stop(const char* state_file) {
  const std::optional<State> state = ReadState(state_file);
  std::remove(state_file);
  if (!state) return;
  const int handle = ::pidfd_open(state->pid, 0);
  if (handle < 0) return;
  ::pidfd_send_signal(handle, SIGTERM, nullptr, 0);
  ::close(handle);
  AwaitExit(state->pid);
}

void SaveAndClose(Display* display, const Extensions& extensions, const char* state_file) {
  const std::optional<State> state = ReadState(state_file);
  if (!state) Fail(std::string("no running window in ") + state_file);
  const int handle = ::pidfd_open(state->pid, 0);
  if (handle < 0) Fail("the window is no longer running");
  Key(display, extensions, XK_Control_L, XK_s);
  Key(display, extensions, XK_Control_L, XK_q);
  XFlush(display);
  ::close(handle);
  AwaitExit(state->pid);
  std::remove(state_file);
}

int Usage() {
  std::fprintf(stderr,
               "usage: window_timer open|open-usable|open-changed STATE PROGRAM [ARGUMENTS]\n"
               "       window_timer save-and-close|stop STATE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  const char* state_file = argv[2];
  if (mode == "stop") {
    Stop(state_file);
    return 0;
  }
  const bool opens = mode == "open" || mode == "open-usable" || mode == "open-changed";
  if (opens ? argc < 4 : mode != "save-and-close") return Usage();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Fail("cannot open the display");
  const Extensions extensions(display);
  if (opens) {
    // A window still open from an earlier step would turn this start into a
    // second one, which only wakes the first.
    Stop(state_file);
    const State state = Open(display, extensions, argv + 3);
    WriteState(state_file, state);
    if (mode == "open-usable" || mode == "open-changed") AwaitCommandTaken(display, extensions, state);
    if (mode == "open-changed") ChangeCard(display, extensions, state);
  } else {
    SaveAndClose(display, extensions, state_file);
  }
  XCloseDisplay(display);
  return 0;
}
