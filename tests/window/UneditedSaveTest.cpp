// A Save that nobody edited for changes no value: each kind of file, opened and saved through the window in either
// unit mode and across switches, comes back as the format means it, byte for byte. And the emulator menu's rows
// are the format's codes.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <optional>
#include <utility>

#include "WindowTestSupport.h"
#include "support/SameBytes.h"

namespace windowtest {
namespace {

using spctest::BinaryHeader;
using spctest::SpcBuilder;
using spctest::TextHeader;
using spctest::Xid6;
using testing_support::ReadFile;

// How the user gets from Open to Save without editing: the unit mode of the Open, and the switches after it.
enum class Path { Standard, Advanced, ToAdvanced, ToStandard };

const char* Name(Path path) {
  switch (path) {
    case Path::Standard: return "Standard";
    case Path::Advanced: return "Advanced";
    case Path::ToAdvanced: return "Standard, then Advanced";
    case Path::ToStandard: return "Advanced, then Standard";
  }
  return "";
}

// Every file has a song length and a fade, but where a row builds its header itself.
SpcBuilder Spc() { return SpcBuilder().Registers("REGISTERS").Ram(3); }
SpcBuilder Spc(TextHeader header) {
  if (header.length.empty()) header.length = "100";
  if (header.fade.empty()) header.fade = "5000";
  return Spc().Text(header);
}
SpcBuilder BinarySpc(BinaryHeader header) {
  if (header.length == 0) header.length = 100;
  if (header.fade == 0) header.fade = 5000;
  return Spc().Binary(header);
}

// What no chunk of the format holds, after the chunk or after the image.
std::string Trailer(size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>("trailer-"[i % 8] + i / 8 % 3);
  return bytes;
}

// The chunk that a Save writes for an OST title and a publisher alone: every chunk holds both items.
Xid6 Titles(const std::string& ost, const std::string& publisher) {
  return Xid6().String(0x10, ost).String(0x13, publisher);
}

struct Unedited {
  const char* what;
  SpcBuilder file;
  // The saved file, where it is not the file itself.
  std::optional<SpcBuilder> saved = std::nullopt;
  int row = 0;  // the emulator menu's row on show
};

std::vector<Unedited> Cases() {
  // A month tells the binary layout.
  BinaryHeader zero{.song = "S", .day = 7, .month = 3, .year = 2004};
  BinaryHeader seventh{.song = "S", .day = 7, .month = 3, .year = 2004, .emulator = 7};
  BinaryHeader highFade{.song = "S", .day = 7, .month = 3, .year = 2004, .fade = 0xFFAB1234};
  BinaryHeader longSong{.song = "S", .day = 7, .month = 3, .year = 2004, .length = 1200};
  BinaryHeader noDate{.song = "S", .length = 180, .fade = 10000, .emulator = 1};
  std::vector<Unedited> cases = {
      // The header names no emulator, the extended item does: the item's code goes into the header.
      {"a NUL header emulator, item 2", Spc({.song = "S", .emulator = '\0'}).Chunk(Xid6().Value(0x06, 2)),
       Spc({.song = "S", .emulator = '2'}), 2},
      {"a \"0\" header emulator, item 1", Spc({.song = "S", .emulator = '0'}).Chunk(Xid6().Value(0x06, 1)),
       Spc({.song = "S", .emulator = '1'}), 1},
      {"a binary 0 header emulator, item 7", BinarySpc(zero).Chunk(Xid6().Value(0x06, 7)),
       Spc({.song = "S", .date = "3/7/2004", .emulator = '7'})},
      // Codes the menu has no row for are kept as the header had them.
      {"text emulator 5", Spc({.song = "S", .emulator = '5'})},
      {"text emulator A", Spc({.song = "S", .emulator = 'A'})},
      {"text emulator NUL", Spc({.song = "S", .emulator = '\0'})},
      {"text emulator 2, item 1", Spc({.song = "S", .emulator = '2'}).Chunk(Xid6().Value(0x06, 1)),
       Spc({.song = "S", .emulator = '2'}), 2},
      {"binary emulator 7", BinarySpc(seventh),
       Spc({.song = "S", .date = "3/7/2004", .emulator = '7'})},
      // A binary header's date of all zeros is no date; its fade is unsigned.
      {"a zero binary date", BinarySpc(noDate), Spc({.song = "S", .length = "180", .fade = "10000", .emulator = '1'}),
       1},
      {"a high binary fade", BinarySpc(highFade), Spc({.song = "S", .date = "3/7/2004", .fade = "99999"})},
      // Numbers wider than their header field are the largest it holds, never their first digits.
      {"a binary length of 1200 s", BinarySpc(longSong), Spc({.song = "S", .date = "3/7/2004", .length = "999"})},
      {"a fade item of 120,000 ms", Spc().Text({.song = "S", .length = "100"}).Chunk(Titles("O", "").Long(0x33, 7680000)),
       Spc({.song = "S", .fade = "99999"}).Chunk(Titles("O", ""))},
      // The header's fade as it stood, in either mode: an empty one stays empty, a zero before it stays.
      {"an empty fade", Spc().Text({.song = "S", .length = "100"})},
      {"a fade of 01000", Spc({.song = "S", .fade = "01000"})},
      // Values past the bounds of what the user types are shown as they are, and kept.
      {"an intro past its bound", Spc({.song = "S"}).Chunk(Titles("", "").Long(0x30, 448000000))},
      {"an amplification past its bound", Spc({.song = "S"}).Chunk(Titles("", "").Long(0x36, 2147483647))},
      // Four bytes of a number item are that number, whatever the type byte says.
      {"an amplification with the text type byte",
       Spc({.song = "S"}).Chunk(Titles("", "").Header(0x36, 1, 4).Raw("\xEF\xBE\x0D\xF0")),
       Spc({.song = "S"}).Chunk(Titles("", "").Long(0x36, 0xF00DBEEF))},
      // The header keeps its own date; where it has none, it gets the date item's, as the field shows it.
      {"a date item and a header date",
       Spc({.song = "S", .date = "12/25/2004"}).Chunk(Xid6().Long(0x05, 20040307).String(0x10, "O").String(0x13, "")),
       Spc({.song = "S", .date = "12/25/2004"}).Chunk(Titles("O", ""))},
      {"a date item alone", Spc({.song = "S"}).Chunk(Xid6().Long(0x05, 20040307).String(0x10, "O").String(0x13, "")),
       Spc({.song = "S", .date = "03/07/2004"}).Chunk(Titles("O", ""))},
      // A track whose letter is a digit: 200 and "7" show as "2007".
      {"a digit-letter track", Spc({.song = "S"}).Chunk(Xid6().String(0x10, "").Value(0x12, 200 * 256 + '7')
                                                             .String(0x13, ""))},
      // A text ends at its first NUL; a Save writes NULs after it.
      {"a title with bytes after its NUL", Spc({.song = "S"}).Put(0x2E, std::string("DKC2\0\0\0\0\0\0\x02", 11)),
       Spc({.song = "DKC2"})},
      // What follows the chunk, or the image, stays as it was.
      {"bytes after the chunk", Spc({.song = "S"}).Chunk(Titles("OST", "Pub")).Append(Trailer(34))},
      {"bytes after the image", Spc({.song = "S"}).Append(Trailer(34))},
      {"megabytes after the chunk", Spc({.song = "S"}).Chunk(Titles("", "P")).Append(Trailer(3 << 20))},
      // A chunk whose size reaches past the end of the file is damaged: a Save writes only what was read.
      // An item that runs past the chunk's size is read, and written as an item: the bytes kept start after it.
      {"an item past the chunk's size", Spc({.song = "S"}).Chunk(Titles("", "Pub").Size(10)).Append(Trailer(34)),
       Spc({.song = "S"}).Chunk(Titles("", "Pub")).Append(Trailer(34))},
      // Kept bytes that begin as a chunk does stay behind a chunk, an empty one where the Save writes none.
      {"an older chunk after an empty one", Spc({.song = "S"}).Chunk(Xid6()).Append(Titles("", "Old").Bytes())},
      {"a chunk reaching past the end", Spc({.song = "S"}).Chunk(Titles("", "P").Size(1000)).Append("trailing"),
       Spc({.song = "S"}).Chunk(Titles("", "P"))},
  };
  return cases;
}

class UneditedSaveTest : public WindowTest {
 protected:
  QComboBox& Emulators() { return *qobject_cast<QComboBox*>(fw::WidgetOf(W().Find<fw::PopupMenu>("DumpedWith"))); }
  // The user picks a row of the menu, as Qt reports a pick: the row selected, then "activated".
  void Choose(int row) {
    Emulators().setCurrentIndex(row);
    emit Emulators().activated(row);
  }
};

TEST_F(UneditedSaveTest, EachKindOfFileSavesAsTheFormatMeansIt) {
  for (const Unedited& c : Cases()) {
    for (Path path : {Path::Standard, Path::Advanced, Path::ToAdvanced, Path::ToStandard}) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(path));
      ResetModeMarks();
      W().ModeStandard()->SetChecked(true);
      if (path == Path::Advanced || path == Path::ToStandard) ToAdvanced();
      const std::string file = WriteSpc("song.spc", c.file);
      D().beeps = 0;
      Open(file);
      if (path == Path::ToAdvanced) ToAdvanced();
      if (path == Path::ToStandard) ToStandard();
      EXPECT_EQ(Row(), c.row);
      Save();
      const SpcBuilder& expected = c.saved ? *c.saved : c.file;
      EXPECT_TRUE(D().messages.empty()) << D().messages[0];
      EXPECT_EQ(D().beeps, 0);
      EXPECT_TRUE(testing_support::SameBytes(ReadFile(file), expected.Bytes()));
      D().messages.clear();
    }
  }
}

// The bytes after the chunk follow whatever each Save writes: a chunk that an edit calls for, the same chunk again,
// and no chunk once nothing calls for one.
TEST_F(UneditedSaveTest, TheBytesAfterTheChunkFollowEverySave) {
  const std::string trailer = Trailer(100);
  const std::string file = WriteSpc("song.spc", Spc({.song = "S"}).Append(trailer));
  Open(file);
  Field("Publisher").SetText("Pub");
  Save();
  const std::string withChunk = Spc({.song = "S"}).Chunk(Titles("", "Pub")).Append(trailer).Bytes();
  EXPECT_TRUE(testing_support::SameBytes(ReadFile(file), withChunk));
  Save();
  EXPECT_TRUE(testing_support::SameBytes(ReadFile(file), withChunk));
  Field("Publisher").SetText("");
  Save();
  EXPECT_TRUE(testing_support::SameBytes(ReadFile(file), Spc({.song = "S"}).Append(trailer).Bytes()));
  EXPECT_TRUE(D().messages.empty());
}

// The track that the program shows needs no hold: it is the file's own value, and no beep comes of it.
TEST_F(UneditedSaveTest, ATrackIsShownWithoutABeep) {
  Open(WriteSpc("song.spc", Spc({.song = "S"}).Chunk(Xid6().Value(0x12, 200 * 256 + '7'))));
  EXPECT_EQ(Text("OSTTrack"), "2007");
  Button("RevertButton").Push();
  EXPECT_EQ(Text("OSTTrack"), "2007");
  EXPECT_EQ(D().beeps, 0);
}

// Any change the user makes is an edit, also one that leaves the text as it was or reads as the same number: the
// field is then saved as it reads, here 1.7x where the file held 1.75x.
TEST_F(UneditedSaveTest, EveryWayOfEditingEndsWhatWasRead) {
  W().Find<fw::TabPanel>("TheTabs").SetValue(1);
  auto* edit = qobject_cast<QLineEdit*>(fw::WidgetOf(Field("Amplification")));
  ASSERT_NE(edit, nullptr);
  struct Way {
    const char* what;
    std::function<void()> change;
    const char* text;  // what the field shows after it
  };
  const Way ways[] = {
      {"typed", [edit] { QTest::keyClicks(edit, "1.7"); }, "1.7"},
      {"pasted",
       [edit] {
         QGuiApplication::clipboard()->setText("01.7");
         QTest::keySequence(edit, QKeySequence::Paste);
       },
       "01.7"},
      {"cut, then undone",
       [edit] {
         QTest::keySequence(edit, QKeySequence::Cut);
         QTest::keySequence(edit, QKeySequence::Undo);
       },
       "1.7"},
      {"cleared from the Edit menu, then undone",
       [this, edit] {
         fw::ActionOf(W(), "EditClear")->trigger();
         QTest::keySequence(edit, QKeySequence::Undo);
       },
       "1.7"},
  };
  const SpcBuilder read = Spc({.song = "S"}).Chunk(Titles("", "").Long(0x36, 114688));
  const SpcBuilder saved = Spc({.song = "S"}).Chunk(Titles("", "").Long(0x36, 111411));
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const std::string file = WriteSpc("song.spc", read);
    Open(file);
    ASSERT_EQ(Text("Amplification"), "1.7");
    edit->setFocus();
    edit->selectAll();
    way.change();
    ASSERT_EQ(Text("Amplification"), way.text);
    Save();
    EXPECT_TRUE(testing_support::SameBytes(ReadFile(file), saved.Bytes()));
  }
  EXPECT_TRUE(D().messages.empty());
}

// A chunk that an older program left behind the one it wrote stays behind a chunk: clearing the publisher brings
// no older publisher back.
TEST_F(UneditedSaveTest, AnOlderChunkInTheKeptBytesStaysKept) {
  const std::string older = Titles("", "Old").Bytes();
  const std::string file = WriteSpc("song.spc", Spc({.song = "S"}).Chunk(Titles("", "New")).Append(older));
  Open(file);
  Field("Publisher").SetText("");
  Save();
  EXPECT_TRUE(testing_support::SameBytes(ReadFile(file), Spc({.song = "S"}).Chunk(Xid6()).Append(older).Bytes()));
  Open(file);
  EXPECT_EQ(Text("Publisher"), "");
  EXPECT_TRUE(D().messages.empty());
}

// Row 1 is ZSNES and row 2 SNES9x, the codes every other program reads; a row the user picks is saved as its code,
// the one already shown too, until Revert shows the file's code again.
TEST_F(UneditedSaveTest, TheMenusRowsAreTheFormatsCodes) {
  EXPECT_EQ(W().Find<fw::PopupMenu>("DumpedWith").List(1), "ZSNES");
  EXPECT_EQ(W().Find<fw::PopupMenu>("DumpedWith").List(2), "SNES9x");
  const struct {
    int row;
    char code;
  } picks[] = {{0, '0'}, {1, '1'}, {2, '2'}};
  const std::string file = WriteSpc("song.spc", Spc({.song = "S", .emulator = '5'}));
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.row);
    Open(file);
    Choose(pick.row);
    Save();
    EXPECT_EQ(ReadFile(file)[0xD2], pick.code);
    WriteSpc("song.spc", Spc({.song = "S", .emulator = '5'}));
  }
  Open(file);
  Choose(2);
  Button("RevertButton").Push();
  Save();
  EXPECT_EQ(ReadFile(file)[0xD2], '5');
  EXPECT_TRUE(D().messages.empty());
}

}  // namespace
}  // namespace windowtest
