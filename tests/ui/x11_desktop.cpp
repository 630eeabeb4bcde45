/*
 * Reads what the X server holds about a widget's window and sets the server's Caps Lock, for tests
 * run on X11. Each public function first fetches the Xlib display from the Qt application and
 * answers nullopt, or false, when there is none. Property reads go through PropertyOf, which
 * syncs, fetches the named property and hands the buffer to XFree.
 */
#include "x11_desktop.h"

#include <QGuiApplication>
#include <algorithm>
#include <memory>

// Xlib's macros clash with Qt's names: it comes last.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>

namespace notavo::testing {
namespace {

Display* ServerDisplay() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

// A property of the widget's window as the server holds it: its items
// (bytes for 8-bit formats, longs for 32-bit ones) and their count.
struct Property {
  // Owns the buffer Xlib returned and frees it with XFree; stays null when the read fails.
  std::unique_ptr<unsigned char, int (*)(void*)> data{nullptr, XFree};
  unsigned long count = 0;
};

Property PropertyOf(Display* display, const QWidget& window, const char* name, Atom type) {
  Property property;
  Atom actual_type = 0;
  int format = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // Flushes and waits, so properties Qt has just requested are on the server before the read.
  XSync(display, False);
  // Reads at most 1024 32-bit units from offset 0 without deleting the property.
  if (XGetWindowProperty(display, static_cast<Window>(window.winId()),
                         XInternAtom(display, name, False), 0, 1024, False, type, &actual_type,
                         &format, &property.count, &left, &data) == Success) {
    property.data.reset(data);
  }
  return property;
}

}  // namespace

std::optional<QString> CaptionOnServer(const QWidget& window) {
  Display* display = ServerDisplay();
  if (display == nullptr) return std::nullopt;
  // Window managers show the EWMH name, which Qt sets apart from WM_NAME.
  const Property name =
      PropertyOf(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
  // A missing property leaves a null pointer and count 0, which gives an empty caption.
  return QString::fromUtf8(reinterpret_cast<const char*>(name.data.get()),
                           static_cast<qsizetype>(name.count));
}

std::optional<bool> StaysAboveOnServer(const QWidget& window) {
  Display* display = ServerDisplay();
  if (display == nullptr) return std::nullopt;
  const Property state = PropertyOf(display, window, "_NET_WM_STATE", XA_ATOM);
  // Xlib returns 32-bit items as longs, the same width as Atom.
  const auto* atoms = reinterpret_cast<const Atom*>(state.data.get());
  const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  return atoms != nullptr && std::find(atoms, atoms + state.count, above) != atoms + state.count;
}

std::optional<QStringList> AllowedActionsOnServer(const QWidget& window) {
  Display* display = ServerDisplay();
  if (display == nullptr) return std::nullopt;
  const Property allowed = PropertyOf(display, window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
  const auto* atoms = reinterpret_cast<const Atom*>(allowed.data.get());
  QStringList names;
  for (unsigned long i = 0; atoms != nullptr && i < allowed.count; ++i) {
    std::unique_ptr<char, int (*)(void*)> name(XGetAtomName(display, atoms[i]), XFree);
    names << QString::fromLatin1(name.get());
  }
  return names;
}

bool LockCapsOnServer(bool on) {
  Display* display = ServerDisplay();
  if (display == nullptr) return false;
  // Only the Lock modifier is touched: it is set to LockMask or cleared, and the sync waits for
  // the server.
  const bool done = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
  XSync(display, False);
  return done;
}

}  // namespace notavo::testing
