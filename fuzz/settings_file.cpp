// Arbitrary bytes as a settings file: reading every key and writing them back
// must never crash, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cards/profile_file.h"
#include "cards/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  notavo::ProfileFile file("/nonexistent/notavo.config",
                           std::string_view(reinterpret_cast<const char*>(data), size));
  notavo::Settings settings = notavo::ReadSettings(file, "/p/");
  settings.Maximized = !settings.Maximized;
  notavo::WriteSettings(file, settings);
  const notavo::Settings again =
      notavo::ReadSettings(notavo::ProfileFile("/x", file.Text()), "/p/");
  if (again.FontSize != settings.FontSize) __builtin_trap();
  return 0;
}
