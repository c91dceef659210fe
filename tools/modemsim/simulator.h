// The running simulator: the modem on its pseudo-terminal, the call to the
// data centre (in this process or over TCP), the data centre served on TCP,
// all driven by one poll() loop.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/modemsim/centre.h"
#include "tools/modemsim/hayes.h"
#include "tools/modemsim/options.h"
#include "tools/modemsim/pacer.h"
#include "tools/modemsim/pty_link.h"
#include "tools/modemsim/traffic.h"

namespace modemsim {

enum class FarEnd { None, Centre, Tcp, Nobody };

struct Call {
  FarEnd far = FarEnd::None;
  Scenario scenario;
  std::string number;
  bool answer_pending = false;
  Nanos answer_at_ns = 0;
  CallOutcome outcome = CallOutcome::NoCarrier;
  std::string result_text;  // replaces the result code's usual text when set
  CentreSession session;    // FarEnd::Centre
  int tcp_fd = -1;          // FarEnd::Tcp
  bool tcp_connecting = false;
  Nanos give_up_at_ns = 0;  // no connection by then: NO CARRIER
  std::string tcp_out;
  std::string tcp_peer;
};

struct ServedClient {
  int fd = -1;
  std::uint64_t number = 0;
  std::string address;  // where it calls from
  CentreSession session;
  std::string in;   // received, not yet answered: waits while `out` is full
  std::string out;
  bool closing = false;
  // When it last made a request or had taken every answer: other bytes,
  // however many, are no progress.
  std::int64_t last_progress_ns = 0;
  std::int64_t line_started_ns = -1;  // the first byte of the line coming; -1: none
};

// What the data centre writes about its TCP callers, whom anyone can make
// talk at any rate: a note already written this minute, or one past the
// minute's share, is only counted, and the counts make one line when the
// minute is over.
struct CallerLog {
  std::int64_t minute_start_ns = 0;
  std::size_t written = 0;                     // lines this minute
  std::map<std::string, std::uint64_t> seen;   // this minute's notes: how many held back
  std::uint64_t held = 0;                      // held back this minute, all texts
};

struct Simulator {
  Options options;
  TrafficModel model;
  PemsFeed pems;
  CentreSetup centre;

  PtyLink link;
  Modem modem;
  Pacer pacer;
  int outside_opens = 0;       // how many times others have the port open
  std::string local_out;       // the modem's own echo and result codes
  std::deque<RemoteItem> remote_in;  // from the far end, sent while online
  bool line_busy = false;
  bool output_blocked = false;  // the device takes no more for now

  Call call;
  std::uint64_t calls_made = 0;

  int listen_fd = -1;
  int served_port = 0;
  std::vector<ServedClient> clients;
  std::uint64_t calls_served = 0;
  CallerLog caller_log;

  int signal_fd = -1;
  bool stopping = false;
  std::string failure;  // why the simulator stopped on its own, if it did
};

// Sets everything up from the options; an error message when it cannot.
std::optional<std::string> StartSimulator(Simulator& sim, const Options& options);
// Runs until SIGINT, SIGTERM or SIGHUP, or until it cannot go on (then
// `failure` says why).
void RunSimulator(Simulator& sim);
// Removes the link and closes every descriptor.
void StopSimulator(Simulator& sim);

}  // namespace modemsim
