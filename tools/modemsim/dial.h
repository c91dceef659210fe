// Dial strings and the phone book that bridges numbers to TCP data centres.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modemsim {

// The digits of a dial string: blanks, hyphens, parentheses and the dial
// modifiers (T, P, W, ',', '!', '@', R) are dropped; 0-9, '*', '#' and the
// tone digits A-D stay.
std::string DialDigits(std::string_view dial_string);

struct PhonebookEntry {
  std::string digits;  // the number as DialDigits gives it
  std::string host;
  std::string port;
};

struct Phonebook {
  std::vector<PhonebookEntry> entries;
};

// One entry a line: the number (blanks and hyphens allowed), then
// whitespace, then host:port ("[::1]:5001" for an IPv6 address). Blank lines
// and lines starting with '#' are skipped. Returns an error message naming the
// line, or nothing when the whole text is good.
std::optional<std::string> ParsePhonebook(std::string_view text, Phonebook& book);

const PhonebookEntry* FindNumber(const Phonebook& book, std::string_view digits);

}  // namespace modemsim
