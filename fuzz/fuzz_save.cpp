// libFuzzer over Open, Save and Open of the saved file, on the files that ChunkPlan.h makes of the inputs: the
// writers of the header and of the extended chunk, given the tag model just read as the tag controls, and the copy
// of the bytes kept after the chunk. Besides what ModelFormat::Read checks of both files, a finding is a Save that
// fails, a saved file that does not read back as an SPC file, registers or image or kept bytes that are not the
// opened file's, a header text or a long text that does not read back as written, or a long text with no chunk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChunkPlan.h"
#include "FolderItem.h"
#include "FuzzSupport.h"
#include "SPCLayout.h"
#include "Text.h"

namespace {

using fuzzsupport::ModelFormat;
using fuzzsupport::ReadText;
using namespace spclayout;

// The texts that go to the chunk when they do not fit their header field.
constexpr struct {
  int32_t id;
  const char* control;
  int32_t width;
} kLongTexts[] = {{0x01, "SongTitle", kSongTitleWidth},
                  {0x02, "GameTitle", kGameTitleWidth},
                  {0x03, "SongArtist", kArtistWidth},
                  {0x04, "DumpedBy", kDumperWidth},
                  {0x07, "Comments", kCommentsWidth}};
constexpr int32_t kLongestItemText = 65534;

// The byte at offset of a file, zero past its end: what a copy of it reads.
char At(std::string_view file, size_t offset) { return offset < file.size() ? file[offset] : '\0'; }

// A number field's text as written: a number wider than the field is the largest it holds, any other text is cut.
std::string Fitted(const std::string& text, int32_t width) {
  const bool number = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  return number && fw::Len(text) > width ? std::string(static_cast<size_t>(width), '9') : fw::Left(text, width);
}

void CheckSaved(const ModelFormat& opened, std::string_view file, std::string_view saved, uint64_t written) {
  // The header, then the chunk when there is one, then the kept bytes of the opened file, and nothing else.
  const uint64_t tail = opened.Opened->tail;
  const uint64_t kept = opened.Opened->length - tail;
  // Kept bytes that begin as a chunk does stay behind an empty chunk where the Save wrote none.
  const bool behind = written == kImageEnd && file.substr(tail, kChunkIdBytes) == kChunkId;
  const std::string_view empty = behind ? std::string_view("xid6\0\0\0\0", 8) : std::string_view();
  if (written < kImageEnd || saved.size() != written + empty.size() + kept ||
      saved.substr(written, empty.size()) != empty || saved.substr(written + empty.size()) != file.substr(tail))
    abort();
  if (written != kImageEnd && (written < kItemsStart || saved.substr(kChunkStart, kChunkIdBytes) != kChunkId)) abort();
  for (size_t i = kRegistersStart; i < kHeaderStart; ++i) {
    if (saved[i] != At(file, i)) abort();
  }
  for (size_t i = kImageStart; i < kImageEnd; ++i) {
    if (saved[i] != At(file, i)) abort();
  }
}

void CheckReadBack(const ModelFormat& opened, const ModelFormat& back, uint64_t written) {
  // The header texts as written, cut to their fields; past the four texts that both layouts share, only where the
  // saved header still reads as the text layout (a date of control characters reads as the binary layout).
  const std::pair<const char*, int32_t> fields[] = {{"SongTitle", kSongTitleWidth}, {"GameTitle", kGameTitleWidth},
                                                    {"DumpedBy", kDumperWidth},     {"Comments", kCommentsWidth},
                                                    {"DumpedOn", kDateWidth},       {"SongLength", kSongLengthWidth},
                                                    {"SongFade", kFadeWidth},       {"SongArtist", kArtistWidth}};
  for (size_t i = 0; i < std::size(fields); ++i) {
    if (i >= 4 && back.BinaryFormat) break;
    if (i == 6 && !opened.standard) continue;  // ticks in the field, milliseconds in the file
    // The song length and the fade are numbers: one wider than its field is the largest the field holds.
    const std::string& text = opened.Text(fields[i].first);
    const std::string inHeader = i == 5 || i == 6 ? Fitted(text, fields[i].second) : fw::Left(text, fields[i].second);
    if (back.StandardTags[i] != ReadText(inHeader)) abort();
  }

  // A text too long for its field is kept in the chunk, and the chunk reads back whole, with the long texts, the
  // OST title and the publisher in the order written.
  bool long_text = false;
  for (const auto& text : kLongTexts) long_text |= fw::Len(opened.Text(text.control)) > text.width;
  if (written == kImageEnd) {
    if (long_text) abort();
    return;
  }
  if (back.ExtendedDataDamaged || back.Opened->tail != written) abort();
  std::vector<std::pair<int32_t, std::string>> expected;
  for (const auto& text : kLongTexts) {
    const std::string& value = opened.Text(text.control);
    if (fw::Len(value) > text.width) expected.emplace_back(text.id, ReadText(fw::Left(value, kLongestItemText)));
  }
  expected.emplace_back(0x10, ReadText(fw::Left(opened.Text("OSTTitle"), kLongestItemText)));
  expected.emplace_back(0x13, ReadText(fw::Left(opened.Text("Publisher"), kLongestItemText)));
  std::vector<std::pair<int32_t, std::string>> strings;
  for (size_t i = 1; i < back.ExtendedIDs.size(); ++i) {
    const int32_t id = back.ExtendedIDs[i];
    if (id == 0x10 || id == 0x13 ||
        std::any_of(std::begin(kLongTexts), std::end(kLongTexts), [id](const auto& text) { return text.id == id; }))
      strings.emplace_back(id, back.ExtendedData[i]);
  }
  if (strings != expected) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const chunkplan::Plan plan = chunkplan::Decode({reinterpret_cast<const char*>(data), size});
  const std::string file = chunkplan::Expand(plan);
  const std::string& path = fuzzsupport::InputPath();
  fuzzsupport::WriteFile(path, file);
  ModelFormat opened;
  opened.standard = (plan.flags & chunkplan::kAdvancedUnits) == 0;
  if (!opened.Read(path, file)) return 0;

  const uint64_t written = opened.Save();
  const std::string savedPath = opened.FileOut->AbsolutePath();
  const std::string saved = fuzzsupport::ReadFile(savedPath);
  CheckSaved(opened, file, saved, written);
  ModelFormat back;
  if (!back.Read(savedPath, saved)) abort();
  CheckReadBack(opened, back, written);
  opened.FileOut->Delete();
  return 0;
}
