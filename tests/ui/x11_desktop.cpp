#include "x11_desktop.h"

#include <QGuiApplication>
#include <algorithm>

// Xlib's macros clash with Qt's names: it comes last.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>

namespace notavo::testing {
namespace {

Display* ServerDisplay() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace

std::optional<QString> CaptionOnServer(const QWidget& window) {
  Display* display = ServerDisplay();
  if (display == nullptr) return std::nullopt;
  // Window managers show the EWMH name, which Qt sets apart from WM_NAME.
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, static_cast<Window>(window.winId()), name, 0, 1024, False, utf8,
                         &type, &format, &count, &left, &data) != Success) {
    return QString();
  }
  const QString caption =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
  if (data != nullptr) XFree(data);
  return caption;
}

std::optional<bool> StaysAboveOnServer(const QWidget& window) {
  Display* display = ServerDisplay();
  if (display == nullptr) return std::nullopt;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  XSync(display, False);
  if (XGetWindowProperty(display, static_cast<Window>(window.winId()), state, 0, 64, False,
                         XA_ATOM, &type, &format, &count, &left, &data) != Success) {
    return false;
  }
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  const bool stays_above = data != nullptr && std::find(atoms, atoms + count, above) != atoms + count;
  if (data != nullptr) XFree(data);
  return stays_above;
}

bool LockCapsOnServer(bool on) {
  Display* display = ServerDisplay();
  if (display == nullptr) return false;
  const bool done = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
  XSync(display, False);
  return done;
}

}  // namespace notavo::testing
