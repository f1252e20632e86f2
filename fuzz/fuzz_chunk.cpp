// libFuzzer over Open of files of several MiB: each input stands for a file (ChunkPlan.h) whose extended chunk has
// whatever declared size, number or length of items, kept bytes after it and end the fuzzer chooses, so that the
// reader reads on past its first read and meets its bounds on the chunk. What must hold is ModelFormat::Read's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ChunkPlan.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = chunkplan::Expand(chunkplan::Decode({reinterpret_cast<const char*>(data), size}));
  fuzzsupport::WriteFile(fuzzsupport::InputPath(), file);
  fuzzsupport::ModelFormat().Read(fuzzsupport::InputPath(), file);
  return 0;
}
