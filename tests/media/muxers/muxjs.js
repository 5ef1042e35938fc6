// Transmuxes an MPEG-TS file into a fragmented MP4 file with mux.js: the init segment, then
// each segment's fragments. node muxjs.js INPUT.ts OUTPUT.mp4
const fs = require('fs');
const muxjs = require('mux.js');

const [input, output] = process.argv.slice(2);
const transmuxer = new muxjs.mp4.Transmuxer();
const parts = [];
transmuxer.on('data', (segment) => {
    if (parts.length === 0)
        parts.push(Buffer.from(segment.initSegment));
    parts.push(Buffer.from(segment.data));
});
const ts = fs.readFileSync(input);
// A stream arrives in pieces; each flush ends a segment.
const piece = 188 * 300;
for (let at = 0; at < ts.length; at += piece) {
    transmuxer.push(new Uint8Array(ts.subarray(at, at + piece)));
    transmuxer.flush();
}
fs.writeFileSync(output, Buffer.concat(parts));
