/*
 * Reads the X keyboard extension's named indicators for the three lock keys through the display
 * that Qt's X11 native interface exposes. With no GUI application or no X11 display, the result is
 * empty.
 */
#include "ui/lock_keys.h"

#include <QGuiApplication>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: it comes last.
#include <X11/XKBlib.h>

namespace notavo {
namespace {

bool IndicatorOn(Display* display, const char* name) {
  const Atom atom = XInternAtom(display, name, True);
  // With only-if-exists set to True, XInternAtom gives 0 for a name the server never interned, and
  // that reads as off.
  if (atom == 0) return false;
  Bool on = False;
  if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
  return on != False;
}

}  // namespace

std::optional<LockKeyStates> QueryLockKeys() {
  auto* application = qGuiApp;
  if (application == nullptr) return std::nullopt;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) return std::nullopt;
  Display* display = x11->display();
  return LockKeyStates{IndicatorOn(display, "Caps Lock"), IndicatorOn(display, "Num Lock"),
                       IndicatorOn(display, "Scroll Lock")};
}

}  // namespace notavo
