// It loads nothing from elsewhere; its one script is written into it.
#include "fwymap/publish/page.h"

#include <cstdio>
#include <string>

#include "fwymap/publish/text.h"
#include "fwymap/region/detectors.h"
#include "platform/host/zone.h"

namespace publish {

using freeway::DetectorClass;
using freeway::MarkStyle;

namespace {

std::string Count(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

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
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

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

const char* const kColourNames[] = {"green", "yellow", "red", "magenta"};
const char* const kShapeNames[] = {"ring", "square", "disc", "cross"};

std::string LegendHtml(const PublishedMap& map) {
  std::string html = "<ul class=\"legend\" aria-label=\"Legend\">\n";
  for (int k = 0; k <= freeway::kStateClasses; ++k) {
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

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:0 auto;padding:0 1em;max-width:90em;line-height:1.4;"
    "overflow-wrap:anywhere;color:#000;background:#fff}\n"
    // Beside each other on a wide screen: the map, and the list to read with it.
    "@media (min-width:64em){main{display:grid;grid-template-columns:3fr 2fr;column-gap:2em;align-items:start}"
    "h1,#status,main>p{grid-column:1/-1}#map-part{grid-row:span 2}}\n"
    "svg#vector-map{display:block;width:100%;height:auto;background:#000}\n"
    "img{max-width:100%;height:auto;image-rendering:pixelated}\n"
    ".old{color:#a00;font-weight:bold}\n"
    ".legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.3em 1.2em}\n"
    ".key{display:inline-block;width:.8em;height:.8em;border-radius:50%;margin-right:.4em;"
    "vertical-align:middle;border:1px solid #000}\n"
    ".k4{background:#fff;border-color:#777}\n"
    ".s.k1{border-radius:0}.s.k3{border-radius:0;transform:rotate(45deg)}\n"
    "#summary{font-size:1.15em;font-weight:bold}\n";

// Works out the data's age when the page is looked at, in the words of
// AgeText, and every minute takes the new page's parts in place, so a
// reader keeps their place.
constexpr const char* kScript = R"(<script>
(function () {
  var OLD = %OLD%;
  function words(n, one, many) { return n + ' ' + (n === 1 ? one : many); }
  function age() {
    var t = document.getElementById('data-time'), out = document.getElementById('age-now');
    if (!t || !out || !t.getAttribute('datetime')) return;
    var at = Date.parse(t.getAttribute('datetime'));
    if (isNaN(at)) return;
    var m = Math.floor((Date.now() - at) / 60000), text;
    if (m < 1) text = 'less than a minute';
    else if (m < 60) text = words(m, 'minute', 'minutes');
    else if (m < 48 * 60) text = words(Math.floor(m / 60), 'hour', 'hours') + (m % 60 ? ' ' + words(m % 60, 'minute', 'minutes') : '');
    else text = words(Math.floor(m / 1440), 'day', 'days');
    out.textContent = 'The data is ' + text + ' old' + (m >= OLD ? ': the station may have stopped fetching.' : '.');
    out.className = m >= OLD ? 'old' : '';
  }
  function update() {
    fetch('index.html', {cache: 'no-store'}).then(function (r) {
      if (!r.ok) throw new Error(r.status);
      return r.text();
    }).then(function (html) {
      var fresh = new DOMParser().parseFromString(html, 'text/html');
      ['status', 'map-part', 'slow'].forEach(function (id) {
        var now = document.getElementById(id), next = fresh.getElementById(id);
        if (now && next && now.innerHTML !== next.innerHTML) now.innerHTML = next.innerHTML;
      });
      age();
    }).catch(function () { age(); });
  }
  age();
  setInterval(age, 15000);
  setInterval(update, %RELOAD%000);
})();
</script>
)";

// The legend's keys in the marks' own colours.
std::string KeyColours(const PublishedMap& map) {
  std::string css;
  for (int k = 0; k < freeway::kStateClasses; ++k) {
    char rule[64];
    uint32_t rgb = platform::PaletteRgb(
        platform::VideoMode::kVga640x480,
        freeway::ClassColour(map.Shapes ? MarkStyle::kShapes : MarkStyle::kClassic, k));
    std::snprintf(rule, sizeof rule, ".k%d{background:#%06X}", k, rgb & 0xFFFFFF);
    css += rule;
  }
  return css + "\n";
}

std::string Script() {
  std::string script = kScript;
  script.replace(script.find("%OLD%"), 5, std::to_string(kOldDataMinutes));
  script.replace(script.find("%RELOAD%"), 8, std::to_string(kPageReloadSeconds));
  return script;
}

}  // namespace

std::string PageHtml(const PublishedMap& map, const FetchNote& last, bool stale) {
  std::string html = std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n") +
                     "<noscript><meta http-equiv=\"refresh\" content=\"" + std::to_string(kPageReloadSeconds) +
                     "\"></noscript>\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                     "<title>Freeway status</title>\n"
                     // No icon, or a browser asks the server's root for one.
                     "<link rel=\"icon\" href=\"data:,\">\n<style>\n" +
                     kStyle + KeyColours(map) + "</style>\n</head>\n<body>\n<main>\n<h1>Freeway status</h1>\n<div id=\"status\">\n";
  if (!map.Have) {
    html += "<p id=\"summary\">No map yet: no fetch has brought data since the station started.</p>\n";
  } else {
    const FetchNote& fetch = map.Fetch;
    html += "<p id=\"summary\">" + HtmlText(SlowSummary(map.Slow)) + "</p>\n";
    html += std::string("<p id=\"age\"") + (stale ? " class=\"old\"" : "") + ">Data of " +
            TimeHtml(fetch.HaveData ? fetch.Data : fetch.When, "data-time") + ", fetched at " + TimeHtml(fetch.When);
    if (stale) html += ": " + AgeText(last.SteadySeconds - fetch.SteadySeconds) + " old at the last fetch";
    html += ". <span id=\"age-now\"></span></p>\n";
  }
  html += "<p id=\"result\">Last fetch: " + HtmlText(last.ResultText) + " at " + TimeHtml(last.When) + "</p>\n";
  html += "</div>\n<div id=\"map-part\">\n";
  if (map.Have) {
    html += "<h2>Map</h2>\n" + map.Svg + LegendHtml(map);
    platform::ModeGeometry geometry = platform::GeometryOf(map.Mode);
    html += "<details>\n<summary>The station's own picture of the map</summary>\n<p><img id=\"map\" src=\"" +
            std::string(kPublishedPicture) + "?" + std::to_string(map.Serial) + "\" width=\"" +
            std::to_string(geometry.width) + "\" height=\"" + std::to_string(geometry.height) + "\" alt=\"" +
            HtmlText("The station's area map: " + VectorMapLabel(map.Slow)) + "\"></p>\n</details>\n";
  }
  html += "</div>\n";
  if (map.Have) {
    html += SlowHtml(map.Slow);
    html += "<section id=\"data\" aria-labelledby=\"data-title\">\n<h2 id=\"data-title\">Open data</h2>\n<ul>\n"
            "<li><a href=\"" + std::string(kPublishedStates) + "\">Every detector's state (CSV)</a></li>\n"
            "<li><a href=\"" + std::string(kPublishedGeoJson) + "\">Every detector's state (GeoJSON)</a></li>\n"
            "</ul>\n<p>A text field that would begin with =, +, -, @ or a tab begins with an apostrophe, "
            "so that no spreadsheet takes it for a formula.</p>\n</section>\n";
  }
  html += "<p>The page brings itself up to date every minute.</p>\n</main>\n" + Script() + "</body>\n</html>\n";
  return html;
}

}  // namespace publish
