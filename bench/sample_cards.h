#pragma once

// The cards every benchmark measures on: 100 000 of them, each with a short
// name and a body of about 1 KB, appended through the framework as the
// window appends them.
#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include <memory>
#include <string>

#include "cards/card_table.h"

namespace notavo::bench {

inline constexpr int kCards = 100'000;

inline std::string CardName(int index) {
  return "Card number " + std::to_string(index);
}

inline std::string BodyFor(int index) {
  std::string body;
  body.reserve(1100);
  while (body.size() < 1000) {
    body += "Card " + std::to_string(index) + " lorem ipsum dolor sit amet, consectetur. ";
  }
  return body;
}

inline std::unique_ptr<TzebMemTable> MakeSampleCards(int count = kCards) {
  auto cards = CreateCardTable();
  TField& name = cards->FieldByName(kCardName);
  TField& text = cards->FieldByName(kCardText);
  TField& created = cards->FieldByName(kCardDateCreated);
  cards->SetAutoIncMinValue(1);
  for (int i = 0; i < count; ++i) {
    cards->Append();
    name.SetAsString(CardName(i));
    created.SetAsDateTime(46000.5);
    text.SetAsString(BodyFor(i));
    cards->Post();
  }
  return cards;
}

// Heap bytes in use: small chunks and the large ones mapped on their own.
inline size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Bytes of the process in memory, which a load's arenas are part of while
// the heap's count does not see them.
inline size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t total_pages = 0;
  size_t resident_pages = 0;
  statm >> total_pages >> resident_pages;
  return resident_pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace notavo::bench
