// The program in a page: the control panel ("Draw", "Font", "Exit", the
// entry α =) and the drawing window's picture, on the core in WebAssembly.
//
// "Draw" runs as on the desktop: the core converts the entry, clears the
// picture, lays the world window and has the text written (here by the
// browser's canvas), then scans row by row; the page shows the rows done as
// it goes. While a command runs, a click on "Draw" or "Font" waits and is
// handled once it is over, as the desktop holds input during a scan; "Exit"
// ends the program at once.
//
// Beyond the desktop: a pace, a picture of one's own instead of the text,
// the state in the address (lesson.js), "Save as PNG", a status line that
// says what happened, and the site kept for offline use (offline.js).
//
// After a "Draw", a click on a pixel of the picture explains it in a panel
// of its own (explain.js), as the program's explain window does; under
// "More" the picture can be shown by generation of copy (generations.js).
import { isolated } from './bidi.js';
import { loadCore } from './core.js';
import { ExplainPanel } from './explain.js';
import { download, fetchFile } from './files.js';
import { FontChooser } from './fontchooser.js';
import { ensure, labelFaces, loadFaceList } from './fonts.js';
import { GenerationView } from './generations.js';
import { FaultMarks } from './faultmarks.js';
import { linkQuery, readLink, startupFont } from './lesson.js';
import { CompareSweep } from './comparesweep.js';
import { MethodChooser } from './methods.js';
import { keepOffline, openedFromCopy } from './offline.js';
import { readPicture } from './ownpicture.js';
import { ScanBar } from './scanbar.js';
import { Picture } from './picture.js';
import { nextTurn } from './turns.js';

// Unpaced, the scan runs in parts of this many rows until this much time
// has gone, then the page shows them and lets the browser paint and take
// input before it goes on.
const ROWS_A_PART = 25;
const MILLISECONDS_A_TURN = 12;

const $ = (id) => document.getElementById(id);
const nextFrame = () => new Promise((done) => requestAnimationFrame(done));

let core, picture, chooser, explainPanel, generations, methods, faultMarks, compareSweep, bar;
let start; // the state the page starts in: {entry, pace, paceText, font, method, drawAtOnce}
let font; // the text font
let pace = 0; // seconds a scan takes; 0: as fast as it goes
let paceText = '0';
let own = null; // the user's picture ({name}) while "Draw" scans it
let running = false; // a command is running
let ended = false;
const held = []; // commands asked for while another ran, in order
let linkRow = null; // the row a link opens its lesson paused at, until the first Draw

// What the page has done, for anyone scripting it (the browser test reads
// the pictures from here): the picture shown just before the last scan (or
// at its error) and after it, as PNG data: URLs (kept as pixels, made PNG
// only when asked for), and the time the core's scan took.
const kept = { before: null, after: null };
const state = {
  draws: 0, // "Draw" commands finished, however they ended
  error: '', // the last error box's text, '' when the last Draw succeeded
  get beforeScan() { return kept.before ? picture.toPngUrl(kept.before) : ''; }, // PNG data: URL
  get afterScan() { return kept.after ? picture.toPngUrl(kept.after) : ''; },
  scanMilliseconds: 0, // the core's scan alone, no painting
  firstDrawDone: 0, // when the first Draw ended, in milliseconds from the page's start
  violations: [], // what the Content-Security-Policy blocked
  pictureNow: () => picture.toPngUrl(),
};
window.rotationPage = state;
document.addEventListener('securitypolicyviolation',
  (e) => state.violations.push(`${e.effectiveDirective}: ${e.blockedURI || 'inline'}`));

function setBusy(busy) {
  running = busy;
  document.documentElement.dataset.state = ended ? 'ended' : busy ? 'running' : 'idle';
}

// The status line: texts, and elements (a quoted text isolated, bidi.js).
const say = (...parts) => { $('status').replaceChildren(...parts); };

// The address follows every change, without a reload; `keepNote === true`:
// what a link's note says still holds (the scan paused or went on).
function updateLink(keepNote) {
  const now = { entry: $('angle').value, pace, paceText, font, method: methods.name,
    drawAtOnce: $('draw-at-once').checked, row: bar && bar.live && bar.paused ? bar.row : null };
  history.replaceState(history.state, '', `${location.pathname}${linkQuery(now, start, (f) => chooser.points(f))}`);
  if (keepNote !== true) $('link-note').hidden = true;
}

// The pace field as the program reads --pace; a refused value is shown
// beside the field and keeps the pace as it was. Empty is no pace, as an
// empty ROTATION_PACE is.
function readPaceField() {
  const field = $('pace');
  const text = field.value;
  const seconds = text === '' ? 0 : core.readPace(text);
  const refused = seconds === null;
  field.setAttribute('aria-invalid', String(refused));
  $('pace-error').textContent = refused ? core.paceError('pace', text) : '';
  if (!refused) {
    pace = seconds;
    paceText = text;
  }
  return !refused;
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

// What the status line says once a Draw is done: the angle the entry was
// read as, and why when that is not what it says; the entry and the file's
// name as quoted texts.
function doneText(entry) {
  const { degrees, isNumber } = core.angle();
  const angle = String(degrees);
  const read = isNumber ? [] : [' “', isolated(entry), `” is not a number as written, and was read as ${angle}.`];
  return ['Done: ', ...(own ? [isolated(own.name), ' '] : []), `drawn at α = ${angle}.`, ...read];
}

// What the status line says once "Stop" has ended a Draw: its row, and
// what was waiting behind it, dropped.
function stoppedText(dropped) {
  const waiting = dropped === 0 ? 'Nothing was waiting behind it.'
    : dropped === 1 ? 'The one command waiting behind it was dropped.'
      : `The ${dropped} commands waiting behind it were dropped.`;
  return [`Stopped after ${bar.rowText()}. ${waiting}`];
}

async function draw() {
  // A pace the program would refuse draws nothing, as `rotation --pace`
  // with it would not start.
  if (!readPaceField()) {
    say(`Not drawn: ${$('pace-error').textContent}`);
    $('extras').open = true;
    $('pace').focus();
    return;
  }
  if (!own) {
    try {
      await ensure(font);
    } catch (e) {
      say(`Not drawn: ${e.message}`);
      return;
    }
  }
  state.error = '';
  say('Drawing…');
  const entry = $('angle').value;
  const started = core.prepare(entry);
  picture.showAll();
  // The panel says that a Draw runs, or explains the picture it failed on.
  changed();
  if (!started) {
    kept.before = kept.after = picture.snapshot();
    state.error = core.error();
    say(`Error: ${state.error}`);
    await showError(state.error);
    return;
  }
  kept.before = picture.snapshot();
  const rows = core.size;
  const seconds = pace;
  let scanMs = 0;
  let ok = true;
  let begun = performance.now();
  bar.begin(linkRow);
  linkRow = null;
  // The text shows before the first row is read.
  await nextFrame();
  while (ok && core.rowsDone() < rows && !ended && !bar.stopped) {
    if (bar.paused) {
      ok = await bar.hold();
      // The pace goes on from the row the scan has got to.
      begun = performance.now() - core.rowsDone() / rows * seconds * 1000;
      continue;
    }
    const turnStart = performance.now();
    // A link's row is reached as fast as it goes, whatever the pace.
    if (seconds > 0 && bar.pauseAt === null) {
      // Row r (from 1) is due r x pace / rows seconds after the start.
      const due = Math.min(rows, Math.floor((turnStart - begun) / 1000 / seconds * rows));
      if (due > core.rowsDone()) {
        const t = performance.now();
        ok = core.scan(bar.limit(due - core.rowsDone()));
        scanMs += performance.now() - t;
      }
    } else {
      do {
        const t = performance.now();
        ok = core.scan(bar.limit(ROWS_A_PART));
        scanMs += performance.now() - t;
      } while (ok && core.rowsDone() < rows && bar.limit(1) && performance.now() - turnStart < MILLISECONDS_A_TURN);
    }
    picture.showChanged();
    bar.progress(seconds === 0);
    // Paced, the rows are due frame by frame; unpaced, as fast as it goes.
    if (ok && core.rowsDone() < rows && !bar.paused) await (seconds > 0 ? nextFrame() : nextTurn());
  }
  const stopped = bar.stopped && ok && !ended;
  if (stopped) core.stop();
  bar.end();
  updateLink(true);
  if (ended) return;
  state.scanMilliseconds = scanMs;
  kept.after = picture.snapshot();
  changed();
  if (stopped) {
    say(...stoppedText(held.splice(0).length));
    return;
  }
  if (!ok) {
    state.error = core.error();
    say(`Error: ${state.error}`);
    await showError(state.error);
    return;
  }
  say(...doneText(entry));
}

async function chooseFont() {
  const chosen = await chooser.choose(font);
  $('font').focus();
  if (!chosen) return;
  font = chosen;
  updateLink();
  // Fetched now, so that the next Draw need not wait for it.
  ensure(font).catch((e) => say(e.message));
}

async function openPicture(file) {
  let read;
  try {
    read = await readPicture(file, core);
  } catch (e) {
    say(isolated(file.name), `: ${e.message}`);
    return;
  }
  picture.setOwn(read.rgba);
  core.useOwn(true);
  changed();
  own = { name: file.name };
  $('text-again').hidden = false;
  $('picture').setAttribute('aria-label', `The picture: ${file.name}, which “Draw” turns, and its rotated copy`);
  say(isolated(file.name), `${read.note} “Draw” turns it; “Text again” goes back to the text.`);
}

function textAgain() {
  core.useOwn(false);
  own = null;
  $('text-again').hidden = true;
  $('open').focus();
  $('picture').setAttribute('aria-label', 'The picture: the text and its rotated copy');
  say('“Draw” writes the text again.');
}

function exit() {
  ended = true;
  core.stop();
  held.length = 0;
  bar.release();
  for (const d of document.querySelectorAll('dialog[open]')) d.close();
  $('program').hidden = true;
  $('ended').hidden = false;
  $('ended').focus();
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
    if (command === draw) compareSweep.changed();
    if (command === draw && ++state.draws === 1) state.firstDrawDone = performance.now();
  } finally {
    setBusy(false);
  }
  const next = held.shift();
  if (next) run(next);
}

async function copyLink() {
  try {
    await navigator.clipboard.writeText(location.href);
    say(`The link is copied: ${location.href}`);
  } catch (e) {
    say(`The link could not be copied (${e.message}); it is this page's address: ${location.href}`);
  }
}

// The picture changed (a Draw started or ended, a picture of one's own): the
// explain panel and the colouring by generation follow it.
function changed() {
  generations.update();
  faultMarks.update();
  explainPanel.refresh();
}

// The picture as shown, at `k` PNG pixels a picture pixel.
async function save(k) {
  download(await picture.toPngBlob(k), `rotation${generations.shown ? '-by-generation' : ''}${k > 1 ? `-${k}x` : ''}.png`);
}

function wire() {
  $('draw').addEventListener('click', () => run(draw));
  $('font').addEventListener('click', () => run(chooseFont));
  $('exit').addEventListener('click', exit);
  // Enter in the entry draws, as a form's default button would.
  $('angle').addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      run(draw);
    }
  });
  $('angle').addEventListener('input', updateLink);
  $('pace').addEventListener('input', () => {
    if (readPaceField()) updateLink();
  });
  $('draw-at-once').addEventListener('change', updateLink);
  for (const k of [1, 2, 4]) $(k > 1 ? `save-${k}` : 'save').addEventListener('click', () => save(k));
  $('save-svg').addEventListener('click', () =>
    download(picture.toSvg(), `rotation${generations.shown ? '-by-generation' : ''}.svg`));
  $('copy-link').addEventListener('click', copyLink);
  $('open').addEventListener('click', () => $('open-file').click());
  $('open-file').addEventListener('change', () => {
    const file = $('open-file').files[0];
    $('open-file').value = '';
    if (file) run(() => openPicture(file));
  });
  $('text-again').addEventListener('click', () => run(textAgain));
  // A picture dropped on the drawing window.
  const drawing = $('drawing');
  drawing.addEventListener('dragover', (e) => {
    if (![...e.dataTransfer.types].includes('Files')) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    drawing.classList.add('dropping');
  });
  drawing.addEventListener('dragleave', () => drawing.classList.remove('dropping'));
  drawing.addEventListener('drop', (e) => {
    drawing.classList.remove('dropping');
    const file = e.dataTransfer.files[0];
    if (!file) return;
    e.preventDefault();
    run(() => openPicture(file));
  });
  // "Install" where the browser offers it.
  let offer = null;
  addEventListener('beforeinstallprompt', (e) => {
    e.preventDefault();
    offer = e;
    $('install').hidden = false;
  });
  $('install').addEventListener('click', async () => {
    if (!offer) return;
    offer.prompt();
    await offer.userChoice;
    offer = null;
    $('install').hidden = true;
  });
}

async function startPage() {
  // The core loads while the page reads what it shares with the program and
  // fetches the fonts it starts with.
  const coreLoaded = loadCore((x, y, text) => picture.textOut(font, x, y, text));
  const [c] = await Promise.all([fetchFile('constants.json').then((r) => r.json()), loadFaceList()]);
  start = { entry: c.startEntry, pace: 0, paceText: '0', font: startupFont(c.startupFont), method: c.methods[0].name,
    drawAtOnce: false };
  const faces = Promise.all([start.font, ...labelFaces()].map(ensure));
  faces.catch(() => {}); // reported where it is awaited, below
  core = { ...(await coreLoaded), constants: c };
  $('panel-title').textContent = c.controlPanelTitle;
  $('drawing-title').textContent = c.drawingWindowTitle;
  $('picture').setAttribute('aria-label', 'The picture: the text and its rotated copy');
  const { state: lesson, problems } = readLink(location.search, start, core);
  font = lesson.font;
  pace = lesson.pace;
  paceText = lesson.paceText;
  $('angle').value = lesson.entry;
  $('pace').value = paceText;
  $('draw-at-once').checked = lesson.drawAtOnce;
  $('link-problems').replaceChildren(...problems.map((p) => Object.assign(document.createElement('li'),
    { textContent: p })));
  $('link-note').hidden = problems.length === 0;
  // The text's face and the labels' before anything shows.
  await Promise.all([faces, ensure(font)]);

  picture = new Picture($('picture'), core);
  chooser = new FontChooser($('font-chooser'), core);
  explainPanel = new ExplainPanel(core, c);
  generations = new GenerationView(core, picture, c.colourByGeneration);
  bar = new ScanBar(core, picture, {
    say,
    showRow: (row) => {
      if (!core.showRow(row)) return false;
      picture.showChanged();
      return true;
    },
    paused: () => {
      updateLink(true);
      explainPanel.refresh();
    },
    changed,
  });
  linkRow = lesson.row;
  // The panel explains the picture as it is shown: its views and words follow
  // the colouring.
  explainPanel.colouring = () => generations.shown;
  $('by-generation').addEventListener('change', () => explainPanel.refresh());
  methods = new MethodChooser(core, c.methods, updateLink);
  methods.name = lesson.method;
  if (lesson.method !== start.method) $('lab').open = true;
  faultMarks = new FaultMarks(core, picture, explainPanel, c, () => generations.update());
  // For whoever scripts the page: the faults of the last Draw as counted.
  Object.defineProperty(state, 'faults', { get: () => faultMarks.faults });
  Object.defineProperty(state, 'faultsMs', { get: () => faultMarks.countMilliseconds });
  compareSweep = new CompareSweep(core, { drawAt: (text) => { $('angle').value = text; updateLink(); run(draw); } });
  state.compareSweep = compareSweep.state;
  wire();
  $('loading').hidden = true;
  $('program').hidden = false;
  picture.fit();
  $('draw').focus();
  setBusy(false);
  // Opened from the copy kept for offline use: said until something else is.
  openedFromCopy().then((copy) => {
    if (copy && !$('status').textContent) say(copy);
  });
  // Kept for offline use once the page has done what its link asks: the
  // copy's downloads take nothing from that.
  (lesson.drawAtOnce || lesson.row !== null ? run(draw) : Promise.resolve()).then(keepOffline);
}

startPage().catch((e) => {
  $('loading').textContent = `rotation could not start: ${e.message}`;
});
