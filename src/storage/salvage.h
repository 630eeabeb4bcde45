#pragma once

#include <string>

namespace notavo {

class TzebCustomMemTable;

// What a damaged data file still held.
struct SalvagedCards {
  int Count = 0;
  std::string Failure;  // why the load stopped; empty when the file loaded whole
};

// Loads into the table, closed first, every record a damaged data file holds
// before the damage: the cards read up to the first fault stay. Raises the
// load's error when not even the file's column descriptions could be read
// (nothing can be salvaged then).
SalvagedCards SalvageCards(TzebCustomMemTable& cards, const std::string& path);

}  // namespace notavo
