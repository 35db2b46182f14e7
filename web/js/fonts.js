// The bundled faces (Liberation, metric-compatible with the faces the
// program was made with) and how a font description becomes a canvas font.
//
// A description is the program's: a face, a height in pixels (positive: the
// character cell, ascent plus descent; negative: the em), bold, italic,
// underline, strikeout, a colour. The cell is turned into an em with the
// face's Windows ascent and descent (its OS/2 table), as the desktop does.

export const FACES = [
  { name: 'Liberation Serif', file: 'fonts/LiberationSerif-Regular.ttf' },
  { name: 'Liberation Sans', file: 'fonts/LiberationSans-Regular.ttf' },
  { name: 'Liberation Mono', file: 'fonts/LiberationMono-Regular.ttf' },
];

// The text font the picture starts with: the desktop's "Times New Roman",
// a cell of 100 pixels, black; Liberation Serif has the same metrics.
export const STARTUP_FONT = {
  face: 'Liberation Serif', height: 100, bold: false, italic: false,
  underline: false, strikeout: false, color: '#000000',
};

// A height of 0 asks for the face's default size: this em.
const DEFAULT_EM_PIXELS = 12;
// Points to pixels: the picture is 96 pixels per inch.
export const PIXELS_PER_POINT = 96 / 72;

const metrics = new Map();

function readMetrics(buffer) {
  const d = new DataView(buffer);
  const tables = {};
  const count = d.getUint16(4);
  for (let i = 0; i < count; ++i) {
    const at = 12 + 16 * i;
    const tag = String.fromCharCode(d.getUint8(at), d.getUint8(at + 1), d.getUint8(at + 2), d.getUint8(at + 3));
    tables[tag] = d.getUint32(at + 8);
  }
  const head = tables['head'], os2 = tables['OS/2'], post = tables['post'];
  return {
    unitsPerEm: d.getUint16(head + 18),
    ascent: d.getUint16(os2 + 74), // usWinAscent
    descent: d.getUint16(os2 + 76), // usWinDescent
    strikeoutSize: d.getInt16(os2 + 26),
    strikeoutPosition: d.getInt16(os2 + 28),
    underlinePosition: d.getInt16(post + 8),
    underlineThickness: d.getInt16(post + 10),
  };
}

// Loads every face into the document (from the site itself) and reads its
// metrics.
export async function loadFaces() {
  await Promise.all(FACES.map(async ({ name, file }) => {
    const response = await fetch(file);
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    const buffer = await response.arrayBuffer();
    metrics.set(name, readMetrics(buffer));
    const face = new FontFace(name, buffer);
    await face.load();
    document.fonts.add(face);
  }));
}

// The canvas font for a description: the CSS font, the em, the ascent and
// descent in pixels (the cell's top to the baseline and below), and the
// lines for underline and strikeout.
export function resolve(desc) {
  const m = metrics.get(desc.face);
  let em, ascent, descent;
  if (desc.height > 0) {
    // the cell is the height asked for; the em follows from it
    em = desc.height * m.unitsPerEm / (m.ascent + m.descent);
    ascent = Math.round(desc.height * m.ascent / (m.ascent + m.descent));
    descent = desc.height - ascent;
  } else {
    em = desc.height < 0 ? -desc.height : DEFAULT_EM_PIXELS;
    ascent = Math.round(m.ascent * em / m.unitsPerEm);
    descent = Math.round(m.descent * em / m.unitsPerEm);
  }
  const unit = em / m.unitsPerEm;
  return {
    css: `${desc.italic ? 'italic ' : ''}${desc.bold ? 'bold ' : ''}${em}px "${desc.face}"`,
    em, ascent, descent,
    underline: { offset: -m.underlinePosition * unit, size: Math.max(1, Math.round(m.underlineThickness * unit)) },
    strikeout: { offset: -m.strikeoutPosition * unit, size: Math.max(1, Math.round(m.strikeoutSize * unit)) },
  };
}

// The size in points that a description shows in the chooser.
export function points(desc) {
  return Math.max(1, Math.round(resolve(desc).em / PIXELS_PER_POINT));
}

// Draws `text` so that the top-left corner of its first cell is at (x, y).
export function drawText(ctx, desc, x, y, text) {
  const f = resolve(desc);
  const baseline = y + f.ascent;
  ctx.save();
  ctx.font = f.css;
  ctx.fillStyle = desc.color;
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  ctx.fillText(text, x, baseline);
  const width = ctx.measureText(text).width;
  for (const [on, line] of [[desc.underline, f.underline], [desc.strikeout, f.strikeout]])
    if (on) ctx.fillRect(x, Math.round(baseline + line.offset - line.size / 2), width, line.size);
  ctx.restore();
}
