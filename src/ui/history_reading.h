#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "storage/history_file.h"

class QWidget;

namespace notavo {

// A listing of the history, read with the progress it is to report.
using HistoryRead = std::function<HistoryListing(const HistoryProgress& progress)>;

// Runs `read` on a thread of its own while the window goes on painting; keys
// and clicks wait until it ends. A read that takes longer than half a second
// shows a progress dialog over `parent`, titled `title`, whose Stop ends it.
// None when the user stopped it; the read's failures are raised here, once
// its thread has ended. `read` must not touch widgets, and whatever it
// refers to must stay until this returns.
std::optional<HistoryListing> ReadWithProgress(QWidget* parent, const QString& title,
                                               const HistoryRead& read);

}  // namespace notavo
