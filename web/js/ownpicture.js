// A picture of the user's own for "Draw" to scan, as rotation-render --from
// scans one. A PNG is read by the core as the program reads it (png.js):
// every bit depth and colour type, 16 bits rounded to 8, transparency drawn
// over white, byte for byte what --from reads. Any other file the browser
// decodes (BMP, JPEG, GIF, WebP, ...) is read by the browser. One of the
// picture's size is used as it is; any other is placed in the middle of a
// white picture, cut where it is larger.
import { isPng, pngData } from './png.js';

// Reads `file` into the core's picture of one's own (core.ownPixels());
// resolves with {rgba, note}: the picture's opaque RGBA bytes where the
// browser read it (null where the core did) and what became of the file,
// to follow its name. Throws an Error saying why it cannot be read, the
// picture of one's own left as it was.
export async function readPicture(file, core) {
  const size = core.size;
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (isPng(bytes)) {
    const png = await pngData(bytes);
    const why = core.readOwnPng(png);
    if (why) throw new Error(why);
    return { rgba: null, note: describe(png.width, png.height, size) };
  }
  let bitmap;
  try {
    // The file's own colour values, as a program that reads the file gets
    // them: no colour management.
    bitmap = await createImageBitmap(file, { colorSpaceConversion: 'none' });
  } catch (e) {
    throw new Error(`the browser cannot read it as a picture (${e.message})`);
  }
  const { width, height } = bitmap;
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = size;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  // White where the picture does not reach and under its transparent parts.
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, size, size);
  ctx.drawImage(bitmap, Math.floor((size - width) / 2), Math.floor((size - height) / 2));
  bitmap.close();
  const rgba = ctx.getImageData(0, 0, size, size).data;
  return { rgba, note: describe(width, height, size) };
}

function describe(width, height, size) {
  const than = `${width} × ${height}`;
  if (width === size && height === size) return ` (${than}) is the picture now.`;
  const cut = [];
  if (width > size) cut.push('at the left and right');
  if (height > size) cut.push('at the top and bottom');
  const fitted = cut.length ? `, cut ${cut.join(' and ')}` : '';
  return ` is ${than}, not ${size} × ${size}: it is placed in the middle of a white picture${fitted}.`;
}
