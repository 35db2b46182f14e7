// A PNG file taken apart for the core, which reads its samples as the
// program does (rotation_read_own_png): the header's fields, the palette,
// the transparency and the pixels' rows, inflated here by the browser's
// own zlib. The browser's image decoder is not used for a PNG: it makes 16
// bits 8, and draws transparency over white, with roundings of its own.

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
// The inflated rows, at most: a 500 x 500 picture of 16-bit RGBA takes
// 2 MB, a file of this many has more than a hundred times as many pixels.
const LARGEST_ROWS = 256 << 20;
// A file that ends within a chunk, or before its last (IEND).
const CUT_SHORT = 'the file ends too soon, within its chunks';

let crcTable = null;
function crc32(bytes, start, end) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let c = 0xffffffff;
  for (let i = start; i < end; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

export const isPng = (bytes) => SIGNATURE.every((b, i) => bytes[i] === b);

// The chunks of `bytes` (a PNG), as {width, height, bitDepth, colourType,
// interlace, palette, transparency, rows}; throws an Error saying what is
// wrong, as libpng would where it can.
export async function pngData(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const data = { palette: null, transparency: null };
  const idat = [];
  let at = SIGNATURE.length;
  for (let first = true; ; first = false) {
    if (bytes.length - at < 12) throw new Error(CUT_SHORT);
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    if (length > bytes.length - at - 12) throw new Error(CUT_SHORT);
    const start = at + 8;
    // A critical chunk (upper-case first letter) must be whole; libpng
    // passes over an ancillary one that is not.
    const critical = type.charCodeAt(0) < 0x61;
    if (critical && crc32(bytes, at + 4, start + length) !== view.getUint32(start + length))
      throw new Error(`libpng error: ${type}: CRC error`);
    at = start + length + 4;
    if (first !== (type === 'IHDR') || (first && length !== 13))
      throw new Error('libpng error: IHDR: missing, or not the first chunk, or of the wrong length');
    const body = bytes.subarray(start, start + length);
    if (type === 'IHDR') {
      Object.assign(data, {
        width: view.getUint32(start) | 0, height: view.getUint32(start + 4) | 0,
        bitDepth: body[8], colourType: body[9], interlace: body[12],
      });
    } else if (type === 'PLTE') {
      data.palette = body;
    } else if (type === 'tRNS') {
      data.transparency = body;
    } else if (type === 'IDAT') {
      idat.push(body);
    } else if (type === 'IEND') {
      break;
    }
  }
  if (!idat.length) throw new Error('libpng error: Not enough image data');
  data.rows = await inflate(idat);
  return data;
}

// The IDAT chunks' zlib stream, inflated.
async function inflate(parts) {
  const reader = new Blob(parts).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
  const got = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      got.push(value);
      total += value.length;
      if (total > LARGEST_ROWS) {
        reader.cancel();
        throw new Error(`its pixels take more than ${LARGEST_ROWS >> 20} MB, more than the page reads`);
      }
    }
  } catch (e) {
    if (total > LARGEST_ROWS) throw e;
    throw new Error(`libpng error: IDAT: the pixels cannot be inflated (${e.message})`);
  }
  const rows = new Uint8Array(total);
  let offset = 0;
  for (const part of got) {
    rows.set(part, offset);
    offset += part.length;
  }
  return rows;
}
