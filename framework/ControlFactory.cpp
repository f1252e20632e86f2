// Makes a control of each class from its design's class: the control object, its Qt widget on the window's content,
// and the signals that raise the control's events.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>

#include "AreaEdit.h"
#include "Controls.h"
#include "Failures.h"
#include "FieldValidator.h"
#include "GuiPrivate.h"
#include "QtText.h"
#include "Window.h"

namespace fw {

namespace {

// Paints the control's backdrop unscaled at its top-left corner, and paints nothing while there is
// none. The impl it refers to outlives it, because the control's destructor deletes the widget
// before the impl goes.
class CanvasWidget final : public QWidget {
 public:
  CanvasWidget(QWidget* parent, RectControl::Impl& impl) : QWidget(parent), impl_(impl) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!impl_.backdrop) return;
    QPainter painter(this);
    painter.drawImage(0, 0, detail::DisplayImage(*impl_.backdrop));
  }

 private:
  RectControl::Impl& impl_;
};

}  // namespace

// Builds a control of class T around the impl it takes over and hands it back as its base class,
// so the switch below can treat every class the same way.
struct ControlFactory {
  template <class T>
  static std::unique_ptr<RectControl> Make(std::unique_ptr<RectControl::Impl> impl) {
    return std::unique_ptr<RectControl>(new T(std::move(impl)));
  }
};

namespace detail {

// Each case makes the widget as a child of the window's content, then the control around the impl,
// then the connections that raise the control's events. Each connection has the widget as its
// context, so it goes when the widget is deleted.
std::unique_ptr<RectControl> CreateControl(ControlClass cls, Window& owner, const std::string& name) {
  auto impl = std::make_unique<RectControl::Impl>();
  impl->owner = &owner;
  impl->name = name;
  // Moving the unique_ptr into the control leaves the object where it is, so this reference stays
  // good after the moves below and can be captured by the lambdas.
  RectControl::Impl& state = *impl;
  QWidget* content = owner.impl().content;
  std::unique_ptr<RectControl> control;
  switch (cls) {
    case ControlClass::TabPanel: {
      auto* tabs = new QTabWidget(content);
      state.widget = tabs;
      control = ControlFactory::Make<TabPanel>(std::move(impl));
      // UpdateShown hides a page control unless its page is the current one, so every page control
      // is checked again when the page changes.
      QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [&state] {
        for (RectControl* page : state.pageControls) page->impl().UpdateShown();
      });
      break;
    }
    case ControlClass::StaticText: {
      auto* label = new QLabel(content);
      label->setTextFormat(Qt::PlainText);
      state.widget = label;
      control = ControlFactory::Make<StaticText>(std::move(impl));
      break;
    }
    case ControlClass::TextField: {
      QLineEdit* edit = NewFieldEdit(content);
      state.widget = edit;
      control = ControlFactory::Make<TextField>(std::move(impl));
      RectControl* field = control.get();
      // Qt sends textEdited only for the user's typing, not for setText. If the typing leaves the
      // bytes as they were, it raises no TextChange.
      QObject::connect(edit, &QLineEdit::textEdited, edit, [field, edit](const QString& shown) {
        ValidatorOf(*edit).shown = shown;
        std::string bytes = BytesOf(shown);
        if (bytes == field->impl().text) return;
        field->impl().text = bytes;
        // Only the outermost edit clears the flag. A handler that types into the field again
        // leaves it set for the edit that is still running.
        bool outer = !field->impl().userEditing;
        field->impl().userEditing = true;
        // The destructor clears the flag even when a handler throws, so UserEditing never stays
        // true after the event.
        struct Done {
          RectControl* field;
          bool outer;
          ~Done() {
            if (outer) field->impl().userEditing = false;
          }
        } done{field, outer};
        field->RaiseEvent("TextChange");
      });
      break;
    }
    case ControlClass::TextArea: {
      // The widget needs its control, which needs its widget: the control is made first, around the impl.
      control = ControlFactory::Make<TextArea>(std::move(impl));
      state.widget = NewAreaEdit(content, *control);
      break;
    }
    case ControlClass::PopupMenu: {
      auto* combo = new QComboBox(content);
      state.widget = combo;
      control = ControlFactory::Make<PopupMenu>(std::move(impl));
      // Qt reports every row the user picks (with the mouse, the keys or the wheel), the one already shown too: a
      // pick is the user's word on the menu even where it leaves the row as it was.
      RectControl* menu = control.get();
      QObject::connect(combo, &QComboBox::activated, combo, [menu] { menu->RaiseEvent("Change"); });
      break;
    }
    case ControlClass::CheckBox: {
      auto* box = new QCheckBox(content);
      state.widget = box;
      control = ControlFactory::Make<CheckBox>(std::move(impl));
      RectControl* check = control.get();
      // CheckBox::SetValue blocks this signal and raises Action itself, so each change raises
      // Action once.
      QObject::connect(box, &QCheckBox::toggled, box, [check] { check->RaiseEvent("Action"); });
      break;
    }
    case ControlClass::PushButton: {
      auto* button = new QPushButton(content);
      // The button does not become the default button as it takes focus, so Enter does not press
      // it just because it has the focus.
      button->setAutoDefault(false);
      state.widget = button;
      control = ControlFactory::Make<PushButton>(std::move(impl));
      RectControl* push = control.get();
      QObject::connect(button, &QPushButton::clicked, button, [push] { push->RaiseEvent("Action"); });
      break;
    }
    case ControlClass::Separator: {
      auto* line = new QFrame(content);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      state.widget = line;
      control = ControlFactory::Make<Separator>(std::move(impl));
      break;
    }
    case ControlClass::Canvas: {
      state.widget = new CanvasWidget(content, state);
      control = ControlFactory::Make<Canvas>(std::move(impl));
      break;
    }
  }
  // No case matched, so the impl is dropped without a widget and no control comes back.
  if (!control) throw NilObjectException("The framework has no control of that class.");
  // The new widget is shown or hidden as its flags say before anyone uses it.
  state.UpdateShown();
  return control;
}

}  // namespace detail

}  // namespace fw
