#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace notavo::testing {

// What only the X server knows, for the tests that run on one. Each answers
// nothing when the program does not run on X11.

// The caption the window manager shows for the widget's window.
std::optional<QString> CaptionOnServer(const QWidget& window);

// Whether the window manager keeps the widget's window above the others
// (_NET_WM_STATE_ABOVE in the window's state).
std::optional<bool> StaysAboveOnServer(const QWidget& window);

// What the window manager lets the user do with the widget's window
// (_NET_WM_ALLOWED_ACTIONS: "_NET_WM_ACTION_MAXIMIZE_VERT", ...).
std::optional<QStringList> AllowedActionsOnServer(const QWidget& window);

// Locks or unlocks Caps Lock on the server's keyboard, as a press of the key
// in another program would. False when the server refused.
bool LockCapsOnServer(bool on);

}  // namespace notavo::testing
