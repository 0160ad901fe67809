// Decodes miniSEED files with seisplotjs and prints one line per record, fields separated by blanks:
//   NET STA LOC(-- when empty) CHA startMs year day hour minute second tenthMilli microsecond
//   rate ioFlags dqFlags timingQuality recordSize encoding sampleCount samples...
// startMs is the library's own start time (it keeps milliseconds); the BTime fields and blockette
// 1001's microseconds (which the library reads as unsigned) are as it parsed them.
// usage: node read-mseed.mjs FILE...
import { readFileSync } from "node:fs";

// The package's Node.js build still defines its web components; the decoder needs none of them.
for (const name of ["HTMLElement", "HTMLDivElement", "HTMLCanvasElement", "HTMLInputElement", "HTMLSelectElement"])
  globalThis[name] ??= class {};
globalThis.customElements ??= { define() {}, get() { return undefined; } };
const { miniseed } = await import("seisplotjs");

for (const file of process.argv.slice(2)) {
  const bytes = readFileSync(file);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  for (const record of miniseed.parseDataRecords(buffer)) {
    const h = record.header;
    const b = h.startBTime;
    const b1001 = h.blocketteList.find((k) => k instanceof miniseed.Blockette1001);
    const fields = [
      h.netCode.trim(), h.staCode.trim(), h.locCode.trim() || "--", h.chanCode.trim(),
      h.startTime.toMillis(),
      b.year, b.jday, b.hour, b.min, b.sec, b.tenthMilli, b.microsecond,
      h.sampleRate, h.ioClockFlags, h.dataQualityFlags, b1001 ? b1001.timeQual : -1,
      h.recordSize, h.encoding,
    ];
    const samples = Array.from(record.decompress());
    process.stdout.write([...fields, samples.length, ...samples].join(" ") + "\n");
  }
}
