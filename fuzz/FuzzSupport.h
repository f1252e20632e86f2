// What the fuzz targets share: the input's file, a walk of the extended chunk that says what the reader must make
// of it, and a format without a window whose tag controls are the tag model just read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "SPCFormat.h"

namespace fuzzsupport {

// Where the input is written: the run's private temporary folder (mode 0700, removed at exit), in a folder of its
// own, because a Save writes its output in the temporary folder under the opened file's name.
const std::string& InputPath();
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// A text of the file as every reader of the format takes it: up to its first NUL, the byte 0x14 as a space, with
// no spaces or NULs around it.
std::string ReadText(std::string_view bytes);

// The extended chunk as the reader must take it from the bytes of a file, walked item by item the way the chunk is
// laid out (bytes past the end read as zeros): the items while the walk is before the end that the size declares
// (a 32-bit signed sum) and before the end of the file, and before the bounds, which make the chunk damaged; and
// where the bytes that a Save keeps begin.
struct ChunkWalk {
  bool present = false;
  bool damaged = false;
  std::vector<int32_t> ids;
  std::vector<std::string> values;
  uint64_t tail = 0;
};
ChunkWalk WalkChunk(std::string_view file);

class ModelFormat : public SPCFormat {
 public:
  using SPCFormat::BinaryFormat;
  using SPCFormat::ExtendedData;
  using SPCFormat::ExtendedDataDamaged;
  using SPCFormat::ExtendedIDs;
  using SPCFormat::FileOut;
  using SPCFormat::Opened;
  using SPCFormat::StandardTags;

  // The Mode menu's Standard item.
  bool standard = true;

  // Open's reading of the file at path, whose bytes are file; false where it fails the header check. Aborts where
  // the model breaks what must hold for any file: Open's own check disagrees with the check of the file, what it
  // keeps is not the start of the file, the model outgrows the file or the reader's bounds, or the items, the
  // damage or the kept bytes differ from the walk of the chunk.
  bool Read(const std::string& path, std::string_view file);
  // A Save the way the main window makes one, into the temporary folder; the length of what it wrote before the
  // bytes it kept.
  uint64_t Save();
  // What a tag control shows: the last extended item of its ID, or else its header field.
  const std::string& Text(const std::string& control) const;

 protected:
  std::string TagText(const std::string& control) override;
  bool TagChecked(const std::string& control) override;
  int32_t TagRow(const std::string& control) override;
  bool StandardUnits() override { return standard; }

 private:
  void Check(std::string_view file, uint64_t stoppedAt) const;
  void Show();

  std::map<std::string, std::string> texts_;
  int32_t channels_ = 0;
  int32_t row_ = 0;
};

}  // namespace fuzzsupport
