#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace notavo {

class TzebCommon;
struct TzebRow;

// The stored rows of a storage as they stood when the snapshot was taken, for
// a reader on another thread (a save writing the data file) while the table
// goes on changing on its own thread.
//
// While a snapshot lives, a post that rewrites one of its rows first keeps a
// copy of the row as it stood, and a delete that removes one hands the row to
// the snapshot instead of freeing it; the snapshot frees what it kept when it
// ends. Rows stored after it was taken are not in it. Older versions of a row
// (versioning) are read as they stand.
//
// Every change of a stored row holds the storage lock (TzebCommon::Lock), and
// Visit holds it while it hands rows out, so a row is seen either wholly
// before a change or as the snapshot kept it. Visit may run on any thread,
// except for a Standalone storage, which takes no lock: there it runs on the
// table's thread alone.
//
// Taking one, like ending one, happens on the table's thread. One snapshot at
// a time per storage; the storage must outlive it; emptying the storage while
// one lives fails (EMemTableError), as the snapshot's rows would go with it.
class RowSnapshot {
 public:
  // `rows` are stored rows of `storage` in the order Visit hands them out;
  // null entries (emptied slots) are passed over.
  RowSnapshot(TzebCommon& storage, std::vector<TzebRow*> rows);
  ~RowSnapshot();
  RowSnapshot(const RowSnapshot&) = delete;
  RowSnapshot& operator=(const RowSnapshot&) = delete;

  // The number of entries, empty slots included.
  size_t Size() const { return rows_.size(); }

  // Calls `visit` with each row of the entries [first, first + count) as it
  // stood, in order, holding the storage lock throughout: keep the pieces
  // short, as the table's thread waits for the lock to change a row. A row
  // is valid only during its call.
  void Visit(size_t first, size_t count, const std::function<void(TzebRow&)>& visit) const;

  // Called by the storage, under its lock, before a stored row is rewritten
  // in place: the snapshot keeps a copy when the row is one of its own.
  void KeepBeforeRewrite(TzebRow* row);
  // Called by the storage, under its lock, for a stored row just removed:
  // true when the snapshot keeps the row, which the caller must then not
  // free; false when the snapshot has no need of it.
  bool TakeRemovedRow(TzebRow* row);

 private:
  bool IsOwnRow(const TzebRow* row) const;
  void FreeKeptRows();

  TzebCommon& storage_;
  std::vector<TzebRow*> rows_;
  // Rows stored after the snapshot was taken have identifiers from here on.
  int32_t first_later_id_;
  // For each of the snapshot's rows that changed since: the row as it stood,
  // a copy the snapshot made or the removed row itself.
  std::unordered_map<const TzebRow*, TzebRow*> kept_;
};

}  // namespace notavo
