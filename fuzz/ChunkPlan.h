// A few input bytes that stand for an SPC file of several MiB: the fuzzer chooses the extended chunk's declared
// size, its number of items or its length, the bytes kept after it and where the file ends, and the item bytes are
// drawn from the rest of the input, repeated as often as needed. So a small input reaches what a raw input of the
// fuzzer's length never does: the reading on past Open's first read, the reader's bounds on the chunk (4 MiB,
// 4,096 items), and a Save's copy of the bytes after the chunk.
//
// The input: kFixedBytes of numbers (the last of them the header length), the header bytes, then the pattern.
//   flags    1 byte   kSize* (low 2 bits), kRawItems, kNoChunk, kAdvancedUnits, kCut
//   count    2 bytes  the items made from the pattern (structured items)
//   span     3 bytes  the length of the items (raw items: the pattern repeated)
//   size     4 bytes  the declared size (kSizeRaw), or a signed 16-bit change of the items' length (kSizeNear)
//   tail     3 bytes  the bytes after the items (at most kMaxTail)
//   cut      3 bytes  with kCut, where the file ends (taken modulo the length it would have, plus 1)
//   header   1 byte   how many header bytes follow (at most kHeaderBytes), laid from the registers on
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "SPCLayout.h"

namespace chunkplan {

// The registers and the header, up to the image.
inline constexpr size_t kHeaderBytes = spclayout::kImageStart - spclayout::kRegistersStart;
inline constexpr size_t kFixedBytes = 17;
// Past both of the reader's bounds, with room for a last item that runs past the byte bound (65,540 bytes).
inline constexpr size_t kMaxItems = 4 * 1024 * 1024 + 128 * 1024;
inline constexpr size_t kMaxTail = 1024 * 1024;

enum Flags : uint8_t {
  kSizeExact = 0,  // the declared size is the items' length
  kSizeNear = 1,   // ... plus a signed 16-bit change
  kSizeRaw = 2,    // the declared size is the plan's size
  kSizeMask = 3,
  kRawItems = 1 << 2,       // the pattern repeated to span bytes, in place of count items made from it
  kNoChunk = 1 << 3,        // no identifier: the items and the tail are plain bytes after the image
  kAdvancedUnits = 1 << 4,  // for a Save: the Mode menu's Advanced item
  kCut = 1 << 5,            // the file ends early, anywhere
};

struct Plan {
  uint8_t flags = 0;
  uint16_t count = 0;
  uint32_t span = 0;  // 24 bits
  uint32_t size = 0;
  uint32_t tail = 0;   // 24 bits
  uint32_t cut = 0;    // 24 bits
  std::string header;  // at most kHeaderBytes
  std::string pattern;
};

inline void PutLE(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The input that stands for plan (the seeds' way in).
inline std::string Encode(const Plan& plan) {
  std::string out;
  out.push_back(static_cast<char>(plan.flags));
  PutLE(out, plan.count, 2);
  PutLE(out, plan.span, 3);
  PutLE(out, plan.size, 4);
  PutLE(out, plan.tail, 3);
  PutLE(out, plan.cut, 3);
  const std::string header = plan.header.substr(0, kHeaderBytes);
  out.push_back(static_cast<char>(header.size()));
  return out + header + plan.pattern;
}

// The plan that an input stands for; any input stands for one.
Plan Decode(std::string_view in);

// The SPC file that plan stands for: the signature and markers, the header bytes (zeros past them), an image that
// differs at every offset, the chunk (or plain bytes), the tail, and the end where the plan cuts it.
std::string Expand(const Plan& plan);

}  // namespace chunkplan
