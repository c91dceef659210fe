// Opens a published page in the installed Chromium (puppeteer-core drives
// it; nothing is downloaded), from the file system and from a static web
// server on loopback, at 1366 x 768 and at 390 x 844, and checks what a
// reader meets: the times with their zone, the age worked out in the page,
// the vector map (a file of its own) with a mark per detector, the section
// of each freeway and direction with its trips, names drivers know, the
// page's weight and its minute's update, the page updating itself in place
// (focus, an open disclosure and the element being read kept, the live
// region saying the change), no request outside the page's directory, no
// sideways scrolling on the phone, and no serious or critical finding of
// axe-core. states.geojson is checked as GeoJSON, trips.json by its keys. A copy of the page with
// two stray references, one a picture without a text, proves that such
// requests and such a finding are seen.
//
//   node publish_page.mjs CHROMIUM PUBLISH_DIR WORK_DIR DETECTORS TEXT...
//   (MAPSHOT, STATION and FAKETIME_LIB in the environment: the second
//   publication, its clock set as the first one's was)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const [chromium, publishDir, work, detectorText, ...texts] = process.argv.slice(2);
const detectors = Number(detectorText);
const failures = [];
const fail = (message) => { failures.push(message); console.log('FAIL: ' + message); };
const shots = process.env.PELORIX_SHOTS || work;

// --- states.geojson as GeoJSON -------------------------------------------
const geo = JSON.parse(fs.readFileSync(path.join(publishDir, 'states.geojson'), 'utf8'));
const keys = 'line station route direction location postmile class meaning time'.split(' ');
const meanings = ['above 35 MPH', '20 to 35 MPH', 'below 20 MPH', 'possible incident'];
if (geo.type !== 'FeatureCollection' || !Array.isArray(geo.features)) fail('states.geojson is no FeatureCollection');
for (const f of geo.features || []) {
  const [lon, lat] = f.geometry?.coordinates || [];
  const p = f.properties || {};
  const what = `feature of line ${p.line}`;
  if (f.type !== 'Feature' || f.geometry?.type !== 'Point' || f.geometry.coordinates.length !== 2) fail(`${what}: no Point`);
  else if (!(lat > 33.6 && lat < 34.4 && lon > -118.8 && lon < -117.6)) fail(`${what}: ${lat}, ${lon} outside the region`);
  if (JSON.stringify(Object.keys(p)) !== JSON.stringify(keys)) fail(`${what}: properties ${Object.keys(p)}`);
  if (!Number.isInteger(p.line) || typeof p.station !== 'string' || !Number.isInteger(p.route) ||
      !/^[NSEW]$/.test(p.direction) || typeof p.location !== 'string' || typeof p.postmile !== 'number' ||
      !(p.class === null || [0, 1, 2, 3].includes(p.class)) ||
      p.meaning !== (p.class === null ? 'no data' : meanings[p.class]) ||
      !/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/.test(p.time)) fail(`${what}: ${JSON.stringify(p)}`);
  if (failures.length > 10) break;
}
if (geo.features?.length !== detectors) fail(`states.geojson has ${geo.features?.length} features, not ${detectors}`);

// --- trips.json, the weights -----------------------------------------------
const trips = JSON.parse(fs.readFileSync(path.join(publishDir, 'trips.json'), 'utf8'));
const tripKeys = 'route direction from to from_postmile to_postmile miles minutes_now minutes_usual usual_days'.split(' ');
if (JSON.stringify(Object.keys(trips.class_mph || {})) !== '["0","1","2","3"]') fail(`trips.json class_mph ${JSON.stringify(trips.class_mph)}`);
if (!Array.isArray(trips.trips) || trips.trips.length === 0) fail('trips.json has no trips');
for (const t of trips.trips || []) {
  if (JSON.stringify(Object.keys(t)) !== JSON.stringify(tripKeys) || !Number.isInteger(t.route) || !/^[NSEW]$/.test(t.direction) ||
      typeof t.from !== 'string' || !(t.miles > 0) || !(t.minutes_now === null || t.minutes_now > 0)) {
    fail(`trips.json: ${JSON.stringify(t)}`);
    break;
  }
}
const weight = (name) => fs.statSync(path.join(publishDir, name)).size;
if (weight('index.html') >= 100 * 1024) fail(`the page is ${weight('index.html')} bytes`);
if (weight('now.json') >= 10 * 1024) fail(`the minute's update is ${weight('now.json')} bytes`);
const svgText = fs.readFileSync(path.join(publishDir, 'map.svg'), 'utf8');
const svgMarks = (svgText.match(/class="mark/g) || []).length;
const svgTitled = (svgText.match(/class="mark[^>]*>(<title>[^<]+<\/title>)/g) || []).length;
if (svgMarks !== detectors || svgTitled !== detectors) fail(`map.svg: ${svgMarks} marks, ${svgTitled} with a title, for ${detectors} detectors`);

// The page reloads itself only without script.
const raw = fs.readFileSync(path.join(publishDir, 'index.html'), 'utf8');
if ((raw.match(/http-equiv/g) || []).length !== 1 || !raw.includes('<noscript><meta http-equiv="refresh" content="60"></noscript>'))
  fail('the meta refresh is not in <noscript> alone');

// --- the server: the work directory, the page under /pub/ -----------------
function serve(root) {
  const served = [];
  const server = http.createServer((req, res) => {
    served.push(req.url);
    const file = path.join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    const type = { '.html': 'text/html; charset=utf-8', '.png': 'image/png', '.csv': 'text/csv',
      '.svg': 'image/svg+xml', '.json': 'application/json' }[path.extname(file)];
    res.writeHead(200, { 'Content-Type': type || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  server.served = served;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}
const server = await serve(path.dirname(publishDir));
const pubName = path.basename(publishDir);
const httpBase = `http://127.0.0.1:${server.address().port}/${pubName}/`;
const fileBase = 'file://' + publishDir + '/';

const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--disable-quic', '--hide-scrollbars'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium will not start as root without it
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
  userDataDir: path.join(work, 'profile') });

// Requests of a page outside `base`; data: is the page's own.
function watch(page, base) {
  const outside = [];
  page.on('request', (r) => { if (!r.url().startsWith(base) && !r.url().startsWith('data:')) outside.push(r.url()); });
  return outside;
}

// The reader's clocks that the page's age is checked at; the data is of 17:30 PST.
const readers = {
  file: { at: '2026-12-22T17:40:00-08:00', age: 'The data is 10 minutes old.', old: false },
  http: { at: '2026-12-24T19:30:00-08:00', age: 'The data is 2 days old: the station may have stopped fetching.',
          old: true },
};

async function open(base, width, height, name, reader = readers.file) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  // The page's minute-long intervals shortened, so its update is seen in a
  // test's time; the reader's clock starts where the test says.
  await page.evaluateOnNewDocument((at) => {
    const set = window.setInterval;
    window.setInterval = (f, ms, ...rest) => set(f, ms >= 60000 ? 700 : ms, ...rest);
    const now = Date.now, shift = Date.parse(at) - now();
    Date.now = () => now() + shift;
  }, reader.at);
  const outside = watch(page, base);
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  return { page, outside, name, reader };
}

async function checkPage({ page, outside, name, reader }, width) {
  const seen = await page.evaluate(() => {
    const times = [...document.querySelectorAll('time')].map((t) => [t.getAttribute('datetime'), t.textContent]);
    const map = document.getElementById('vector-map');
    const details = document.querySelector('details');
    if (details) details.open = true;
    const img = document.getElementById('map');
    const sections = [...document.querySelectorAll('section.route')];
    return {
      text: document.body.innerText, html: document.documentElement.outerHTML, times,
      map: map ? map.complete && map.naturalWidth : 0, mapLabel: map?.getAttribute('alt') || '',
      mapShown: map ? map.getBoundingClientRect().width : 0,
      sections: sections.map((s) => s.id), trips: document.querySelectorAll('.trips li').length,
      names: [...document.querySelectorAll('#routes')].map((r) => r.innerText).join('\n'),
      age: document.getElementById('age-now')?.textContent || '',
      ageOld: document.getElementById('age-now')?.className === 'old',
      scrollWidth: document.documentElement.scrollWidth, clientWidth: document.documentElement.clientWidth,
      strip: [...document.querySelectorAll('.strip i')].map((i) => i.getBoundingClientRect().width),
      targets: [...document.querySelectorAll('nav a, #data a')].map((a) => a.getBoundingClientRect().height),
      picture: img ? img.complete && img.naturalWidth : 0,
    };
  });
  for (const text of texts) if (!seen.text.includes(text)) fail(`${name}: the page does not show ${JSON.stringify(text)}`);
  if (seen.times.length < 3) fail(`${name}: ${seen.times.length} times`);
  for (const [machine, text] of seen.times) {
    if (!/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/.test(machine || '') || !/ P[SD]T$/.test(text))
      fail(`${name}: a time without its zone: ${machine} ${text}`);
  }
  if (seen.age !== reader.age || seen.ageOld !== reader.old)
    fail(`${name}: at ${reader.at} the age line is "${seen.age}"${seen.ageOld ? ', marked old' : ''}`);
  if ((width >= 500 && !seen.map) || !seen.mapLabel) fail(`${name}: the map did not load, or has no text (${seen.map})`);
  if (!seen.sections.includes('SR-2-N') || seen.trips === 0) fail(`${name}: sections ${seen.sections}, ${seen.trips} trips`);
  // Names drivers know: none is a detector's label with its number.
  const labelled = seen.names.match(/\b(Alder|Birch|Cedar|Dogwood|Elm|Fir|Gum|Hazel|Ivy|Juniper|Kelp|Laurel) \d+|Location \d+/i);
  if (labelled) fail(`${name}: a detector's label on the page: ${labelled[0]}`);
  if (width < 500) {
    const narrow = seen.strip.filter((w) => w < 4);
    if (seen.strip.length !== detectors || narrow.length) fail(`${name}: ${seen.strip.length} cells in the strips, ${narrow.length} under 4 px`);
    if (seen.mapShown || seen.map) fail(`${name}: the region's map shows or loads on a narrow screen`);
  }
  if (seen.targets.some((h) => h < 24)) fail(`${name}: a link of the index or the open data under 24 px high`);
  if (seen.scrollWidth > seen.clientWidth || seen.clientWidth > width)
    fail(`${name}: ${seen.scrollWidth} px wide in a window of ${seen.clientWidth}`);
  if (seen.picture !== 640) fail(`${name}: the picture did not load (${seen.picture})`);
  const refs = [...seen.html.matchAll(/(?:src|href|srcset)\s*=\s*"([^"]*)"/g)].map((m) => m[1])
    .filter((r) => r !== 'data:,' && r !== 'http://www.w3.org/2000/svg' && !/^[^/:\\]+$/.test(r));
  for (const ref of refs) fail(`${name}: the page refers to ${ref}, outside its directory`);
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  for (const v of result.violations)
    if (v.impact === 'serious' || v.impact === 'critical')
      fail(`${name}: axe ${v.impact}: ${v.id}: ${v.help} (${v.nodes.length} nodes: ${v.nodes[0]?.target})`);
  for (const request of outside) fail(`${name}: the page asked for ${request}`);
}

const sizes = [[1366, 768, 'desk'], [390, 844, 'phone']];
for (const [base, where] of [[fileBase, 'file'], [httpBase, 'http']]) {
  for (const [width, height, size] of sizes) {
    const opened = await open(base, width, height, `${where} ${size}`, readers[where]);
    await checkPage(opened, width);
    if (where === 'http') {
      await opened.page.evaluate(() => { document.querySelector('details').open = false; });
      await opened.page.screenshot({ path: path.join(shots, `published-page${size === 'phone' ? '-phone' : ''}.png`) });
    }
    await opened.page.close();
  }
}

// The page's update keeps the reader's place: scrolled to a trip, a
// disclosure open and a link in focus, the new publication arrives from the
// small states file without a reload, and these are the same objects after;
// the live region says what changed.
{
  const { page, outside } = await open(httpBase, 390, 844, 'update');
  const asked = [];
  page.on('request', (r) => asked.push(new URL(r.url()).pathname));
  const before = await page.evaluate(() => {
    window.notReloaded = true;
    window.kept = {
      trip: document.getElementById('n0').closest('li'),
      details: document.querySelector('details'),
      focus: document.querySelector('nav a[href="#SR-2-S"]'),
      cell: document.querySelector('#SR-2-N .strip i'),
    };
    window.kept.details.open = true;
    window.kept.focus.focus();
    window.kept.trip.scrollIntoView();
    return { top: window.kept.trip.getBoundingClientRect().top, slow: document.getElementById('s0').textContent };
  });
  fs.copyFileSync(path.join(work, 'SENSOR.free'), path.join(process.env.STATION, 'SENSOR.STA'));
  fs.writeFileSync(path.join(process.env.STATION, 'BREVANOR.MSG'), '05:31:00 12-22-2026 ' + 'OK'.padEnd(54) + '\r\n');
  execFileSync(process.env.MAPSHOT, ['--publish', publishDir], { cwd: process.env.STATION,
    env: { ...process.env, LD_PRELOAD: process.env.FAKETIME_LIB, FAKETIME: '@2026-12-22 17:41:00' } });
  try {
    await page.waitForFunction(() => document.getElementById('summary').textContent.startsWith('No slow traffic'),
      { timeout: 10000 });
    await page.waitForFunction(() => document.getElementById('said').textContent !== '', { timeout: 5000 });
    const after = await page.evaluate(() => ({
      kept: window.notReloaded === true,
      trip: window.kept.trip === document.getElementById('n0').closest('li') && window.kept.trip.isConnected,
      details: window.kept.details === document.querySelector('details') && window.kept.details.open,
      focus: document.activeElement === window.kept.focus,
      cell: window.kept.cell.isConnected && window.kept.cell.className === '',
      top: window.kept.trip.getBoundingClientRect().top,
      slow: document.getElementById('s0').textContent,
      said: document.getElementById('said').textContent,
      live: document.getElementById('said').getAttribute('aria-live'),
      lives: document.querySelectorAll('[aria-live]').length,
      time: document.getElementById('data-time').getAttribute('datetime') }));
    if (!after.kept) fail('update: the page was reloaded');
    for (const what of ['trip', 'details', 'focus', 'cell']) if (!after[what]) fail(`update: the ${what} was not kept`);
    if (Math.abs(after.top - before.top) > 1) fail(`update: the trip being read moved from ${before.top} to ${after.top}`);
    if (before.slow === after.slow || after.slow !== 'Clear.') fail(`update: the trip's stretches "${before.slow}", then "${after.slow}"`);
    if (!after.said.startsWith('Updated: No slow traffic') || after.live !== 'polite' || after.lives !== 1)
      fail(`update: the live region: ${JSON.stringify(after)}`);
    if (after.time !== '2026-12-22T17:31:00-08:00') fail(`update: the data's time is ${after.time}`);
    if (asked.includes(`/${pubName}/index.html`) || !asked.includes(`/${pubName}/now.json`) ||
        asked.includes(`/${pubName}/map.svg`))
      fail(`update: the page asked for ${asked}`);
  } catch (e) {
    fail('update: the page did not take the new publication: ' + e.message);
  }
  for (const request of outside) fail(`update: the page asked for ${request}`);
  await page.close();
}

// The same watch sees a page that reaches out: a file beside its directory
// and a picture of another server.
{
  const stray = path.join(work, 'stray');
  fs.mkdirSync(stray);
  for (const f of fs.readdirSync(publishDir)) fs.copyFileSync(path.join(publishDir, f), path.join(stray, f));
  const other = await serve(work);
  const page = fs.readFileSync(path.join(stray, 'index.html'), 'utf8').replace('</body>',
    `<img src="../up.png"><img src="http://127.0.0.1:${other.address().port}/x.png" alt=""></body>`);
  fs.writeFileSync(path.join(stray, 'index.html'), page);
  const base = `http://127.0.0.1:${server.address().port}/stray/`;
  const p = await browser.newPage();
  const outside = watch(p, base);
  await p.goto(base + 'index.html', { waitUntil: 'load' });
  if (!outside.some((u) => u.endsWith('/up.png')) || !outside.some((u) => u.endsWith('/x.png')))
    fail(`stray: the stray requests were not all seen: ${outside}`);
  // And the checker finds the picture without a text.
  await p.evaluate(axeSource);
  const result = await p.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  if (!result.violations.some((v) => v.id === 'image-alt' && v.impact === 'critical'))
    fail(`stray: axe did not find the picture without a text: ${result.violations.map((v) => v.id)}`);
  await p.close();
  other.close();
}

await browser.close();
server.close();
const served = server.served;
const wrong = served.filter((u) => !u.startsWith(`/${pubName}/`) && !u.startsWith('/stray/') && u !== '/up.png');
if (wrong.length) fail(`the server was asked for ${wrong}`);
if (!served.some((u) => u.startsWith(`/${pubName}/map.png`))) fail(`the server was never asked for the picture`);
if (failures.length) process.exit(1);
console.log('publish_page: ok');
