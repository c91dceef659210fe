/*
 * Runs the simulated modem, its calls and the data centre's TCP callers in a single thread around
 * one poll loop. Bytes typed on the pseudo-terminal go to the modem, whose events start a call,
 * end it or carry data to the far end, which is the built-in centre or a TCP peer. The modem's own
 * text collects in local_out and the far end's in remote_in, and PumpOutput hands both to the
 * terminal at line speed. TCP callers have sessions and buffers of their own and are not paced.
 * StartSimulator must succeed before RunSimulator, and StopSimulator releases what they opened.
 */
#include "tools/modemsim/simulator.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "tools/modemsim/dial.h"
#include "tools/modemsim/net.h"

namespace modemsim {
namespace {

// Call timing. A real call takes a few seconds from the dial command to the
// carrier; the fetch program allows 30.
constexpr Nanos kOffHookNs = 1 * kNanosPerSecond;
constexpr Nanos kPerDigitNs = 100 * kNanosPerMilli;
constexpr Nanos kAnswerNs = 2 * kNanosPerSecond + 500 * kNanosPerMilli;
constexpr Nanos kBusySignalNs = 1 * kNanosPerSecond + 500 * kNanosPerMilli;
constexpr Nanos kRingWithoutCarrierNs = 6 * kNanosPerSecond;
// S6 and S7 of the Hayes register set, the waits for dial tone and for carrier, both in seconds.
// They are read at each dial, so the program's ATS commands change the timing of a call.
constexpr int kDialToneRegister = 6;
constexpr int kCarrierWaitRegister = 7;
// The far end is not read while this much waits for the line.
constexpr std::size_t kRemoteBacklogLimit = 4096;
constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kServedClientLimit = 16;
// One address may hold no more than half of the places.
constexpr std::size_t kCallersPerAddress = kServedClientLimit / 2;
// A caller over TCP that neither makes a request nor takes its answers for
// this long is dropped, and so is one whose request line is not whole this
// long after its first byte: a trickle of bytes holds no place for good.
constexpr Nanos kCallerStallNs = 60 * kNanosPerSecond;
// The log's share of the callers' notes: one minute, and the lines in it.
constexpr Nanos kCallerLogMinuteNs = 60 * kNanosPerSecond;
constexpr std::size_t kCallerNotesPerMinute = 60;
constexpr std::size_t kCallerNoteKinds = 256;
constexpr std::size_t kSummaryKinds = 3;
// A caller is not read while this much of its answers waits for it to read
// them; requests are answered a few bytes at a time, so the answers waiting
// stay near this bound.
constexpr std::size_t kCallerBacklogLimit = 32 * 1024;
constexpr std::size_t kRequestPiece = 16;
// Poll timeouts shorter than this would round to nothing under a sped-up clock.
constexpr int kShortestWaitMs = 10;

// Deadlines and pacing use this clock, because setting the system's date does not move it. WallNow
// serves the log and the data centre's messages, which need the time of day.
Nanos MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Nanos>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

std::time_t WallNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

void Note(const Simulator& sim, const std::string& text) {
  if (sim.options.quiet) return;
  const std::time_t now = WallNow();
  std::tm local{};
  localtime_r(&now, &local);
  std::fprintf(stderr, "modemsim %02d:%02d:%02d %s\n", local.tm_hour, local.tm_min, local.tm_sec, text.c_str());
}

// For the modem's own call, whose notes are printed without a limit. The list is cleared so that
// the next use of the session does not print them again.
void NoteSession(const Simulator& sim, CentreSession& session, const std::string& prefix) {
  for (const std::string& note : session.notes) Note(sim, prefix + note);
  session.notes.clear();
}

// The held-back notes of the minute, summed up in one line.
void FlushCallerLog(Simulator& sim) {
  CallerLog& log = sim.caller_log;
  if (log.held > 0) {
    std::vector<std::pair<std::uint64_t, std::string>> counts;
    std::uint64_t listed = 0;
    // A count of 0 marks a text that was printed once and not repeated, so it has nothing to add
    // to the summary.
    for (const auto& [text, count] : log.seen) {
      if (count > 0) counts.emplace_back(count, text);
    }
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string line = "data centre on TCP: " + std::to_string(log.held) + " more notes in the last minute";
    for (std::size_t i = 0; i < counts.size() && i < kSummaryKinds; ++i) {
      line += (i == 0 ? ": " : "; ") + std::to_string(counts[i].first) + " x " + counts[i].second;
      listed += counts[i].first;
    }
    // With 10 notes held and counts of 5, 2, 1, 1 and 1, the line names the first three texts and
    // ends with "2 others". Notes that found no room in `seen` are in `held` alone and fall under
    // the others too.
    if (listed < log.held) line += "; " + std::to_string(log.held - listed) + " others";
    Note(sim, line);
  }
  log = CallerLog{};
}

// Prints a text the first time it comes up in a minute, as long as fewer than 60 lines were
// written, and otherwise only counts it. Texts with a caller's number in them are all different,
// so the limit on lines is needed beside the check for repeats.
void NoteCaller(Simulator& sim, const std::string& text, Nanos now_ns) {
  CallerLog& log = sim.caller_log;
  if (now_ns - log.minute_start_ns >= kCallerLogMinuteNs) {
    // The flush resets the whole log, the start of the minute included, so the new start has to be
    // set after it.
    FlushCallerLog(sim);
    log.minute_start_ns = now_ns;
  }
  const auto known = log.seen.find(text);
  if (known == log.seen.end() && log.written < kCallerNotesPerMinute) {
    if (log.seen.size() < kCallerNoteKinds) log.seen.emplace(text, 0);
    ++log.written;
    Note(sim, "data centre on TCP: " + text);
    return;
  }
  ++log.held;
  if (known != log.seen.end()) {
    ++known->second;
  } else if (log.seen.size() < kCallerNoteKinds) {
    // The limit on kinds bounds the memory: beyond 256 different texts in a minute, a new one is
    // counted in `held` but not remembered.
    log.seen.emplace(text, 1);
  }
}

void NoteCallerSession(Simulator& sim, CentreSession& session, Nanos now_ns) {
  for (const std::string& note : session.notes) NoteCaller(sim, note, now_ns);
  session.notes.clear();
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read " + path + ": " + std::strerror(errno);
  std::ostringstream contents;
  contents << file.rdbuf();
  text = contents.str();
  return std::nullopt;
}

// Station file names are matched ignoring letter case, as the station does.
std::string FindInDirectory(const std::string& dir, const char* name) {
  DIR* listing = opendir(dir.c_str());
  // An empty result stands both for a directory that cannot be read and for one without the file;
  // LoadDetectors treats either as having no list. With several names that differ only in case,
  // the first one the directory yields is taken.
  if (!listing) return {};
  std::string found;
  while (const dirent* entry = readdir(listing)) {
    if (strcasecmp(entry->d_name, name) == 0) {
      found = dir + "/" + entry->d_name;
      break;
    }
  }
  closedir(listing);
  return found;
}

Scenario ScenarioOfCall(const Options& options, std::uint64_t call_index) {
  if (options.scenarios.empty()) return Scenario{};
  // With two scenarios, calls 0, 1, 2 and 3 get the first, the second, the first and the second.
  return options.scenarios[call_index % options.scenarios.size()];
}

// calls_made is also the index of the call to come, so this looks ahead: a dead modem must be
// silent before it is dialled. StartCall moves the index on without calling this, so the modem
// stays mute until the port is next opened with no call up, or made anew.
void UpdateMute(Simulator& sim) {
  sim.modem.mute = ScenarioOfCall(sim.options, sim.calls_made).kind == ScenarioKind::Dead;
}

// Has to follow the calls into the modem, or its answers and notes would wait there until the next
// round of the loop.
void QueueLocal(Simulator& sim) {
  sim.local_out += sim.modem.to_terminal;
  sim.modem.to_terminal.clear();
  for (const std::string& note : sim.modem.notes) Note(sim, note);
  sim.modem.notes.clear();
}

void QueueRemote(Simulator& sim, std::vector<RemoteItem> items) {
  for (RemoteItem& item : items) sim.remote_in.push_back(std::move(item));
}

std::size_t RemoteBacklog(const Simulator& sim) {
  std::size_t bytes = 0;
  for (const RemoteItem& item : sim.remote_in) bytes += item.bytes.size();
  return bytes;
}

// Also the way to clear leftovers when no call is up, in which case nothing is printed. What the
// far end sent and the terminal has not received is dropped, while local_out stays, so a result
// code already queued still gets out.
void EndCall(Simulator& sim, const std::string& reason) {
  if (sim.call.far != FarEnd::None && !reason.empty()) Note(sim, reason);
  if (sim.call.tcp_fd >= 0) close(sim.call.tcp_fd);
  sim.call = Call{};
  sim.remote_in.clear();
}

// Decides at once how the call will end and when, and leaves the telling to AnswerCall. Until then
// answer_pending is set and the modem has no result to show.
void StartCall(Simulator& sim, const std::string& dial_string, Nanos now_ns) {
  EndCall(sim, {});
  Call& call = sim.call;
  call.number = DialDigits(dial_string);
  call.scenario = ScenarioOfCall(sim.options, sim.calls_made);
  ++sim.calls_made;
  call.answer_pending = true;
  // Seven digits take 1 s off the hook and 0.7 s of dialling; with kAnswerNs the built-in centre
  // answers 4.2 s after the dial command.
  const Nanos dialled_ns = now_ns + kOffHookNs + kPerDigitNs * static_cast<Nanos>(call.number.size());
  const auto& registers = sim.modem.settings.registers;
  const std::string dialled = "dial \"" + dial_string + "\" (" + (call.number.empty() ? "no digits" : call.number) + ")";

  switch (call.scenario.kind) {
    case ScenarioKind::Busy:
      call.far = FarEnd::Nobody;
      call.outcome = CallOutcome::Busy;
      call.answer_at_ns = dialled_ns + kBusySignalNs;
      if (call.scenario.variant) call.result_text = "busy";
      Note(sim, dialled + ": busy");
      return;
    case ScenarioKind::NoDialtone:
      call.far = FarEnd::Nobody;
      call.outcome = CallOutcome::NoDialtone;
      // Counted from the dial command and not from the last digit, since without a dial tone no
      // digit is dialled.
      call.answer_at_ns = now_ns + registers[kDialToneRegister] * kNanosPerSecond;
      if (call.scenario.variant) call.result_text = "NO DIAL TONE";
      Note(sim, dialled + ": no dial tone");
      return;
    case ScenarioKind::NoCarrier:
      call.far = FarEnd::Nobody;
      call.outcome = CallOutcome::NoCarrier;
      call.answer_at_ns = dialled_ns + kRingWithoutCarrierNs;
      Note(sim, dialled + ": rings, no carrier");
      return;
    case ScenarioKind::Dead:
      call.far = FarEnd::Nobody;
      call.outcome = CallOutcome::NoCarrier;
      call.answer_at_ns = now_ns + registers[kCarrierWaitRegister] * kNanosPerSecond;
      Note(sim, dialled + ": dead modem, nothing answers");
      return;
    default: break;
  }

  call.outcome = CallOutcome::Connected;
  call.answer_at_ns = dialled_ns + kAnswerNs;
  if (!sim.options.phonebook_path.empty()) {
    Phonebook book;
    std::string text;
    auto problem = ReadWholeFile(sim.options.phonebook_path, text);
    if (!problem) problem = ParsePhonebook(text, book);
    // A phone book that cannot be read or parsed is reported and passed over for this call: the
    // number is then compared with the built-in centre's, as is one the book does not list.
    if (problem) Note(sim, sim.options.phonebook_path + ": " + *problem);
    if (const PhonebookEntry* entry = problem ? nullptr : FindNumber(book, call.number)) {
      call.far = FarEnd::Tcp;
      call.tcp_peer = entry->host + ":" + entry->port;
      std::string error;
      call.tcp_fd = StartConnect(entry->host, entry->port, error);
      // While this is set, answer_at_ns is held back, so CONNECT needs both the TCP connection and
      // the usual ringing time. give_up_at_ns bounds the wait by S7, counted from the dial.
      call.tcp_connecting = call.tcp_fd >= 0;
      call.give_up_at_ns = now_ns + registers[kCarrierWaitRegister] * kNanosPerSecond;
      if (call.tcp_fd < 0) {
        // The call stays pending after an immediate failure, so NO CARRIER comes after the normal
        // ringing time and not at once.
        call.outcome = CallOutcome::NoCarrier;
        Note(sim, dialled + ": " + error);
      } else {
        Note(sim, dialled + ": calling the data centre at " + call.tcp_peer);
      }
      return;
    }
  }
  if (call.number == sim.options.centre_number) {
    call.far = FarEnd::Centre;
    call.session.setup = &sim.centre;
    call.session.scenario = call.scenario;
    Note(sim, dialled + ": calling the data centre (" + ScenarioName(call.scenario) + ")");
    return;
  }
  call.far = FarEnd::Nobody;
  call.outcome = CallOutcome::NoCarrier;
  call.answer_at_ns = now_ns + registers[kCarrierWaitRegister] * kNanosPerSecond;
  Note(sim, dialled + ": no data centre at this number (it is " + sim.options.centre_number + "), no answer");
}

void AnswerCall(Simulator& sim, Nanos now_ns) {
  Call& call = sim.call;
  call.answer_pending = false;
  // The modem is told first because EndCall wipes the outcome and the result text. Queueing the
  // modem's text before CentreConnected is called keeps CONNECT ahead of the greeting.
  ModemCallEnded(sim.modem, call.outcome, now_ns, call.result_text);
  QueueLocal(sim);
  if (call.outcome != CallOutcome::Connected) {
    EndCall(sim, "the call ends without a connection");
    return;
  }
  Note(sim, "CONNECT " + std::to_string(sim.options.line_bps));
  // A TCP peer needs nothing here: with answer_pending cleared, the loop starts to poll its socket
  // for data.
  if (call.far == FarEnd::Centre) {
    QueueRemote(sim, CentreConnected(call.session, WallNow()));
    NoteSession(sim, call.session, "data centre: ");
  }
}

void HandleModemEvents(Simulator& sim, Nanos now_ns) {
  // The list is moved out and then cleared, as a moved-from vector may hold anything, so events
  // raised from here on start from an empty list.
  std::vector<ModemEvent> events = std::move(sim.modem.events);
  sim.modem.events.clear();
  for (ModemEvent& event : events) {
    switch (event.request) {
      case ModemRequest::Dial: StartCall(sim, event.data, now_ns); break;
      case ModemRequest::HangUp: EndCall(sim, "hung up"); break;
      // Bytes for a far end that is nobody, or for a call that has ended, match neither branch and
      // are dropped.
      case ModemRequest::ToRemote:
        if (sim.call.far == FarEnd::Centre) {
          QueueRemote(sim, CentreReceive(sim.call.session, event.data, WallNow()));
          NoteSession(sim, sim.call.session, "data centre: ");
        } else if (sim.call.far == FarEnd::Tcp) {
          sim.call.tcp_out += event.data;
        }
        break;
    }
  }
  QueueLocal(sim);
}

// Puts the port, the queues and the modem back to their starting state around a new device. The
// count of opens returns to zero because nobody has opened the new device yet. Without a device
// the simulator cannot go on, so a failure is recorded and stops the loop.
void RenewPort(Simulator& sim) {
  EndCall(sim, "the port is closed under the program using it");
  Note(sim, "making the port anew");
  sim.local_out.clear();
  sim.line_busy = false;
  sim.output_blocked = false;
  sim.outside_opens = 0;
  // The fresh modem has lost its speed and its mute flag, so both are set again right after.
  sim.modem = Modem{};
  sim.modem.line_bps = sim.options.line_bps;
  UpdateMute(sim);
  if (auto error = RenewPty(sim.link, sim.options.line_bps)) {
    sim.failure = "cannot make the port anew: " + *error;
    sim.stopping = true;
    return;
  }
  Note(sim, sim.link.link_path + " -> " + sim.link.device_path + " (made anew)");
}

// Hands the bytes that have crossed the line to the terminal.
void PumpOutput(Simulator& sim, Nanos now_ns) {
  // Each round acts on an event that has reached the front of remote_in, then writes the bytes
  // that are due. The loop ends when nothing is waiting or due, when the terminal takes no more,
  // or when the port is made anew.
  for (;;) {
    const bool call_up = sim.modem.mode == ModemMode::Online || sim.modem.mode == ModemMode::OnlineCommand;
    // A hang-up or a closing of the port takes effect only at the front of the queue and with
    // local_out empty. The data queued ahead of it has then been written in full, so a message is
    // not cut short by the hang-up after it.
    while (call_up && !sim.remote_in.empty() && sim.remote_in.front().event != RemoteEvent::Data &&
           sim.local_out.empty()) {
      const RemoteEvent event = sim.remote_in.front().event;
      sim.remote_in.pop_front();
      if (event == RemoteEvent::HangUp) {
        EndCall(sim, "the data centre hung up");
        ModemCarrierLost(sim.modem);
        QueueLocal(sim);
      } else {
        RenewPort(sim);
        return;
      }
    }
    const bool online = sim.modem.mode == ModemMode::Online;
    std::size_t remote_ready = 0;
    // In command mode the far end's bytes stay queued and only the modem's own text goes out.
    // Bytes behind an event do not count, as the event has to happen first.
    if (online) {
      for (const RemoteItem& item : sim.remote_in) {
        if (item.event != RemoteEvent::Data) break;
        remote_ready += item.bytes.size();
      }
    }
    // An item without bytes would otherwise stay at the front and hold up an event queued behind
    // it.
    while (!sim.remote_in.empty() && sim.remote_in.front().event == RemoteEvent::Data &&
           sim.remote_in.front().bytes.empty()) {
      sim.remote_in.pop_front();
    }
    const std::size_t pending = sim.local_out.size() + remote_ready;
    if (pending == 0 || sim.link.master_fd < 0) {
      sim.line_busy = false;
      return;
    }
    // Only a change from idle to busy starts the clock; starting it again under way would restart
    // the byte now on the line.
    if (!sim.line_busy) PacerStart(sim.pacer, now_ns);
    sim.line_busy = true;
    // The terminal's buffer was full at the last write. The loop clears the flag when poll reports
    // room, and line_busy stays set meanwhile.
    if (sim.output_blocked) return;
    const std::size_t due = PacerDue(sim.pacer, now_ns, pending);
    if (due == 0) return;

    // The modem's own text goes first: with 8 bytes due and the 6 of "\r\nOK\r\n" in local_out, 2
    // bytes of the far end's data follow in the same write.
    std::string bytes = sim.local_out.substr(0, due);
    for (const RemoteItem& item : sim.remote_in) {
      if (bytes.size() >= due || item.event != RemoteEvent::Data || !online) break;
      bytes += item.bytes.substr(0, due - bytes.size());
    }
    const ssize_t written = write(sim.link.master_fd, bytes.data(), bytes.size());
    if (written <= 0) {
      sim.output_blocked = true;
      return;
    }
    auto sent = static_cast<std::size_t>(written);
    // Only what the terminal accepted is charged to the line and taken from the queues, in the
    // order it was put together: local text first, then the items from the front.
    PacerSent(sim.pacer, now_ns, sent);
    const std::size_t from_local = std::min(sent, sim.local_out.size());
    sim.local_out.erase(0, from_local);
    sent -= from_local;
    while (sent > 0) {
      RemoteItem& head = sim.remote_in.front();
      const std::size_t take = std::min(sent, head.bytes.size());
      head.bytes.erase(0, take);
      sent -= take;
      if (head.bytes.empty()) sim.remote_in.pop_front();
    }
    if (static_cast<std::size_t>(written) < bytes.size()) {
      sim.output_blocked = true;
      return;
    }
  }
}

// Counts the opens by other programs, so only the first open and the last close matter: a second
// program that opens and closes the port during a run changes nothing.
void PortChanged(Simulator& sim, PortChange change) {
  if (change == PortChange::Opened && sim.outside_opens++ == 0) {
    Note(sim, "the port is opened");
    // A new user of the port: what was left for the last one is stale.
    if (sim.call.far == FarEnd::None) {
      ForgetLastUser(sim.link, false);
      sim.local_out.clear();
      UpdateMute(sim);
    }
  }
  // The test for more than zero comes before the decrement, so a close that belongs to a device
  // from before RenewPort cannot push the count below zero.
  if (change == PortChange::Closed && sim.outside_opens > 0 && --sim.outside_opens == 0) {
    Note(sim, "the port is closed");
    ModemTerminalGone(sim.modem);
    // The modem's reaction to the closed port is carried out first, since it may hang up and may
    // queue more text; the queues are emptied after that, so none of it reaches the next user.
    HandleModemEvents(sim, MonotonicNow());
    sim.local_out.clear();
    sim.remote_in.clear();
    ForgetLastUser(sim.link, true);
  }
}

void ReadTerminal(Simulator& sim) {
  char buffer[kReadChunk];
  for (;;) {
    const ssize_t length = read(sim.link.master_fd, buffer, sizeof buffer);
    if (length <= 0) return;
    // Taken for each chunk, because the modem's guard time around "+++" depends on when the bytes
    // arrive. The events of a chunk are handled before the next one is read, so a dial command is
    // in force for the bytes after it.
    const Nanos now_ns = MonotonicNow();
    ModemReceive(sim.modem, std::string_view(buffer, static_cast<std::size_t>(length)), now_ns);
    HandleModemEvents(sim, now_ns);
  }
}

// Goes through three stages: waiting for the connection, connected but not yet answered by the
// modem, and carrying data. RunSimulator asks poll for different events in each.
void ServiceCallSocket(Simulator& sim, short revents) {
  Call& call = sim.call;
  if (call.tcp_connecting) {
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
    std::string error;
    call.tcp_connecting = false;
    if (FinishConnect(call.tcp_fd, error)) {
      Note(sim, "connected to " + call.tcp_peer);
    } else {
      Note(sim, call.tcp_peer + ": " + error);
      // The call is not ended here: AnswerCall reports NO CARRIER at the answer time, and its
      // EndCall closes the socket.
      call.outcome = CallOutcome::NoCarrier;
    }
    return;
  }
  if (call.answer_pending) {
    // Refused or reset before the modem had its carrier.
    if (revents & POLLERR) {
      Note(sim, call.tcp_peer + ": the connection failed");
      call.outcome = CallOutcome::NoCarrier;
      // Closed at once because poll reports an error whether asked or not, and the loop would spin
      // until the answer time.
      close(call.tcp_fd);
      call.tcp_fd = -1;
    }
    return;
  }
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[kReadChunk];
    const ssize_t length = recv(call.tcp_fd, buffer, sizeof buffer, 0);
    if (length > 0) {
      sim.remote_in.push_back({RemoteEvent::Data, std::string(buffer, static_cast<std::size_t>(length))});
    } else if (length == 0 || (errno != EAGAIN && errno != EINTR)) {
      // Queued behind the data already received, so the terminal gets all of it at line speed
      // before the carrier drops. Setting the descriptor to -1 takes the socket out of the next
      // poll.
      sim.remote_in.push_back({RemoteEvent::HangUp, {}});
      close(call.tcp_fd);
      call.tcp_fd = -1;
      return;
    }
  }
  if ((revents & POLLOUT) && !call.tcp_out.empty()) {
    const ssize_t sent = send(call.tcp_fd, call.tcp_out.data(), call.tcp_out.size(), MSG_NOSIGNAL);
    // send may take only a part; the rest stays in tcp_out, which keeps the loop asking for
    // POLLOUT.
    if (sent > 0) call.tcp_out.erase(0, static_cast<std::size_t>(sent));
  }
}

void AcceptClients(Simulator& sim) {
  for (;;) {
    std::string address;
    const int fd = AcceptClient(sim.listen_fd, address);
    if (fd < 0) return;
    const Nanos now_ns = MonotonicNow();
    // A caller over the limit is accepted and then closed: left waiting, it would keep the
    // listening socket readable and poll returning at once.
    if (sim.clients.size() >= kServedClientLimit) {
      close(fd);
      NoteCaller(sim, "too many callers, one refused", now_ns);
      continue;
    }
    const auto same = std::count_if(sim.clients.begin(), sim.clients.end(),
                                    [&](const ServedClient& other) { return other.address == address; });
    if (static_cast<std::size_t>(same) >= kCallersPerAddress) {
      close(fd);
      NoteCaller(sim, "a caller from " + address + " refused: half of the places are that address's already", now_ns);
      continue;
    }
    ServedClient client;
    client.fd = fd;
    client.address = address;
    client.last_progress_ns = now_ns;
    client.number = ++sim.calls_served;
    client.session.setup = &sim.centre;
    // Caller numbers start at 1, so the first caller gets scenario 0. This count is separate from
    // calls_made, so TCP callers do not use up the modem's turns.
    Scenario scenario = ScenarioOfCall(sim.options, client.number - 1);
    // Busy or a missing dial tone cannot happen over TCP; the caller gets a normal call, but the
    // turn is spent.
    if (IsModemScenario(scenario.kind)) scenario = Scenario{};
    client.session.scenario = scenario;
    NoteCaller(sim, "caller " + std::to_string(client.number) + " (" + ScenarioName(scenario) + ")", now_ns);
    for (RemoteItem& item : CentreConnected(client.session, WallNow())) client.out += item.bytes;
    NoteCallerSession(sim, client.session, now_ns);
    sim.clients.push_back(std::move(client));
  }
}

// Whether the caller is read: not while its answers pile up unread.
bool ReadingClient(const ServedClient& client) {
  // With the condition on `in`, at most one chunk of 4096 bytes is held unanswered for a caller;
  // the rest waits in the socket, where TCP slows the sender down.
  return !client.closing && client.in.empty() && client.out.size() < kCallerBacklogLimit;
}

// Answers what the caller sent, as far as room for the answers allows.
void AnswerClient(Simulator& sim, ServedClient& client, Nanos now_ns) {
  bool answered = false;
  const std::uint64_t requests = client.session.requests;
  while (!client.in.empty() && !client.closing && client.out.size() < kCallerBacklogLimit) {
    // Input of 40 bytes goes in as 16, 16 and 8, with the room for answers checked before each
    // piece. What does not fit stays in `in` for a later call.
    const std::size_t piece = std::min(kRequestPiece, client.in.size());
    for (RemoteItem& item : CentreReceive(client.session, std::string_view(client.in).substr(0, piece), WallNow())) {
      if (item.event == RemoteEvent::Data) {
        client.out += item.bytes;
      } else {
        client.closing = true;  // over TCP, closing the device is hanging up
        break;
      }
    }
    client.in.erase(0, piece);
    answered = true;
  }
  if (client.closing) client.in.clear();
  // Only a change in the session's count of requests is progress. Bytes that do not raise it leave
  // the stall clock running.
  if (client.session.requests != requests) client.last_progress_ns = now_ns;
  if (answered) NoteCallerSession(sim, client.session, now_ns);
}

// Where the line now coming started: its first byte after a CR.
void TrackLine(ServedClient& client, std::string_view bytes, Nanos now_ns) {
  for (const char byte : bytes) {
    if (byte == '\r') {
      // -1 means no line is under way. After "FWY001\r" nothing is timed until the next byte other
      // than NUL, and further bytes of a line do not move its start.
      client.line_started_ns = -1;
    } else if (byte != '\0' && client.line_started_ns < 0) {
      client.line_started_ns = now_ns;
    }
  }
}

// Returns false when the client is done with.
bool ServiceClient(Simulator& sim, ServedClient& client, short revents, Nanos now_ns) {
  if ((revents & (POLLIN | POLLHUP | POLLERR)) && !client.closing) {
    if (!ReadingClient(client)) {
      // poll reports these even for a caller that is not being read, and goes on doing so. Nobody
      // is left to take the answers, so the caller is dropped with what was still waiting.
      if (revents & (POLLHUP | POLLERR)) {
        NoteCaller(sim, "caller " + std::to_string(client.number) + " hung up", now_ns);
        return false;
      }
    } else {
      char buffer[kReadChunk];
      const ssize_t length = recv(client.fd, buffer, sizeof buffer, 0);
      if (length == 0 || (length < 0 && errno != EAGAIN && errno != EINTR)) {
        NoteCaller(sim, "caller " + std::to_string(client.number) + " hung up", now_ns);
        return false;
      }
      if (length > 0) {
        TrackLine(client, std::string_view(buffer, static_cast<std::size_t>(length)), now_ns);
        client.in.append(buffer, static_cast<std::size_t>(length));
      }
    }
  }
  if (!client.out.empty() && (revents & POLLOUT)) {
    const ssize_t sent = send(client.fd, client.out.data(), client.out.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (sent > 0) {
      client.out.erase(0, static_cast<std::size_t>(sent));
      // Every answer taken is progress; a part of one is not, so that a
      // caller reading a byte now and then holds no place for good.
      if (client.out.empty()) client.last_progress_ns = now_ns;
    }
  }
  // Called even when nothing was received, since the send above may have made room for input that
  // was held back.
  AnswerClient(sim, client, now_ns);
  // A caller being closed keeps its place until its last answers are sent, so the end of a message
  // is not lost.
  if (client.closing && client.out.empty()) {
    NoteCaller(sim, "hangs up on caller " + std::to_string(client.number), now_ns);
    return false;
  }
  return true;
}

// Drops the callers that made no progress for too long.
void DropStalledClients(Simulator& sim, Nanos now_ns) {
  // Runs from the end so that an erase shifts only entries already looked at. It is called before
  // the poll set is built, because the results of a poll are matched to callers by position.
  for (std::size_t index = sim.clients.size(); index-- > 0;) {
    ServedClient& client = sim.clients[index];
    const std::string caller = "caller " + std::to_string(client.number);
    if (now_ns - client.last_progress_ns >= kCallerStallNs) {
      NoteCaller(sim, caller + " neither made a request nor took its answers for a minute, dropped", now_ns);
    } else if (client.line_started_ns >= 0 && now_ns - client.line_started_ns >= kCallerStallNs) {
      NoteCaller(sim, caller + " sent no whole request line within a minute of its first byte, dropped", now_ns);
    } else {
      continue;
    }
    close(client.fd);
    sim.clients.erase(sim.clients.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

std::optional<std::string> LoadDetectors(Simulator& sim) {
  const Options& options = sim.options;
  std::string path = options.sensors_path;
  if (path.empty()) path = FindInDirectory(options.dir, "Sensor.utm");
  std::vector<Detector> detectors;
  if (path.empty() && !options.pems_path.empty())
    return "--pems needs the detector list (Sensor.utm in " + options.dir + ", or --sensors) to find the stations";
  if (path.empty()) {
    detectors = FixtureDetectors(options.detector_count);
    Note(sim, "no Sensor.utm in " + options.dir + ": a stand-in region of " + std::to_string(detectors.size()) +
                  " detectors");
  } else {
    std::string text;
    if (auto error = ReadWholeFile(path, text)) return error;
    if (auto error = ParseSensorFile(text, detectors)) return path + ": " + *error;
    Note(sim, path + ": " + std::to_string(detectors.size()) + " detectors");
    if (options.detector_count_given) Note(sim, "--detectors is not used: the detector list gives the count");
  }
  BuildTrafficModel(sim.model, std::move(detectors), options.seed);
  // The centre points into `sim`, and the sessions point at sim.centre, so the Simulator must stay
  // where it is from here on.
  sim.centre.model = &sim.model;
  sim.centre.request_codes = options.request_codes;
  sim.centre.speeds_path = options.speeds_path;
  // A trial read: the readings are thrown away, as the centre gets the path and reads the file at
  // each request. A bad file is thus reported at the start and not during the first call.
  if (!options.speeds_path.empty()) {
    std::string text;
    std::vector<DetectorReading> readings;
    if (auto error = ReadWholeFile(options.speeds_path, text)) return error;
    if (auto error = ParseSpeeds(text, sim.model.detectors.size(), readings)) return options.speeds_path + ": " + *error;
  }
  if (!options.pems_path.empty()) {
    if (auto error = ReadPemsFile(options.pems_path, sim.model.detectors, sim.pems)) return error;
    if (sim.pems.intervals.empty())
      return DescribePemsFeed(sim.pems, options.pems_path) + ": no interval of a station of the detector list";
    Note(sim, DescribePemsFeed(sim.pems, options.pems_path));
    sim.centre.pems = &sim.pems;
  }
  return std::nullopt;
}

// Finds the earliest moment at which RunSimulator has something to do without any input. A timer
// acted on there must be listed here too, or it would fire only when something else wakes the
// loop.
int PollTimeoutMs(const Simulator& sim, Nanos now_ns) {
  std::optional<Nanos> wake;
  auto consider = [&](std::optional<Nanos> at) {
    if (at && (!wake || *at < *wake)) wake = at;
  };
  consider(ModemDeadline(sim.modem));
  // During a connection attempt the answer time cannot be acted on. Listing it would give a
  // timeout of 0 once it had passed, and the loop would spin until the connection was settled.
  if (sim.call.answer_pending && !sim.call.tcp_connecting) consider(sim.call.answer_at_ns);
  if (sim.call.tcp_connecting) consider(sim.call.give_up_at_ns);
  // A blocked terminal is woken for by POLLOUT, not by the clock; the next due byte could not be
  // written anyway.
  if (sim.line_busy && !sim.output_blocked) consider(PacerNextWake(sim.pacer, now_ns));
  for (const ServedClient& client : sim.clients) {
    consider(client.last_progress_ns + kCallerStallNs);
    if (client.line_started_ns >= 0) consider(client.line_started_ns + kCallerStallNs);
  }
  if (sim.caller_log.held > 0) consider(sim.caller_log.minute_start_ns + kCallerLogMinuteNs);
  if (!wake) return -1;
  const Nanos wait_ns = *wake - now_ns;
  if (wait_ns <= 0) return 0;
  // Rounded up, so the loop does not wake just before the deadline and find nothing to do: 12.3 ms
  // becomes 13. The clamp then makes 3 ms into 10 and limits a wait to a minute.
  const Nanos wait_ms = (wait_ns + kNanosPerMilli - 1) / kNanosPerMilli;
  return static_cast<int>(std::clamp<Nanos>(wait_ms, kShortestWaitMs, 60'000));
}

}  // namespace

std::optional<std::string> StartSimulator(Simulator& sim, const Options& options) {
  sim.options = options;
  sim.modem.line_bps = options.line_bps;
  PacerSetSpeed(sim.pacer, options.line_bps);
  if (auto error = LoadDetectors(sim)) return error;
  // The book is read again at every dial; this reading only reports mistakes before the first
  // call.
  if (!options.phonebook_path.empty()) {
    std::string text;
    Phonebook book;
    if (auto error = ReadWholeFile(options.phonebook_path, text)) return error;
    if (auto error = ParsePhonebook(text, book)) return options.phonebook_path + ": " + *error;
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // The signals must be blocked to arrive through the descriptor. Otherwise their default action
  // would end the process and leave the link in the station directory.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the other side has closed should come back as an error from the call,
  // not end the process.
  signal(SIGPIPE, SIG_IGN);
  sim.signal_fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (sim.signal_fd < 0) return std::string("cannot watch for signals: ") + std::strerror(errno);

  if (options.serve_port >= 0) {
    std::string error;
    sim.listen_fd = ListenLoopback(options.serve_port, sim.served_port, error);
    if (sim.listen_fd < 0) return error;
    Note(sim, "data centre on TCP 127.0.0.1:" + std::to_string(sim.served_port));
  }
  // With --centre-only master_fd stays at -1, which PumpOutput and the poll set take as "no
  // terminal".
  if (!options.centre_only) {
    std::string note;
    if (auto error = OpenPtyLink(sim.link, options.dir, options.link_name, options.line_bps, note)) return error;
    if (!note.empty()) Note(sim, note);
    Note(sim, sim.link.link_path + " -> " + sim.link.device_path + ", " + std::to_string(options.line_bps) +
                  " bps, data centre at " + options.centre_number + "; Ctrl+C ends");
  }
  UpdateMute(sim);
  return std::nullopt;
}

// Each round first does what the clock has made due, then sleeps in poll until the next deadline
// or input, then serves the descriptors that reported something. Returns after a signal or a
// failure, with `failure` set in the latter case.
void RunSimulator(Simulator& sim) {
  while (!sim.stopping) {
    Nanos now_ns = MonotonicNow();
    ModemTick(sim.modem, now_ns);
    QueueLocal(sim);
    if (sim.call.tcp_connecting && now_ns >= sim.call.give_up_at_ns) {
      // Clearing tcp_connecting lets the test below answer the call, in this same round if the
      // answer time has passed, and the modem reports NO CARRIER.
      Note(sim, sim.call.tcp_peer + ": no connection in time");
      sim.call.tcp_connecting = false;
      sim.call.outcome = CallOutcome::NoCarrier;
    }
    if (sim.call.answer_pending && !sim.call.tcp_connecting && now_ns >= sim.call.answer_at_ns) {
      AnswerCall(sim, now_ns);
    }
    PumpOutput(sim, now_ns);
    // PumpOutput may have tried to make the port anew and failed, which leaves no device to poll.
    if (sim.stopping) break;
    DropStalledClients(sim, now_ns);
    if (sim.caller_log.held > 0 && now_ns - sim.caller_log.minute_start_ns >= kCallerLogMinuteNs) FlushCallerLog(sim);

    // The poll set: what each slot is for.
    enum class Slot { Signal, Master, Watch, CallSocket, Listen, Client };
    // The two vectors run in parallel: slots[i] tells what fds[i] belongs to, so the two must grow
    // together, through `add`.
    std::vector<pollfd> fds;
    std::vector<Slot> slots;
    auto add = [&](int fd, short events, Slot slot) {
      fds.push_back({fd, events, 0});
      slots.push_back(slot);
    };
    add(sim.signal_fd, POLLIN, Slot::Signal);
    if (sim.link.master_fd >= 0) {
      // Opens and closes first: bytes typed right after an open must not be
      // dropped with the stale output.
      add(sim.link.watch_fd, POLLIN, Slot::Watch);
      // Room to write is asked for only after a write fell short. A terminal with room would
      // otherwise make poll return at once, round after round.
      add(sim.link.master_fd, static_cast<short>(POLLIN | (sim.output_blocked ? POLLOUT : 0)), Slot::Master);
    }
    if (sim.call.tcp_fd >= 0) {
      short events = 0;
      if (sim.call.tcp_connecting || !sim.call.tcp_out.empty()) events |= POLLOUT;
      // With 4096 bytes waiting for the slow line the peer is not read, and TCP holds it back, so
      // remote_in does not grow with the size of what is sent.
      if (!sim.call.tcp_connecting && !sim.call.answer_pending && RemoteBacklog(sim) < kRemoteBacklogLimit) {
        events |= POLLIN;
      }
      add(sim.call.tcp_fd, events, Slot::CallSocket);
    }
    if (sim.listen_fd >= 0) add(sim.listen_fd, POLLIN, Slot::Listen);
    for (const ServedClient& client : sim.clients) {
      add(client.fd, static_cast<short>((ReadingClient(client) ? POLLIN : 0) | (client.out.empty() ? 0 : POLLOUT)),
          Slot::Client);
    }

    const int ready = poll(fds.data(), fds.size(), PollTimeoutMs(sim, now_ns));
    if (ready < 0 && errno != EINTR) {
      sim.failure = std::string("poll failed: ") + std::strerror(errno);
      return;
    }
    // On a timeout or an interrupting signal no revents are looked at; the top of the loop handles
    // whatever has come due.
    if (ready <= 0) continue;

    bool callers_waiting = false;
    std::size_t client_index = 0;
    std::vector<bool> client_done(sim.clients.size(), false);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      const short revents = fds[i].revents;
      const Slot slot = slots[i];
      if (slot == Slot::Client) {
        // Client slots were added in the order of sim.clients, so counting them gives the index.
        // Callers that are done are only marked here, since an erase would shift the ones still to
        // come.
        const std::size_t index = client_index++;
        if (revents != 0 && !ServiceClient(sim, sim.clients[index], revents, MonotonicNow())) {
          client_done[index] = true;
        }
        continue;
      }
      if (revents == 0) continue;
      switch (slot) {
        case Slot::Signal: {
          signalfd_siginfo info{};
          if (read(sim.signal_fd, &info, sizeof info) == sizeof info) {
            Note(sim, std::string("stopping on ") + strsignal(static_cast<int>(info.ssi_signo)));
          }
          // The rest of this round's descriptors are still served; the loop ends at its next test.
          sim.stopping = true;
          break;
        }
        case Slot::Master:
          if (revents & POLLOUT) sim.output_blocked = false;
          if (revents & POLLIN) ReadTerminal(sim);
          // Cannot happen while the simulator holds the device open itself;
          // if it does, poll would report it again and again.
          if ((revents & (POLLHUP | POLLERR)) && !(revents & POLLIN)) RenewPort(sim);
          break;
        case Slot::Watch:
          for (const PortChange change : ReadPortChanges(sim.link)) PortChanged(sim, change);
          break;
        case Slot::CallSocket:
          // The terminal's slots come earlier and may have ended this call or started another, in
          // which case the result belongs to a socket that is no longer the call's.
          if (sim.call.tcp_fd == fds[i].fd) ServiceCallSocket(sim, revents);
          break;
        case Slot::Listen: callers_waiting = true; break;  // taken after the clients, so indexes stay valid
        case Slot::Client: break;
      }
    }
    for (std::size_t index = sim.clients.size(); index-- > 0;) {
      if (index < client_done.size() && client_done[index]) {
        close(sim.clients[index].fd);
        sim.clients.erase(sim.clients.begin() + static_cast<std::ptrdiff_t>(index));
      }
    }
    if (callers_waiting) AcceptClients(sim);
  }
}

// The held notes are printed before anything is closed, and the call ends without a note of its
// own. The descriptors go back to -1, so a second call does not close a number that may by then
// belong to something else.
void StopSimulator(Simulator& sim) {
  FlushCallerLog(sim);
  EndCall(sim, {});
  ClosePtyLink(sim.link);
  for (ServedClient& client : sim.clients) close(client.fd);
  sim.clients.clear();
  if (sim.listen_fd >= 0) close(sim.listen_fd);
  if (sim.signal_fd >= 0) close(sim.signal_fd);
  sim.listen_fd = -1;
  sim.signal_fd = -1;
}

}  // namespace modemsim
