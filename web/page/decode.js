// Pictures into RGBA pixels, with each pixel's own alpha: PNG and GIF by
// the page's own decoders (npm's fast-png and omggif, bundled into
// decoders.js), so that the colour under any alpha stays the file's; other
// formats (JPEG, WebP, BMP...) by the browser, through a canvas, whose
// premultiplied alpha loses the colour of semi-transparent pixels. Each
// picture's size is checked from its header before its pixels are decoded.
import { GifReader, Unzlib, decodePng } from './decoders.js';

export const kPixelBudget = 1 << 24;  // pixels of a picture, or a result
export const kLargestSide = 65535;     // coordinates reach the library as 16-bit values

// Refused: its message is the page's own words.
export class Refused extends Error {}

function checkSize(name, w, h) {
  if (!(w > 0 && h > 0)) throw new Refused(`"${name}" is damaged: its header gives a size of ${w} x ${h} pixels.`);
  if (w * h > kPixelBudget)
    throw new Refused(`"${name}" is ${w} x ${h} pixels, more than the page takes (${kPixelBudget} pixels).`);
  if (w > kLargestSide || h > kLargestSide)
    throw new Refused(`"${name}" is ${w} x ${h} pixels; pictures are limited to ${kLargestSide} x ${kLargestSide}.`);
}

const damaged = (name, why) => new Refused(`"${name}" is damaged: it ${why}.`);

// ---- PNG ------------------------------------------------------------------------

const kPngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

// The chunks' types and data, walked to IEND.
function pngChunks(bytes, name) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const chunks = [];
  for (let at = 8; ;) {
    if (at + 12 > bytes.length) throw damaged(name, 'ends before its picture data does');
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    if (length > 0x7fffffff) throw damaged(name, 'has a chunk longer than PNG allows');
    if (at + 12 + length > bytes.length) throw damaged(name, 'ends before its picture data does');
    chunks.push({ type, data: bytes.subarray(at + 8, at + 8 + length) });
    if (type === 'IEND') return chunks;
    at += 12 + length;
  }
}

// The bytes the header's rows take once inflated (a filter byte a row, in
// each of Adam7's seven passes when interlaced).
function inflatedBytes(w, h, bitsPerPixel, interlaced) {
  const rows = (pw, ph) => (pw && ph ? ph * (1 + Math.ceil(pw * bitsPerPixel / 8)) : 0);
  if (!interlaced) return rows(w, h);
  const passes = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];
  return passes.reduce((sum, [x0, y0, dx, dy]) => sum + rows(Math.ceil((w - x0) / dx), Math.ceil((h - y0) / dy)), 0);
}

// Inflates the picture data once without keeping it, in slices of 64 KiB,
// stopping as soon as it gives more than the header's rows: a small file
// cannot make the page hold more than its pixels need.
function checkInflatedSize(chunks, expected, name) {
  let total = 0;
  const inflater = new Unzlib((chunk) => {
    total += chunk.length;
    if (total > expected) throw damaged(name, 'holds more picture data than its header\'s size');
  });
  try {
    for (const c of chunks)
      if (c.type === 'IDAT') for (let at = 0; at < c.data.length; at += 65536) inflater.push(c.data.subarray(at, at + 65536));
    inflater.push(new Uint8Array(0), true);
  } catch (e) {
    if (e instanceof Refused) throw e;
    throw damaged(name, 'holds picture data that does not inflate');
  }
  if (total < expected) throw damaged(name, 'ends before its picture data does');
}

// Samples of `depth` bits into 8 bits, as kr32 and the Python package make
// them: 16 bits rounded to the nearest ((v * 255 + 32767) / 65535, which is
// v / 257 rounded; (v - (v >> 8) + 0x80) >> 8 rounds 0x0080 and one value
// in every 257 up), fewer scaled up to 0..255.
function eightBit(depth) {
  if (depth === 16) return (v) => Math.floor((v * 255 + 32767) / 65535);
  if (depth === 8) return (v) => v;
  const scale = 255 / ((1 << depth) - 1);
  return (v) => Math.round(v * scale);
}

function decodePngPicture(bytes, name) {
  const chunks = pngChunks(bytes, name);
  const header = chunks[0];
  if (header.type !== 'IHDR' || header.data.length !== 13) throw damaged(name, 'has no header where PNG has it');
  const view = new DataView(header.data.buffer, header.data.byteOffset, 13);
  const w = view.getUint32(0), h = view.getUint32(4);
  const depth = header.data[8], colourType = header.data[9], interlaced = header.data[12] === 1;
  checkSize(name, w, h);
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  if (!channels || ![1, 2, 4, 8, 16].includes(depth))
    throw damaged(name, `gives ${depth} bits a sample in colour type ${colourType}, which PNG has not`);
  // fast-png lays interlaced samples of fewer than 8 bits out wrongly: the
  // browser decodes those.
  if (interlaced && depth < 8) return null;
  checkInflatedSize(chunks, inflatedBytes(w, h, channels * depth, interlaced), name);
  let png;
  try {
    png = decodePng(bytes, { checkCrc: true });
  } catch (e) {
    throw damaged(name, `does not decode (${String(e && e.message || e).replace(/\.$/, '')})`);
  }
  return pngRgba(png, colourType, name);
}

// fast-png's samples (bytes of packed samples below 8 bits, a palette's
// indices) into RGBA.
function pngRgba(png, colourType, name) {
  const { width: w, height: h, depth, data } = png;
  const out = new Uint8ClampedArray(w * h * 4);
  if (depth === 8 && colourType === 6) {
    out.set(data);
    return { width: w, height: h, data: out };
  }
  const level = eightBit(depth);
  const samples = png.channels * w;
  // The sample s of row y, whatever its depth.
  const rowBytes = Math.ceil(samples * depth / 8);
  const sample = depth >= 8
    ? (y, s) => data[y * samples + s]
    : (y, s) => (data[y * rowBytes + ((s * depth) >> 3)] >> (8 - depth - ((s * depth) & 7))) & ((1 << depth) - 1);
  const key = png.transparency;  // the colour of grey or RGB that is transparent
  for (let y = 0, o = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x, o += 4) {
      if (colourType === 3) {
        const entry = png.palette[sample(y, x)];
        if (!entry) throw new Refused(`"${name}" is damaged: a pixel names no colour of its palette.`);
        out[o] = entry[0], out[o + 1] = entry[1], out[o + 2] = entry[2], out[o + 3] = entry.length > 3 ? entry[3] : 255;
      } else if (colourType === 0 || colourType === 4) {
        const g = sample(y, png.channels * x);
        out[o] = out[o + 1] = out[o + 2] = level(g);
        out[o + 3] = colourType === 4 ? level(sample(y, 2 * x + 1)) : key && key[0] === g ? 0 : 255;
      } else {
        const r = sample(y, png.channels * x), g = sample(y, png.channels * x + 1), b = sample(y, png.channels * x + 2);
        out[o] = level(r), out[o + 1] = level(g), out[o + 2] = level(b);
        out[o + 3] = colourType === 6 ? level(sample(y, 4 * x + 3))
                   : key && key[0] === r && key[1] === g && key[2] === b ? 0 : 255;
      }
    }
  }
  return { width: w, height: h, data: out };
}

// ---- GIF ------------------------------------------------------------------------

function decodeGifPicture(bytes, name) {
  if (bytes.length < 13) throw damaged(name, 'ends before its picture data does');
  checkSize(name, bytes[6] | (bytes[7] << 8), bytes[8] | (bytes[9] << 8));
  let gif;
  try {
    gif = new GifReader(bytes);
  } catch (e) {
    throw damaged(name, `does not read as GIF (${String(e && e.message || e).replace(/\.$/, '')})`);
  }
  if (gif.numFrames() === 0) throw damaged(name, 'holds no picture');
  if (gif.numFrames() > 1) throw new Refused(`"${name}" has ${gif.numFrames()} frames; the page takes pictures of one frame.`);
  const frame = gif.frameInfo(0);
  const w = gif.width, h = gif.height;
  if (frame.palette_offset === null) throw damaged(name, 'has no colours for its picture');
  if (frame.x + frame.width > w || frame.y + frame.height > h) throw damaged(name, 'has its picture outside its own size');
  // Where the frame draws nothing (outside it, or its transparent colour):
  // the transparent colour as the file gives it, at alpha 0; without one,
  // the background colour, opaque.
  const colour = (palette, i) => palette === null ? [0, 0, 0] : [...bytes.subarray(palette + 3 * i, palette + 3 * i + 3)];
  const transparent = frame.transparent_index;
  const globalPalette = bytes[10] & 0x80 ? 13 : null;
  const empty = transparent !== null ? [...colour(frame.palette_offset, transparent), 0]
                                     : [...colour(globalPalette, bytes[11]), 255];
  const out = new Uint8ClampedArray(w * h * 4);
  for (let o = 0; o < out.length; o += 4) out.set(empty, o);
  try {
    gif.decodeAndBlitFrameRGBA(0, out);  // leaves the transparent colour's pixels as they were
  } catch (e) {
    throw damaged(name, `does not decode (${String(e && e.message || e).replace(/\.$/, '')})`);
  }
  return { width: w, height: h, data: out };
}

// ---- Every other format: the browser's ------------------------------------------------

function loadImage(blob) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(blob);
    const image = new Image();
    image.onload = () => { URL.revokeObjectURL(url); resolve(image); };
    image.onerror = () => { URL.revokeObjectURL(url); reject(new Error('unreadable')); };
    image.src = url;
  });
}

async function decodeInBrowser(blob, name) {
  const unreadable = new Refused(`"${name}" is not a picture the page can read.`);
  let image;
  try {
    image = await loadImage(blob);
  } catch {
    throw unreadable;
  }
  const w = image.naturalWidth, h = image.naturalHeight;
  if (!w || !h) throw unreadable;
  checkSize(name, w, h);
  let bitmap;
  try {
    bitmap = await createImageBitmap(image, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  } catch {
    throw unreadable;
  }
  const canvas = new OffscreenCanvas(w, h);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const { data } = context.getImageData(0, 0, w, h);
  return { width: w, height: h, data, byBrowser: true };
}

// ---- Any picture ----------------------------------------------------------------

const startsWith = (bytes, signature) => signature.every((b, i) => bytes[i] === b);

// A picture's RGBA pixels, { width, height, data }, or a Refused error
// whose message says why not, in the page's words. `byBrowser` is set
// where the browser decoded it.
export async function decodePicture(blob, name) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  if (startsWith(bytes, kPngSignature)) {
    const picture = decodePngPicture(bytes, name);
    if (picture) return picture;
  }
  if (startsWith(bytes, [0x47, 0x49, 0x46, 0x38])) return decodeGifPicture(bytes, name);  // GIF8
  return decodeInBrowser(blob, name);
}
