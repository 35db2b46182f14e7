// Text of the user's, or of a link's, within the page's own sentences. The
// bidirectional controls and marks change the order in which the text
// around them shows: a link's angle U+202E "06" shows as "60" (and draws at
// 0), and the status line after it reads backwards. Where such a text is
// quoted, it is isolated from the sentence (<bdi>) and its controls are
// shown as their code points.
const CONTROLS = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/gu;

const codePoint = (c) => `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;

// The controls `text` holds, as code points ('U+202E'), each once.
export const controlsIn = (text) => [...new Set(text.match(CONTROLS) || [])].map(codePoint);

// `text` with every control shown as "[U+202E]".
export const visibleControls = (text) => text.replace(CONTROLS, (c) => `[${codePoint(c)}]`);

// `text` for a sentence: an element of its own, isolated, controls shown.
export function isolated(text) {
  const bdi = document.createElement('bdi');
  bdi.textContent = visibleControls(text);
  return bdi;
}
