// The notices of the services to come, on the bare screen the menu leaves.
#include "fwymap/freeway/freeway.h"

namespace freeway {

namespace {

struct NoticeText {
  const char* first_line;  // at row 11, column 20
  int version_column;      // "Pelorix, Version 2.0" at row 12
  int prompt_column;       // "Press <Enter> to continue" at row 13
};

NoticeText TextOf(Notice notice) {
  if (notice == Notice::kCarpool) return {"Carpool information will be available in ", 25, 26};
  return {"Bus information will be available in ", 23, 24};
}

}  // namespace

bool ShowNoticeScreen(platform::Pc& pc, Notice notice, double idle_seconds) {
  NoticeText text = TextOf(notice);
  platform::Screen& screen = pc.screen();
  screen.SetTextColours(4, 1);
  screen.Locate(11, 20);
  screen.WriteLine(text.first_line);
  screen.Locate(12, text.version_column);
  screen.WriteLine("Pelorix, Version 2.0");
  screen.Locate(13, text.prompt_column);
  screen.WriteLine("Press <Enter> to continue");
  // Any key ends the notice; so does closing the window, which the menu
  // then answers by ending the program, and (where nobody may be at hand)
  // a while without a key.
  const double until = pc.clock().SteadySeconds() + idle_seconds;
  bool answered = true;
  while (pc.Inkey().empty() && !pc.backend().CloseRequested()) {
    if (idle_seconds > 0 && pc.clock().SteadySeconds() >= until) {
      answered = false;
      break;
    }
  }
  screen.SetMode(platform::VideoMode::kText80);
  return answered;
}

}  // namespace freeway
