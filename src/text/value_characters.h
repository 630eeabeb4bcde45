#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace notavo {

// What a search learns of a value's characters: whether it needs the full
// rule or a quicker one (query/search_pattern.h). It holds until the value
// changes, so a table keeps it from one search to the next: telling it costs
// a pass over the value.
enum class ValueCharacters : uint8_t {
  kUnknown,
  kAscii,             // ASCII alone
  kLeaveAsciiAlone,   // beyond ASCII too, none folding to or joining an ASCII letter
  // Every character beyond ASCII keeps to itself (search_form.h), none
  // folding to or joining an ASCII letter; or, without the last, some do.
  kKeptToThemselvesLeavingAsciiAlone,
  kKeptToThemselves,
  kNeedFullRule,      // anything else
};

// What the value's characters are, in one pass over it. Never kUnknown.
ValueCharacters CharactersOf(std::string_view value);

// The same for a text that is read in, in the one pass that tells whether
// it is valid UTF-8 (as IsValidUtf8): nothing when it is not.
std::optional<ValueCharacters> CharactersOfValidUtf8(std::string_view text);

}  // namespace notavo
