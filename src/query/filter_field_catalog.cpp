/*
 * Looks up filter fields by name, returning the first match with letter case ignored, or nullptr.
 */
#include "query/filter_field_catalog.h"

#include "text/character_rules.h"

namespace notavo {

const FilterField* FilterFieldCatalog::Find(std::string_view name) const {
  for (const FilterField& field : fields_) {
    if (SameTextLocale(field.name, name)) return &field;
  }
  return nullptr;
}

}  // namespace notavo
