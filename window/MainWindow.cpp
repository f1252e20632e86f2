/*
 * Builds the main window and answers questions about it. The constructor sizes the tag model so
 * the header list has ten entries and each extended list one placeholder. CreateControls adds the
 * design's control rows in two ranges: each tag control is bound to NoteChange, and the controls
 * named in a fixed table are bound to their handlers. Menu items are found by name on the menu
 * bar, and a missing bar or item raises NilObjectException instead of giving null to the caller.
 * TagText, TagChecked, TagRow and StandardUnits read the controls and the ModeStandard check for
 * the format layer.
 */
#include "MainWindow.h"

#include <utility>

#include "BinaryStream.h"
#include "FolderItem.h"
#include "MenuBar1.h"

MainWindow::MainWindow() {
  // Ten entries, one for each header value that DisplayStandardTags reads by index, 0 through 9;
  // an empty text shows as an empty field.
  StandardTags.assign(10, "");
  // Entry 0 of both extended lists is a placeholder: DisplayExtendedTags starts at index 1 and
  // walks only as far as the shorter of the two lists.
  ExtendedData.assign(1, "");
  ExtendedIDs.assign(1, 0);
}

MainWindow::~MainWindow() {
  SPCFile.reset();
  SPCStream.reset();
  StandardTags.clear();
  ExtendedData.clear();
  ExtendedIDs.clear();
  FileOut.reset();
  SPCOut.reset();
}

MainWindow& MainWindow::Instance() { return fw::ImplicitWindow<MainWindow>(); }

void MainWindow::Layout() {
  SetMenuBar(MenuBar1::Instance());
  ApplyDesign(MainWindowDesign());
}

void MainWindow::CreateControls() {
  CreateControls0();
  CreateControls1();
}

// Rows 0 to 29, with the second call taking the rest. CreateControlRows stops at the table's size,
// so a table shorter than 30 rows is added whole here and the second range adds nothing.
void MainWindow::CreateControls0() { CreateControlRows(0, 30); }

void MainWindow::CreateControls1() { CreateControlRows(30, MainWindowControls().size()); }

// The event that reports an edit of a control of this class. A nullptr marks a class that holds no
// tag; ClearFields and CreateControlRows both use it to skip such controls.
const char* MainWindow::ChangeEvent(fw::ControlClass cls) {
  switch (cls) {
    case fw::ControlClass::TextField:
    case fw::ControlClass::TextArea: return "TextChange";
    case fw::ControlClass::PopupMenu: return "Change";
    case fw::ControlClass::CheckBox: return "Action";
    default: return nullptr;
  }
}

// Each control is bound only after its design is applied, so nothing the design sets reaches a handler.
void MainWindow::CreateControlRows(std::size_t first, std::size_t last) {
  static const std::pair<const char*, std::pair<const char*, void (MainWindow::*)()>> bindings[] = {
      {"SongFade", {"TextChange", &MainWindow::SongFade_TextChange}},
      {"Amplification", {"TextChange", &MainWindow::Amplification_TextChange}},
      {"IntroLength", {"TextChange", &MainWindow::IntroLength_TextChange}},
      {"LoopLength", {"TextChange", &MainWindow::LoopLength_TextChange}},
      {"EndLength", {"TextChange", &MainWindow::EndLength_TextChange}},
      {"OSTTrack", {"TextChange", &MainWindow::OSTTrack_TextChange}},
      {"OpenButton", {"Action", &MainWindow::OpenButton_Action}},
      {"RevertButton", {"Action", &MainWindow::RevertButton_Action}},
      {"SaveButton", {"Action", &MainWindow::SaveButton_Action}},
      {"QuitButton", {"Action", &MainWindow::QuitButton_Action}},
  };
  const auto& rows = MainWindowControls();
  for (std::size_t i = first; i < last && i < rows.size(); ++i) {
    AddControl(rows[i]);
    // A handler that holds a bound runs after the edit is noted. The name lives in the design table for the
    // program's run: a handler of two pointers is copied for free.
    if (const char* event = ChangeEvent(rows[i].Class)) {
      const std::string* name = &rows[i].Name;
      Find<fw::RectControl>(*name).AddEventHandler(event, [this, name] { NoteChange(*name); });
    }
    // Every binding is checked against each row, so a name listed twice in the table would get two
    // handlers for its event.
    for (const auto& [name, binding] : bindings) {
      if (rows[i].Name != name) continue;
      auto handler = binding.second;
      Find<fw::RectControl>(name).AddEventHandler(binding.first, [this, handler] { (this->*handler)(); });
    }
  }
}

// Standard units are on when the window opens. StandardUnits reads this check, and
// DisplayStandardTags then shows the header's fade text as it stands instead of multiplying it by
// 64.
void MainWindow::Event_Open() { SetChecked(ModeStandard(), "ModeStandard", true); }

// Menu items.

std::shared_ptr<fw::MenuItem> MainWindow::MenuItemNamed(const std::string& name) {
  auto bar = GetMenuBar();
  if (!bar) throw fw::NilObjectException("The window has no menu bar.");
  return bar->Lookup(name);
}

// A lookup below gives null for an item the bar lacks; this method and SetChecked turn that null
// into an exception that names the item.
bool MainWindow::IsChecked(std::shared_ptr<fw::MenuItem> item, const char* name) {
  if (!item) throw fw::NilObjectException(std::string("The menu bar has no item named \"") + name + "\".");
  return item->Checked();
}

void MainWindow::SetChecked(std::shared_ptr<fw::MenuItem> item, const char* name, bool value) {
  if (!item) throw fw::NilObjectException(std::string("The menu bar has no item named \"") + name + "\".");
  item->SetChecked(value);
}

std::shared_ptr<fw::MenuItem> MainWindow::ModeMenu() { return MenuItemNamed("ModeMenu"); }
// Null also when the item exists but is not an AppleMenuItem.
std::shared_ptr<fw::AppleMenuItem> MainWindow::AppleAbout() {
  return std::dynamic_pointer_cast<fw::AppleMenuItem>(MenuItemNamed("AppleAbout"));
}
std::shared_ptr<fw::MenuItem> MainWindow::ModeAdvanced() { return MenuItemNamed("ModeAdvanced"); }
std::shared_ptr<fw::MenuItem> MainWindow::ModeStandard() { return MenuItemNamed("ModeStandard"); }
std::shared_ptr<fw::MenuItem> MainWindow::EditMenu() { return MenuItemNamed("EditMenu"); }
std::shared_ptr<fw::MenuItem> MainWindow::EditClear() { return MenuItemNamed("EditClear"); }
std::shared_ptr<fw::MenuItem> MainWindow::EditPaste() { return MenuItemNamed("EditPaste"); }
std::shared_ptr<fw::MenuItem> MainWindow::EditCopy() { return MenuItemNamed("EditCopy"); }
std::shared_ptr<fw::MenuItem> MainWindow::EditCut() { return MenuItemNamed("EditCut"); }
std::shared_ptr<fw::MenuItem> MainWindow::UntitledMenu0() { return MenuItemNamed("UntitledMenu0"); }
std::shared_ptr<fw::MenuItem> MainWindow::EditUndo() { return MenuItemNamed("EditUndo"); }
std::shared_ptr<fw::MenuItem> MainWindow::FileMenu() { return MenuItemNamed("FileMenu"); }
std::shared_ptr<fw::MenuItem> MainWindow::FileSave() { return MenuItemNamed("FileSave"); }
std::shared_ptr<fw::MenuItem> MainWindow::FileRevert() { return MenuItemNamed("FileRevert"); }
std::shared_ptr<fw::MenuItem> MainWindow::UntitledMenu1() { return MenuItemNamed("UntitledMenu1"); }
std::shared_ptr<fw::MenuItem> MainWindow::FileOpen() { return MenuItemNamed("FileOpen"); }
std::shared_ptr<fw::MenuItem> MainWindow::UntitledMenu2() { return MenuItemNamed("UntitledMenu2"); }

// The four questions of the format layer.

std::string MainWindow::TagText(const std::string& control) {
  // A control that is neither a field nor an area, or a null result from Control, falls through to
  // the exception, since dynamic_cast of a null pointer gives null.
  fw::RectControl* found = Control(control);
  if (auto* field = dynamic_cast<fw::TextField*>(found)) return field->Text();
  if (auto* area = dynamic_cast<fw::TextArea*>(found)) return area->Text();
  throw fw::NilObjectException("The window has no text field named \"" + control + "\".");
}

bool MainWindow::TagChecked(const std::string& control) { return Find<fw::CheckBox>(control).Value(); }

int32_t MainWindow::TagRow(const std::string& control) { return Find<fw::PopupMenu>(control).ListIndex(); }

bool MainWindow::StandardUnits() { return IsChecked(ModeStandard(), "ModeStandard"); }

// Control helpers.

std::string MainWindow::FieldText(const std::string& name) const { return Find<fw::TextField>(name).Text(); }

void MainWindow::SetFieldText(const std::string& name, const std::string& text) {
  Find<fw::TextField>(name).SetText(text);
}

void MainWindow::SetAreaText(const std::string& name, const std::string& text) {
  Find<fw::TextArea>(name).SetText(text);
}
