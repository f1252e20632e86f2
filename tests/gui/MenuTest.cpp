/*
 * Checks that a fw::MenuBar model shows up as Qt's QMenuBar and QAction objects, and that changes
 * to the model reach every window at once. Keys, clicks and menu commands then check how items are
 * enabled and how their commands run. The fixture's Make wires handlers that log each command to
 * ran_, and an onEnable hook that records ran_.size() at each enabling pass and sets FileSave from
 * saveAllowed_. Comparing enableRuns_ with ran_ therefore shows whether enabling came before a
 * command.
 */
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWindow>

#include "GuiTestSupport.h"

namespace guitest {
namespace {

// Every item auto-enables and gets an AppleMenuItem only when appleItem is set. A null shortcut
// sets none, while an explicit "" is passed on, as for EditClear, whose action then has an empty
// shortcut.
std::shared_ptr<fw::MenuItem> Item(const std::string& name, const std::string& text,
                                   const char* shortcut = nullptr, bool appleItem = false) {
  std::shared_ptr<fw::MenuItem> item =
      appleItem ? std::make_shared<fw::AppleMenuItem>() : std::make_shared<fw::MenuItem>();
  item->SetName(name);
  item->SetAutoEnable(true);
  item->SetText(text);
  if (shortcut != nullptr) item->SetKeyboardShortcut(shortcut);
  return item;
}

// A small menu bar built as the program builds its own.
std::shared_ptr<fw::MenuBar> SmallBar() {
  auto bar = std::make_shared<fw::MenuBar>();
  bar->Append(Item("FileMenu", "&File", ""));
  bar->Child("FileMenu")->Append(Item("FileOpen", "Open...", "Cmd+O"));
  // An item whose text is "-" appears in the Qt menu as a separator, which MenuBarShowsTheModel
  // checks at file[1].
  bar->Child("FileMenu")->Append(Item("FileLine", "-"));
  bar->Child("FileMenu")->Append(Item("FileSave", "Save", "Cmd+S"));
  bar->Append(Item("EditMenu", "&Edit", ""));
  bar->Child("EditMenu")->Append(Item("EditCopy", "&Copy", "Cmd+C"));
  bar->Child("EditMenu")->Append(Item("EditClear", "Clear", ""));
  bar->Append(Item("ModeMenu", "Mode", ""));
  bar->Child("ModeMenu")->Append(Item("ModeStandard", "Standard", "Cmd+1"));
  // AppleAbout sits under ModeMenu in the model, but the Qt bar shows it in a Help menu with
  // AboutRole, so the Mode menu's actions hold ModeStandard alone.
  bar->Child("ModeMenu")->Append(Item("AppleAbout", "About...", "", true));
  return bar;
}

class MenuTest : public GuiTest {
 protected:
  // A window with the small bar, a field, a button, and handlers for Open and Save; Save is enabled only while
  // saveAllowed holds, as the program's own EnableMenuItems decides.
  TestWindow& Make() {
    bar_ = SmallBar();
    // Controls, bar, handlers and onEnable are all set on w inside the callback given to Build.
    TestWindow& window = Build<TestWindow>([this](TestWindow& w) {
      w.controls_ = {Field("F"), Button("Allow", "Allow")};
      w.bar = bar_;
      // Each handler appends its item's name to ran_, so a test can compare ran_ with the commands
      // that actually ran.
      w.menuHandlers = {{"FileOpen", [this] { ran_.push_back("FileOpen"); return false; }},
                        {"FileSave", [this] { ran_.push_back("FileSave"); return false; }}};
      // After this hook sets FileSave, FileSave ends disabled while saveAllowed_ is false, even
      // though it has a handler. A first recorded value of 0 means the pass ran before any command
      // was logged.
      w.onEnable = [this, &w] {
        enableRuns_.push_back(ran_.size());
        w.GetMenuBar()->Lookup("FileSave")->SetEnabled(saveAllowed_);
      };
    });
    // Pushing Allow is itself an event, so it also brings the actions up to date, as
    // EnableMenuItemsFollowsTheHandlersThenTheProgram checks.
    window.Find<fw::PushButton>("Allow").AddEventHandler("Action", [this] { saveAllowed_ = true; });
    return window;
  }

  // EXPECT_NE is used here because gtest's ASSERT macros can only return from functions returning
  // void; the message names the item.
  QAction& Action(const fw::Window& window, const std::string& name) {
    QAction* action = fw::ActionOf(window, name);
    EXPECT_NE(action, nullptr) << name;
    return *action;
  }

  std::shared_ptr<fw::MenuBar> bar_;
  std::vector<std::string> ran_;
  // One entry per enabling pass, holding how many commands had run at that moment.
  std::vector<size_t> enableRuns_;
  // Starts false, so FileSave is disabled until Allow is pushed or a test sets it.
  bool saveAllowed_ = false;
};

TEST_F(MenuTest, MenuBarShowsTheModel) {
  TestWindow& window = Make();
  QMenuBar* bar = fw::MenuBarOf(window);
  ASSERT_NE(bar, nullptr);
  // The model's three menus, then the Help menu that holds the About item where there is no application menu.
  ASSERT_EQ(bar->actions().size(), 4);
  EXPECT_EQ(bar->actions()[0]->text(), "&File");
  ASSERT_NE(bar->actions()[2]->menu(), nullptr);
  // Only ModeStandard is left here because AppleAbout moved to the Help menu.
  EXPECT_EQ(bar->actions()[2]->menu()->actions(), QList<QAction*>{&Action(window, "ModeStandard")});
  EXPECT_EQ(bar->actions()[3]->text(), "&Help");
  ASSERT_NE(bar->actions()[3]->menu(), nullptr);
  EXPECT_EQ(bar->actions()[3]->menu()->actions(), QList<QAction*>{&Action(window, "AppleAbout")});
  EXPECT_EQ(Action(window, "AppleAbout").text(), "About...");
  ASSERT_NE(bar->actions()[0]->menu(), nullptr);
  QList<QAction*> file = bar->actions()[0]->menu()->actions();
  ASSERT_EQ(file.size(), 3);
  EXPECT_EQ(file[0], &Action(window, "FileOpen"));
  EXPECT_TRUE(file[1]->isSeparator());
  EXPECT_EQ(file[2], &Action(window, "FileSave"));

  EXPECT_EQ(Action(window, "FileOpen").text(), "Open...");
  // The model's Cmd modifier becomes Ctrl in Qt's key sequences.
  EXPECT_EQ(Action(window, "FileOpen").shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(Action(window, "ModeStandard").shortcut(), QKeySequence("Ctrl+1"));
  EXPECT_TRUE(Action(window, "EditClear").shortcut().isEmpty());
  EXPECT_EQ(Action(window, "AppleAbout").menuRole(), QAction::AboutRole);
  EXPECT_EQ(Action(window, "FileOpen").menuRole(), QAction::NoRole);
  // An item that was never checked is not shown as checked.
  EXPECT_FALSE(Action(window, "ModeStandard").isChecked());
}

TEST_F(MenuTest, ModelChangesShowAtOnceInEveryWindow) {
  TestWindow& first = Make();
  // The second window has no controls or handlers; it only shares bar_, so one model drives the
  // actions of both windows.
  TestWindow& second = Build<TestWindow>([this](TestWindow& w) { w.bar = bar_; });
  auto standard = bar_->Lookup("ModeStandard");

  standard->SetChecked(true);
  standard->SetText("&Standard units");
  standard->SetKeyboardShortcut("Cmd+Shift+1");
  // Both pointers are cast to fw::Window* so the initializer list has a single element type.
  for (const fw::Window* window : {static_cast<fw::Window*>(&first), static_cast<fw::Window*>(&second)}) {
    QAction& action = Action(*window, "ModeStandard");
    EXPECT_TRUE(action.isCheckable());
    EXPECT_TRUE(action.isChecked());
    EXPECT_EQ(action.text(), "&Standard units");
    EXPECT_EQ(action.shortcut(), QKeySequence("Ctrl+Shift+1"));
  }
  standard->SetChecked(false);
  EXPECT_FALSE(Action(second, "ModeStandard").isChecked());

  // An item that does not enable itself keeps what the program sets.
  standard->SetAutoEnable(false);
  standard->SetEnabled(false);
  // With auto-enable off, the SetEnabled(false) call stands and is reflected in the action.
  EXPECT_FALSE(Action(first, "ModeStandard").isEnabled());

  // Appending to the model after the windows exist adds the action to the Qt menu straight away.
  bar_->Child("ModeMenu")->Append(Item("ModeAdvanced", "Advanced", "Cmd+2"));
  QAction& added = Action(second, "ModeAdvanced");
  EXPECT_EQ(added.text(), "Advanced");
  EXPECT_EQ(added.shortcut(), QKeySequence("Ctrl+2"));
  EXPECT_TRUE(fw::MenuBarOf(second)->actions()[2]->menu()->actions().contains(&added));
  // Rebuilt, the bar still ends with the Help menu, whose About item follows the model like any other.
  QList<QAction*> menus = fw::MenuBarOf(second)->actions();
  ASSERT_EQ(menus.size(), 4);
  ASSERT_NE(menus[3]->menu(), nullptr);
  EXPECT_EQ(menus[3]->menu()->actions(), QList<QAction*>{&Action(second, "AppleAbout")});
  auto about = bar_->Lookup("AppleAbout");
  about->SetText("About Small...");
  about->SetAutoEnable(false);
  about->SetEnabled(false);
  EXPECT_EQ(Action(second, "AppleAbout").text(), "About Small...");
  EXPECT_FALSE(Action(first, "AppleAbout").isEnabled());
}

TEST_F(MenuTest, EnableMenuItemsFollowsTheHandlersThenTheProgram) {
  TestWindow& window = Make();
  // After construction: the handled items are enabled, an unhandled one is not, and the program had the last word.
  EXPECT_TRUE(bar_->Lookup("FileOpen")->Enabled());
  EXPECT_FALSE(bar_->Lookup("FileSave")->Enabled());
  // ModeStandard has no handler in Make, so auto-enable leaves it disabled.
  EXPECT_FALSE(bar_->Lookup("ModeStandard")->Enabled());
  EXPECT_TRUE(bar_->Lookup("FileMenu")->Enabled()) << "a menu stays enabled";
  EXPECT_FALSE(Action(window, "ModeStandard").isEnabled());
  EXPECT_FALSE(Action(window, "FileSave").isEnabled());

  // Any event brings the actions up to date, before any menu is shown.
  window.Find<fw::PushButton>("Allow").Push();
  EXPECT_TRUE(Action(window, "FileSave").isEnabled());
}

TEST_F(MenuTest, ShortcutOfADisabledItemRunsNothing) {
  TestWindow& window = Make();
  Activate(window);
  // saveAllowed_ is still false, so Save stays disabled and the shortcut runs nothing.
  QTest::keySequence(fw::WidgetOf(window), QKeySequence("Ctrl+S"));
  EXPECT_TRUE(ran_.empty());

  // This is a real mouse click rather than Push. enableRuns_ is cleared so that its first entry
  // comes from the following Ctrl+S.
  QTest::mouseClick(fw::WidgetOf(window.Find<fw::PushButton>("Allow")), Qt::LeftButton);
  enableRuns_.clear();
  QTest::keySequence(fw::WidgetOf(window), QKeySequence("Ctrl+S"));
  ASSERT_EQ(ran_, std::vector<std::string>{"FileSave"});
  ASSERT_FALSE(enableRuns_.empty());
  EXPECT_EQ(enableRuns_.front(), 0u) << "the items are enabled before the command runs";
}

TEST_F(MenuTest, ShortcutRunsOnlyIfItsItemIsEnabledAtThatMoment) {
  TestWindow& window = Make();
  Activate(window);
  window.Find<fw::PushButton>("Allow").Push();
  ASSERT_TRUE(Action(window, "FileSave").isEnabled());
  // The program's state changes behind the menu's back; the enabling at the key press sees it.
  saveAllowed_ = false;
  QTest::keySequence(fw::WidgetOf(window), QKeySequence("Ctrl+S"));
  EXPECT_TRUE(ran_.empty());
  EXPECT_FALSE(Action(window, "FileSave").isEnabled());

  // FileOpen has a handler and no condition from the program, so its shortcut runs.
  QTest::keySequence(fw::WidgetOf(window), QKeySequence("Ctrl+O"));
  EXPECT_EQ(ran_, std::vector<std::string>{"FileOpen"});
}

TEST_F(MenuTest, ShortcutOfAnItemThatIsNowEnabledRuns) {
  TestWindow& window = Make();
  Activate(window);
  ASSERT_FALSE(Action(window, "FileSave").isEnabled());
  // The program's state allows Save now, though no event has enabled the items since: the key press does.
  saveAllowed_ = true;
  // The key goes first to the window widget and then to the field itself. Each round disables
  // FileSave in the model first, so only the key press's own enabling pass can turn it back on
  // from saveAllowed_.
  for (QWidget* target : {static_cast<QWidget*>(fw::WidgetOf(window)), fw::WidgetOf(window.Find<fw::TextField>("F"))}) {
    ran_.clear();
    Focus(window.Find<fw::TextField>("F"));
    window.GetMenuBar()->Lookup("FileSave")->SetEnabled(false);
    ASSERT_FALSE(Action(window, "FileSave").isEnabled());
    QTest::keySequence(target, QKeySequence("Ctrl+S"));
    EXPECT_EQ(ran_, std::vector<std::string>{"FileSave"});
  }
}

TEST_F(MenuTest, ChoosingACheckedItemKeepsTheModelsMark) {
  TestWindow& window = Make();
  // A handler added after construction makes ModeStandard enabled, so Ctrl+1 reaches it.
  window.AddMenuHandler("ModeStandard", [] { return false; });
  bar_->Lookup("ModeStandard")->SetChecked(true);
  Activate(window);
  QTest::keySequence(fw::WidgetOf(window), QKeySequence("Ctrl+1"));
  EXPECT_TRUE(bar_->Lookup("ModeStandard")->Checked());
  EXPECT_TRUE(Action(window, "ModeStandard").isChecked()) << "Qt's own toggle must not win over the model";
}

TEST_F(MenuTest, OpeningAMenuEnablesItsItems) {
  TestWindow& window = Make();
  Activate(window);
  // Setting saveAllowed_ raises no event, so the action stays stale until the menu opens.
  saveAllowed_ = true;
  QMenuBar* bar = fw::MenuBarOf(window);
  QAction* fileMenu = bar->actions()[0];
  // Clicks the centre of the File title in the bar.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
  EXPECT_TRUE(fileMenu->menu()->isVisible());
  EXPECT_TRUE(Action(window, "FileSave").isEnabled());
  fileMenu->menu()->close();
}

TEST_F(MenuTest, AFailureWhileEnablingIsReportedAndTheMenuStillOpens) {
  TestWindow& window = Make();
  Activate(window);
  // Replacing onEnable makes every enabling pass throw. The test expects the exception's message
  // to reach the dialog, the menu to open anyway and the window to stay open.
  window.onEnable = [] { throw fw::NilObjectException("The menu bar has no item named \"FileSave\"."); };
  QMenuBar* bar = fw::MenuBarOf(window);
  QAction* fileMenu = bar->actions()[0];
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
  EXPECT_TRUE(fileMenu->menu()->isVisible());
  ASSERT_FALSE(dialogs_.Messages().empty());
  EXPECT_EQ(dialogs_.Messages().back(), "The menu bar has no item named \"FileSave\".");
  fileMenu->menu()->close();
  EXPECT_TRUE(window.IsOpen());
}

TEST_F(MenuTest, HandlerFailureIsReportedAndTheWindowGoesOn) {
  bar_ = SmallBar();
  TestWindow& window = Build<TestWindow>([this](TestWindow& w) {
    w.bar = bar_;
    // The handler throws an IOException carrying a code and a message; only the message is
    // expected among the dialog messages.
    w.menuHandlers = {{"FileOpen", []() -> bool { throw fw::IOException(5, "The file could not be read."); }}};
  });
  // RunMenuCommand still returns true when its handler throws. The second run shows that the same
  // failing handler runs again and reports a second message.
  EXPECT_TRUE(window.RunMenuCommand("FileOpen"));
  EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"The file could not be read."});
  EXPECT_TRUE(window.IsOpen());
  EXPECT_TRUE(window.RunMenuCommand("FileOpen"));
  EXPECT_EQ(dialogs_.Messages().size(), 2u);
}

TEST_F(MenuTest, EditItemsActOnTheFocusedTextField) {
  TestWindow& window = Make();
  Activate(window);
  auto& field = window.Find<fw::TextField>("F");
  int changes = 0;
  field.AddEventHandler("TextChange", [&] { ++changes; });
  field.SetText("hello");

  // With the button focused there is no text field to act on, so EditClear is disabled and
  // RunMenuCommand returns false for it.
  Focus(window.Find<fw::PushButton>("Allow"));
  window.EnableMenuItems();
  EXPECT_FALSE(bar_->Lookup("EditClear")->Enabled()) << "nothing to clear without a focused text field";
  EXPECT_FALSE(window.RunMenuCommand("EditClear"));

  Focus(field);
  // The selection covers "ell" in "hello", so Clear leaves "ho".
  qobject_cast<QLineEdit*>(fw::WidgetOf(field))->setSelection(1, 3);
  EXPECT_TRUE(bar_->Lookup("EditClear")->Enabled()) << "a focus change enables the items again";
  EXPECT_TRUE(window.RunMenuCommand("EditClear"));
  EXPECT_EQ(field.Text(), "ho");
  // There are two changes: the program's SetText("hello") and the Clear.
  EXPECT_EQ(changes, 2);

  // The whole of "ho" is selected, so Copy puts exactly "ho" on the clipboard.
  qobject_cast<QLineEdit*>(fw::WidgetOf(field))->selectAll();
  EXPECT_TRUE(window.RunMenuCommand("EditCopy"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "ho");
}

// Opened from the keyboard, a menu is enabled as it is for the mouse, though the menu bar takes the keyboard focus:
// the Edit items act on the field the user was in, whose selection stays.
TEST_F(MenuTest, AMenuOpenedFromTheKeyboardActsOnTheFocusedField) {
  // The window uses its own SmallBar and no handlers, so the Edit items depend only on the focused
  // field.
  TestWindow& window = Build<TestWindow>([this](TestWindow& w) {
    w.controls_ = {Field("F"), Area("A")};
    w.bar = SmallBar();
  });
  Activate(window);
  QWindow* handle = fw::WidgetOf(window)->windowHandle();
  QMenu* edit = fw::MenuBarOf(window)->actions()[1]->menu();
  // The two ways to open Edit are the Alt+E mnemonic from "&Edit", and Alt followed by Right (from
  // File to Edit) then Down to open it.
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Alt+E", [&] { QTest::keyClick(handle, Qt::Key_E, Qt::AltModifier); }},
      {"Alt, then the arrows",
       [&] {
         QTest::keyClick(handle, Qt::Key_Alt, Qt::AltModifier);
         QTest::keyClick(handle, Qt::Key_Right);
         QTest::keyClick(handle, Qt::Key_Down);
       }},
  };
  // Runs every way once for a QLineEdit and once for a QPlainTextEdit.
  for (const char* name : {"F", "A"}) {
    fw::RectControl& control = *window.Control(name);
    QWidget* widget = fw::WidgetOf(control);
    for (const auto& [way, open] : ways) {
      SCOPED_TRACE(std::string(name) + ", " + way);
      if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText("hello");
        line->setSelection(1, 3);
      } else {
        auto* area = qobject_cast<QPlainTextEdit*>(widget);
        area->setPlainText("hello");
        // The cursor from position 1 to 4 selects "ell", the same span as setSelection(1, 3) on
        // the line edit.
        QTextCursor cursor(area->document());
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
      }
      Focus(control);
      // The clipboard is cleared so that "ell" can only come from this Copy.
      QGuiApplication::clipboard()->clear();

      open();
      ASSERT_TRUE(edit->isVisible());
      EXPECT_TRUE(Action(window, "EditCopy").isEnabled());
      EXPECT_TRUE(Action(window, "EditClear").isEnabled());
      // C is the mnemonic of "&Copy", so the key chooses Copy, which copies and closes the menu.
      QTest::keyClick(handle, Qt::Key_C);
      EXPECT_FALSE(edit->isVisible());
      EXPECT_EQ(QGuiApplication::clipboard()->text(), "ell");
      EXPECT_EQ(QApplication::focusWidget(), widget) << "the focus goes back where it was";
      edit->close();
    }
  }
}

}  // namespace
}  // namespace guitest
