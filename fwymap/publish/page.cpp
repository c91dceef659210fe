// It loads nothing from elsewhere; its one script is written into it.
#include "fwymap/publish/page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fwymap/publish/history_pictures.h"
#include "fwymap/publish/text.h"
#include "fwymap/region/detectors.h"
#include "fwymap/region/place_names.h"
#include "platform/host/zone.h"

namespace publish {

using freeway::DetectorClass;
using freeway::MarkStyle;

namespace {

// The caller gives both forms whole, so "stretch" and "stretches" work as well as a plain s. Zero
// takes the plural: "0 detectors".
std::string Count(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Without a known zone the datetime attribute is left out; the script's age() then finds nothing
// to parse and leaves the age unsaid.
std::string TimeHtml(const platform::LocalTime& when, const char* id = nullptr) {
  PageTime time = PageTimeOf(when);
  std::string html = "<time";
  if (id != nullptr) html += std::string(" id=\"") + id + "\"";
  if (!time.Machine.empty()) html += " datetime=\"" + time.Machine + "\"";
  return html + ">" + HtmlText(time.Text) + "</time>";
}

std::string Thousands(long n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 has six left
    // at i = 1 and three at i = 4, giving 1,234,567. The test i > 0 keeps 123 from starting with
    // one. A minus sign would be counted as a digit, so n must not be negative.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Gives, for three slow detectors and one incident, "3 detectors below 20 MPH, 1 possible
// incident". A count of zero leaves its half out, and the comma with it.
std::string Classes(const SlowStretch& s) {
  std::string what;
  if (s.Slow > 0) what = Count(s.Slow, "detector", "detectors") + " below 20 MPH";
  if (s.Incident > 0) {
    if (!what.empty()) what += ", ";
    what += Count(s.Incident, "possible incident", "possible incidents");
  }
  return what;
}

std::string SlowHtml(const SlowList& list) {
  std::string html = "<section id=\"slow\" aria-labelledby=\"slow-title\">\n<h2 id=\"slow-title\">Slow stretches</h2>\n";
  // Only when both lists are empty is the region called clear; otherwise each list gets its markup
  // only if it has entries, so no empty list or lone heading is written.
  if (list.Stretches.empty() && list.Singles.empty())
    return html + "<p>None: no detector below 20 MPH, no possible incident.</p>\n</section>\n";
  if (!list.Stretches.empty()) {
    html += "<ol class=\"stretches\">\n";
    for (const SlowStretch& s : list.Stretches)
      html += "<li><b>" + HtmlText(StretchTitle(s)) + "</b>: " + HtmlText(Classes(s)) + "</li>\n";
    html += "</ol>\n";
  }
  if (!list.Singles.empty()) {
    html += "<h3>Single slow detectors</h3>\n<ul class=\"singles\">\n";
    for (const SlowList::Spots& road : list.Singles) {
      // The names are joined as plain text and escaped once, when the item is written. Escaping
      // them here as well would show the reader the entities.
      std::string places;
      for (const SlowStretch& s : road.Each) {
        if (!places.empty()) places += ", ";
        places += s.From + (s.Incident > 0 ? " (possible incident)" : "");
      }
      html += "<li><b>" + HtmlText(road.Road) + "</b>: " + HtmlText(places) + "</li>\n";
    }
    html += "</ul>\n";
  }
  return html + "</section>\n";
}

// Both tables are indexed by the class number, 0 to 3, and must keep the order of the marks'
// colours and shapes.
const char* const kColourNames[] = {"green", "yellow", "red", "magenta"};
const char* const kShapeNames[] = {"ring", "square", "disc", "cross"};

std::string LegendHtml(const PublishedMap& map) {
  std::string html = "<ul class=\"legend\" aria-label=\"Legend\">\n";
  // The loop runs one past the speed classes: that last k is the class without data. It has no
  // entry in the name tables, so its look is chosen before they are read.
  for (int k = 0; k <= freeway::kStateClasses; ++k) {
    // A map whose counts stop short of class k shows 0 for it instead of reading past the end.
    long count = static_cast<size_t>(k) < map.ClassCounts.size() ? map.ClassCounts[k] : 0;
    std::string look = k == freeway::kStateClasses ? "small grey ring"
                                                   : std::string(kColourNames[k]) + " " +
                                                         (map.Shapes ? kShapeNames[k] : "disc");
    html += "<li><span class=\"key k" + std::to_string(k) + (map.Shapes ? " s" : "") +
            "\" aria-hidden=\"true\"></span>" + freeway::ClassMeaning(static_cast<DetectorClass>(k)) + " (" +
            look + "): " + Thousands(count) + "</li>\n";
  }
  return html + "</ul>\n";
}

}  // namespace

// Whole minutes, rounded down: 119 seconds is "1 minute", 5400 is "1 hour 30 minutes" and 7200 is
// "2 hours". From 48 hours on only whole days are told, so 71 hours is "2 days". A negative age,
// as when the data's clock runs ahead, counts as less than a minute. The script's age() repeats
// these limits and words, so a change here must be made there too.
std::string AgeText(double seconds) {
  long minutes = seconds > 0 ? static_cast<long>(seconds / 60) : 0;
  if (minutes < 1) return "less than a minute";
  if (minutes < 60) return Count(minutes, "minute", "minutes");
  if (minutes >= 48 * 60) return Count(minutes / (24 * 60), "day", "days");
  std::string text = Count(minutes / 60, "hour", "hours");
  if (minutes % 60 != 0) text += " " + Count(minutes % 60, "minute", "minutes");
  return text;
}

std::string VectorMapLabel(const SlowList& list) {
  std::string text;
  if (list.Stretches.empty()) {
    text = "No slow stretch";
  } else {
    // The first stretch is called the longest without a look at the others, so the list must come
    // with the longest in front.
    const SlowStretch& s = list.Stretches.front();
    char miles[32];
    std::snprintf(miles, sizeof miles, "%.1f mi", s.Miles);
    text = Count(static_cast<long>(list.Stretches.size()), "slow stretch", "slow stretches") + "; the longest, " +
           s.Road + (s.From == s.To ? " at " + s.From : " from " + s.From + " to " + s.To) + ", " + miles;
  }
  return text + ". Map of the region's freeways, every detector in the colour of its speed class, "
                "each direction on its own side of the road.";
}

namespace {

// The k0 to k4 classes are shared with LegendHtml, RoutesHtml, KeyColours and the script. Only the
// colour of k4, no data, is fixed here; KeyColours adds the others. The limits 64em and 63.99em go
// together with the media query on the picture in PageHtml: changed in one place only, some widths
// would show both the strips and the map, or neither.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:0 auto;padding:0 1em;max-width:90em;line-height:1.4;"
    "overflow-wrap:anywhere;color:#000;background:#fff}\n"
    "a{color:#04c}a:focus{outline:2px solid #000}\n"
    "nav ul,.worst{padding-left:1.2em}nav li{display:inline-block;margin:0 1em 0 0}.worst li{margin:.4em 0}"
    "nav a,#data a{display:inline-block;min-height:24px;min-width:24px;padding:2px 0}#data li,.route p{margin:.5em 0}\n"
    // Beside each other on a wide screen: the freeways, and the map kept in sight.
    "@media (min-width:64em){main{display:grid;grid-template-columns:3fr 2fr;column-gap:2em;align-items:start}"
    "main>*{grid-column:1/-1}#routes{grid-column:1}#map-part{grid-column:2;position:sticky;top:0}}\n"
    ".vh{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}\n"
    "#vector-map{display:block;width:100%;height:auto;background:#000}\n"
    "img{max-width:100%;height:auto;image-rendering:pixelated}\n"
    ".old{color:#a00;font-weight:bold}\n"
    ".legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.3em 1.2em}\n"
    ".key{display:inline-block;width:.8em;height:.8em;border-radius:50%;margin-right:.4em;"
    "vertical-align:middle;border:1px solid #000}\n"
    ".k4{background:#fff;border-color:#777}\n"
    ".s.k1{border-radius:0}.s.k3{border-radius:0;transform:rotate(45deg)}\n"
    "#summary{font-size:1.15em;font-weight:bold}\n"
    ".trips{padding-left:1.2em}.trips li{margin:.3em 0}.trips em{font-style:normal;font-weight:bold}\n"
    // The route as a strip on a narrow screen; the region's map on a wide one.
    ".strip{display:flex;flex-wrap:wrap;gap:1px 0;margin:.5em 0 .2em;padding:1px;background:#000}"
    ".strip i{flex:1 0 4px;height:14px}.strip b{flex:0 0 3px;height:14px;background:#fff}"
    ".strip .k4{background:#777}.points{margin:0 0 .5em;font-size:.9em}\n"
    "@media (min-width:64em){.strip,.points{display:none}}\n"
    "@media (max-width:63.99em){#vector-map{display:none}}\n";

// Works out the data's age when the page is looked at, in the words of
// AgeText, and every minute takes the small file of the states, changing
// in place only what changed, so a reader keeps their place, focus and
// open disclosures; the live region says what changed.
constexpr const char* kScript = R"(<script>
(function () {
  var OLD = %OLD%, wasOld = null, serial = %SERIAL%;
  function $(id) { return document.getElementById(id); }
  function say(text) { var s = $('said'); if (s && text) s.textContent = text; }
  function words(n, one, many) { return n + ' ' + (n === 1 ? one : many); }
  function age() {
    var t = $('data-time'), out = $('age-now');
    if (!t || !out || !t.getAttribute('datetime')) return;
    var at = Date.parse(t.getAttribute('datetime'));
    if (isNaN(at)) return;
    var m = Math.floor((Date.now() - at) / 60000), text;
    if (m < 1) text = 'less than a minute';
    else if (m < 60) text = words(m, 'minute', 'minutes');
    else if (m < 48 * 60) text = words(Math.floor(m / 60), 'hour', 'hours') + (m % 60 ? ' ' + words(m % 60, 'minute', 'minutes') : '');
    else text = words(Math.floor(m / 1440), 'day', 'days');
    var old = m >= OLD;
    var line = 'The data is ' + text + ' old' + (old ? ': the station may have stopped fetching.' : '.');
    if (out.textContent !== line) out.textContent = line;
    if (out.className !== (old ? 'old' : '')) out.className = old ? 'old' : '';
    if (old && wasOld === false) say(line);
    wasOld = old;
  }
  function put(el, html) { if (el && el.innerHTML !== html) { el.innerHTML = html; return true; } return false; }
  function text(el, t) { if (el && el.textContent !== t) el.textContent = t; }
  function apply(now) {
    var before = $('summary') ? $('summary').textContent : '';
    var status = $('status');
    if (status) {
      var parts = now.status, kids = status.children;
      for (var i = 0; i < parts.length && i < kids.length; i++) {
        // Compared as the browser writes both, the age worked out here left out.
        var tpl = document.createElement('template'), was = kids[i].cloneNode(true), a = was.querySelector('#age-now');
        tpl.innerHTML = parts[i];
        if (a) { a.textContent = ''; a.removeAttribute('class'); }
        if (tpl.content.firstElementChild && was.outerHTML !== tpl.content.firstElementChild.outerHTML) kids[i].outerHTML = parts[i];
      }
    }
    var cells = document.querySelectorAll('.strip i'), c = 0;
    now.classes.replace(/([a-e])(\d*)/g, function (all, k, n) {
      for (var r = n ? +n : 1; r > 0 && c < cells.length; r--, c++)
        if (cells[c].className !== (k === 'a' ? '' : 'k' + (k.charCodeAt(0) - 97)))
          cells[c].className = k === 'a' ? '' : 'k' + (k.charCodeAt(0) - 97);
      return '';
    });
    for (var t = 0; t < now.minutes.length; t++) {
      var m = now.minutes[t];
      text($('n' + t), m === null ? 'not enough data' : m + ' min');
      var parts = (now.slow[t] || []).map(function (k) {
        var f = now.stretches[k].split('|'), mi = Math.floor(f[2] / 10) + '.' + f[2] % 10;
        return (f[0] === f[1] ? 'at ' + f[0] : f[0] + ' to ' + f[1]) + ', ' + mi + ' mi' + (f[3] ? ' (possible incident)' : '');
      });
      text($('s' + t), parts.length ? 'Slow: ' + parts.join('; ') + '.' : m === null ? '' : 'Clear.');
    }
    var worst = $('worst-list');
    if (worst) {
      while (worst.children.length > now.worst.length) worst.removeChild(worst.lastElementChild);
      for (var w = 0; w < now.worst.length; w++) {
        if (w >= worst.children.length) worst.appendChild(document.createElement('li'));
        put(worst.children[w], now.worst[w]);
      }
    }
    if (now.serial !== serial) {
      serial = now.serial;
      var map = $('vector-map'), png = $('map');
      if (map) map.src = 'map.svg?' + serial;
      if (png) png.src = 'map.png?' + serial;
    }
    wasOld = null;
    age();
    var after = $('summary') ? $('summary').textContent : '';
    if (after !== before) say('Updated: ' + after);
  }
  function update() {
    fetch('now.json', {cache: 'no-store'}).then(function (r) {
      if (!r.ok) throw new Error(r.status);
      return r.json();
    }).then(apply).catch(function () { age(); });
  }
  age();
  setInterval(age, 15000);
  setInterval(update, %RELOAD%000);
})();
</script>
)";

// The legend's keys and the strips' cells in the marks' own colours.
std::string KeyColours(const PublishedMap& map) {
  std::string css;
  // Class k needs both selectors: .k2 colours the legend's key, but .strip i is more specific and
  // would win over it in a strip, so .strip .k2 is written as well. The loop stops before the
  // class without data, whose colours stand in kStyle.
  for (int k = 0; k < freeway::kStateClasses; ++k) {
    char rule[96];
    uint32_t rgb = platform::PaletteRgb(
        platform::VideoMode::kVga640x480,
        freeway::ClassColour(map.Shapes ? MarkStyle::kShapes : MarkStyle::kClassic, k));
    // A strip's cell without a class is one of free flow.
    if (k == 0) std::snprintf(rule, sizeof rule, ".k0,.strip i{background:#%06X}", rgb & 0xFFFFFF);
    else std::snprintf(rule, sizeof rule, ".k%d,.strip .k%d{background:#%06X}", k, k, rgb & 0xFFFFFF);
    css += rule;
    // On the strip's black, a dim colour is edged so that it stands out.
    if (const uint32_t edge = EdgeOnBlack(rgb); edge != 0)
      css += ".strip .k" + std::to_string(k) + "{box-shadow:inset 0 0 0 1px " + HexColour(edge) + "}";
  }
  return css + "\n";
}

// Fills the three markers, each of which stands once in kScript. The number beside each is the
// marker's own length and must follow a change of its name; a marker that is missing makes replace
// throw. The zeros after %RELOAD% turn seconds into milliseconds, so 60 becomes 60000.
std::string Script(const PublishedMap& map) {
  std::string script = kScript;
  script.replace(script.find("%OLD%"), 5, std::to_string(kOldDataMinutes));
  script.replace(script.find("%SERIAL%"), 8, std::to_string(map.Serial));
  script.replace(script.find("%RELOAD%"), 8, std::to_string(kPageReloadSeconds));
  return script;
}

// Seconds on the wall clock with no zone in them, so only the difference of two such values means
// anything. PageHtml takes it between the last fetch and the data.
double SecondsOf(const platform::LocalTime& t) {
  return platform::DaysFromCivil(t.year, t.month, t.day) * 86400.0 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The parts of the status, each one element, as the update puts them.
std::vector<std::string> StatusParts(const PublishedMap& map, const FetchNote& last, bool stale) {
  // The script compares these with the children of the status element by position, so each part
  // must stay a single element and keep its place in the order. PageHtml and NowJson both call
  // this, which keeps an unchanged part the same in both.
  std::vector<std::string> parts;
  if (!map.Have) {
    parts.push_back("<p id=\"summary\">No map yet: no fetch has brought data since the station started.</p>");
  } else {
    const FetchNote& fetch = map.Fetch;
    parts.push_back("<p id=\"summary\">" + HtmlText(SlowSummary(map.Slow)) + "</p>");
    // When the data's time could not be read, the time of the fetch takes its place under the same
    // id, and the script counts the age from that.
    std::string age = std::string("<p id=\"age\"") + (stale ? " class=\"old\"" : "") + ">Data of " +
                      TimeHtml(fetch.HaveData ? fetch.Data : fetch.When, "data-time") + ", fetched at " +
                      TimeHtml(fetch.When);
    // Both moments are on the steady clock, so setting the PC clock between the fetches does not
    // change this age. It runs from the fetch that brought the map to the latest one, not to the
    // time of reading.
    if (stale) age += ": " + AgeText(last.SteadySeconds - fetch.SteadySeconds) + " old at the last fetch";
    // The span is left empty for age() to fill. Before it compares the parts, the script empties
    // its copy of the span, or each update would seem to differ here.
    parts.push_back(age + ". <span id=\"age-now\"></span></p>");
  }
  parts.push_back("<p id=\"result\">Last fetch: " + HtmlText(last.ResultText) + " at " + TimeHtml(last.When) + "</p>");
  return parts;
}

std::string MilesOf(double miles) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f mi", miles);
  return text;
}

std::string StretchText(const RouteStretch& r) {
  // Gives "Florence to Manchester, 1.2 mi", or "at Florence, 0.3 mi" when both ends have one name.
  // The script builds the same words from the fields in NowJson.
  return (r.From == r.To ? "at " + r.From : r.From + " to " + r.To) + ", " + MilesOf(r.Miles) +
         (r.Incident ? " (possible incident)" : "");
}

// "Slow: Florence to Manchester, 1.2 mi.", "Clear." or, without minutes
// and nothing slow, nothing. The script puts it together the same way.
std::string TripSlowText(const RouteSection& s, const RouteTrip& t) {
  // Slow stretches are told even when the minutes are lacking; only a trip with neither says
  // nothing, since "Clear." would claim more than is known.
  if (!t.Trip.MinutesNow && t.Stretches.empty()) return "";
  if (t.Stretches.empty()) return "Clear.";
  std::string text = "Slow: ";
  // A trip holds the indexes of its stretches in its own section's Slow list, so `s` must be the
  // section that `t` belongs to.
  for (size_t i = 0; i < t.Stretches.size(); ++i) text += (i > 0 ? "; " : "") + StretchText(s.Slow[t.Stretches[i]]);
  return text + ".";
}

// Starts with its own comma, so it can follow the minutes directly and vanish without a trace when
// no usual time is known.
std::string UsualText(const RouteTrip& t) {
  if (!t.MinutesUsual) return "";
  return ", usual " + MinutesText(t.MinutesUsual);
}

std::vector<std::string> WorstItems(const PublishedMap& map) {
  std::vector<std::string> items;
  // Each pair is a section's index and a trip's index within it, at most the five asked for.
  for (const auto& [si, ti] : WorstTrips(map.Sections, 5)) {
    const RouteSection& s = map.Sections[si];
    const RouteTrip& t = s.Trips[ti];
    // The item is finished HTML, its names already escaped: the page puts it into a list item as
    // it is, and the script sets it as innerHTML. Escaping it again would show the tags.
    items.push_back("<a href=\"#" + s.Anchor + "\">" + HtmlText(s.Road + ", " + t.Trip.From + " to " + t.Trip.To) +
                    "</a>: " + MinutesText(t.Trip.MinutesNow) + HtmlText(UsualText(t)) + ", " +
                    MilesOf(t.Trip.Miles));
  }
  return items;
}

std::string RoutesHtml(const PublishedMap& map) {
  std::string html;
  const std::vector<std::string> worst = WorstItems(map);
  html += "<section id=\"worst\" aria-labelledby=\"worst-title\">\n<h2 id=\"worst-title\">Slowest trips now</h2>\n"
          "<ol id=\"worst-list\" class=\"worst\">\n";
  for (const std::string& item : worst) html += "<li>" + item + "</li>\n";
  html += "</ol>\n";
  if (worst.empty()) html += "<p>No trip is slow.</p>\n";
  html += "</section>\n<nav aria-labelledby=\"index-title\">\n<h2 id=\"index-title\">Freeways</h2>\n<ul>\n";
  for (size_t i = 0; i < map.Sections.size(); ++i) {
    const RouteSection& s = map.Sections[i];
    const std::string route = freeway::RouteLabel(s.Route);
    // Neighbouring sections with the same route share one list item: 405 North opens it and 405
    // South, after a comma, closes it. This needs the sections of a route to stand side by side;
    // apart, the route would be listed twice.
    const bool first = i == 0 || map.Sections[i - 1].Route != s.Route;
    const bool last = i + 1 == map.Sections.size() || map.Sections[i + 1].Route != s.Route;
    // Keeps what follows the first space of the road's name, the direction. With no space, npos +
    // 1 wraps to 0 and the whole name stays. The link's label still says the full road.
    const std::string way = s.Road.substr(s.Road.find(' ') + 1);
    html += (first ? "<li>" + HtmlText(route) + ": " : ", ") + "<a href=\"#" + s.Anchor + "\" aria-label=\"" +
            HtmlText(s.Road) + "\">" + way + "</a>" + (last ? "</li>\n" : "");
  }
  // The casts drop any fraction of the speeds, so the text is exact only while kClassMph holds
  // whole numbers.
  html += "</ul>\n<p>Minutes at " + std::to_string(static_cast<int>(freeway::kClassMph[0])) + " MPH past a detector above 35 MPH, " +
          std::to_string(static_cast<int>(freeway::kClassMph[1])) + " at 20 to 35, " +
          std::to_string(static_cast<int>(freeway::kClassMph[2])) + " below 20 and " +
          std::to_string(static_cast<int>(freeway::kClassMph[3])) +
          " at a possible incident; usual: the median at this time on the same kind of day over eight weeks.</p>\n</nav>\n";
  // Counts the trips over all sections and is not reset for the next one. NowJson counts in the
  // same order, and the script finds n0, s0 and so on by that number; skipping a trip in one of
  // them alone would put minutes on the wrong line.
  size_t n = 0;
  for (const RouteSection& s : map.Sections) {
    html += "<section id=\"" + s.Anchor + "\" class=\"route\" aria-labelledby=\"" + s.Anchor + "-t\">\n<h2 id=\"" +
            s.Anchor + "-t\">" + HtmlText(s.Road) + "</h2>\n<div class=\"strip\" aria-hidden=\"true\">";
    // The next named point still to be marked. It only moves forward, so the points and the
    // detectors must both be in the order of travel.
    size_t p = 0;
    for (size_t i = 0; i < s.Lines.size(); ++i) {
      const bool rising = s.Direction == 'N' || s.Direction == 'E';
      // A point's white bar goes before the first detector at or beyond it. Going north with
      // points at 2.0 and 3.5 and detectors at 1.8, 2.0 and 4.0, the bars stand before the second
      // and the third. South and west the postmiles fall, so the comparison turns round. A point
      // beyond the last detector gets no bar.
      while (p < s.Points.size() && (rising ? s.Points[p].Postmile <= s.Postmiles[i] : s.Points[p].Postmile >= s.Postmiles[i])) {
        html += "<b></b>";
        ++p;
      }
      // Free flow, the most of them, is the cell without a class.
      html += s.Classes[i] == 0 ? "<i></i>" : "<i class=k" + std::to_string(s.Classes[i]) + "></i>";
    }
    html += "</div>\n<p class=\"points\" aria-hidden=\"true\">";
    // Every point is named here, including one that got no bar in the strip.
    for (size_t i = 0; i < s.Points.size(); ++i) html += (i ? " · " : "") + HtmlText(s.Points[i].Name);
    html += "</p>\n<ol class=\"trips\">\n";
    for (const RouteTrip& t : s.Trips) {
      // The same number makes two ids, n for the minutes and s for the slow text, which the script
      // fills separately.
      const std::string id = std::to_string(n++);
      html += "<li><b>" + HtmlText(t.Trip.From + " to " + t.Trip.To) + "</b>, " + MilesOf(t.Trip.Miles) +
              ": <em id=n" + id + ">" + MinutesText(t.Trip.MinutesNow) + "</em>" + HtmlText(UsualText(t)) +
              ". <span id=s" + id + ">" + HtmlText(TripSlowText(s, t)) + "</span></li>\n";
    }
    html += "</ol>\n";
    if (s.Trips.empty()) html += "<p>No named points on this road.</p>\n";
    // The name comes from the function that also names the files in AddHistoryToPage, so link and
    // picture agree. The serial in the query gives the picture a new address with each map, so a
    // browser does not show an older copy from its cache.
    if (map.Pictures)
      html += "<p>Today so far, the time-space picture: <a href=\"" + HistoryPictureName(s.Route, s.Direction) + "?v=" +
              std::to_string(map.Serial) + "\">" + HtmlText(s.Road) + "</a></p>\n";
    html += "</section>\n";
  }
  return html;
}


// The timed reload stands inside noscript, so it works only where the script cannot; with the
// script running, it would throw away the reader's place. KeyColours comes after kStyle. The title
// goes in unescaped, so it must be plain text fit for HTML.
std::string Head(const PublishedMap& map, const char* title, bool refresh) {
  return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n") +
         (refresh ? "<noscript><meta http-equiv=\"refresh\" content=\"" + std::to_string(kPageReloadSeconds) +
                        "\"></noscript>\n"
                  : std::string()) +
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" + title +
         "</title>\n"
         // No icon, or a browser asks the server's root for one.
         "<link rel=\"icon\" href=\"data:,\">\n<style>\n" +
         kStyle + KeyColours(map) + "</style>\n</head>\n<body>\n";
}

}  // namespace

// Puts the page together in reading order: status, freeways, map, data links, script. Before the
// first map only the status, an empty map part and the closing lines are written; the other parts
// read fields of the map that mean nothing until Have is set.
std::string PageHtml(const PublishedMap& map, const FetchNote& last, bool stale) {
  std::string html = Head(map, "Freeway status", true) + "<main>\n<h1>Freeway status</h1>\n<div id=\"status\">\n";
  for (const std::string& part : StatusParts(map, last, stale)) html += part + "\n";
  // The live region stands outside the status, so replacing a part of the status does not remove
  // it, and it starts empty, so that a screen reader speaks only when the script puts in a change.
  html += "</div>\n<div id=\"said\" class=\"vh\" role=\"status\" aria-live=\"polite\"></div>\n";
  if (map.Have) {
    const FetchNote& fetch = map.Fetch;
    // With a readable data time the age is the difference of two wall-clock times, from the data
    // to the last fetch. Without one, only the time since the map's fetch can be told, and the
    // steady clock gives that.
    const double at_publishing = fetch.HaveData ? SecondsOf(last.When) - SecondsOf(fetch.Data)
                                                : last.SteadySeconds - fetch.SteadySeconds;
    html += "<noscript><p>Published at " + HtmlText(PageTimeOf(last.When).Text) + ", when the data was " +
            AgeText(at_publishing) + " old. The page reloads itself every minute; reload it to see a newer one.</p></noscript>\n";
    html += "<div id=\"routes\">\n" + RoutesHtml(map) + "</div>\n";
  }
  html += "<div id=\"map-part\">\n";
  if (map.Have) {
    // A narrow screen shows the strips instead, and never loads the map.
    html += "<h2>Map</h2>\n<picture><source media=\"(max-width:63.99em)\" srcset=\"data:,\">"
            "<img id=\"vector-map\" src=\"" + std::string(kPublishedSvg) + "?" + std::to_string(map.Serial) +
            "\" width=\"640\" height=\"480\" alt=\"" +
            HtmlText(VectorMapLabel(map.Slow) + " The sections by freeway say the same in words.") + "\"></picture>\n" +
            LegendHtml(map);
    // The station's picture has the size of its video mode, unlike the drawn map's fixed 640 by
    // 480. Stating it lets the browser keep the room free before the image arrives.
    platform::ModeGeometry geometry = platform::GeometryOf(map.Mode);
    html += "<details>\n<summary>The station's own picture of the map</summary>\n<p><img id=\"map\" src=\"" +
            std::string(kPublishedPicture) + "?" + std::to_string(map.Serial) + "\" width=\"" +
            std::to_string(geometry.width) + "\" height=\"" + std::to_string(geometry.height) + "\" alt=\"" +
            HtmlText("The station's area map: " + VectorMapLabel(map.Slow)) + "\"></p>\n</details>\n";
  }
  html += "</div>\n";
  if (map.Have) {
    html += "<section id=\"data\" aria-labelledby=\"data-title\">\n<h2 id=\"data-title\">More</h2>\n<ul>\n"
            "<li><a href=\"" + std::string(kPublishedSlow) + "\">Every slow stretch of the region</a></li>\n"
            "<li><a href=\"" + std::string(kPublishedTrips) + "\">Every trip's minutes (JSON)</a></li>\n"
            "<li><a href=\"" + std::string(kPublishedStates) + "\">Every detector's state (CSV)</a>, its columns' types (<a href=\"" +
            std::string(kPublishedCsvTypes) + "\">CSVT</a>)</li>\n"
            "<li><a href=\"" + std::string(kPublishedGeoJson) + "\">Every detector's state (GeoJSON)</a></li>\n"
            "</ul>\n<p>A text field that would begin with =, +, -, @ or a tab begins with an apostrophe, "
            "so that no spreadsheet takes it for a formula.</p>\n</section>\n";
  }
  // The script comes last in the body because it calls age() at once and needs the elements above
  // it to exist.
  html += "<p>The page brings itself up to date every minute.</p>\n</main>\n" + Script(map) + "</body>\n</html>\n";
  return html;
}

// Writes what the script's apply() reads each minute. Its status and its slowest trips come from
// the same functions as the page's, and its classes, minutes and stretches follow the order of the
// sections in RoutesHtml, since the script matches them to the page by position alone.
std::string NowJson(const PublishedMap& map, const FetchNote& last, bool stale) {
  std::string json = "{\"serial\":" + std::to_string(map.Serial) + ",\"status\":[";
  const std::vector<std::string> parts = StatusParts(map, last, stale);
  for (size_t i = 0; i < parts.size(); ++i) json += (i ? "," : "") + JsonQuoted(parts[i]);
  // The strips' classes in runs: a letter for the class (a is 0), then the
  // run's length where it is more than one.
  std::string classes;
  // The classes of all sections are joined without a break, as the script walks the cells of all
  // strips as one row; a run may therefore cross from one road into the next. Each class must be a
  // single digit.
  for (const RouteSection& s : map.Sections)
    for (int k : s.Classes) classes += static_cast<char>('0' + k);
  json += "],\n\"classes\":\"";
  // Classes 0, 0, 0, 2, 4, 4 become "a3ce2": three of a, one c without a number, two of e. The
  // script reads only the letters a to e, so a sixth class would need a change there too.
  for (size_t i = 0; i < classes.size();) {
    size_t j = i;
    while (j < classes.size() && classes[j] == classes[i]) ++j;
    json += static_cast<char>('a' + (classes[i] - '0'));
    if (j - i > 1) json += std::to_string(j - i);
    // Goes on at the first cell that differs. A run has at least one cell, so the loop always
    // moves forward.
    i = j;
  }
  // Each trip's whole minutes (null: not enough data), and the slow
  // stretches of those not clear.
  json += "\",\n\"minutes\":[";
  // Each stretch said once; each trip not clear names its stretches.
  std::string slow, stretches;
  // `n` numbers the trips and `told` the stretches, both over all sections.
  size_t n = 0, told = 0;
  for (const RouteSection& s : map.Sections) {
    // The number of this section's first stretch in the joined list. If three were told before it,
    // the trip's own index 1 is written as 4.
    const size_t base = told;
    // "From|To|tenths of a mile", "|!" after a possible incident: the
    // script says it as StretchText does.
    for (const RouteStretch& r : s.Slow)
      stretches += std::string(told++ ? "," : "") +
                   JsonQuoted(r.From + "|" + r.To + "|" + std::to_string(std::lround(r.Miles * 10)) + (r.Incident ? "|!" : ""));
    for (const RouteTrip& t : s.Trips) {
      // Rounded to whole minutes but at least 1, so a trip of 0.3 minutes is not shown as taking
      // none.
      json += std::string(n ? "," : "") +
              (t.Trip.MinutesNow ? std::to_string(static_cast<long>(std::max(1.0, std::round(*t.Trip.MinutesNow)))) : "null");
      // Only trips with a slow stretch get an entry, under the trip's number as key; the script
      // takes a missing one as an empty list. The comma depends on `slow` being empty, not on n,
      // because earlier trips may have been passed over.
      if (!t.Stretches.empty()) {
        slow += std::string(slow.empty() ? "" : ",") + "\"" + std::to_string(n) + "\":[";
        for (size_t i = 0; i < t.Stretches.size(); ++i) slow += (i ? "," : "") + std::to_string(base + t.Stretches[i]);
        slow += "]";
      }
      ++n;
    }
  }
  json += "],\n\"stretches\":[" + stretches + "],\n\"slow\":{" + slow + "}";
  json += ",\n\"worst\":[";
  // The script adds and removes list items to fit this length, so it may differ from one update to
  // the next.
  const std::vector<std::string> worst = WorstItems(map);
  for (size_t i = 0; i < worst.size(); ++i) json += (i ? "," : "") + JsonQuoted(worst[i]);
  return json + "]}\n";
}

// Has neither the script nor the reload, so it shows the stretches as they were when it was
// written until the reader loads it again.
std::string SlowPageHtml(const PublishedMap& map) {
  return Head(map, "Slow stretches", false) + "<main>\n<h1>Slow stretches of the region</h1>\n<p><a href=\"" +
         std::string(kPublishedPage) + "\">Back to the freeways</a></p>\n" + SlowHtml(map.Slow) + "</main>\n</body>\n</html>\n";
}

}  // namespace publish
