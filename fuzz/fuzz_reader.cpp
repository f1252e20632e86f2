// libFuzzer over the whole read path of Open, on the input as the file: header check, then (whatever it answered)
// Open's reading of the file: layout detection, the header fields, the chunk identifier and the extended items, and
// what it keeps for a Save to compare with. Any failure that escapes, any sanitizer report, a slow input, or a
// model that breaks what ModelFormat::Read checks is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  fuzzsupport::WriteFile(fuzzsupport::InputPath(), file);
  fuzzsupport::ModelFormat().Read(fuzzsupport::InputPath(), file);
  return 0;
}
