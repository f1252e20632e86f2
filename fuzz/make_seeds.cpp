// Writes the corpora for the fuzzers to start from. In the first folder, SPC files for fuzz_reader: both header
// layouts, chunks with every item type, and the malformed shapes that the reader must survive. In the second (when
// given), inputs that stand for files of several MiB (ChunkPlan.h) for fuzz_chunk and fuzz_save: chunks at and
// past the reader's bounds, declared sizes beyond the file and short of the items, kept bytes after the chunk or
// after the image, files cut short, long texts, and both unit modes.
#include <cstdio>
#include <string>

#include "ChunkPlan.h"
#include "support/SpcBuilder.h"

using chunkplan::Plan;

using spctest::BinaryHeader;
using spctest::SpcBuilder;
using spctest::TextHeader;
using spctest::Xid6;

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s files-folder [plans-folder]\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  auto write = [&](const char* name, const std::string& bytes) { SpcBuilder::WriteFile(folder + name, bytes); };

  TextHeader text;
  text.song = "Song";
  text.game = "Game";
  text.dumper = "Dumper";
  text.comments = "Comments";
  text.date = "12/24/1999";
  text.length = "180";
  text.fade = "10000";
  text.artist = "Artist";
  text.mask = 0x81;
  text.emulator = '1';
  BinaryHeader binary;
  binary.song = "Song";
  binary.day = 31;
  binary.month = 12;
  binary.year = 1999;
  binary.length = 300;
  binary.fade = 0xFFFFD8F0;
  binary.artist = "Artist";
  binary.emulator = 2;

  const Xid6 all = Xid6()
                       .String(0x01, std::string(40, 'S'))
                       .String(0x07, "line\r\nline")
                       .String(0x13, "odd type", 3)
                       .Value(0x11, 2)
                       .Value(0x12, 0x0C61)
                       .Long(0x30, 1920000)
                       .Long(0x31, 640000, 8)
                       .Long(0x36, 98304)
                       .Value(0x20, 7);

  write("text.spc", SpcBuilder().Text(text).Ram(1).Bytes());
  write("binary.spc", SpcBuilder().Binary(binary).Ram(2).Bytes());
  write("text-xid6.spc", SpcBuilder().Text(text).Chunk(all).Bytes());
  write("binary-xid6.spc", SpcBuilder().Binary(binary).Chunk(all).Bytes());
  write("short-213.spc", SpcBuilder().Text(text).Truncate(213).Bytes());
  write("short-40.spc", SpcBuilder().Truncate(40).Bytes());
  write("empty-chunk.spc", SpcBuilder().Chunk(Xid6()).Bytes());
  write("huge-size.spc", SpcBuilder().Chunk(Xid6().Value(0x11, 1).Size(0x7FFEFDF7)).Bytes());
  write("wrapped-size.spc", SpcBuilder().Chunk(Xid6().Value(0x11, 1).Size(0x7FFEFDF8)).Bytes());
  Xid6 many;  // more items than the reader takes from one chunk
  for (int i = 0; i < 5000; ++i) many.Value(static_cast<uint8_t>(0x11 + i % 4), static_cast<uint16_t>(i));
  write("many-items.spc", SpcBuilder().Chunk(many.Size(0x7FFEFDF7)).Bytes());
  write("long-field.spc", SpcBuilder().Chunk(Xid6().Header(0x07, 1, 0xFFFF).Raw("end").Size(100000)).Bytes());
  if (argc == 2) return 0;

  const std::string plans = std::string(argv[2]) + "/";
  const std::string textHeader = SpcBuilder().Text(text).Bytes().substr(spclayout::kRegistersStart);
  const std::string binaryHeader = SpcBuilder().Binary(binary).Bytes().substr(spclayout::kRegistersStart);
  // A plan of count items made from pattern, with the declared size the items' length.
  auto plan = [&](uint8_t flags, uint16_t count, const std::string& pattern) {
    Plan p;
    p.flags = flags;
    p.count = count;
    p.header = textHeader;
    p.pattern = pattern;
    return p;
  };
  auto save = [&](const char* name, const Plan& p) { SpcBuilder::WriteFile(plans + name, chunkplan::Encode(p)); };

  const std::string longTexts = Xid6()
                                    .String(0x01, std::string(40, 'T'))
                                    .String(0x03, std::string(33, 'A'))
                                    .String(0x07, std::string(300, 'C'))
                                    .String(0x10, "OST")
                                    .String(0x13, "Publisher")
                                    .Value(0x11, 1)
                                    .Value(0x12, 0x0C61)
                                    .Long(0x30, 1920000)
                                    .Long(0x36, 98304)
                                    .Items();
  const std::string oneValue = Xid6().Value(0x11, 7).Items();
  // An item with the longest text, 65,540 bytes in all: a whole number of patterns, so every item made from it is
  // the same.
  const std::string longestString = Xid6().Header(0x07, 1, 0xFFFE).Raw("x").Items();

  save("all-items", plan(0, 9, all.Items()));
  Plan binaryAll = plan(0, 9, all.Items());
  binaryAll.header = binaryHeader;
  save("binary-all-items", binaryAll);
  Plan kept = plan(0, 10, longTexts);
  kept.tail = 200000;
  save("long-texts-kept-bytes", kept);
  kept.flags = chunkplan::kAdvancedUnits;
  save("long-texts-advanced", kept);
  // The byte bound: 70 items of 65,540 bytes come to some 4.4 MiB.
  save("byte-bound", plan(0, 70, longestString));
  // The item bound: exactly as many items as it allows, one more, and far more.
  save("item-bound", plan(0, 4096, oneValue));
  save("item-bound-plus-one", plan(0, 4097, oneValue));
  save("item-bound-far", plan(0, 20000, oneValue));
  // The pattern repeated over 5 MiB, with no regard for item boundaries.
  Plan raw = plan(chunkplan::kRawItems, 0, longTexts);
  raw.span = 5 * 1024 * 1024;
  save("raw-5mib", raw);
  // Declared sizes beyond the file, wrapping below the first item, and short of the items with bytes kept after.
  Plan beyond = plan(chunkplan::kSizeRaw, 100, all.Items());
  beyond.size = 0x7FFEFDF7;
  save("size-beyond-file", beyond);
  beyond.size = 0xFFFFFFF0;
  save("size-wrapped", beyond);
  Plan shortOf = plan(chunkplan::kSizeNear, 10, longTexts);
  shortOf.size = static_cast<uint16_t>(-8);
  shortOf.tail = 100000;
  save("size-short-of-items", shortOf);
  // No chunk: the bytes after the image are kept as they stand.
  Plan noChunk = plan(chunkplan::kNoChunk, 10, longTexts);
  noChunk.tail = 300000;
  save("no-chunk-kept-bytes", noChunk);
  // Cut inside the chunk, and inside the image.
  Plan cut = plan(chunkplan::kCut, 70, longestString);
  cut.cut = 0x10208 + 3 * 65540 + 17;
  save("cut-in-chunk", cut);
  cut.cut = 0x8000;
  save("cut-in-image", cut);
  return 0;
}
