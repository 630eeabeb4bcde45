// Arbitrary bytes as a recovery file: reading it either fails with the
// engine's error or gives changes that restore into a card table without a
// crash, and every card restored has a name the name rules accept, once.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "cards/card_commands.h"
#include "cards/card_name.h"
#include "cards/card_table.h"
#include "cards/recovery_file.h"
#include "cards/recovery_restore.h"
#include "table/errors.h"
#include "text/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  notavo::MemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  notavo::Recovery recovery;
  try {
    recovery = notavo::ReadRecovery(stream);
  } catch (const notavo::Exception&) {
    return 0;
  }
  auto cards = notavo::CreateCardTable();
  notavo::CardCommands commands(*cards);
  commands.AddCard("Alpha", 46000.5, std::string("one"));
  commands.AddCard("Beta", 46000.5);
  notavo::FitOf(recovery, *cards, "/cards/mydata.data", std::nullopt);
  notavo::HoldsChanges(recovery, *cards);
  notavo::RestoreRecovery(*cards, std::move(recovery));
  std::set<std::string> names;
  for (cards->First(); !cards->Eof(); cards->Next()) {
    const std::string name = cards->FieldByName(notavo::kCardName).AsString();
    if (notavo::CheckCardName(name, "", nullptr) != notavo::CardNameProblem::kNone) {
      __builtin_trap();
    }
    if (!names.insert(name).second) __builtin_trap();
  }
  return 0;
}
