// The bundled faces (Liberation, metric-compatible with the faces the
// program was made with) and how a font description becomes a canvas font.
//
// A description is the program's: a face, a height in pixels (positive: the
// character cell, ascent plus descent; negative: the em), bold, italic,
// underline, strikeout, a colour. The cell is turned into an em with the
// style's Windows ascent and descent (its OS/2 table), as the desktop does.
//
// The list of faces and their metrics are written at build time into
// fonts/faces.json, from the font files themselves; each style's file is
// fetched the first time it is needed.
import { fetchFile } from './files.js';

let faces = [];
let labels = []; // the descriptions of the labels' faces (style.css)
const loading = new Map(); // "face/style" -> the promise of its FontFace

// A height of 0 asks for the face's default size: this em.
const DEFAULT_EM_PIXELS = 12;

export async function loadFaceList() {
  const list = await (await fetchFile('fonts/faces.json')).json();
  faces = list.faces;
  labels = list.labels.styles.map((style) => ({
    face: list.labels.face, bold: style.startsWith('bold'), italic: style.endsWith('italic'),
  }));
}

export const labelFaces = () => labels;

export const faceNames = () => faces.map((f) => f.name);

// The bundled face of a name: the face itself, or the one that stands for
// it (Liberation Serif for the desktop's Times New Roman); undefined when
// none is bundled.
export const bundledFace = (name) => faces.find((f) => f.name === name || f.standsFor === name);

export const styleOf = (desc) => (desc.bold ? (desc.italic ? 'bold-italic' : 'bold') : desc.italic ? 'italic' : 'regular');

const styleEntry = (desc) => bundledFace(desc.face).styles[styleOf(desc)];

// Loads the file of the description's face and style into the document, once.
export function ensure(desc) {
  const key = `${desc.face}/${styleOf(desc)}`;
  if (!loading.has(key)) {
    const { file } = styleEntry(desc);
    const load = (async () => {
      const buffer = await (await fetchFile(file)).arrayBuffer();
      const face = new FontFace(desc.face, buffer,
        { style: desc.italic ? 'italic' : 'normal', weight: desc.bold ? '700' : '400' });
      try {
        await face.load();
      } catch (e) {
        throw new Error(`${file}: the browser cannot read it as a font (${e.message})`);
      }
      document.fonts.add(face);
      return face;
    })();
    loading.set(key, load);
    // A failed load may be tried again (the server may be back).
    load.catch(() => loading.delete(key));
  }
  return loading.get(key);
}

// The canvas font for a description: the CSS font, the em, the ascent and
// descent in pixels (the cell's top to the baseline and below), and the
// lines for underline and strikeout.
export function resolve(desc) {
  const m = styleEntry(desc);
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

// Draws `text` so that the top-left corner of its first cell is at (x, y).
// The face must have been loaded (ensure).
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
