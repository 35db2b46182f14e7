// "Compare and sweep", opened from "More": two methods of the core's table side by side
// in one view ("Compare"), split by a slider that the mouse, a finger and the
// arrow keys move, zoomed (1× to 16×, every pixel a sharp block) and panned
// together, the world origin marked; and the angle sweep: every method's
// missed, extra and double pixels from -180 to 180, computed by the core in
// workers (sweepworker.js), plotted by the core (the same
// drawing as rotation-render --plot), a click or Enter on the plot drawing at
// that angle. Both start from the last "Draw"'s picture before its scan.
import { download, pngOf } from './files.js';

const $ = (id) => document.getElementById(id);
const ZOOMS = [1, 2, 4, 8, 16];
const SWEEP_STEPS = [1, 2, 5, 15, 45];
// The sweep's workers at most: each a module of the core of its own.
const MOST_WORKERS = 4;
// Their rows are put together and plotted at most this often.
const MILLISECONDS_A_PLOT = 250;
// How near the split line (CSS pixels) a press takes hold of it.
const SPLIT_HOLD = 12;

// The core's calls for the lab, typed.
function labCalls(core) {
  const m = core.module;
  const text = (at) => m.UTF8ToString(at);
  return {
    methods: Array.from({ length: m._rotation_method_count() }, (_, i) => text(m._rotation_method_name(i))),
    // Method i's picture from the last Draw's picture before its scan, as
    // bytes laid out as core.pixels() (copied), or {error}.
    picture(slot, method) {
      const at = m._rotation_method_picture(slot, method);
      if (!at) return { error: text(m._rotation_lab_error()) };
      return { bytes: m.HEAPU8.slice(at, at + core.stride * core.size) };
    },
    origin: () => ({ x: m._rotation_world_origin_x(), y: m._rotation_world_origin_y() }),
    sweepStart: (range) => core.withText(range, (at) => m._rotation_sweep_start(at)) === 1,
    sweepError: () => text(m._rotation_lab_error()),
    sweepStep: () => m._rotation_sweep_step(),
    sweepCount: () => m._rotation_sweep_count(),
    sweepAngle: (i) => text(m._rotation_sweep_angle(i)),
    // The first angles' rows (CSV lines) as workers swept them: the angles
    // taken.
    sweepTake: (lines) => core.withText(lines, (at) => m._rotation_sweep_take(at)),
    sweepSvg: () => text(m._rotation_sweep_svg()),
    // The last Draw's picture before its scan (copied), or null.
    lastBefore() {
      const at = m._rotation_last_before();
      return at ? m.HEAPU8.slice(at, at + core.stride * core.size) : null;
    },
  };
}

// The core's bytes (blue, green, red, rows of `stride`) as a canvas.
function canvasOf(bytes, size, stride) {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = size;
  const ctx = canvas.getContext('2d');
  const image = ctx.createImageData(size, size);
  for (let y = 0; y < size; ++y)
    for (let x = 0; x < size; ++x) {
      const s = y * stride + 3 * x;
      const d = 4 * (y * size + x);
      image.data[d] = bytes[s + 2];
      image.data[d + 1] = bytes[s + 1];
      image.data[d + 2] = bytes[s];
      image.data[d + 3] = 255;
    }
  ctx.putImageData(image, 0, 0);
  return canvas;
}

export class CompareSweep {
  // `drawAt(text)`: puts the angle in the entry and draws.
  constructor(core, { drawAt }) {
    this.core = core;
    this.calls = labCalls(core);
    this.drawAt = drawAt;
    this.size = core.size;
    this.view = $('compare-view');
    this.zoom = 1;
    this.pan = { x: 0, y: 0 }; // the picture pixel at the view's top left
    this.split = this.size / 2; // across the view, in its CSS pixels
    this.halves = [null, null]; // the two methods' pictures, as canvases
    this.names = ['', ''];
    this.sweepDone = 0;
    this.cursor = 0; // the plot's angle, an index of the sweep's range
    // For anyone scripting the page (the browser test).
    this.state = { sweepMilliseconds: 0, splitMilliseconds: 0, sweepCsv: () => this.csv };
    this.csv = '';
    this.svg = '';
    this.workers = [];
    const { methods } = this.calls;
    for (const [id, chosen] of [['compare-left', 'forward'], ['compare-right', 'shear']]) {
      $(id).replaceChildren(...methods.map((name, i) => new Option(name, String(i), false, name === chosen)));
      $(id).addEventListener('change', () => this.refresh());
    }
    $('compare-zoom').replaceChildren(...ZOOMS.map((z) => new Option(`${z}×`, String(z), false, z === 1)));
    $('compare-zoom').addEventListener('change', () => this.zoomTo(Number($('compare-zoom').value)));
    $('sweep-step').replaceChildren(...SWEEP_STEPS.map((s) => new Option(`${s}°`, String(s), false, s === 5)));
    const slider = $('compare-split');
    slider.max = String(this.size);
    slider.value = String(this.split);
    slider.addEventListener('input', () => this.moveSplit(Number(slider.value)));
    this.wireView();
    $('compare-sweep-open').addEventListener('click', () => this.open());
    $('compare-sweep-close').addEventListener('click', () => this.close());
    $('sweep-start').addEventListener('click', () => this.sweep());
    for (const [k, id] of [[0, 'compare-svg'], [1, 'compare-1'], [2, 'compare-2'], [4, 'compare-4']])
      $(id).addEventListener('click', () => this.saveFigure(k));
    this.wirePlot();
  }

  get isOpen() { return !$('compare-sweep').hidden; }

  open() {
    $('compare-sweep').hidden = false;
    this.refresh();
    $('compare-sweep-title').scrollIntoView({ block: 'nearest' });
    $('compare-left').focus();
  }

  close() {
    $('compare-sweep').hidden = true;
    $('compare-sweep-open').focus();
  }

  // The picture changed (a Draw ended): the comparison follows it.
  changed() {
    if (this.isOpen) this.refresh();
  }

  // Both methods' pictures made again from the last Draw.
  refresh() {
    const note = [];
    for (const [slot, id] of [[0, 'compare-left'], [1, 'compare-right']]) {
      const method = Number($(id).value);
      const made = this.calls.picture(slot, method);
      this.names[slot] = this.calls.methods[method];
      if (made.error) {
        this.halves[slot] = null;
        note.push(made.error);
      } else {
        this.halves[slot] = canvasOf(made.bytes, this.size, this.core.stride);
      }
    }
    this.origin = this.calls.origin();
    $('compare-left-name').textContent = this.names[0];
    $('compare-right-name').textContent = this.names[1];
    $('compare-status').textContent = note.length ? note[0]
      : `${this.names[0]} on the left, ${this.names[1]} on the right. The cross marks the world origin, `
        + `pixel (${this.origin.x}, ${this.origin.y}), about which every method turns the picture.`;
    this.paint();
  }

  // The view's backing store: as many device pixels a CSS pixel as the
  // device has, whole, so that every picture pixel stays a sharp block.
  ratio() { return Math.max(1, Math.round(window.devicePixelRatio || 1)); }

  paint() {
    const k = this.ratio();
    const side = this.size * k;
    if (this.view.width !== side) this.view.width = this.view.height = side;
    const ctx = this.view.getContext('2d', { alpha: false });
    this.paintInto(ctx, k, false);
    this.placeMarks();
  }

  // The view at `k` device pixels a CSS pixel; with `marks`, the split line,
  // the origin and the names drawn in too (for a saved figure).
  paintInto(ctx, k, marks) {
    const side = this.size * k;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, side, side);
    ctx.imageSmoothingEnabled = false;
    const splitAt = Math.round(this.split * k);
    for (const [slot, left, width] of [[0, 0, splitAt], [1, splitAt, side - splitAt]]) {
      const half = this.halves[slot];
      if (!half || width <= 0) continue;
      ctx.save();
      ctx.beginPath();
      ctx.rect(left, 0, width, side);
      ctx.clip();
      ctx.setTransform(this.zoom * k, 0, 0, this.zoom * k, -this.pan.x * this.zoom * k, -this.pan.y * this.zoom * k);
      ctx.drawImage(half, 0, 0);
      ctx.restore();
    }
    if (!marks) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#000000';
    ctx.fillRect(splitAt - k, 0, 2 * k, side);
    const o = this.originInView();
    if (o) {
      ctx.strokeStyle = '#0072b2';
      ctx.lineWidth = 2 * k;
      ctx.beginPath();
      ctx.moveTo((o.x - 10) * k, o.y * k);
      ctx.lineTo((o.x + 10) * k, o.y * k);
      ctx.moveTo(o.x * k, (o.y - 10) * k);
      ctx.lineTo(o.x * k, (o.y + 10) * k);
      ctx.stroke();
    }
    ctx.font = `${12 * k}px "Liberation Sans", sans-serif`;
    ctx.fillStyle = '#000000';
    ctx.textBaseline = 'top';
    ctx.fillText(this.names[0], 4 * k, 4 * k);
    ctx.textAlign = 'right';
    ctx.fillText(this.names[1], side - 4 * k, 4 * k);
    ctx.textAlign = 'left';
  }

  // The world origin's pixel centre in the view's CSS pixels, or null when
  // it is out of the view.
  originInView() {
    if (!this.origin) return null;
    const x = (this.origin.x + 0.5 - this.pan.x) * this.zoom;
    const y = (this.origin.y + 0.5 - this.pan.y) * this.zoom;
    return x >= 0 && y >= 0 && x <= this.size && y <= this.size ? { x, y } : null;
  }

  placeMarks() {
    const scale = this.view.clientWidth / this.size || 1;
    $('compare-line').style.left = `${this.split * scale}px`;
    const o = this.originInView();
    $('compare-origin').hidden = !o;
    if (o) {
      $('compare-origin').style.left = `${o.x * scale}px`;
      $('compare-origin').style.top = `${o.y * scale}px`;
    }
    const slider = $('compare-split');
    if (Number(slider.value) !== this.split) slider.value = String(this.split);
    slider.setAttribute('aria-valuetext', `${Math.round(this.split / this.size * 100)}% ${this.names[0]}, the rest `
      + `${this.names[1]}`);
  }

  moveSplit(x) {
    const t = performance.now();
    this.split = Math.max(0, Math.min(this.size, Math.round(x)));
    this.paint();
    this.state.splitMilliseconds = performance.now() - t;
  }

  // Keeps the view inside the picture.
  clampPan() {
    const most = this.size - this.size / this.zoom;
    this.pan.x = Math.max(0, Math.min(most, this.pan.x));
    this.pan.y = Math.max(0, Math.min(most, this.pan.y));
  }

  // Zooms about the view's centre.
  zoomTo(z) {
    const centre = { x: this.pan.x + this.size / 2 / this.zoom, y: this.pan.y + this.size / 2 / this.zoom };
    this.zoom = z;
    this.pan = { x: Math.round(centre.x - this.size / 2 / z), y: Math.round(centre.y - this.size / 2 / z) };
    this.clampPan();
    $('compare-zoom').value = String(z);
    this.paint();
  }

  panBy(dx, dy) {
    this.pan.x += dx;
    this.pan.y += dy;
    this.clampPan();
    this.paint();
  }

  wireView() {
    const view = this.view;
    let hold = null; // {what: 'split' | 'pan', x, y, pan}
    const cssX = (e) => (e.clientX - view.getBoundingClientRect().left) * this.size / view.clientWidth;
    const cssY = (e) => (e.clientY - view.getBoundingClientRect().top) * this.size / view.clientHeight;
    view.addEventListener('pointerdown', (e) => {
      const x = cssX(e);
      const nearSplit = Math.abs(x - this.split) * view.clientWidth / this.size <= SPLIT_HOLD;
      hold = { what: nearSplit || this.zoom === 1 ? 'split' : 'pan', x, y: cssY(e), pan: { ...this.pan } };
      view.setPointerCapture(e.pointerId);
      if (hold.what === 'split') this.moveSplit(x);
      e.preventDefault();
    });
    view.addEventListener('pointermove', (e) => {
      if (!hold) return;
      if (hold.what === 'split') {
        this.moveSplit(cssX(e));
        return;
      }
      this.pan = { x: Math.round(hold.pan.x - (cssX(e) - hold.x) / this.zoom),
        y: Math.round(hold.pan.y - (cssY(e) - hold.y) / this.zoom) };
      this.clampPan();
      this.paint();
    });
    const release = () => { hold = null; };
    view.addEventListener('pointerup', release);
    view.addEventListener('pointercancel', release);
    // The keyboard: arrows pan (by a tenth of the view; with Shift the split
    // moves), + and - zoom.
    view.addEventListener('keydown', (e) => {
      const step = Math.max(1, Math.round(this.size / 10 / this.zoom));
      const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
      if (moves[e.key] && e.shiftKey && moves[e.key][0]) this.moveSplit(this.split + moves[e.key][0] * 10);
      else if (moves[e.key]) this.panBy(moves[e.key][0] * step, moves[e.key][1] * step);
      else if (e.key === '+' || e.key === '=') this.zoomTo(ZOOMS[Math.min(ZOOMS.length - 1, ZOOMS.indexOf(this.zoom) + 1)]);
      else if (e.key === '-') this.zoomTo(ZOOMS[Math.max(0, ZOOMS.indexOf(this.zoom) - 1)]);
      else return;
      e.preventDefault();
    });
  }

  async saveFigure(k) {
    const name = `rotation-compare-${this.names[0]}-${this.names[1]}`;
    if (k === 0) {
      download(new Blob([this.figureSvg()], { type: 'image/svg+xml' }), `${name}.svg`);
      return;
    }
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = this.size * k;
    this.paintInto(canvas.getContext('2d', { alpha: false }), k, true);
    download(await pngOf(canvas), `${name}${k > 1 ? `-${k}x` : ''}.png`);
  }

  // The comparison as SVG: each half the view's pixels (a PNG, drawn
  // without smoothing), the split line, the origin and the names as shapes
  // and text.
  figureSvg() {
    const side = this.size;
    const halves = [0, 1].map((slot) => {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = side;
      const ctx = canvas.getContext('2d', { alpha: false });
      const keep = this.split;
      this.split = slot === 0 ? side : 0;
      this.paintInto(ctx, 1, false);
      this.split = keep;
      return canvas.toDataURL('image/png');
    });
    const o = this.originInView();
    const esc = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;');
    return `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${side}" `
      + `height="${side}" viewBox="0 0 ${side} ${side}" font-family="Liberation Sans, sans-serif" font-size="12">\n`
      + `<defs><clipPath id="left"><rect width="${this.split}" height="${side}"/></clipPath>`
      + `<clipPath id="right"><rect x="${this.split}" width="${side - this.split}" height="${side}"/></clipPath></defs>\n`
      + `<image width="${side}" height="${side}" clip-path="url(#left)" image-rendering="pixelated" `
      + `style="image-rendering:pixelated" href="${halves[0]}"/>\n`
      + `<image width="${side}" height="${side}" clip-path="url(#right)" image-rendering="pixelated" `
      + `style="image-rendering:pixelated" href="${halves[1]}"/>\n`
      + `<line x1="${this.split}" y1="0" x2="${this.split}" y2="${side}" stroke="#000" stroke-width="2"/>\n`
      + (o ? `<path d="M${o.x - 10} ${o.y}h20M${o.x} ${o.y - 10}v20" stroke="#0072b2" stroke-width="2"/>\n` : '')
      + `<text x="4" y="16">${esc(this.names[0])}</text>\n`
      + `<text x="${side - 4}" y="16" text-anchor="end">${esc(this.names[1])}</text>\n</svg>\n`;
  }

  // The sweep.

  // Sweeps from -180 to 180 from the last Draw's picture before its scan,
  // in workers of their own (sweepworker.js), each taking every n-th angle;
  // their rows are put together here, in the range's order, for the core to
  // plot. A sweep asked for while one runs replaces it.
  sweep() {
    const step = Number($('sweep-step').value);
    const range = `-180:180:${step}`;
    if (!this.calls.sweepStart(range)) {
      $('sweep-status').textContent = this.calls.sweepError();
      return;
    }
    const before = this.calls.lastBefore();
    for (const w of this.workers) w.terminate();
    const count = this.calls.sweepCount();
    const n = Math.max(1, Math.min(MOST_WORKERS, navigator.hardwareConcurrency || 2, count));
    const parts = Array.from({ length: n }, () => []);
    this.sweepDone = 0;
    this.csv = '';
    this.cursor = Math.floor(count / 2);
    const started = performance.now();
    let merged = 0;
    let header = '';
    $('sweep-status').textContent = `Sweeping: 0 of ${count} angles`;
    const stop = (words) => {
      for (const w of this.workers) w.terminate();
      this.workers = [];
      $('sweep-status').textContent = words;
    };
    const heard = (k, data) => {
      if (data.error) {
        stop(data.error);
        return;
      }
      parts[k] = data.csv.split('\n').slice(1, 1 + data.done);
      header = data.csv.slice(0, data.csv.indexOf('\n') + 1);
      // Put together and plotted at most so often, and at the end.
      const all = parts.reduce((sum, p) => sum + p.length, 0);
      if (all < count && performance.now() - merged < MILLISECONDS_A_PLOT) return;
      merged = performance.now();
      // The angles done from the first on: angle i is worker i % n's
      // (i / n)-th.
      const rows = [];
      for (let i = 0; i < count && Math.floor(i / n) < parts[i % n].length; ++i) rows.push(parts[i % n][Math.floor(i / n)]);
      const lines = rows.join('\n');
      this.sweepDone = this.calls.sweepTake(lines);
      this.csv = `${header}${lines}\n`;
      this.svg = this.calls.sweepSvg();
      this.plot();
      if (this.sweepDone < count) {
        $('sweep-status').textContent = `Sweeping: ${this.sweepDone} of ${count} angles`;
        return;
      }
      this.state.sweepMilliseconds = performance.now() - started;
      stop(`Swept ${count} angles in ${(this.state.sweepMilliseconds / 1000).toFixed(1)} s. `
        + 'Click the plot, or choose an angle with the arrow keys and press Enter, to draw at it.');
    };
    this.workers = parts.map((_, k) => {
      const worker = new Worker(new URL('./sweepworker.js', import.meta.url), { type: 'module' });
      worker.onmessage = ({ data }) => heard(k, data);
      worker.onerror = (e) => stop(`The sweep stopped: ${e.message || 'its worker failed'}`);
      worker.postMessage({ range: `${this.calls.sweepAngle(k)}:180:${step * n}`, pixels: before });
      return worker;
    });
  }

  plot() {
    const box = $('sweep-plot');
    box.innerHTML = this.svg;
    box.hidden = false;
    const svg = box.querySelector('svg');
    svg.removeAttribute('width');
    svg.removeAttribute('height');
    svg.setAttribute('aria-hidden', 'true');
    this.placeCursor();
  }

  // The plot's cursor: a line at the chosen angle, and the slider's value.
  placeCursor() {
    const box = $('sweep-plot');
    const svg = box.querySelector('svg');
    if (!svg) return;
    const count = this.calls.sweepCount();
    const from = Number(svg.dataset.from);
    const to = Number(svg.dataset.to);
    const left = Number(svg.dataset.left);
    const right = Number(svg.dataset.right);
    const angle = this.calls.sweepAngle(this.cursor);
    const x = left + (count > 1 ? (Number(angle) - from) / (to - from) : 0) * (right - left);
    let line = svg.querySelector('#sweep-cursor');
    if (!line) {
      line = document.createElementNS('http://www.w3.org/2000/svg', 'line');
      line.id = 'sweep-cursor';
      line.setAttribute('stroke', '#000000');
      line.setAttribute('stroke-width', '1');
      line.setAttribute('y1', '40');
      line.setAttribute('y2', svg.viewBox.baseVal.height);
      svg.append(line);
    }
    line.setAttribute('x1', x);
    line.setAttribute('x2', x);
    box.setAttribute('aria-valuemin', String(from));
    box.setAttribute('aria-valuemax', String(to));
    box.setAttribute('aria-valuenow', angle);
    const lines = this.csv.split('\n');
    const row = lines[this.cursor + 1];
    const header = lines[0].split(',');
    let words = `${angle}°`;
    if (row && this.cursor < this.sweepDone) {
      const cells = row.split(',');
      words += ': ' + header.slice(1).map((h, i) => `${h} ${cells[i + 1]}`).join(', ');
    }
    box.setAttribute('aria-valuetext', words);
  }

  wirePlot() {
    const box = $('sweep-plot');
    box.addEventListener('keydown', (e) => {
      const count = this.calls.sweepCount();
      if (!count) return;
      const moves = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1, PageDown: -10, PageUp: 10 };
      if (moves[e.key] !== undefined) this.cursor = Math.max(0, Math.min(count - 1, this.cursor + moves[e.key]));
      else if (e.key === 'Home') this.cursor = 0;
      else if (e.key === 'End') this.cursor = count - 1;
      else if (e.key === 'Enter' || e.key === ' ') this.drawAt(this.calls.sweepAngle(this.cursor));
      else return;
      e.preventDefault();
      this.placeCursor();
    });
    box.addEventListener('click', (e) => {
      const svg = box.querySelector('svg');
      const count = this.calls.sweepCount();
      if (!svg || !count) return;
      const point = svg.createSVGPoint();
      point.x = e.clientX;
      point.y = e.clientY;
      const at = point.matrixTransform(svg.getScreenCTM().inverse());
      const left = Number(svg.dataset.left);
      const right = Number(svg.dataset.right);
      const t = Math.max(0, Math.min(1, (at.x - left) / (right - left)));
      this.cursor = Math.round(t * (count - 1));
      this.placeCursor();
      box.focus();
      this.drawAt(this.calls.sweepAngle(this.cursor));
    });
  }
}
