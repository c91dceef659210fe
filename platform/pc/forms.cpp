#include "platform/pc/forms.h"

#include <algorithm>
#include <string_view>

namespace platform {

namespace {

constexpr const char* kInvalidScreenMode = "Invalid screen mode";
constexpr int kIdleWaitMs = 20;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Past a line end at `i`: one CR or LF, or a pair of them in either order.
size_t SkipLineEnd(std::string_view text, size_t i) {
  char first = text[i++];
  if (i < text.size() && IsLineEnd(text[i]) && text[i] != first) ++i;
  return i;
}

Form* Find(FormsLayer& layer, std::string_view name) {
  for (auto& form : layer.forms)
    if (form->design.name == name) return form.get();
  return nullptr;
}

const Form* Find(const FormsLayer& layer, std::string_view name) {
  for (const auto& form : layer.forms)
    if (form->design.name == name) return form.get();
  return nullptr;
}

bool CanTakeFocus(const ControlDesign& control) {
  return control.kind == ControlKind::kCommandButton && control.visible && control.enabled;
}

// The focusable controls of a form, in tab-index order.
std::vector<int> TabOrder(const Form& form) {
  std::vector<int> order;
  const auto& controls = form.design.controls;
  for (int i = 0; i < static_cast<int>(controls.size()); ++i)
    if (CanTakeFocus(controls[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return controls[a].tab_index < controls[b].tab_index; });
  return order;
}

// One call of the mouse driver; without a driver the registers come back
// as they went in, so no button is down.
Registers CallMouse(FormsLayer& layer, uint16_t function) {
  Registers registers;
  registers.ax = function;
  layer.bios.Interrupt(kMouseInterrupt, registers);
  return registers;
}

// The layer shows the pointer once while a form is on the screen and hides
// it once when none is, so the driver's counter stays the one owner of it.
void ShowPointer(FormsLayer& layer, bool shown) {
  if (shown == layer.pointer_shown) return;
  CallMouse(layer, shown ? 1 : 2);
  layer.pointer_shown = shown;
}

bool LeftDown(FormsLayer& layer) { return (CallMouse(layer, 3).bx & 1) != 0; }

// Cells count from 0 here and from 1 on the screen.
void PutFormCell(Screen& screen, int row, int column, uint8_t character, int foreground,
                 int background) {
  screen.PutCell(row + 1, column + 1, character, foreground, background);
}

void FillCells(Screen& screen, int top, int left, int height, int width, int foreground,
               int background) {
  for (int r = top; r < top + height; ++r)
    for (int c = left; c < left + width; ++c) PutFormCell(screen, r, c, ' ', foreground, background);
}

void DrawButton(Screen& screen, const ControlDesign& button, bool focused) {
  int foreground = button.foreground == kDefaultColour ? kButtonForeground : button.foreground;
  if (!button.enabled) foreground = kDisabledForeground;
  FillCells(screen, button.top, button.left, button.height, button.width, foreground,
            button.background);
  int row = button.top + (button.height - 1) / 2;
  // Room for the focus marks in the first and last column.
  int room = std::max(0, button.width - 2);
  std::string_view caption = std::string_view(button.caption).substr(
      0, std::min(button.caption.size(), static_cast<size_t>(room)));
  const int start = button.left + (button.width - static_cast<int>(caption.size())) / 2;
  int column = start;
  for (char c : caption)
    PutFormCell(screen, row, column++, static_cast<uint8_t>(c), foreground, button.background);
  if (focused && button.width >= 2) {
    // One blank from the caption where there is room, else the button's edge.
    const int right_edge = button.left + button.width - 1;
    PutFormCell(screen, row, std::max(button.left, start - 2), kFocusMarkLeft, foreground,
                button.background);
    PutFormCell(screen, row, std::min(right_edge, column + 1), kFocusMarkRight, foreground,
                button.background);
  }
}

void DrawLabel(Screen& screen, const ControlDesign& label) {
  int foreground = label.foreground == kDefaultColour ? 0 : label.foreground;
  FillCells(screen, label.top, label.left, label.height, label.width, foreground,
            label.background);
  std::vector<std::string> rows = LayOutCaption(label.caption, label.width);
  for (int r = 0; r < label.height && r < static_cast<int>(rows.size()); ++r) {
    int column = label.left;
    for (char c : rows[r]) {
      uint8_t shown = c == '\t' ? ' ' : static_cast<uint8_t>(c);
      PutFormCell(screen, label.top + r, column++, shown, foreground, label.background);
    }
  }
}

void DrawForm(Screen& screen, const Form& form) {
  const FormDesign& d = form.design;
  FillCells(screen, d.top, d.left, d.height, d.width, d.foreground, d.background);
  for (int i = 0; i < static_cast<int>(d.controls.size()); ++i) {
    const ControlDesign& control = d.controls[i];
    if (!control.visible) continue;
    if (control.kind == ControlKind::kCommandButton)
      DrawButton(screen, control, i == form.focus);
    else
      DrawLabel(screen, control);
  }
}

// The bare screen behind the layer: cleared, grey on black.
void ClearToBareScreen(Screen& screen) {
  screen.SetTextColours(7, 0);
  screen.Clear();
}

void RequireTextMode(const Screen& screen) {
  if (!screen.IsText() || screen.geometry().columns != 80) throw RunTimeError(kInvalidScreenMode);
}

void Redraw(FormsLayer& layer) {
  if (layer.hidden) return;
  Screen& screen = layer.pc.screen();
  ClearToBareScreen(screen);
  bool any = false;
  for (const auto& form : layer.forms) {
    if (!form->showing) continue;
    DrawForm(screen, *form);
    any = true;
  }
  ShowPointer(layer, any);
  layer.pc.Pump();
}

// The form that takes the keys: the last one shown.
Form* ActiveForm(FormsLayer& layer) {
  for (auto it = layer.forms.rbegin(); it != layer.forms.rend(); ++it)
    if ((*it)->showing && (*it)->design.enabled) return it->get();
  return nullptr;
}

void MoveFocus(FormsLayer& layer, Form& form, int step) {
  std::vector<int> order = TabOrder(form);
  if (order.empty()) return;
  auto at = std::find(order.begin(), order.end(), form.focus);
  int n = static_cast<int>(order.size());
  int index = at == order.end() ? 0 : (static_cast<int>(at - order.begin()) + step + n) % n;
  form.focus = order[index];
  Redraw(layer);
}

// Runs a click handler. The handler may unload its own form, so the handler
// is copied out of the form first.
void Click(Form& form, int control) {
  std::function<void(const std::string&)> click = form.events.click;
  std::string name = form.design.controls[control].name;
  if (click) click(name);
}

// The button under a cell, top form first.
bool ButtonAt(FormsLayer& layer, int row, int column, Form*& form_out, int& control_out) {
  for (auto it = layer.forms.rbegin(); it != layer.forms.rend(); ++it) {
    Form& form = **it;
    if (!form.showing || !form.design.enabled) continue;
    const auto& controls = form.design.controls;
    for (int i = 0; i < static_cast<int>(controls.size()); ++i) {
      const ControlDesign& c = controls[i];
      if (!CanTakeFocus(c)) continue;
      if (row >= c.top && row < c.top + c.height && column >= c.left && column < c.left + c.width) {
        form_out = &form;
        control_out = i;
        return true;
      }
    }
  }
  return false;
}

void PollPointer(FormsLayer& layer) {
  // Text mode: the driver counts 8 of its units a cell, both ways.
  Registers mouse = CallMouse(layer, 3);
  const int look[3] = {mouse.cx, mouse.dx, mouse.bx};
  if (!std::equal(look, look + 3, layer.last_mouse)) {
    std::copy(look, look + 3, layer.last_mouse);
    layer.last_input = layer.pc.clock().SteadySeconds();
  }
  bool left = (mouse.bx & 1) != 0;
  bool pressed = left && !layer.left_was_down;
  bool released = !left && layer.left_was_down;
  layer.left_was_down = left;
  if (!pressed && !released) return;
  int row = mouse.dx / 8;
  int column = mouse.cx / 8;
  Form* form = nullptr;
  int control = -1;
  bool on_button = ButtonAt(layer, row, column, form, control);
  if (pressed) {
    layer.pressed_form.clear();
    layer.pressed_control.clear();
    if (!on_button) return;
    layer.pressed_form = form->design.name;
    layer.pressed_control = form->design.controls[control].name;
    if (form->focus != control) {
      form->focus = control;
      Redraw(layer);
    }
    return;
  }
  bool same = on_button && form->design.name == layer.pressed_form &&
              form->design.controls[control].name == layer.pressed_control;
  layer.pressed_form.clear();
  layer.pressed_control.clear();
  if (same) Click(*form, control);
}

void HandleKey(FormsLayer& layer, const std::string& key) {
  Form* form = ActiveForm(layer);
  if (form == nullptr) return;
  if (key == "\t") {
    MoveFocus(layer, *form, +1);
  } else if (key == ExtendedKey(kScanShiftTab)) {
    MoveFocus(layer, *form, -1);
  } else if ((key == "\r" || key == " ") && form->focus >= 0) {
    Click(*form, form->focus);
  }
  // No default or cancel button: every other key, Esc too, does nothing.
}

}  // namespace

std::vector<std::string> LayOutCaption(std::string_view caption, int width) {
  std::vector<std::string> rows;
  if (width < 1) return rows;
  const size_t limit = static_cast<size_t>(width);
  std::string row;
  size_t break_at = 0;  // 0: the row has no break point
  size_t i = 0;
  while (i < caption.size()) {
    char c = caption[i];
    if (IsLineEnd(c)) {
      rows.push_back(row);
      row.clear();
      break_at = 0;
      i = SkipLineEnd(caption, i);
      continue;
    }
    row += c;
    ++i;
    if (IsBlank(c)) break_at = row.size();
    if (row.size() <= limit) continue;
    if (break_at > 0) {
      // The characters after the break point start the next row again.
      i -= row.size() - break_at;
      row.resize(std::min(break_at, limit));
    } else {
      row.resize(limit);
      while (i < caption.size() && !IsBlank(caption[i]) && !IsLineEnd(caption[i])) ++i;
      if (i < caption.size()) i = IsBlank(caption[i]) ? i + 1 : SkipLineEnd(caption, i);
    }
    rows.push_back(row);
    row.clear();
    break_at = 0;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

void LoadForm(FormsLayer& layer, const FormDesign& design, FormEvents events) {
  if (Find(layer, design.name) != nullptr) return;
  auto form = std::make_unique<Form>();
  form->design = design;
  form->events = std::move(events);
  std::vector<int> order = TabOrder(*form);
  form->focus = order.empty() ? -1 : order.front();
  std::function<void()> load = form->events.load;
  layer.forms.push_back(std::move(form));
  if (load) load();
}

void ShowForm(FormsLayer& layer, std::string_view name) {
  Form* form = Find(layer, name);
  if (form == nullptr) return;
  if (!layer.hidden) RequireTextMode(layer.pc.screen());
  // The shown form comes to the top.
  auto at = std::find_if(layer.forms.begin(), layer.forms.end(),
                         [&](const auto& f) { return f.get() == form; });
  std::rotate(at, at + 1, layer.forms.end());
  form->showing = true;
  layer.left_was_down = LeftDown(layer);
  Redraw(layer);
}

void UnloadForm(FormsLayer& layer, std::string_view name) {
  auto at = std::find_if(layer.forms.begin(), layer.forms.end(),
                         [&](const auto& f) { return f->design.name == name; });
  if (at == layer.forms.end()) return;
  bool was_showing = (*at)->showing;
  layer.forms.erase(at);
  if (layer.pressed_form == name) {
    layer.pressed_form.clear();
    layer.pressed_control.clear();
  }
  if (was_showing) Redraw(layer);
}

bool IsLoaded(const FormsLayer& layer, std::string_view name) {
  return Find(layer, name) != nullptr;
}

bool AnyFormShowing(const FormsLayer& layer) {
  return std::any_of(layer.forms.begin(), layer.forms.end(),
                     [](const auto& form) { return form->showing; });
}

std::string FocusedControl(const FormsLayer& layer, std::string_view name) {
  const Form* form = Find(layer, name);
  if (form == nullptr || form->focus < 0) return {};
  return form->design.controls[form->focus].name;
}

void RunEventLoop(FormsLayer& layer) {
  layer.last_input = layer.pc.clock().SteadySeconds();
  while (AnyFormShowing(layer)) {
    if (layer.pc.backend().CloseRequested()) {
      while (!layer.forms.empty()) UnloadForm(layer, std::string(layer.forms.back()->design.name));
      break;
    }
    PollPointer(layer);
    if (!AnyFormShowing(layer)) break;
    std::string key = layer.pc.TakeKey();
    const double now = layer.pc.clock().SteadySeconds();
    if (!key.empty()) layer.last_input = now;
    if (key.empty() && layer.on_idle && layer.idle_seconds > 0 && now - layer.last_input >= layer.idle_seconds) {
      layer.on_idle();
      layer.last_input = layer.pc.clock().SteadySeconds();
      continue;
    }
    if (key.empty()) {
      // Nothing to do: a wait that ends at once when input comes keeps an
      // idle menu cool without making it slow to answer.
      layer.pc.Yield(kIdleWaitMs);
      continue;
    }
    HandleKey(layer, key);
  }
}

void ShowRunTimeError(Pc& pc, const std::string& message) {
  Screen& screen = pc.screen();
  screen.SetMode(VideoMode::kText80);
  screen.SetTextColours(7, 0);
  // A message longer than a row goes on over the next ones, broken at blanks.
  const int columns = screen.geometry().columns;
  std::string_view rest = message;
  int row = 1;
  while (rest.size() > static_cast<size_t>(columns) && row < screen.geometry().rows - 2) {
    size_t cut = rest.rfind(' ', columns);
    if (cut == 0 || cut == std::string_view::npos) cut = columns;
    screen.Locate(row++, 1);
    screen.WriteLine(rest.substr(0, cut));
    rest.remove_prefix(cut);
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  }
  screen.Locate(row, 1);
  screen.WriteLine(rest);
  screen.Locate(row + 2, 1);
  screen.WriteLine("Press any key to end the program");
  pc.Pump();
  // Only a key pressed once the message is there ends it.
  pc.keyboard().Clear();
  const double until = pc.clock().SteadySeconds() + kRunTimeErrorSeconds;
  while (pc.clock().SteadySeconds() < until && !pc.backend().CloseRequested()) {
    if (!pc.Inkey().empty()) break;
  }
}

void HideForms(FormsLayer& layer) {
  if (layer.hidden) return;
  layer.hidden = true;
  ShowPointer(layer, false);
  ClearToBareScreen(layer.pc.screen());
  layer.pc.Pump();
}

void ShowForms(FormsLayer& layer) {
  RequireTextMode(layer.pc.screen());
  layer.hidden = false;
  layer.left_was_down = LeftDown(layer);
  layer.pressed_form.clear();
  layer.pressed_control.clear();
  Redraw(layer);
}

}  // namespace platform
