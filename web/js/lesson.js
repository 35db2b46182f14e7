// The page's state in its address, so that a link opens a lesson as it was
// set up: ?angle=-10&pace=5&face=Liberation+Mono&style=bold&size=36
// &underline=1&strikeout=1&color=%23c80000&method=shear&draw=1, and row=300
// for a lesson that opens drawn and paused after that row. Only what differs from
// the start is written. A value that is not valid is not applied and is
// reported, never replaced by another.
import { controlsIn, visibleControls } from './bidi.js';
import { bundledFace, faceNames } from './fonts.js';

const STYLES = ['regular', 'italic', 'bold', 'bold-italic'];
const KEYS = ['angle', 'pace', 'face', 'style', 'size', 'underline', 'strikeout', 'color', 'method', 'draw', 'row'];
// A value as the problems quote it: its bidirectional controls shown, not
// obeyed (bidi.js).
const quoted = (v) => `'${visibleControls(v)}'`;

// Reads the address's query. `start` is the state the page starts in
// ({entry, pace, paceText, font, method, drawAtOnce}), `core` the program's
// rules.
// Returns {state, problems}: the state with every valid value applied, and
// a line for every value that was not.
export function readLink(search, start, core) {
  const q = new URLSearchParams(search);
  const state = { ...start, font: { ...start.font }, row: null };
  const problems = [];
  const refuse = (text) => problems.push(text);
  const flag = (name, apply) => {
    const v = q.get(name);
    if (v === null) return;
    if (v === '1' || v === '0') apply(v === '1');
    else refuse(`${name} wants 1 or 0, not ${quoted(v)}`);
  };

  // A value given twice is neither: which one was meant cannot be told.
  for (const key of KEYS) {
    const given = q.getAll(key);
    if (given.length > 1) {
      refuse(`${key} is given more than once: ${given.map(quoted).join(' and ')}`);
      q.delete(key);
    }
  }
  if (q.has('angle')) {
    // An angle that would show in the entry as another (U+202E "06" as
    // "60") is refused, not shown changed: the entry holds what the link
    // says or nothing of it.
    const v = q.get('angle');
    const controls = controlsIn(v);
    if (controls.length) {
      refuse(`angle wants no bidirectional control (${controls.join(', ')}), which shows it as another text, `
        + `not ${quoted(v)}`);
    } else {
      state.entry = v;
    }
  }
  if (q.has('pace')) {
    const v = q.get('pace');
    const seconds = core.readPace(v);
    if (seconds === null) refuse(core.paceError('pace', v));
    else Object.assign(state, { pace: seconds, paceText: v });
  }
  if (q.has('face')) {
    const v = q.get('face');
    if (faceNames().includes(v)) state.font.face = v;
    else refuse(`face wants one of the bundled faces (${faceNames().join(', ')}), not ${quoted(v)}`);
  }
  if (q.has('style')) {
    const v = q.get('style');
    if (STYLES.includes(v)) Object.assign(state.font, { bold: v.startsWith('bold'), italic: v.endsWith('italic') });
    else refuse(`style wants ${STYLES.slice(0, -1).join(', ')} or ${STYLES.at(-1)}, not ${quoted(v)}`);
  }
  if (q.has('size')) {
    const v = q.get('size');
    const { smallestPoints: smallest, largestPoints: largest } = core.constants;
    if (/^[0-9]+$/.test(v) && Number(v) >= smallest && Number(v) <= largest) {
      state.font.height = core.pointsToHeight(Number(v));
    } else {
      refuse(`size wants whole points from ${smallest} to ${largest}, not ${quoted(v)}`);
    }
  }
  flag('underline', (on) => { state.font.underline = on; });
  flag('strikeout', (on) => { state.font.strikeout = on; });
  if (q.has('color')) {
    const v = q.get('color');
    if (/^#?[0-9a-fA-F]{6}$/.test(v)) state.font.color = `#${v.replace('#', '').toLowerCase()}`;
    else refuse(`color wants #RRGGBB, not ${quoted(v)}`);
  }
  if (q.has('method')) {
    const v = q.get('method');
    const names = core.constants.methods.map((m) => m.name);
    if (names.includes(v)) state.method = v;
    else refuse(`method wants ${names.slice(0, -1).join(', ')} or ${names.at(-1)}, not ${quoted(v)}`);
  }
  flag('draw', (on) => { state.drawAtOnce = on; });
  if (q.has('row')) {
    const v = q.get('row');
    if (/^[0-9]+$/.test(v) && Number(v) <= core.size) state.row = Number(v);
    else refuse(`row wants a whole number of rows from 0 to ${core.size}, not ${quoted(v)}`);
  }
  return { state, problems };
}

// The query for a state: what differs from `start`. `points` gives a
// font's size as the chooser shows it.
export function linkQuery(state, start, points) {
  const q = new URLSearchParams();
  const font = state.font, first = start.font;
  if (state.entry !== start.entry) q.set('angle', state.entry);
  if (state.pace > 0) q.set('pace', state.paceText);
  if (font.face !== first.face) q.set('face', font.face);
  const style = font.bold ? (font.italic ? 'bold-italic' : 'bold') : font.italic ? 'italic' : 'regular';
  if (style !== 'regular') q.set('style', style);
  if (font.height !== first.height) q.set('size', String(points(font)));
  if (font.underline !== first.underline) q.set('underline', font.underline ? '1' : '0');
  if (font.strikeout !== first.strikeout) q.set('strikeout', font.strikeout ? '1' : '0');
  if (font.color !== first.color) q.set('color', font.color);
  if (state.method !== start.method) q.set('method', state.method);
  if (state.drawAtOnce) q.set('draw', '1');
  if (state.row !== null && state.row !== undefined) q.set('row', String(state.row));
  const text = q.toString();
  return text ? `?${text}` : '';
}

// The face the page starts with: the bundled one that stands for the
// program's start-up font.
export function startupFont(startup) {
  const face = bundledFace(startup.name);
  if (!face) throw new Error(`no bundled face stands for the start-up font ${quoted(startup.name)}`);
  return {
    face: face.name,
    height: startup.height,
    bold: startup.bold,
    italic: startup.italic,
    underline: startup.underline,
    strikeout: startup.strikeout,
    color: startup.color,
  };
}
