// The program in a page: the control panel ("Draw", "Font", "Exit", the
// entry α =) and the drawing window's picture, on the core in WebAssembly.
//
// "Draw" runs as on the desktop: the core converts the entry, clears the
// picture, lays the world window and has the text written (here by the
// browser's canvas), then scans row by row; the page shows the rows done at
// every animation frame. While a command runs, a click on "Draw" or "Font"
// waits and is handled once it is over, as the desktop holds input during a
// scan; "Exit" ends the program at once.
import { loadCore } from './core.js';
import { FontChooser } from './fontchooser.js';
import { STARTUP_FONT, loadFaces } from './fonts.js';
import { Picture } from './picture.js';

// The longest pace, in seconds, as on the desktop.
const LONGEST_PACE = 3600;
// Unpaced, the scan runs in parts of this many rows until this much of a
// frame has gone, then the page shows them.
const ROWS_A_PART = 25;
const MILLISECONDS_A_FRAME = 12;

const $ = (id) => document.getElementById(id);
const nextFrame = () => new Promise((done) => requestAnimationFrame(done));

let core, picture, chooser;
let font = { ...STARTUP_FONT };
let running = false; // a command is running
let ended = false;
const held = []; // commands asked for while another ran, in order

// What the page has done, for anyone scripting it (the browser test reads
// the pictures from here): the picture shown just before the last scan (or
// at its error) and after it, as PNG data: URLs, and the time the core's
// scan took.
const state = {
  draws: 0, // "Draw" commands finished, however they ended
  error: '', // the last error box's text, '' when the last Draw succeeded
  beforeScan: '', // PNG data: URL
  afterScan: '',
  scanMilliseconds: 0, // the core's scan alone, no painting
  firstDrawDone: 0, // when the first Draw ended, in milliseconds from the page's start
  pictureNow: () => picture.toPngUrl(),
};
window.rotationPage = state;

function setBusy(busy) {
  running = busy;
  document.documentElement.dataset.state = ended ? 'ended' : busy ? 'running' : 'idle';
}

function pace() {
  const v = Number($('pace').value);
  return Number.isFinite(v) && v > 0 ? Math.min(v, LONGEST_PACE) : 0;
}

// The error box: modal, titled "rotation", the message and OK; the focus
// goes back to the entry.
async function showError(text) {
  const box = $('error-box');
  $('error-text').textContent = text;
  box.showModal();
  await new Promise((done) => box.addEventListener('close', done, { once: true }));
  $('angle').focus();
}

async function draw() {
  state.error = '';
  const started = core.prepare($('angle').value);
  picture.showAll();
  if (!started) {
    state.beforeScan = state.afterScan = picture.toPngUrl();
    state.error = core.error();
    await showError(state.error);
    return;
  }
  state.beforeScan = picture.toPngUrl();
  const rows = core.size;
  const seconds = pace();
  let scanMs = 0;
  let ok = true;
  const start = performance.now();
  // The text shows before the first row is read.
  await nextFrame();
  while (ok && core.rowsDone() < rows && !ended) {
    const frameStart = performance.now();
    if (seconds > 0) {
      // Row r (from 1) is due r x pace / rows seconds after the start.
      const due = Math.min(rows, Math.floor((frameStart - start) / 1000 / seconds * rows));
      if (due > core.rowsDone()) {
        const t = performance.now();
        ok = core.scan(due - core.rowsDone());
        scanMs += performance.now() - t;
      }
    } else {
      do {
        const t = performance.now();
        ok = core.scan(ROWS_A_PART);
        scanMs += performance.now() - t;
      } while (ok && core.rowsDone() < rows && performance.now() - frameStart < MILLISECONDS_A_FRAME);
    }
    picture.showChanged();
    if (ok && core.rowsDone() < rows) await nextFrame();
  }
  if (ended) return;
  state.scanMilliseconds = scanMs;
  state.afterScan = picture.toPngUrl();
  if (!ok) {
    state.error = core.error();
    await showError(state.error);
  }
}

async function chooseFont() {
  const chosen = await chooser.choose(font);
  if (chosen) font = chosen;
}

function exit() {
  ended = true;
  core.stop();
  held.length = 0;
  for (const d of document.querySelectorAll('dialog[open]')) d.close();
  $('program').hidden = true;
  $('ended').hidden = false;
  setBusy(false);
}

// Runs a command now, or once the running one is over.
async function run(command) {
  if (ended) return;
  if (running) {
    held.push(command);
    return;
  }
  setBusy(true);
  try {
    await command();
    if (command === draw && ++state.draws === 1) state.firstDrawDone = performance.now();
  } finally {
    setBusy(false);
  }
  const next = held.shift();
  if (next) run(next);
}

async function start() {
  // ?pace=SECONDS in the address, as `rotation --pace SECONDS` on the desktop.
  const asked = new URLSearchParams(location.search).get('pace');
  if (asked !== null) $('pace').value = asked;
  await loadFaces();
  core = await loadCore((x, y, text) => picture.textOut(font, x, y, text));
  picture = new Picture($('picture'), core);
  chooser = new FontChooser($('font-chooser'));
  $('draw').addEventListener('click', () => run(draw));
  $('font').addEventListener('click', () => run(chooseFont));
  $('exit').addEventListener('click', exit);
  $('save').addEventListener('click', async () => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(await picture.toPngBlob());
    link.download = 'rotation.png';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });
  $('loading').hidden = true;
  $('program').hidden = false;
  $('draw').focus();
  setBusy(false);
}

start().catch((e) => {
  $('loading').textContent = `rotation could not start: ${e.message}`;
});
