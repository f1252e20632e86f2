// The unit modes and the validators of the five fields that hold numbers in the mode's units, and of the OST track.
// The mode lives only in the check marks of the Mode menu; each switch moves both marks before it converts a field,
// so a validator raised by a converted text already tests against the new mode's bound.
//
// A tag control that nobody edited keeps a record of what Open or Revert put there: a Save writes what was read
// (the lengths', the amplification's and the track's values exactly, the header's own date and fade), and a switch
// to Advanced shows the value itself, where the Standard units had rounded it. Any change but the program's showing
// of what was read drops the record. Bounds hold only what the user types: a value read from the file is shown as
// it is.
#include "Dialogs.h"
#include "MainWindow.h"
#include "Text.h"

std::string MainWindow::UnitText(const std::string& field, int32_t value, bool standard) {
  if (field == "OSTTrack") {
    // The track number in the high byte, an optional letter in the low byte.
    std::string track = fw::Str(static_cast<int32_t>(value / 256));
    if (const int32_t letter = value % 256; letter != 0) track += fw::Chr(letter);
    return track;
  }
  if (field == "SongFade") return fw::Str(standard ? value / 64 : value);
  if (field == "Amplification")
    return standard ? fw::Str(static_cast<double>(value / 6553) / 10.0) : LongStr(value);
  // The lengths: whole seconds, or ticks.
  return standard ? fw::Str(static_cast<int32_t>(value / 64000)) : LongStr(value);
}

void MainWindow::ShowReadValue(const std::string& field, int32_t value) {
  ReadValues[field].value = value;
  SetFieldText(field, UnitText(field, value, StandardUnits()));
}

std::optional<std::string> MainWindow::AdvancedReadText(const std::string& field) {
  const std::optional<int32_t> value = ReadNumber(field);
  if (!value) return std::nullopt;
  return UnitText(field, *value, false);
}

void MainWindow::NoteChange(const std::string& control) {
  if (!ShowingRead) ReadValues.erase(control);
}

std::optional<SPCFormat::ReadValue> MainWindow::Unedited(const std::string& control) {
  auto read = ReadValues.find(control);
  if (read == ReadValues.end()) return std::nullopt;
  return read->second;
}

void MainWindow::HoldToBound(const std::string& field, double bound, const char* boundText) {
  if (fw::Val(FieldText(field)) > bound) {
    fw::Beep();
    SetFieldText(field, boundText);
  }
}

void MainWindow::SongFade_TextChange() {
  if (!Find<fw::TextField>("SongFade").UserEditing() || !IsChecked(ModeAdvanced(), "ModeAdvanced")) return;
  HoldToBound("SongFade", 6399936.0, "6399936");
}

void MainWindow::Amplification_TextChange() {
  if (!Find<fw::TextField>("Amplification").UserEditing()) return;
  if (IsChecked(ModeStandard(), "ModeStandard"))
    HoldToBound("Amplification", 32767.9, "32767.9");
  else
    HoldToBound("Amplification", 2147483647.0, "2147483647");
}

// The three lengths share one bound: 5999 seconds, or the ticks whose whole seconds are 5999.
void MainWindow::HoldLengthToBound(const std::string& field) {
  if (!Find<fw::TextField>(field).UserEditing()) return;
  if (IsChecked(ModeStandard(), "ModeStandard"))
    HoldToBound(field, 5999.0, "5999");
  else
    HoldToBound(field, 383999999.0, "383999999");
}

void MainWindow::IntroLength_TextChange() { HoldLengthToBound("IntroLength"); }

void MainWindow::LoopLength_TextChange() { HoldLengthToBound("LoopLength"); }

void MainWindow::EndLength_TextChange() { HoldLengthToBound("EndLength"); }

// A Save keeps one byte of the track number, so what the user types is held to 255 in either mode; a letter after
// it stays.
void MainWindow::OSTTrack_TextChange() {
  if (!Find<fw::TextField>("OSTTrack").UserEditing()) return;
  const std::string track = FieldText("OSTTrack");
  if (fw::Val(track) <= 255.0) return;
  fw::Beep();
  const std::string last = fw::Right(track, 1);
  SetFieldText("OSTTrack", last >= "0" && last <= "9" ? "255" : "255" + last);
}

void MainWindow::LengthToStandard(const std::string& field) {
  const int32_t seconds = fw::CInt(fw::Val(FieldText(field))) / 64000;
  SetFieldText(field, LongStr(seconds));
  auto& control = Find<fw::TextField>(field);
  control.SetMask("####");
  control.SetLimitText(4);
}

void MainWindow::LengthToAdvanced(const std::string& field) {
  auto& control = Find<fw::TextField>(field);
  control.SetLimitText(9);
  control.SetMask("#########");
  SetFieldText(field, AdvancedReadText(field).value_or(LongStr(fw::Val(FieldText(field)) * 64000.0)));
}

bool MainWindow::ModeStandard_Action() {
  if (!IsChecked(ModeAdvanced(), "ModeAdvanced")) return false;
  SetChecked(ModeStandard(), "ModeStandard", true);
  SetChecked(ModeAdvanced(), "ModeAdvanced", false);
  // The conversions show what the fields hold in other units; they edit nothing.
  ShowingScope showing(*this);

  const int32_t fade = fw::CInt(fw::Val(FieldText("SongFade"))) / 64;
  SetFieldText("SongFade", LongStr(fade));
  Find<fw::TextField>("SongFade").SetMask("#####");
  Find<fw::TextField>("SongFade").SetLimitText(5);

  double multiple = fw::Val(FieldText("Amplification")) / 65536.0;
  multiple = fw::Round(multiple * 10.0) / 10.0;
  SetFieldText("Amplification", "");
  Find<fw::TextField>("Amplification").SetMask("99999.9");
  Find<fw::TextField>("Amplification").SetLimitText(7);
  SetFieldText("Amplification", multiple > 0 ? fw::Str(multiple) : "");
  // An Advanced value of 2147480372 or more that the user typed rounds to 32768, above the Standard bound, and is
  // held there; one read from the file is shown as it is.
  if (!Unedited("Amplification")) HoldToBound("Amplification", 32767.9, "32767.9");

  LengthToStandard("IntroLength");
  LengthToStandard("LoopLength");
  LengthToStandard("EndLength");
  return false;
}

bool MainWindow::ModeAdvanced_Action() {
  if (!IsChecked(ModeStandard(), "ModeStandard")) return false;
  SetChecked(ModeStandard(), "ModeStandard", false);
  SetChecked(ModeAdvanced(), "ModeAdvanced", true);
  ShowingScope showing(*this);

  Find<fw::TextField>("SongFade").SetMask("#########");
  Find<fw::TextField>("SongFade").SetLimitText(9);
  SetFieldText("SongFade", AdvancedReadText("SongFade").value_or(LongStr(fw::Val(FieldText("SongFade")) * 64.0)));

  const double raw = fw::Val(FieldText("Amplification")) * 65536.0;
  SetFieldText("Amplification", "");
  Find<fw::TextField>("Amplification").SetLimitText(10);
  Find<fw::TextField>("Amplification").SetMask("9999999999");
  SetFieldText("Amplification", AdvancedReadText("Amplification").value_or(LongStr(raw)));

  LengthToAdvanced("IntroLength");
  LengthToAdvanced("LoopLength");
  LengthToAdvanced("EndLength");
  return false;
}
