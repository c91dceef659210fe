// The forms layer: text-mode forms of command buttons and labels, keyboard
// focus in tab order, click events and one event loop. Rows and columns of
// forms and controls are text cells counted from 0.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/pc/pcbios.h"

namespace platform {

// A run-time error of the PC's language run-time ("Invalid screen mode",
// "Out of memory", ...): the program ends with its message.
class RunTimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message of a run-time error on the screen, as the PC's run-time
// shows it before the program ends: in text mode, until a key is pressed
// or 10 seconds have passed (or the window is closed).
void ShowRunTimeError(Pc& pc, const std::string& message);
constexpr double kRunTimeErrorSeconds = 10;

// A control's foreground left to the layer: black captions on buttons.
constexpr int kDefaultColour = -1;
constexpr int kButtonForeground = 0;
constexpr int kDisabledForeground = 8;
// The focused button shows its caption between these two marks, a blank
// away from it where the button is wide enough.
constexpr uint8_t kFocusMarkLeft = 16;   // a right-pointing triangle
constexpr uint8_t kFocusMarkRight = 17;  // a left-pointing triangle

enum class ControlKind { kCommandButton, kLabel };

struct ControlDesign {
  std::string name;
  ControlKind kind = ControlKind::kLabel;
  int top = 0;
  int left = 0;
  int height = 1;
  int width = 1;
  int tab_index = 0;
  int background = 7;
  int foreground = kDefaultColour;
  std::string caption;
  bool visible = true;
  bool enabled = true;
};

struct FormDesign {
  std::string name;
  int top = 0;
  int left = 0;
  int height = 25;
  int width = 80;
  std::string caption;
  int background = 1;
  int foreground = 7;
  bool visible = true;  // shown by its program right after loading
  bool enabled = true;
  std::vector<ControlDesign> controls;
};

// What a form does: its load step, and the click of one of its buttons.
struct FormEvents {
  std::function<void()> load = {};
  std::function<void(const std::string& control)> click = {};
};

struct Form {
  FormDesign design;
  FormEvents events;
  bool showing = false;
  int focus = -1;  // index of the focused control; -1 when no button can take it
};

// The layer's state: the loaded forms in load order (the last one shown is
// on top and takes the keys), whether the layer is hidden, and the mouse,
// which the layer works through the PC's mouse driver like any program:
// the pointer is shown and hidden by the driver's counter.
struct FormsLayer {
  FormsLayer(Pc& pc_in, PcBios& bios_in) : pc(pc_in), bios(bios_in) {}
  Pc& pc;
  PcBios& bios;
  std::vector<std::unique_ptr<Form>> forms;
  bool hidden = false;
  bool pointer_shown = false;  // the layer has counted the pointer shown
  bool left_was_down = false;
  std::string pressed_form;  // the button the left mouse button went down on
  std::string pressed_control;
  // With a time, the event loop runs `on_idle` once it has seen no key and
  // no move or button of the mouse for that long (seconds).
  double idle_seconds = 0;
  std::function<void()> on_idle;
  double last_input = 0;
  int last_mouse[3] = {-1, -1, -1};  // the driver's column, row and buttons
};

// A label's caption in rows of at most `width` characters: a blank or tab
// placed marks the row's break point; the character that passes the width
// ends the row at the break point, or, without one, the row is cut at the
// width and the rest of that word (with the blank, tab or line end after it)
// is dropped. CR, LF, CR LF and LF CR end a row.
std::vector<std::string> LayOutCaption(std::string_view caption, int width);

// Loads a form from its design and runs its load step; nothing when a form
// of that name is loaded already. The form is not shown.
void LoadForm(FormsLayer& layer, const FormDesign& design, FormEvents events);
// Shows a loaded form and returns at once (modeless).
void ShowForm(FormsLayer& layer, std::string_view name);
void UnloadForm(FormsLayer& layer, std::string_view name);

bool IsLoaded(const FormsLayer& layer, std::string_view name);
bool AnyFormShowing(const FormsLayer& layer);
// The name of the control of `form` that has the focus, "" when none.
std::string FocusedControl(const FormsLayer& layer, std::string_view form);

// Delivers keys and mouse clicks to the forms until no form is showing.
// Tab and Shift+Tab move the focus in tab-index order; Enter or Space click
// the focused button; the left mouse button clicks the button it is pressed
// and released on. Closing the window unloads every form.
void RunEventLoop(FormsLayer& layer);

// Hides the whole layer and leaves a cleared screen for whatever runs next.
void HideForms(FormsLayer& layer);
// Shows the layer again; only in the 80-column text mode, else RunTimeError
// "Invalid screen mode".
void ShowForms(FormsLayer& layer);

}  // namespace platform
