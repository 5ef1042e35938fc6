// Writes the AAC frames of an ADTS file into an MP4 file with mp4-muxer.
// node mp4-muxer.js INPUT.aac OUTPUT.mp4 LAYOUT (LAYOUT: moov-last, moov-first, fragmented)
const fs = require('fs');
const { Muxer, ArrayBufferTarget } = require('mp4-muxer');

const [input, output, layout] = process.argv.slice(2);
const adts = fs.readFileSync(input);
const rates = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000];
const frames = [];
let config = null;
for (let at = 0; at + 7 <= adts.length;) {
    if (adts[at] !== 0xff || (adts[at + 1] & 0xf0) !== 0xf0)
        throw new Error(`no ADTS header at ${at}`);
    const headerSize = adts[at + 1] & 1 ? 7 : 9;
    const profile = adts[at + 2] >> 6;
    const rateIndex = (adts[at + 2] >> 2) & 15;
    const channels = ((adts[at + 2] & 1) << 2) | (adts[at + 3] >> 6);
    const length = ((adts[at + 3] & 3) << 11) | (adts[at + 4] << 3) | (adts[at + 5] >> 5);
    config = config || { profile, rateIndex, channels };
    frames.push(adts.subarray(at + headerSize, at + length));
    at += length;
}
const sampleRate = rates[config.rateIndex];
const objectType = config.profile + 1;
const description = new Uint8Array([
    (objectType << 3) | (config.rateIndex >> 1),
    ((config.rateIndex & 1) << 7) | (config.channels << 3),
]);
const target = new ArrayBufferTarget();
const muxer = new Muxer({
    target,
    audio: { codec: 'aac', numberOfChannels: config.channels, sampleRate },
    fastStart: { 'moov-last': false, 'moov-first': 'in-memory', fragmented: 'fragmented' }[layout],
});
const frameMicros = 1024 * 1e6 / sampleRate;
frames.forEach((frame, i) => {
    const meta = i === 0 ? {
        decoderConfig: {
            codec: `mp4a.40.${objectType}`,
            numberOfChannels: config.channels,
            sampleRate,
            description,
        },
    } : undefined;
    muxer.addAudioChunkRaw(frame, 'key', Math.round(i * frameMicros), Math.round(frameMicros), meta);
});
muxer.finalize();
fs.writeFileSync(output, Buffer.from(target.buffer));
