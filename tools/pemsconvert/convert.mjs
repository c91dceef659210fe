// Converts the detector system's station 5-minute files kept as Parquet
// into the comma-separated text layout its users download (and the
// simulator and fwymap-history read), gzipped, keeping only the stations
// named in a Sensor.utm.
//
//   node convert.mjs SENSOR_UTM OUT_DIR FILE.parquet...
//
// The timestamps are the district's local time as written (the Parquet
// column is a time without zone); they are written back as they stand.
import { createWriteStream, readFileSync } from 'node:fs'
import { basename, join } from 'node:path'
import { createGzip, constants } from 'node:zlib'
import { asyncBufferFromFile, parquetReadObjects } from 'hyparquet'

const [sensorFile, outDir, ...inputs] = process.argv.slice(2)
if (!sensorFile || !outDir || inputs.length === 0) {
  console.error('usage: node convert.mjs SENSOR_UTM OUT_DIR FILE.parquet...')
  process.exit(2)
}

// Characters 5-10 of a detector line: the district as one hexadecimal
// digit, then the station's five-digit number there.
const stations = new Set()
for (const line of readFileSync(sensorFile, 'latin1').split(/\r\n|\r|\n/)) {
  if (line.startsWith('END')) break
  const code = line.slice(4, 10)
  if (/^[0-9A-F][0-9]{5}$/.test(code)) stations.add(parseInt(code[0], 16) * 100000 + Number(code.slice(1)))
}

const two = (n) => String(n).padStart(2, '0')
// A local time without zone, read as UTC so that nothing shifts it.
const stamp = (t) =>
  `${two(t.getUTCMonth() + 1)}/${two(t.getUTCDate())}/${t.getUTCFullYear()} ` +
  `${two(t.getUTCHours())}:${two(t.getUTCMinutes())}:${two(t.getUTCSeconds())}`
const value = (v) => (v === null || v === undefined || Number.isNaN(v) ? '' : String(v))

for (const input of inputs) {
  const file = await asyncBufferFromFile(input)
  const rows = await parquetReadObjects({ file })
  const out = join(outDir, basename(input).replace(/\.parquet$/, '.txt.gz'))
  const gzip = createGzip({ level: constants.Z_BEST_COMPRESSION })
  const done = new Promise((resolve, reject) => {
    const sink = createWriteStream(out)
    sink.on('finish', resolve)
    sink.on('error', reject)
    gzip.pipe(sink)
  })
  let kept = 0
  for (const r of rows) {
    if (!stations.has(Number(r.Station))) continue
    const fields = [stamp(r.Timestamp), r.Station, r.District, r.Freeway, r.Direction, r.LaneType, r.StationLength,
      r.Samples, r.PctObserved, r.TotalFlow, r.AvgOccupancy, r.AvgSpeed]
    gzip.write(fields.map(value).join(',') + '\n')
    kept++
  }
  gzip.end()
  await done
  console.log(`${out}: ${kept} of ${rows.length} lines`)
}
