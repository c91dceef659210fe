// The data centre behind the modem: takes the request line and answers with
// the data message, as the scenario of the call says. The same logic answers
// calls through the simulated modem and over TCP.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/modemsim/pems.h"
#include "tools/modemsim/scenario.h"
#include "tools/modemsim/traffic.h"

namespace modemsim {

enum class RemoteEvent {
  Data,       // bytes for the terminal
  HangUp,     // the data centre hangs up here
  ClosePort,  // the terminal's device goes away here
};

struct RemoteItem {
  RemoteEvent event = RemoteEvent::Data;
  std::string bytes;
};

struct CentreSetup {
  std::vector<std::string> request_codes;  // the codes it answers
  const TrafficModel* model = nullptr;     // the states come from the model...
  std::string speeds_path;                 // ...or, when set, from this file, read at every request,
  const PemsFeed* pems = nullptr;          // ...or, when set, from the detector system's feed
};

struct CentreSession {
  const CentreSetup* setup = nullptr;
  Scenario scenario;
  std::string line;
  bool line_too_long = false;
  std::vector<std::string> notes;  // what happened, for the simulator's trace
  std::uint64_t requests = 0;      // request lines of a code it answers
};

std::vector<RemoteItem> CentreConnected(CentreSession& session, std::time_t now);
std::vector<RemoteItem> CentreReceive(CentreSession& session, std::string_view bytes, std::time_t now);

// Date mm-dd-yyyy and time hh:mm:ss on the 12-hour clock with AM or PM,
// 20 characters together.
std::string FormatStamp(const std::tm& local);
// The status characters, a blank, the stamp, CR LF.
std::string DataMessage(std::string_view statuses, const std::tm& local);
// The code of a request line ("F", the code, blanks allowed after it); none
// for a line that is no request.
std::optional<std::string> RequestCodeOf(std::string_view line);
ModelTime ToModelTime(std::time_t when, const std::tm& local);
// The status characters of every detector at `when`; none with `error` set
// when the speeds file cannot be read or the feed has no interval.
std::optional<std::string> CentreStatuses(const CentreSetup& setup, std::time_t when, std::string& error);

}  // namespace modemsim
