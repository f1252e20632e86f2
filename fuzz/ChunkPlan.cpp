// Built without the fuzzer's instrumentation and the sanitizers (see CMakeLists.txt): the expansion of an input
// into several MiB is the harness's work, not the code under test, and instrumented it would cost more than Open.
#include "ChunkPlan.h"

#include <algorithm>

namespace chunkplan {

using namespace spclayout;

namespace {

// The pattern's bytes one after another, from its start again at its end; zeros for an empty pattern.
class Cycle {
 public:
  // The pattern is laid out repeated over some KiB, so that a long run of it takes few appends.
  explicit Cycle(std::string_view pattern) : period_(pattern.size()) {
    if (period_ == 0) return;
    while (repeated_.size() < 4096 + period_) repeated_.append(pattern);
  }
  uint8_t Next() {
    if (period_ == 0) return 0;
    const auto byte = static_cast<uint8_t>(repeated_[at_]);
    at_ = (at_ + 1) % period_;
    return byte;
  }
  // The next count bytes, appended to out.
  void Append(std::string& out, size_t count) {
    if (period_ == 0) {
      out.append(count, '\0');
      return;
    }
    while (count > 0) {
      const size_t step = std::min(count, repeated_.size() - at_);
      out.append(repeated_, at_, step);
      at_ = (at_ + step) % period_;
      count -= step;
    }
  }

 private:
  size_t period_;
  std::string repeated_;
  size_t at_ = 0;
};

// count items, each read off the pattern as an item is laid out: ID, type, 16-bit field, and for a type other than
// 0 and 4 that many bytes of text and its padding to a multiple of 4, for type 4 four bytes of value. Well formed,
// so the fuzzer's choice of size and count decides where the reader stops; a pattern that holds whole items makes
// those items again.
std::string StructuredItems(const Plan& plan) {
  Cycle next(plan.pattern);
  std::string items;
  for (uint32_t i = 0; i < plan.count && items.size() < kMaxItems; ++i) {
    items.push_back(static_cast<char>(next.Next()));
    const uint8_t type = next.Next();
    items.push_back(static_cast<char>(type));
    const uint16_t field = static_cast<uint16_t>(next.Next() | next.Next() << 8);
    PutLE(items, field, 2);
    const size_t data = type == 0 ? 0 : type == 4 ? 4 : (field + 3u) / 4 * 4;
    next.Append(items, data);
  }
  return items;
}

}  // namespace

Plan Decode(std::string_view in) {
  std::string fixed(in.substr(0, kFixedBytes));
  fixed.resize(kFixedBytes, '\0');
  const auto le = [&fixed](size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(fixed[at + static_cast<size_t>(i)]);
    return value;
  };
  Plan plan;
  plan.flags = static_cast<uint8_t>(fixed[0]);
  plan.count = static_cast<uint16_t>(le(1, 2));
  plan.span = le(3, 3);
  plan.size = le(6, 4);
  plan.tail = le(10, 3);
  plan.cut = le(13, 3);
  const size_t header = std::min<size_t>(in.size() > kFixedBytes ? static_cast<uint8_t>(fixed[16]) : 0, kHeaderBytes);
  const std::string_view rest = in.size() > kFixedBytes ? in.substr(kFixedBytes) : std::string_view();
  plan.header = std::string(rest.substr(0, header));
  plan.pattern = std::string(rest.substr(std::min(header, rest.size())));
  return plan;
}

std::string Expand(const Plan& plan) {
  std::string items;
  if (plan.flags & kRawItems) {
    const size_t span = std::min<size_t>(plan.span, kMaxItems);
    items.reserve(span);
    Cycle(plan.pattern).Append(items, span);
  } else {
    items = StructuredItems(plan);
  }
  uint32_t size = static_cast<uint32_t>(items.size());
  switch (plan.flags & kSizeMask) {
    case kSizeNear:
      size += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(plan.size & 0xFFFF)));
      break;
    case kSizeRaw:
      size = plan.size;
      break;
    default:
      break;
  }
  const size_t tail = std::min<size_t>(plan.tail, kMaxTail);

  std::string file = std::string(kSignature) + std::string(kVersion) + "\x1A\x1A\x1A\x1E";
  file.reserve(kItemsStart + items.size() + tail);
  file += plan.header.substr(0, kHeaderBytes);
  file.resize(kImageStart, '\0');
  uint32_t x = 0x9E3779B9u;
  for (size_t i = kImageStart; i < kChunkStart; ++i) {
    x = x * 1103515245u + 12345u;
    file.push_back(static_cast<char>(x >> 24));
  }
  file += plan.flags & kNoChunk ? std::string("xid7") : std::string(kChunkId);
  PutLE(file, size, 4);
  file += items;
  // The kept bytes: the pattern at first (so they may begin as a chunk does), then varied by their offset, so that
  // a copy from the wrong place shows.
  const size_t start = file.size();
  Cycle(plan.pattern).Append(file, tail);
  for (size_t i = 256; i < tail; ++i) file[start + i] = static_cast<char>(file[start + i] ^ ((i >> 8) & 0xFF));
  if (plan.flags & kCut) file.resize(std::min<size_t>(file.size(), plan.cut % (file.size() + 1)));
  return file;
}

}  // namespace chunkplan
