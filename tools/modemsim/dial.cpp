/*
 * Reduces phone numbers, however they are punctuated, to one plain digit string and reads a text
 * phone book that maps such strings to a host and port. The book stores what DialDigits returns
 * and FindNumber compares exactly, so dialled text has to go through DialDigits before it is
 * looked up. The parser uses the same lookup to refuse duplicates while it fills the book.
 */
#include "tools/modemsim/dial.h"

#include <cctype>

namespace modemsim {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool IsPort(std::string_view text) {
  // Five digits at most keep the value below 100000, so the sum cannot overflow before the range
  // check.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

std::string DialDigits(std::string_view dial_string) {
  std::string digits;
  for (const char c : dial_string) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#' || (upper >= 'A' && upper <= 'D')) {
      digits.push_back(upper);
    }
  }
  return digits;
}

// Stops at the first bad line and leaves the earlier entries in the book, so its contents count
// only when nothing is returned.
std::optional<std::string> ParsePhonebook(std::string_view text, Phonebook& book) {
  book.entries.clear();
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // Without a newline, end + 1 would wrap to 0 and give the same text again without end.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;

    const std::string where = "line " + std::to_string(line_number) + ": ";
    // The last blank splits the line, so the number may hold blanks itself.
    const std::size_t blank = line.find_last_of(" \t");
    if (blank == std::string_view::npos) return where + "expected a number and host:port";
    const std::string_view number = Trim(line.substr(0, blank));
    const std::string_view address = line.substr(blank + 1);

    PhonebookEntry entry;
    entry.digits = DialDigits(number);
    if (entry.digits.empty()) return where + "the number has no digits";
    // DialDigits drops unknown characters silently, so the raw text is checked as well: "555x01"
    // is refused here.
    for (const char c : number) {
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '(' && c != ')' && c != '*' &&
          c != '#') {
        return where + "the number may hold only digits, blanks, hyphens and parentheses";
      }
    }
    // The last colon starts the port, since an IPv6 host has colons of its own.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return where + "expected host:port, got \"" + std::string(address) + "\"";
    std::string_view host = address.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    entry.host = std::string(host);
    entry.port = std::string(address.substr(colon + 1));
    if (entry.host.empty() || !IsPort(entry.port)) return where + "expected host:port, got \"" + std::string(address) + "\"";
    if (FindNumber(book, entry.digits)) return where + "the number " + entry.digits + " is listed twice";
    book.entries.push_back(std::move(entry));
  }
  return std::nullopt;
}

// The pointer leads into book.entries and is good only until the entries change.
const PhonebookEntry* FindNumber(const Phonebook& book, std::string_view digits) {
  for (const PhonebookEntry& entry : book.entries) {
    if (entry.digits == digits) return &entry;
  }
  return nullptr;
}

}  // namespace modemsim
