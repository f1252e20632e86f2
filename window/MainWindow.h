// The main window: the 53 controls on which the tags are shown and edited, and all of the tag logic (the readers and
// writers come from SPCFormat, which asks the window for the values of its controls).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Menu.h"
#include "SPCFormat.h"
#include "Window.h"

class MainWindow : public fw::Window, public SPCFormat {
 public:
  MainWindow();
  ~MainWindow() override;

  // The open main window, or a new one.
  static MainWindow& Instance();

  // Window events.
  void Layout() override;
  void CreateControls() override;
  void CreateControls0();
  void CreateControls1();
  void AddMenuHandlers(fw::Window& window) override;
  void Event_EnableMenuItems() override;
  void Event_Open() override;

  // Control events.
  void SongFade_TextChange();
  void Amplification_TextChange();
  void IntroLength_TextChange();
  void LoopLength_TextChange();
  void EndLength_TextChange();
  void OSTTrack_TextChange();
  void OpenButton_Action();
  void RevertButton_Action();
  void SaveButton_Action();
  void QuitButton_Action();

  // Menu items of the window's menu bar, looked up by name at each call; nullptr when there is none.
  std::shared_ptr<fw::MenuItem> ModeMenu();
  std::shared_ptr<fw::AppleMenuItem> AppleAbout();
  std::shared_ptr<fw::MenuItem> ModeAdvanced();
  std::shared_ptr<fw::MenuItem> ModeStandard();
  std::shared_ptr<fw::MenuItem> EditMenu();
  std::shared_ptr<fw::MenuItem> EditClear();
  std::shared_ptr<fw::MenuItem> EditPaste();
  std::shared_ptr<fw::MenuItem> EditCopy();
  std::shared_ptr<fw::MenuItem> EditCut();
  std::shared_ptr<fw::MenuItem> UntitledMenu0();
  std::shared_ptr<fw::MenuItem> EditUndo();
  std::shared_ptr<fw::MenuItem> FileMenu();
  std::shared_ptr<fw::MenuItem> FileSave();
  std::shared_ptr<fw::MenuItem> FileRevert();
  std::shared_ptr<fw::MenuItem> UntitledMenu1();
  std::shared_ptr<fw::MenuItem> FileOpen();
  std::shared_ptr<fw::MenuItem> UntitledMenu2();

  // Menu handlers; each returns false.
  bool AppleAbout_Action();
  bool FileOpen_Action();
  bool FileRevert_Action();
  bool FileSave_Action();
  bool ModeStandard_Action();
  bool ModeAdvanced_Action();

 protected:
  // The four questions of the format layer, answered from the controls.
  std::string TagText(const std::string& control) override;
  bool TagChecked(const std::string& control) override;
  int32_t TagRow(const std::string& control) override;
  bool StandardUnits() override;
  std::optional<ReadValue> Unedited(const std::string& control) override;

  // Display.
  void DisplayStandardTags();
  void DisplayExtendedTags();
  void ClearFields();
  static std::string LongStr(double value);

  // File commands.
  void OpenSPC();
  void RevertSPC();
  void SaveSPC();

 private:
  friend struct MainWindowProbe;  // tests

  std::shared_ptr<fw::MenuItem> MenuItemNamed(const std::string& name);
  // A checked menu item's mark; raises NilObjectException when the item is missing.
  bool IsChecked(std::shared_ptr<fw::MenuItem> item, const char* name);
  void SetChecked(std::shared_ptr<fw::MenuItem> item, const char* name, bool value);
  // The text of a single-line field.
  std::string FieldText(const std::string& name) const;
  void SetFieldText(const std::string& name, const std::string& text);
  void SetAreaText(const std::string& name, const std::string& text);
  void SetFieldTextIfEmpty(const std::string& name, const std::string& text);
  void ShowChannelBits(const std::string& text);
  void ShowEmulatorRow(const std::string& text);
  // Shows a field's text derived from the value of the file's item (a unit field's, the fade's, the track's), and
  // records that value.
  void ShowReadValue(const std::string& field, int32_t value);
  // The text of an item's value in a field (a unit field, the fade, the track), in the units of a mode.
  static std::string UnitText(const std::string& field, int32_t value, bool standard);
  // The Advanced text of a field nobody edited that shows a value read (a unit field's, the fade item's): the value
  // itself, never one that the Standard units rounded; nullopt for any other field.
  std::optional<std::string> AdvancedReadText(const std::string& field);
  // Run by every tag control's change: a change that is not the program showing what was read is an edit, and
  // drops the control's record.
  void NoteChange(const std::string& control);
  // The event that tells a change of a tag control of a class (every text field, multi-line field, pop-up menu and
  // check box is one); nullptr for the other classes.
  static const char* ChangeEvent(fw::ControlClass cls);
  // Holds a field to its bound: a value above it beeps and becomes the bound. Only what the user types, and what a
  // switch converts from it, is held: a value read from the file is shown as it is.
  void HoldToBound(const std::string& field, double bound, const char* boundText);
  void HoldLengthToBound(const std::string& field);
  void LengthToStandard(const std::string& field);
  void LengthToAdvanced(const std::string& field);
  void CreateControlRows(std::size_t first, std::size_t last);

  // One record for each tag control of what Open or Revert put there (ReadValue), kept across mode switches and
  // dropped the moment anything else changes the control: the user's typing, paste, cut, Clear or undo, a row
  // chosen, a box ticked. The writers ask it through Unedited.
  std::map<std::string, ReadValue> ReadValues;
  // Set while the program shows what was read (Open, Revert, a mode switch), whose changes are no edits.
  bool ShowingRead = false;
  struct ShowingScope {
    explicit ShowingScope(MainWindow& shown) : window(shown), was(shown.ShowingRead) { shown.ShowingRead = true; }
    ~ShowingScope() { window.ShowingRead = was; }
    ShowingScope(const ShowingScope&) = delete;
    ShowingScope& operator=(const ShowingScope&) = delete;
    MainWindow& window;
    bool was;
  };
};

// The designs: the main window's and its 53 controls', in creation order.
const fw::WindowDesign& MainWindowDesign();
const std::vector<fw::ControlDesign>& MainWindowControls();
