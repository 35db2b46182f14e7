// The lab's faults, on the screen only: after a "Draw", the pixels its method
// missed, the extra ones and those it wrote more than once, each kind marked
// over the picture in the program's colours (constants.json's "faultMarks")
// and a shape of its own, both named beside its check box, "Previous fault" / "Next fault"
// walking the marked pixels in scan order and explaining each, the round
// trip shown in place of the picture, and the faults table of every method
// on the same picture and angle. The picture's bytes, and so the next
// "Draw", stay as they are.
import { nextTurn } from './turns.js';

const $ = (id) => document.getElementById(id);
// A mark is at least this many CSS pixels across, so that a hole of one
// pixel is found at a glance; at a larger scale it fills its pixel.
const SMALLEST_MARK = 5;
// The table's columns: the faults' names in the core's JSON, and their heads.
// Each kind's shape, so that no mark needs its colour to be told apart.
const SHAPES = { missed: ['square', 'square outline'], extra: ['cross', 'diagonal cross'], twice: ['dot', 'dot'] };
const COLUMNS = [['missed', 'missed'], ['extra', 'extra'], ['twice', 'twice'], ['lost', 'lost'],
  ['tripLost', 'round trip lost'], ['tripAdded', 'round trip added']];

// A mark of `shape` centred at (x, y), `side` across.
function drawMark(ctx, shape, x, y, side) {
  const h = side / 2;
  ctx.beginPath();
  if (shape === 'square') {
    const w = Math.max(1, Math.round(side / 5));
    ctx.lineWidth = w;
    ctx.strokeRect(x - h + w / 2, y - h + w / 2, side - w, side - w);
    return;
  }
  if (shape === 'cross') {
    ctx.lineWidth = Math.max(1, side / 5);
    ctx.moveTo(x - h, y - h);
    ctx.lineTo(x + h, y + h);
    ctx.moveTo(x + h, y - h);
    ctx.lineTo(x - h, y + h);
    ctx.stroke();
    return;
  }
  // edged, to stand out on white as on the copy's dark red
  ctx.arc(x, y, h * 0.7, 0, 2 * Math.PI);
  ctx.fill();
  ctx.lineWidth = Math.max(1, side / 10);
  ctx.strokeStyle = '#000';
  ctx.stroke();
}

export class FaultMarks {
  // `explainPanel` explains a walked-to pixel; `showPicture()` puts the
  // picture (or the picture by generation) back on the screen.
  constructor(core, picture, explainPanel, constants, showPicture) {
    this.core = core;
    this.picture = picture;
    this.explainPanel = explainPanel;
    this.showPicture = showPicture;
    this.marks = constants.faultMarks;
    this.methods = constants.methods;
    this.size = core.size;
    this.faults = null; // of the last finished "Draw", once counted
    this.walk = []; // the marked pixels, in scan order
    this.overlay = $('fault-overlay');
    this.ctx = this.overlay.getContext('2d');
    this.lab = $('lab');
    this.boxes = this.marks.map((m) => this.markBox(m));
    $('round-trip-legend').textContent = constants.roundTripLegend;
    $('marks-legend').textContent = constants.markFaults;
    $('next-fault').textContent = constants.nextFault;
    $('previous-fault').textContent = constants.previousFault;
    $('next-fault').addEventListener('click', () => this.step(1));
    $('previous-fault').addEventListener('click', () => this.step(-1));
    // A pixel clicked or keyed to and explained: the walk goes on from it.
    for (const type of ['click', 'keyup']) picture.canvas.addEventListener(type, () => this.sayPlace());
    $('round-trip').addEventListener('change', () => this.showRoundTrip());
    this.lab.addEventListener('toggle', () => this.update());
    new ResizeObserver(() => this.paint()).observe(picture.canvas);
    addEventListener('resize', () => this.paint());
    this.update();
  }

  // A kind's check box, its mark (drawn as on the picture) and its words.
  markBox(mark) {
    const item = document.createElement('li');
    const label = document.createElement('label');
    label.className = 'check';
    const box = Object.assign(document.createElement('input'), { type: 'checkbox', id: `mark-${mark.key}` });
    box.addEventListener('change', () => this.marksChanged());
    const swatch = Object.assign(document.createElement('canvas'), { width: 14, height: 14 });
    swatch.setAttribute('aria-hidden', 'true');
    const ctx = swatch.getContext('2d');
    ctx.strokeStyle = ctx.fillStyle = mark.colour;
    drawMark(ctx, SHAPES[mark.key][0], 7, 7, 12);
    const words = Object.assign(document.createElement('span'), { id: `mark-${mark.key}-words`,
      textContent: mark.meaning });
    label.append(box, swatch, words);
    const legend = Object.assign(document.createElement('span'), { className: 'mark-legend',
      textContent: `${mark.colourName} ${SHAPES[mark.key][1]}` });
    item.append(label, legend);
    $('mark-list').append(item);
    return box;
  }

  // The faults are counted when they are asked for: the lab open, or a mark
  // on; once the picture is on the screen (the count takes a few tenths of
  // a second). A "Draw" started or ended, a picture of one's own: the marks
  // follow.
  update() {
    this.faults = null;
    const asked = this.asked = {};
    this.show();
    if (!(this.lab.open || this.boxes.some((b) => b.checked) || $('round-trip').checked)) return;
    $('fault-at').textContent = 'Counting the faults…';
    requestAnimationFrame(() => nextTurn().then(() => {
      if (this.asked !== asked) return;
      const t = performance.now();
      const counted = this.core.faults();
      this.countMilliseconds = performance.now() - t;
      this.faults = counted && !counted.error ? counted : null;
      $('fault-error').textContent = counted && counted.error ? counted.error : '';
      this.show();
    }));
  }

  show() {
    this.marks.forEach((m) => {
      $(`mark-${m.key}-words`).textContent = this.faults ? `${m.meaning}: ${this.faults[m.key]}` : m.meaning;
    });
    this.marksChanged();
    this.showRoundTrip();
    this.countTable();
  }

  // The marks shown, and the walk over them, anew.
  marksChanged() {
    const chosen = new Set();
    if (this.faults)
      this.marks.forEach((m, i) => {
        if (this.boxes[i].checked) for (const p of this.faults.marks[m.key]) chosen.add(p);
      });
    this.walk = [...chosen].sort((a, b) => a - b);
    this.sayPlace();
    this.paint();
  }

  paint() {
    const on = this.faults && this.boxes.some((b) => b.checked);
    this.overlay.hidden = !on;
    if (!on) return;
    const canvas = this.picture.canvas;
    const ratio = window.devicePixelRatio || 1;
    const css = canvas.getBoundingClientRect().width;
    const side = Math.round(css * ratio);
    if (this.overlay.width !== side) this.overlay.width = this.overlay.height = side;
    Object.assign(this.overlay.style, { width: `${css}px`, height: `${css}px`, left: `${canvas.offsetLeft}px`,
      top: `${canvas.offsetTop}px` });
    const ctx = this.ctx;
    ctx.clearRect(0, 0, side, side);
    const k = side / this.size; // device pixels a picture pixel
    const across = Math.max(SMALLEST_MARK * ratio, k);
    this.marks.forEach((m, i) => {
      if (!this.boxes[i].checked) return;
      ctx.strokeStyle = ctx.fillStyle = m.colour;
      for (const p of this.faults.marks[m.key])
        drawMark(ctx, SHAPES[m.key][0], (p % this.size + 0.5) * k, (Math.floor(p / this.size) + 0.5) * k, across);
    });
  }

  // The walk: the next (+1) or previous (-1) marked pixel in scan order from
  // the pixel explained last (walked, clicked or keyed to), explained.
  step(by) {
    const to = this.stepFrom(by);
    if (to < 0) return;
    const p = this.walk[to];
    this.explainPanel.moveCursor({ x: p % this.size, y: Math.floor(p / this.size) });
    this.explainPanel.explain();
    this.sayPlace();
  }

  // The walk's place of the next or previous marked pixel, or -1.
  stepFrom(by) {
    const e = this.explainPanel.explained;
    const from = e ? e.y * this.size + e.x : -1;
    if (by > 0) return this.walk.findIndex((p) => p > from);
    let i = this.walk.length;
    while (--i >= 0 && this.walk[i] >= from);
    return i;
  }

  sayPlace() {
    const n = this.walk.length;
    const e = this.explainPanel.explained;
    const at = e ? this.walk.indexOf(e.y * this.size + e.x) : -1;
    $('previous-fault').disabled = this.stepFrom(-1) < 0;
    $('next-fault').disabled = this.stepFrom(1) < 0;
    let said = '';
    if (!this.faults) said = 'The faults are marked after a “Draw” that finished.';
    else if (n === 0) said = this.boxes.some((b) => b.checked) ? 'No marked pixel.' : 'No fault is marked.';
    else if (at >= 0) said = `Marked pixel ${at + 1} of ${n}: (${e.x}, ${e.y}).`;
    else if (e) said = `${n} marked pixels: “Next fault” goes on from (${e.x}, ${e.y}).`;
    else said = `${n} marked pixels: “Next fault” goes to the first.`;
    $('fault-at').textContent = said;
  }

  // The round trip in place of the picture, on the screen only.
  showRoundTrip() {
    const pixels = $('round-trip').checked && this.faults ? this.core.roundTripPixels() : null;
    $('round-trip-legend').hidden = !pixels;
    if (pixels) this.picture.showInstead(pixels);
    else this.showPicture();
    this.showingRoundTrip = Boolean(pixels);
  }

  // The faults table of every method, a row at a time, so that the page
  // answers between them; while the lab is open.
  async countTable() {
    const body = $('faults-table').tBodies[0];
    body.replaceChildren();
    $('faults-window').hidden = !this.lab.open;
    $('faults-table-note').textContent = this.faults ? '' : 'The table is counted after a “Draw” that finished.';
    if (!this.faults || !this.lab.open) return;
    const asked = this.faults;
    $('faults-table-note').textContent = 'Counting…';
    for (let i = 0; i < this.methods.length; ++i) {
      await nextTurn();
      if (this.faults !== asked || !this.lab.open) return;
      const row = this.core.faultsOf(i);
      const tr = document.createElement('tr');
      const head = Object.assign(document.createElement('th'), { scope: 'row', textContent: this.methods[i].name });
      tr.append(head, ...COLUMNS.map(([key]) => Object.assign(document.createElement('td'),
        { textContent: row && !row.error ? String(row[key]) : '–' })));
      if (this.methods[i].name === asked.method) tr.className = 'chosen';
      body.append(tr);
    }
    $('faults-table-note').textContent = '';
  }
}
