#include "FuzzSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "BinaryStream.h"
#include "Failures.h"
#include "FolderItem.h"
#include "SPCLayout.h"
#include "TemporaryFolder.h"
#include "Text.h"

namespace fuzzsupport {

namespace {

using namespace spclayout;

uint32_t LE(std::string_view file, uint64_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    const uint64_t offset = at + static_cast<uint64_t>(i);
    value = value << 8 | (offset < file.size() ? static_cast<uint8_t>(file[offset]) : 0u);
  }
  return value;
}

// The controls that show a text, with the header field (index into StandardTags) and the extended item that fill
// them; -1 for none.
constexpr struct {
  const char* control;
  int header;
  int32_t id;
} kTexts[] = {{"SongTitle", 0, 0x01},  {"GameTitle", 1, 0x02},     {"SongArtist", 7, 0x03},  {"DumpedBy", 2, 0x04},
              {"DumpedOn", 4, 0x05},   {"Comments", 3, 0x07},      {"SongLength", 5, -1},    {"SongFade", 6, 0x33},
              {"OSTTitle", -1, 0x10},  {"OSTDisc", -1, 0x11},      {"OSTTrack", -1, 0x12},   {"Publisher", -1, 0x13},
              {"Copyright", -1, 0x14}, {"IntroLength", -1, 0x30},  {"LoopLength", -1, 0x31}, {"EndLength", -1, 0x32},
              {"LoopCount", -1, 0x35}, {"Amplification", -1, 0x36}};
constexpr int32_t kChannelItem = 0x34;

}  // namespace

const std::string& InputPath() {
  static const std::string path = [] {
    const std::string folder = fw::GetTemporaryFolderItem()->AbsolutePath() + "input/";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) abort();
    return folder + "input.spc";
  }();
  return path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) abort();
  std::string bytes(static_cast<size_t>(status.st_size), '\0');
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return bytes;
}

std::string ReadText(std::string_view bytes) {
  std::string text(bytes.substr(0, bytes.find('\0')));
  std::replace(text.begin(), text.end(), '\x14', ' ');
  return fw::Trim(text);
}

ChunkWalk WalkChunk(std::string_view file) {
  ChunkWalk walk;
  const uint64_t length = file.size();
  walk.present = length >= kItemsStart - kChunkSizeBytes && file.substr(kChunkStart, kChunkIdBytes) == kChunkId;
  if (!walk.present) {
    walk.tail = std::min<uint64_t>(kImageEnd, length);
    return walk;
  }
  const uint32_t size = LE(file, kChunkSizeStart, kChunkSizeBytes);
  const auto end = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(kItemsStart) + size));
  const int64_t stop = std::min<int64_t>(end, static_cast<int64_t>(length));
  uint64_t at = kItemsStart;
  while (static_cast<int64_t>(at) < stop) {
    if (at - kItemsStart >= static_cast<uint64_t>(SPCFormat::ExtendedBytesBound) ||
        walk.ids.size() >= static_cast<size_t>(SPCFormat::ExtendedItemsBound)) {
      walk.damaged = true;
      break;
    }
    walk.ids.push_back(static_cast<int32_t>(LE(file, at, 1)));
    const uint32_t type = LE(file, at + 1, 1);
    const uint32_t field = LE(file, at + 2, 2);
    at += 4;
    if (type == 0) {
      walk.values.push_back(fw::Str(static_cast<int32_t>(field)));
    } else if (type == 4) {
      walk.values.push_back(fw::Str(static_cast<int32_t>(LE(file, at, 4))));
      at += 4;
    } else if (field == 4 && (walk.ids.back() == 0x36 || (walk.ids.back() >= 0x30 && walk.ids.back() <= 0x33))) {
      // Four bytes of an item that the format stores as a number, whatever the type byte says.
      walk.values.push_back(fw::Str(static_cast<int32_t>(LE(file, at, 4))));
      at += 4;
    } else {
      const std::string_view text = at < length ? file.substr(at, field) : std::string_view();
      walk.values.push_back(ReadText(text));
      at += (field + 3) / 4 * 4;
    }
  }
  // The kept bytes begin after the chunk's declared end, or after a last item that runs past it.
  walk.tail = walk.damaged ? length : std::min<uint64_t>(std::max<uint64_t>(kItemsStart + size, at), length);
  return walk;
}

bool ModelFormat::Read(const std::string& path, std::string_view file) {
  // Open's own check, made on the bytes it read, agrees with the check of the file.
  const bool spc = IsSPC(path);
  SPCFile = fw::GetFolderItem(path, 0);
  if (ReadTagModel() != spc) abort();
  if (!spc) return false;
  const uint64_t stoppedAt = SPCStream->Position();
  SPCStream->Close();
  Check(file, stoppedAt);
  Show();
  return true;
}

void ModelFormat::Check(std::string_view file, uint64_t stoppedAt) const {
  const uint64_t size = file.size();
  // What Open keeps is the start of the file, no more than it holds, and covers what the reader read; its length
  // is the file's.
  if (!Opened || Opened->length != size || Opened->bytes.size() > size) abort();
  if (!Opened->bytes.empty() && std::memcmp(Opened->bytes.data(), file.data(), Opened->bytes.size()) != 0) abort();
  if (Opened->bytes.size() < std::min<uint64_t>(stoppedAt, size)) abort();

  // The model stays within the file and within the reader's bound: no more items than 4-byte steps through the
  // file, nor than the bound allows; no more text than the file holds, nor than the items below the byte bound
  // and the one item that may run past it hold (a string's text is at most its bytes), plus the decimal texts of
  // the numeric items (at most 11 characters each).
  if (StandardTags.size() != 10 || ExtendedIDs.size() != ExtendedData.size()) abort();
  const size_t items = ExtendedIDs.size() - 1;
  if (items > size / 4 + 1 || items > static_cast<size_t>(ExtendedItemsBound)) abort();
  size_t text = 0;
  for (const auto& value : ExtendedData) text += value.size();
  if (text > size || text > static_cast<size_t>(ExtendedBytesBound) + 65535 + 11 * items) abort();

  // The items, the damage, and where the kept bytes begin are the walk's.
  const ChunkWalk walk = WalkChunk(file);
  if (ExtendedDataDamaged != walk.damaged || Opened->tail != walk.tail) abort();
  if (!std::equal(ExtendedIDs.begin() + 1, ExtendedIDs.end(), walk.ids.begin(), walk.ids.end())) abort();
  if (!std::equal(ExtendedData.begin() + 1, ExtendedData.end(), walk.values.begin(), walk.values.end())) abort();
}

void ModelFormat::Show() {
  texts_.clear();
  for (const auto& text : kTexts) texts_[text.control] = text.header >= 0 ? StandardTags[text.header] : "";
  channels_ = fw::CInt(fw::Val(StandardTags[8]));
  row_ = fw::CInt(fw::Val(StandardTags[9]));
  for (size_t i = 1; i < ExtendedIDs.size(); ++i) {
    for (const auto& text : kTexts) {
      if (text.id == ExtendedIDs[i]) texts_[text.control] = ExtendedData[i];
    }
    if (ExtendedIDs[i] == kChannelItem) channels_ = fw::CInt(fw::Val(ExtendedData[i]));
  }
}

uint64_t ModelFormat::Save() {
  WriteStandardData();
  if (NeedsExtendedData()) WriteExtendedData();
  const uint64_t written = SPCOut->Length();
  CopyTail();
  SPCOut->Close();
  return written;
}

const std::string& ModelFormat::Text(const std::string& control) const {
  const auto it = texts_.find(control);
  if (it == texts_.end()) throw fw::NilObjectException("no control " + control);
  return it->second;
}

std::string ModelFormat::TagText(const std::string& control) { return Text(control); }

bool ModelFormat::TagChecked(const std::string& control) {
  for (int32_t channel = 1; channel <= 8; ++channel) {
    if (control == "Channel" + std::to_string(channel)) return (channels_ >> (channel - 1) & 1) != 0;
  }
  throw fw::NilObjectException("no control " + control);
}

int32_t ModelFormat::TagRow(const std::string& control) {
  if (control != "DumpedWith") throw fw::NilObjectException("no control " + control);
  return row_;
}

}  // namespace fuzzsupport
