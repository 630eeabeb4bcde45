#pragma once

#include <optional>

namespace notavo {

// Whether Caps Lock, Num Lock and Scroll Lock are on.
struct LockKeyStates {
  bool CapsLock = false;
  bool NumLock = false;
  bool ScrollLock = false;
};

// The lock keys as the keyboard shows them right now. Only an X server can
// tell (through its keyboard extension's indicators); elsewhere (offscreen,
// a Wayland session without X) there is no answer and the caller has to
// follow the presses it sees.
std::optional<LockKeyStates> QueryLockKeys();

}  // namespace notavo
