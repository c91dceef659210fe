#include "fwymap/fwy.h"

#include "fwymap/freeway/freeway.h"
#include "platform/host/shell.h"

namespace fwy {

namespace {

using platform::ControlDesign;
using platform::ControlKind;

// The logo, laid out in 25 columns: every row is 25 characters and the blank
// after them ends it (a blank that passes the width), so the leading blanks
// of the next row are kept. The rows lean and bow: the B's left edge runs
// through columns 7, 6, 5, 4, 5, 6, 7.
constexpr char kLogo[] =
    "                          "
    "      BBBBBB     OOOOO    "
    "     BB   BB   OO   OO    "
    "    BB   BB   OO   OO     "
    "   BBBBBB    OO   OO      "
    "    BB   BB   OO   OO     "
    "     BB   BB   OO   OO    "
    "      BBBBBB     OOOOO    "
    "                          "
    "    B R E V A N O R";
static_assert(sizeof kLogo - 1 == 253);

// The banner in 30 columns, rows ended the same way.
constexpr char kBanner[] =
    "  ==========================   "
    "        P E L O R I X          "
    "      V E R S I O N  1.0       "
    "  ==========================";

ControlDesign Button(const char* name, int top, int tab_index, const char* caption) {
  return {.name = name, .kind = ControlKind::kCommandButton, .top = top, .left = 51, .height = 3,
          .width = 17, .tab_index = tab_index, .background = 15,
          .foreground = platform::kDefaultColour, .caption = caption};
}

ControlDesign Label(const char* name, int top, int left, int height, int width, int tab_index,
                    int background, int foreground, const char* caption) {
  return {.name = name, .kind = ControlKind::kLabel, .top = top, .left = left, .height = height,
          .width = width, .tab_index = tab_index, .background = background,
          .foreground = foreground, .caption = caption};
}

void Click(FwyState& fwy, const std::string& control) {
  if (control == "ComFwy") ComFwyClick(fwy);
  else if (control == "ComBus") ComBusClick(fwy);
  else if (control == "ComCarpool") ComCarpoolClick(fwy);
  else if (control == "ComExit") ComExitClick(fwy);
}

void FwyLoadStep(FwyState& fwy) {
  RunShellCommand(fwy.pc, "picem /s /w:1500 brevanor.pcx");
  RunShellCommand(fwy.pc, "CLS");
}

}  // namespace

platform::FormDesign FwyDesign() {
  platform::FormDesign form;
  form.name = "FWY";
  form.top = 0;
  form.left = 0;
  form.height = 25;
  form.width = 80;
  form.caption = "";
  form.background = 1;
  form.foreground = 13;
  form.controls = {
      Button("ComFwy", 7, 0, "Freeway Status"),
      Button("ComBus", 11, 1, "Bus and Transit"),
      Button("ComCarpool", 15, 2, "Carpooling"),
      Button("ComExit", 19, 3, "Exit"),
      Label("Label1", 2, 10, 11, 25, 4, 15, 1, kLogo),
      Label("Label3", 15, 9, 1, 27, 5, 13, 0, " Please Select Your Choice"),
      Label("Label2", 0, 44, 4, 30, 6, 13, 0, kBanner),
  };
  return form;
}

void RunShellCommand(platform::Pc& pc, const std::string& line) {
  using Status = platform::ShellReport::Status;
  platform::ShellReport report = platform::RunCommand(pc, line);
  if (report.status == Status::kOutOfMemory) throw platform::RunTimeError("Out of memory");
  if (report.status == Status::kFailed) throw platform::RunTimeError("Illegal function call");
}

void LoadFwy(FwyState& fwy) {
  platform::FormEvents events;
  events.load = [&fwy] { FwyLoadStep(fwy); };
  events.click = [&fwy](const std::string& control) { Click(fwy, control); };
  platform::LoadForm(fwy.forms, FwyDesign(), std::move(events));
}

void ComFwyClick(FwyState& fwy) {
  platform::HideForms(fwy.forms);
  if (fwy.show_area_map) fwy.show_area_map();
  platform::ShowForms(fwy.forms);
}

// A notice nobody answered goes on to the area map, the menu behind it.
void ShowNotice(FwyState& fwy, freeway::Notice notice) {
  platform::HideForms(fwy.forms);
  if (!freeway::ShowNoticeScreen(fwy.pc, notice, fwy.back_to_map_seconds) && fwy.show_area_map)
    fwy.show_area_map();
  platform::ShowForms(fwy.forms);
}

void ComBusClick(FwyState& fwy) { ShowNotice(fwy, freeway::Notice::kBus); }

void ComCarpoolClick(FwyState& fwy) { ShowNotice(fwy, freeway::Notice::kCarpool); }

void ComExitClick(FwyState& fwy) {
  platform::UnloadForm(fwy.forms, "FWY");
  LoadFwy(fwy);
  // Nothing is showing now, so the event loop returns and the program ends.
}

void StartFwy(FwyState& fwy) {
  LoadFwy(fwy);
  if (fwy.back_to_map_seconds > 0) {
    fwy.forms.idle_seconds = fwy.back_to_map_seconds;
    fwy.forms.on_idle = [&fwy] { ComFwyClick(fwy); };
  }
  if (fwy.straight_to_map) {
    // The menu is shown behind the map, without a glimpse of it first.
    platform::HideForms(fwy.forms);
    platform::ShowForm(fwy.forms, "FWY");
    if (fwy.show_area_map) fwy.show_area_map();
    platform::ShowForms(fwy.forms);
  } else if (FwyDesign().visible) {
    platform::ShowForm(fwy.forms, "FWY");
  }
  platform::RunEventLoop(fwy.forms);
}

}  // namespace fwy
