// FWY: the start-up of fwymap, its menu form FWY and the four buttons.
#pragma once
#include <functional>
#include <string>

#include "platform/pc/forms.h"
#include "platform/pc/pc.h"

namespace fwy {

// The menu form as designed: buttons ComFwy, ComBus, ComCarpool, ComExit and
// the labels Label1 (the logo), Label2 (the banner) and Label3.
platform::FormDesign FwyDesign();

// The module's state: the PC, the forms layer that holds FWY (worked with
// the PC's mouse driver), and the freeway status screen that ComFwy runs
// (freeway::ShowAreaMap with the run's map state and mouse; tests give
// their own).
struct FwyState {
  FwyState(platform::Pc& pc_in, platform::PcBios& bios, std::function<void()> show_area_map_in)
      : pc(pc_in), forms(pc_in, bios), show_area_map(std::move(show_area_map_in)) {}
  platform::Pc& pc;
  platform::FormsLayer forms;
  std::function<void()> show_area_map;
  // A wall display: after the start-up picture the area map comes at once,
  // as if "Freeway Status" had been chosen; the menu shows when it is left.
  bool straight_to_map = false;
  // With a time (seconds), the menu and the notices go back to the area
  // map after that long without input: nobody may be there to answer them.
  double back_to_map_seconds = 0;
};

// Runs a command line through the shell and waits until it ends. Its own
// result is not looked at; a shell that cannot be started ends the program
// (RunTimeError "Out of memory" or "Illegal function call").
void RunShellCommand(platform::Pc& pc, const std::string& line);

// Loads FWY; its load step shows the start-up picture and clears the screen.
void LoadFwy(FwyState& fwy);

void ComFwyClick(FwyState& fwy);
void ComBusClick(FwyState& fwy);
void ComCarpoolClick(FwyState& fwy);
// Unloads FWY, loads it again without showing it (the picture and the
// clearing repeat) and ends the program.
void ComExitClick(FwyState& fwy);

// The program: load and show FWY, then run the event loop until no form is
// showing. RunTimeError leaves it with the message the program ends with.
void StartFwy(FwyState& fwy);

}  // namespace fwy
