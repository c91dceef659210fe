/*
 * Turns the location texts of detector lines into names a driver would know. Parse cuts one text
 * into upper-case words, drops what is no place, and ends with a list of words, a connector's name
 * or a placeholder mark. PlainName renders that outcome for one text by itself. DriverNames parses
 * the whole list first, because mending cut words, filling placeholders and adding towns all draw
 * on the other entries; its vectors run parallel to the detectors by index. Words stay in upper
 * case until Render, so that they can be compared and looked up.
 */
#include "fwymap/region/place_names.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace freeway {

namespace {

// A bare number in a name is taken for a route only when it stands here; RouteLabel writes other
// numbers as "Route 43".
constexpr int kMapRoutes[] = {2,   5,   10,  22,  47,  55,  57,  60,  71,  90,  91,  101, 103,
                              105, 110, 118, 133, 134, 142, 170, 210, 241, 261, 405, 605, 710};
// These must also stand in kMapRoutes: RouteLabel tests that table first, and a route missing
// there would never reach this one.
constexpr int kInterstates[] = {5, 10, 105, 110, 210, 405, 605, 710};

// The metadata's field holds 20 characters: a name that long may be cut.
constexpr size_t kFieldWidth = 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The limit of three digits keeps std::stoi, which is called on words that passed this test, from
// overflowing.
bool IsNumber(const std::string& t) {
  if (t.empty() || t.size() > 3) return false;
  return std::all_of(t.begin(), t.end(), IsDigit);
}
bool HasLetter(const std::string& t) { return std::any_of(t.begin(), t.end(), IsLetter); }
bool IsMapRoute(int n) { return std::find(std::begin(kMapRoutes), std::end(kMapRoutes), n) != std::end(kMapRoutes); }
bool IsSeparator(const std::string& t) { return t == "/" || t == "&" || t == "@" || t == "-"; }
bool IsTravelDirection(const std::string& t) { return t == "NB" || t == "SB" || t == "EB" || t == "WB"; }
bool IsRouteWord(const std::string& t) { return t == "RTE" || t == "ROUTE" || t == "RT"; }
bool IsConnectorWord(const std::string& t) {
  return t == "TO" || t == "FM" || t == "FROM" || t == "CON" || t == "CONN" || t == "CN" || t == "CONNECTOR";
}
// Words after which a number is a route, not a detector's.
bool IntroducesRoute(const std::string& t) {
  return t == "OF" || IsRouteWord(t) || IsConnectorWord(t) || IsSeparator(t);
}
// "7TH" has one digit and then exactly "TH". Parse asks this before it splits digits from letters,
// or the street would fall apart into "7" and "TH".
bool IsOrdinal(const std::string& t) {
  size_t digits = 0;
  while (digits < t.size() && IsDigit(t[digits])) ++digits;
  const std::string end = t.substr(digits);
  return digits > 0 && (end == "ST" || end == "ND" || end == "RD" || end == "TH");
}

// Shorthand of the metadata, and its misspellings.
const std::map<std::string, std::vector<std::string>>& Spelled() {
  static const std::map<std::string, std::vector<std::string>> table = {
      {"CYN", {"CANYON"}},     {"CNYN", {"CANYON"}},       {"CRBN", {"CARBON"}},
      {"CARB", {"CARBON"}},    {"BL", {"BLVD"}},           {"AV", {"AVE"}},
      {"CNTR", {"CENTER"}},    {"GGROVE", {"GARDEN", "GROVE"}}, {"STADUIM", {"STADIUM"}},
      {"WESTMINISTER", {"WESTMINSTER"}}, {"KEUHNER", {"KUEHNER"}},
  };
  return table;
}

// Words that say what a detector is, not where.
bool IsNoise(const std::string& t) {
  return t == "MVDS" || t == "CENSUS" || t == "FSTRK" || t == "ADVANCE" || t == "OFF" || t == "RAMP" ||
         t == "EXIT";
}

struct Word {
  std::string text;       // upper case
  bool maybe_cut = false;  // glued to a detector number, or the end of a full field
};

// With a connector Parse returns early, so words then still holds directions and shorthand.
// DriverNames enters those words in its tables all the same.
struct Parsed {
  std::vector<Word> words;
  bool placeholder = false;
  std::string connector;  // the whole name, when it is a connector's
};

// The count may reach past the end and is cut to what is there, but `at` itself must not lie
// beyond the end.
void Erase(std::vector<Word>& words, size_t at, size_t count = 1) {
  words.erase(words.begin() + static_cast<long>(at), words.begin() + static_cast<long>(std::min(words.size(), at + count)));
}

std::string Joined(const std::vector<Word>& words) {
  std::string out;
  for (const Word& w : words) out += (out.empty() ? "" : " ") + w.text;
  return out;
}

// The order of the steps matters: connectors are recognised while the directions are still among
// the words, the numbering is trimmed after the noise words have gone, and shorthand is spelled
// out last. Cut words are only marked here; DriverNames mends them.
Parsed Parse(std::string_view location, int own_route) {
  std::string text;
  for (char c : location) {
    // A byte above 127 becomes a blank whether char is signed or not: it is then either below ' '
    // or above '~'.
    if (c == '*' || c == '.' || c == '(' || c == ')' || c == ',' || c < ' ' || c > '~')
      text += ' ';
    else
      text += Upper(c);
  }
  // N/O is "north of", E/B "eastbound"; then / & @ - stand apart.
  std::string spaced;
  for (size_t i = 0; i < text.size(); ++i) {
    // "N/O MAIN" gives " N OF " and "E/B" gives " EB ". The tests on both sides keep "MAIN/OAK"
    // (the N is inside a word) and "N/OAK" (a letter follows the O) out of this, so there the
    // slash is an ordinary separator.
    const bool word_start = i == 0 || !(IsLetter(text[i - 1]) || IsDigit(text[i - 1]));
    if (word_start && i + 2 < text.size() && text[i + 1] == '/' && std::string_view("NSEW").find(text[i]) != std::string_view::npos &&
        (text[i + 2] == 'O' || text[i + 2] == 'B') && (i + 3 == text.size() || !IsLetter(text[i + 3]))) {
      spaced += std::string(" ") + text[i] + (text[i + 2] == 'O' ? " OF " : "B ");
      i += 2;
    } else if (text[i] == '/' || text[i] == '&' || text[i] == '@' || text[i] == '-') {
      spaced += std::string(" ") + text[i] + ' ';
    } else {
      spaced += text[i];
    }
  }
  Parsed parsed;
  std::vector<Word>& words = parsed.words;
  size_t start = 0;
  std::vector<std::string> raw;
  while (start < spaced.size()) {
    size_t end = spaced.find(' ', start);
    if (end == std::string::npos) end = spaced.size();
    if (end > start) raw.push_back(spaced.substr(start, end - start));
    start = end + 1;
  }
  std::string trimmed(location);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  // Measured on the text as it came, less its trailing blanks, since the spacing put around
  // separators changes the length.
  const bool full_field = trimmed.size() >= kFieldWidth;
  for (size_t r = 0; r < raw.size(); ++r) {
    const std::string& t = raw[r];
    // Ordinals, plain numbers and words without digits stay whole. The last such word of a full
    // field is marked, because the field may have ended in the middle of it.
    if (IsOrdinal(t) || !HasLetter(t) || std::none_of(t.begin(), t.end(), IsDigit)) {
      words.push_back({t, full_field && r + 1 == raw.size()});
      continue;
    }
    // Letters and digits run together: "MAGNOLIA2", "NB405", "241N", "1GRAND".
    std::vector<std::string> runs;
    for (char c : t) {
      if (runs.empty() || IsDigit(c) != IsDigit(runs.back().back()))
        runs.emplace_back(1, c);
      else
        runs.back() += c;
    }
    for (size_t k = 0; k < runs.size(); ++k) {
      // "MAGNOLIA2" gives the runs "MAGNOLIA" and "2"; the first is marked, as the digit may have
      // taken the place of its last letters. In "NB405" the last run has three digits, so "NB" is
      // not marked.
      const bool glued = k + 2 == runs.size() && runs[k + 1].size() == 1 && IsDigit(runs[k + 1][0]) && HasLetter(runs[k]);
      // A digit before a word is a detector number: "1GRAND".
      if (k == 0 && runs.size() > 1 && runs[0].size() == 1 && IsDigit(runs[0][0])) continue;
      words.push_back({runs[k], glued});
    }
  }
  // Call boxes and the like name no place.
  for (size_t i = 0; i < words.size();) {
    // For "CALL BOX 123" i is 1 and from is 0, so 1 + 2 - 0 = 3 words go. i then returns to from,
    // where the next unread word now stands.
    if (words[i].text == "BOX" && i + 1 < words.size() && IsNumber(words[i + 1].text)) {
      size_t from = i;
      if (from > 0 && (words[from - 1].text == "@" || words[from - 1].text == "CALL")) --from;
      Erase(words, from, i + 2 - from);
      i = from;
    } else {
      ++i;
    }
  }
  // A connector is named by the route it comes from or goes to: its label
  // says so, or names two routes each with a way of travel ("SB405 - SB605").
  auto is_way = [](const std::string& t) {
    // Single letters count too, because splitting "241N" leaves the way of travel as "N".
    return IsTravelDirection(t) || (t.size() == 1 && std::string_view("NSEW").find(t[0]) != std::string_view::npos);
  };
  // A set, so that one route named twice counts once. "SB405 - SB605" has become SB, 405, -, SB,
  // 605 and gives {405, 605}, which makes it a connector; "NB405 SB405" gives one route and does
  // not.
  std::set<int> routes_with_way;
  for (size_t i = 0; i < words.size(); ++i)
    if (IsNumber(words[i].text) && IsMapRoute(std::stoi(words[i].text)) &&
        ((i > 0 && is_way(words[i - 1].text)) || (i + 1 < words.size() && is_way(words[i + 1].text))))
      routes_with_way.insert(std::stoi(words[i].text));
  if (routes_with_way.size() >= 2 ||
      std::any_of(words.begin(), words.end(), [](const Word& w) { return IsConnectorWord(w.text); })) {
    std::vector<int> routes;
    for (const Word& w : words)
      if (IsNumber(w.text) && IsMapRoute(std::stoi(w.text))) routes.push_back(std::stoi(w.text));
    // A connector word without any route of the map is not enough: such a text goes on to be read
    // as an ordinary name.
    if (!routes.empty()) {
      int other = routes.front();
      // The first route that is not the detector's own wins: with own route 405, "SB405 - SB605"
      // becomes "I-605 connector". If the label names just the own route, that one is used.
      for (int r : routes)
        if (r != own_route) {
          other = r;
          break;
        }
      parsed.connector = RouteLabel(other) + " connector";
      return parsed;
    }
  }
  // Which way the detector faces says nothing of where it is.
  if (words.size() >= 2 && ((IsTravelDirection(words[0].text) && IsNumber(words[1].text)) ||
                            (IsNumber(words[0].text) && IsTravelDirection(words[1].text))))
    Erase(words, 0, 2);
  // The pair has to go before the noise words do: MVDS is one of them, and dropping it first would
  // leave a stray "OR".
  for (size_t i = 0; i + 1 < words.size();)
    if (words[i].text == "OR" && words[i + 1].text == "MVDS") Erase(words, i, 2);
    else ++i;
  // The leading pair of direction and route has been taken out above. Were the directions dropped
  // first, "NB 405 FLORENCE" would keep its 405 as part of the name.
  words.erase(std::remove_if(words.begin(), words.end(),
                             [](const Word& w) { return IsTravelDirection(w.text) || IsNoise(w.text); }),
              words.end());
  // Dropping the noise words can bare such an ending: "FLORENCE ON RAMP" is "FLORENCE ON" by now,
  // and this leaves "FLORENCE".
  if (!words.empty() && (words.back().text == "ON" || words.back().text == "OC")) words.pop_back();
  if (!words.empty() && (words.front().text == "AT" || words.front().text == "ON")) Erase(words, 0);
  // The detector numbering: "FLORENCE 2", "N OF RTE 60 1", but not "N OF 2" or "AVE 26".
  auto trim_ends = [&] {
    while (!words.empty() && IsSeparator(words.back().text)) words.pop_back();
    while (!words.empty() && IsSeparator(words.front().text)) Erase(words, 0);
  };
  trim_ends();
  // "N OF RTE 60 1" loses the 1, since 60 introduces no route, and stops at 60, which has two
  // digits. In "N OF 2" the OF introduces the number, so it stays. At least one word is left in
  // either case.
  while (words.size() >= 2 && words.back().text.size() == 1 && IsDigit(words.back().text[0]) &&
         !IntroducesRoute(words[words.size() - 2].text) && !(words.size() == 2 && words[0].text == "AVE")) {
    words.pop_back();
    trim_ends();
  }
  std::vector<Word> spelled;
  for (const Word& w : words) {
    auto it = Spelled().find(w.text);
    if (it == Spelled().end()) {
      spelled.push_back(w);
    } else {
      // A word spelled out from the table is known to be whole, so it loses its cut mark.
      for (const std::string& s : it->second) spelled.push_back({s, false});
    }
  }
  words = std::move(spelled);
  // Only a word right before OF is shortened, so "NORTH OF MAIN" and "N/O MAIN" end as the same
  // words and count as one name, while the NORTH of "NORTH MAIN" stays. Render writes the letter
  // out again.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    std::string& t = words[i].text;
    if (words[i + 1].text != "OF") continue;
    if (t == "NO" || t == "NORTH") t = "N";
    if (t == "SO" || t == "SOUTH") t = "S";
    if (t == "EAST") t = "E";
    if (t == "WEST") t = "W";
  }
  // Compass letters and OF name nothing by themselves. "N OF 2" is therefore not named here, but
  // the next test finds OF followed by a number and saves it from being a placeholder.
  const bool named = std::any_of(words.begin(), words.end(), [](const Word& w) {
    return HasLetter(w.text) && !(w.text.size() == 1 && std::string_view("NSEW").find(w.text[0]) != std::string_view::npos) &&
           w.text != "OF";
  });
  bool names_route = false;
  for (size_t i = 0; i + 1 < words.size(); ++i)
    names_route = names_route || (IntroducesRoute(words[i].text) && !IsSeparator(words[i].text) && IsNumber(words[i + 1].text));
  if (words.empty() || (!named && !names_route) || words[0].text == "LOCATION" || words[0].text == "TMS" ||
      words[0].text == "MIDPOINT" || words[0].text == "END")
    parsed.placeholder = true;
  return parsed;
}

std::string TitleWord(const std::string& t) {
  static const std::set<std::string> kept = {"PCH", "LAX", "SCE", "EOC", "JS", "II"};
  if (kept.count(t) || !HasLetter(t)) return t;
  if (IsOrdinal(t)) {
    std::string out = t;
    for (char& c : out) c = Lower(c);
    return out;
  }
  if (t == "OF" || t == "TO") return t == "OF" ? "of" : "to";
  std::string out;
  bool first = true;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    // McFadden
    const bool after_mc = i == 2 && t.size() > 3 && t[0] == 'M' && t[1] == 'C';
    // The text comes in upper case, so keeping a letter as it is makes the capital. An apostrophe
    // starts no new word ("King's"), other non-letters do, and "MCFADDEN" keeps its third letter
    // as well.
    out += first || after_mc ? c : Lower(c);
    first = !IsLetter(c) && c != '\'';
  }
  return out;
}

std::string Render(const std::vector<Word>& words) {
  std::string out;
  auto add = [&out](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& t = words[i].text;
    const bool next_number = i + 1 < words.size() && IsNumber(words[i + 1].text);
    // The route word and its number come out as one label, and ++i skips the number. "N OF RTE 60"
    // renders as "North of SR-60". A bare number must instead be a route of the map and stand
    // first or after a word that introduces a route.
    if (IsRouteWord(t) && next_number) {
      add(RouteLabel(std::stoi(words[++i].text)));
    } else if (IsNumber(t) && IsMapRoute(std::stoi(t)) && (i == 0 || IntroducesRoute(words[i - 1].text)) &&
               !(i == 1 && words[0].text == "AVE")) {
      add(RouteLabel(std::stoi(t)));
    } else if (t == "AVE" && i == 0 && next_number) {
      add("Avenue");
    } else if (t.size() == 1 && i + 1 < words.size() && words[i + 1].text == "OF" &&
               std::string_view("NSEW").find(t[0]) != std::string_view::npos) {
      add(t == "N" ? "North" : t == "S" ? "South" : t == "E" ? "East" : "West");
    } else {
      add(TitleWord(t));
    }
  }
  return out;
}

// Equal texts do not count, so a word is never offered as its own completion.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.size() > start.size() && text.compare(0, start.size(), start) == 0;
}

std::vector<std::string> UpperWords(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  // The added blank closes the last word, which would otherwise be lost.
  for (char c : text + " ") {
    if (c == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += Upper(c);
    }
  }
  return out;
}

// Of the words a cut word may be, the one meant: the longest, when every
// other is the start of it ("GROV" and "GROVE").
std::string Completion(const std::set<std::string>& candidates) {
  if (candidates.empty()) return "";
  std::string longest;
  for (const std::string& c : candidates)
    if (c.size() > longest.size()) longest = c;
  // "VALENCIA" and "VALENTINE" are both possible for "VALEN", and neither is the start of the
  // other, so the answer is "" and the word is not completed.
  for (const std::string& c : candidates)
    if (longest.compare(0, c.size(), c) != 0) return "";
  return longest;
}

}  // namespace

std::string RouteLabel(int route) {
  if (!IsMapRoute(route)) return "Route " + std::to_string(route);
  if (route == 101) return "US-101";
  for (int i : kInterstates)
    if (i == route) return "I-" + std::to_string(route);
  return "SR-" + std::to_string(route);
}

// One text alone offers nothing to mend from, so a cut word stays cut here.
std::string PlainName(std::string_view location, int route) {
  Parsed parsed = Parse(location, route);
  if (!parsed.connector.empty()) return parsed.connector;
  return parsed.placeholder ? "" : Render(parsed.words);
}

// Works in passes over the whole list: parse, collect words, mend, render, fill placeholders, add
// towns. A later pass relies on the earlier ones being finished for every detector.
std::vector<std::string> DriverNames(const std::vector<NamingDetector>& detectors, const std::vector<Town>& towns) {
  std::vector<Parsed> parsed;
  for (const NamingDetector& d : detectors) parsed.push_back(Parse(d.Location, d.Route));

  // What the other names and the towns say: in how many different names
  // each word stands, the pairs of words, the whole names of each route.
  std::map<std::string, std::set<std::string>> names_of_word;
  std::set<std::pair<std::string, std::string>> pairs;
  std::set<std::string> vocabulary;
  std::map<int, std::set<std::string>> route_names;
  std::set<std::string> town_names;
  for (size_t i = 0; i < parsed.size(); ++i) {
    const std::vector<Word>& words = parsed[i].words;
    const std::string whole = Joined(words);
    // The tables hold the names as parsed and take in no mended ones, so the mending of one name
    // does not depend on where its detector stands in the list.
    route_names[detectors[i].Route].insert(whole);
    for (size_t k = 0; k < words.size(); ++k) {
      // The set holds different whole names: five detectors with the same cut name count as one,
      // so the repetition does not make the cut word look whole.
      names_of_word[words[k].text].insert(whole);
      vocabulary.insert(words[k].text);
      if (k > 0) pairs.insert({words[k - 1].text, words[k].text});
    }
  }
  for (const Town& town : towns) {
    const std::vector<std::string> words = UpperWords(town.Name);
    std::string whole;
    for (size_t k = 0; k < words.size(); ++k) {
      vocabulary.insert(words[k]);
      if (k > 0) pairs.insert({words[k - 1], words[k]});
      whole += (k ? " " : "") + words[k];
    }
    town_names.insert(whole);
  }

  for (size_t i = 0; i < parsed.size(); ++i) {
    std::vector<Word>& words = parsed[i].words;
    for (size_t k = 0; k < words.size(); ++k) {
      const std::string w = words[k].text;
      // A word found in other names is whole, unless a detector number
      // left too little of it to be one ("SIERRA MADRE V1").
      const bool stub = words[k].maybe_cut && w.size() <= 2;
      if (!HasLetter(w) || IsOrdinal(w) || (names_of_word[w].size() > 1 && !stub)) continue;
      std::set<std::string> candidates;
      if (words[k].maybe_cut) {
        // What follows the same previous word is tried first, as the stronger hint: for "MADRE V"
        // a pair MADRE, VILLA would give "VILLA".
        if (k > 0)
          for (auto it = pairs.lower_bound({words[k - 1].text, w}); it != pairs.end() && it->first == words[k - 1].text; ++it)
            if (StartsWith(it->second, w)) candidates.insert(it->second);
        // The whole vocabulary is searched only for three letters or more, since shorter starts
        // fit too many words. In sorted order all words beginning with w follow it directly, so
        // the scan can stop at the first that does not.
        if (candidates.empty() && w.size() >= 3)
          for (auto it = vocabulary.upper_bound(w); it != vocabulary.end() && StartsWith(*it, w); ++it)
            candidates.insert(*it);
      } else {
        // A word found nowhere else is cut where the whole name stands
        // beside it on the same road ("ORANGETHOR") or is a town's.
        for (auto it = vocabulary.upper_bound(w); it != vocabulary.end() && StartsWith(*it, w); ++it) {
          std::vector<Word> mended = words;
          mended[k].text = *it;
          const std::string whole = Joined(mended);
          if (route_names[detectors[i].Route].count(whole) || town_names.count(whole)) candidates.insert(*it);
        }
      }
      const std::string completion = Completion(candidates);
      if (!completion.empty()) {
        words[k].text = completion;
      } else if (stub && k > 0) {
        // Too little left to tell: the name cut cleanly before it.
        Erase(words, k);
        while (k > 0 && IsSeparator(words[k - 1].text)) Erase(words, --k);
        // The loop's ++k then lands on the word that moved up. For "IMPERIAL HWY & VA1" without a
        // completion, VA at 3 and the & at 2 are erased, k becomes 1 and the loop goes on at 2.
        // From 0 the unsigned k wraps and ++k brings it back to 0.
        --k;
      }
    }
  }

  std::vector<std::string> names(detectors.size());
  // Fixed before any placeholder is filled, so that names are borrowed from real ones and a
  // borrowed name is not passed on.
  std::vector<bool> real(detectors.size(), false);
  for (size_t i = 0; i < parsed.size(); ++i) {
    if (!parsed[i].connector.empty()) {
      names[i] = parsed[i].connector;
    } else if (!parsed[i].placeholder && !parsed[i].words.empty()) {
      names[i] = Render(parsed[i].words);
    }
    real[i] = !names[i].empty();
  }
  // A placeholder takes the nearest real name of its road.
  for (size_t i = 0; i < detectors.size(); ++i) {
    if (real[i]) continue;
    const NamingDetector& d = detectors[i];
    // The same direction is tried first, then any direction of the route. If the route has no real
    // name at all, the name stays "".
    for (bool same_direction : {true, false}) {
      double best = std::numeric_limits<double>::infinity();
      for (size_t j = 0; j < detectors.size(); ++j) {
        const NamingDetector& o = detectors[j];
        if (!real[j] || o.Route != d.Route || (same_direction && o.Direction != d.Direction)) continue;
        // Without both postmiles the distance counts as 1e9, so any detector with a known, nearer
        // postmile wins. Among equals the first in the list is kept, because only a smaller
        // distance replaces it.
        const double apart = d.Postmile >= 0 && o.Postmile >= 0 ? std::fabs(o.Postmile - d.Postmile) : 1e9;
        if (apart < best) {
          best = apart;
          names[i] = names[j];
        }
      }
      if (!names[i].empty()) break;
    }
  }
  // A name used far apart is told apart by its town.
  std::map<std::string, std::vector<size_t>> users;
  // A detector without a position can neither stretch a name's reach nor be given a town, so it
  // keeps the plain name.
  for (size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty() && detectors[i].HasPosition) users[names[i]].push_back(i);
  std::vector<std::string> told = names;
  for (const auto& [name, at] : users) {
    // The greatest distance between any two users of the name, in metres; a single user gives 0
    // and never gets a town.
    double reach = 0;
    for (size_t a : at)
      for (size_t b : at)
        reach = std::max(reach, std::hypot(detectors[a].Easting - detectors[b].Easting,
                                           detectors[a].Northing - detectors[b].Northing));
    if (reach <= kSameNameReachM || towns.empty()) continue;
    for (size_t i : at) {
      // Points at a town from the start, so it is valid even if no distance compares as smaller;
      // the list was found not empty above.
      const Town* nearest = &towns.front();
      double best = std::numeric_limits<double>::infinity();
      for (const Town& town : towns) {
        const double d = std::hypot(town.Easting - detectors[i].Easting, town.Northing - detectors[i].Northing);
        if (d < best) {
          best = d;
          nearest = &town;
        }
      }
      // Compared in upper case so that a name differing only in its capitals still counts as the
      // town's own: "Burbank" nearest to Burbank gets no suffix. Each user takes its own nearest
      // town, so one name can end with several.
      std::string a = nearest->Name, b = name;
      for (char& c : a) c = Upper(c);
      for (char& c : b) c = Upper(c);
      if (a != b) told[i] = name + ", " + nearest->Name;
    }
  }
  return told;
}

}  // namespace freeway
