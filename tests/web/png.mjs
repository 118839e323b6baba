// Reads the PNGs Chromium's screenshots are (8-bit RGB or RGBA, not interlaced) into RGBA
// pixels, for the page test's pixel checks. No dependency beyond node's zlib.
import { inflateSync } from 'node:zlib';

export const PNG = {
  read(buffer) {
    if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
    let at = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0;
    const idat = [];
    while (at < buffer.length) {
      const length = buffer.readUInt32BE(at);
      const kind = buffer.toString('latin1', at + 4, at + 8);
      const data = buffer.subarray(at + 8, at + 8 + length);
      if (kind === 'IHDR') {
        width = data.readUInt32BE(0); height = data.readUInt32BE(4);
        depth = data[8]; type = data[9]; interlace = data[12];
      } else if (kind === 'IDAT') idat.push(data);
      else if (kind === 'IEND') break;
      at += 12 + length;
    }
    const channels = { 2: 3, 6: 4 }[type];
    if (depth !== 8 || !channels || interlace) throw new Error(`unsupported PNG (depth ${depth}, type ${type}, interlace ${interlace})`);
    const raw = inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
      const filter = raw[y * (stride + 1)];
      const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
      const out = rows.subarray(y * stride, (y + 1) * stride);
      const prev = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : null;
      for (let i = 0; i < stride; i++) {
        const a = i >= channels ? out[i - channels] : 0;
        const b = prev ? prev[i] : 0;
        const c = prev && i >= channels ? prev[i - channels] : 0;
        let v = src[i];
        if (filter === 1) v += a;
        else if (filter === 2) v += b;
        else if (filter === 3) v += (a + b) >> 1;
        else if (filter === 4) {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          v += pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        }
        out[i] = v & 255;
      }
    }
    const data = new Uint8Array(width * height * 4);
    for (let p = 0; p < width * height; p++) {
      data[p * 4] = rows[p * channels];
      data[p * 4 + 1] = rows[p * channels + 1];
      data[p * 4 + 2] = rows[p * channels + 2];
      data[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 255;
    }
    return { width, height, data };
  },
};
