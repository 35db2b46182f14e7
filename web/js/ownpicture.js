// A picture of the user's own for "Draw" to scan, as rotation-render --from
// scans one: any file the browser decodes (PNG, JPEG, GIF, BMP, WebP, ...).
// One of the picture's size is used as it is; any other is placed in the
// middle of a white picture, cut where it is larger.

// Reads `file`; resolves with {rgba, note}: the picture's opaque RGBA bytes
// and what became of the file, or throws an Error naming the file and the
// reason.
export async function readPicture(file, size) {
  let bitmap;
  try {
    // The file's own colour values, as a program that reads the file gets
    // them: no colour management.
    bitmap = await createImageBitmap(file, { colorSpaceConversion: 'none' });
  } catch (e) {
    throw new Error(`${file.name}: the browser cannot read it as a picture (${e.message})`);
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
  return { rgba, note: describe(file.name, width, height, size) };
}

function describe(name, width, height, size) {
  const than = `${width} × ${height}`;
  if (width === size && height === size) return `${name} (${than}) is the picture now.`;
  const cut = [];
  if (width > size) cut.push('at the left and right');
  if (height > size) cut.push('at the top and bottom');
  const fitted = cut.length ? `, cut ${cut.join(' and ')}` : '';
  return `${name} is ${than}, not ${size} × ${size}: it is placed in the middle of a white picture${fitted}.`;
}
