// The explain panel: after a "Draw", a click (a tap) on a pixel of the
// picture, or Enter at the cursor that the arrow keys move over it, says why
// that pixel is what it is: the core's words, the two magnified views drawn
// from the core's numbers (the pixel with the rotated points around it, and
// where it came from), what their marks mean, and the totals of the scan.
// A panel of its own beside the drawing window (below it on a narrow
// screen), opened by the user; the picture and the commands stay as they
// are.
import { download, pngOf } from './files.js';
import { ensure } from './fonts.js';
import { nextTurn } from './turns.js';

// The views' cells, in CSS pixels.
const CELL = 16;
// Shift and an arrow key move the cursor this far.
const LONG_STEP = 10;
// The totals are counted in parts of this many rows until this much time
// has gone, then the browser has its turn (a click, a key, a paint).
const ROWS_A_PART = 10;
const MILLISECONDS_A_TURN = 12;
// The face of the words, for the numbers to line up.
const WORDS_FONT = { face: 'Liberation Mono', bold: false, italic: false };

const $ = (id) => document.getElementById(id);

// The reader's choice of layers, kept by the browser between visits (where
// it keeps nothing, for this visit only).
const LAYERS_KEY = 'rotation-explain-layers';
function storedLayers() {
  try {
    const kept = JSON.parse(localStorage.getItem(LAYERS_KEY) || '{}');
    return { numbers: kept.numbers === true, bits: kept.bits === true };
  } catch {
    return { numbers: false, bits: false };
  }
}
function storeLayers(layers) {
  try {
    localStorage.setItem(LAYERS_KEY, JSON.stringify(layers));
  } catch {
    // a browser that keeps nothing: the choice holds until the page closes
  }
}

export class ExplainPanel {
  // `core`: the bindings (core.js); `constants`: constants.json.
  constructor(core, constants) {
    this.core = core;
    this.style = constants.viewStyle;
    this.layout = constants.figureLayout;
    this.nothingDrawn = constants.nothingDrawnYet;
    this.running = constants.drawRunning;
    this.undrawn = constants.pictureNotDrawnYet;
    this.side = core.viewSide;
    this.size = core.size;
    this.panel = $('explain');
    this.canvas = $('picture');
    this.cursor = $('cursor');
    this.sourceMark = $('source-mark');
    this.pixel = { x: this.size >> 1, y: this.size >> 1 }; // the cursor
    this.explained = null; // the pixel the panel explains, and where it came from
    this.focused = false;
    $('explain-title').textContent = constants.explainTitle;
    this.numbersBelow = `\n${constants.numbersHeading}\n`;
    $('show-numbers-label').textContent = constants.showNumbers;
    $('show-bits-label').textContent = constants.showBits;
    // The layers below the reason, as the reader last asked for them.
    this.layers = storedLayers();
    // Whether the picture is shown coloured by generation (main.js tells).
    this.colouring = () => false;
    $('show-numbers').checked = this.layers.numbers;
    $('show-bits').checked = this.layers.bits;
    for (const id of ['show-numbers', 'show-bits'])
      $(id).addEventListener('change', () => {
        this.layers = { numbers: $('show-numbers').checked, bits: $('show-bits').checked };
        storeLayers(this.layers);
        this.refresh();
      });
    for (const mark of [this.cursor, this.sourceMark]) mark.style.borderColor = this.style.frame;
    this.paintLegendMarks();
    this.wire();
    this.moveCursor(this.pixel);
    // Fetched now, so that the words need not wait for it; until it is
    // there they show in the browser's monospace face.
    ensure(WORDS_FONT).catch(() => {});
  }

  wire() {
    const canvas = this.canvas;
    // Where the pointer went down, to the fraction of a CSS pixel: a click
    // has whole CSS pixels only, coarser than the picture's pixels on a
    // screen that shows more than one in a CSS pixel.
    let down = null;
    canvas.addEventListener('pointerdown', (e) => { down = e.isPrimary ? this.pixelAt(e) : null; });
    canvas.addEventListener('click', (e) => {
      this.moveCursor(down || this.pixelAt(e));
      down = null;
      this.explain();
    });
    canvas.addEventListener('keydown', (e) => this.key(e));
    canvas.addEventListener('focus', () => { this.focused = true; this.showMarks(); });
    canvas.addEventListener('blur', () => { this.focused = false; this.showMarks(); });
    this.panel.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') this.close();
    });
    $('explain-close').addEventListener('click', () => this.close());
    $('figure-svg').addEventListener('click', () => this.saveFigure(0));
    for (const k of [1, 2, 4]) $(`figure-${k}`).addEventListener('click', () => this.saveFigure(k));
    // The marks follow the picture when it moves or grows.
    addEventListener('resize', () => this.showMarks());
    new ResizeObserver(() => this.showMarks()).observe(canvas);
  }

  // The picture's pixel under a pointer event.
  pixelAt(e) {
    const r = this.canvas.getBoundingClientRect();
    const at = (v, start, extent) => Math.min(this.size - 1,
      Math.max(0, Math.floor((v - start) * this.size / extent)));
    return { x: at(e.clientX, r.left, r.width), y: at(e.clientY, r.top, r.height) };
  }

  key(e) {
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (e.key in steps) {
      e.preventDefault();
      const [dx, dy] = steps[e.key].map((v) => v * (e.shiftKey ? LONG_STEP : 1));
      const clamp = (v) => Math.min(this.size - 1, Math.max(0, v));
      this.moveCursor({ x: clamp(this.pixel.x + dx), y: clamp(this.pixel.y + dy) });
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      this.explain();
    } else if (e.key === 'Escape') {
      this.close();
    }
  }

  moveCursor(pixel) {
    this.pixel = pixel;
    $('cursor-text').textContent = `The cursor is on pixel (${pixel.x}, ${pixel.y}): the arrow keys move it `
      + `(with Shift by ${LONG_STEP}), Enter explains it.`;
    this.showMarks();
  }

  // The cursor on the picture while the picture has the focus or the panel
  // is open; with the panel open, a dashed frame on where the explained
  // pixel came from.
  showMarks() {
    const open = !this.panel.hidden;
    const k = this.canvas.getBoundingClientRect().width / this.size; // CSS pixels a picture pixel
    const place = (mark, p, shown) => {
      mark.hidden = !shown;
      if (!shown) return;
      // Around the pixel, with room between: seen at any scale.
      const side = Math.max(k, 1) + 12;
      mark.style.width = mark.style.height = `${side}px`;
      mark.style.left = `${this.canvas.offsetLeft + (p.x + 0.5) * k - side / 2}px`;
      mark.style.top = `${this.canvas.offsetTop + (p.y + 0.5) * k - side / 2}px`;
    };
    place(this.cursor, this.pixel, open || this.focused);
    const source = this.explained && this.explained.source;
    const here = this.explained && this.explained.x === this.pixel.x && this.explained.y === this.pixel.y;
    place(this.sourceMark, source, Boolean(open && here && source));
  }

  // Explains the pixel at the cursor, opening the panel.
  explain() {
    this.explained = { ...this.pixel, source: null };
    this.panel.hidden = false;
    this.refresh();
  }

  // Says anew what the panel says, after anything changed the picture (a
  // "Draw" starts or ends, a picture of one's own).
  refresh() {
    if (this.panel.hidden || !this.explained) return;
    const { x, y } = this.explained;
    const said = this.core.explain(x, y, { ...this.layers, byGeneration: this.colouring() });
    const blank = said.state !== 'explained';
    const notes = { nothing: this.nothingDrawn, running: this.running, undrawn: this.undrawn };
    $('explain-heading').textContent = blank ? notes[said.state] : said.heading;
    // The reason in a face for reading, the numbers below it in columns.
    const words = blank ? '' : said.words;
    const below = words.indexOf(this.numbersBelow);
    $('explain-reason').textContent = below < 0 ? words : words.slice(0, below);
    $('explain-numbers').textContent = below < 0 ? '' : words.slice(below);
    $('explain-numbers').hidden = below < 0;
    // A method without copies to follow is explained in words alone.
    const noViews = blank || !said.views.some(Boolean);
    $('explain-views').hidden = noViews;
    $('explain-legend').hidden = noViews;
    $('figure-save').hidden = noViews;
    $('explain-layers').hidden = !blank && noViews; // the words have no layers then
    this.said = said;
    $('explain-totals').textContent = '';
    this.explained.source = null;
    if (!blank) {
      said.views.forEach((view, i) => this.paintView(i, view));
      this.explained.source = said.views[1] && said.views[1].centre;
      this.showLegend(said.legend, Boolean(said.views[1] && said.views[1].cross));
      // The totals count the holes, turning every pixel back: once the
      // explanation is on the screen, in parts.
      const asked = this.explained;
      const count = this.count = {};
      requestAnimationFrame(() => this.countTotals(asked, count));
    }
    this.showMarks();
  }

  // The totals below the explanation of `asked`, unless another pixel is
  // explained meanwhile (which takes the count on), the panel says anew what
  // it says (a count of its own), or the panel closes.
  async countTotals(asked, count) {
    for (;;) {
      await nextTurn();
      if (this.explained !== asked || this.count !== count || this.panel.hidden) return;
      const start = performance.now();
      let totals;
      do totals = this.core.totals(ROWS_A_PART);
      while (!totals && performance.now() - start < MILLISECONDS_A_TURN);
      if (totals) {
        $('explain-totals').textContent = totals;
        return;
      }
    }
  }

  close() {
    if (this.panel.hidden) return;
    this.panel.hidden = true;
    this.showMarks();
    this.canvas.focus();
  }

  // A view: its caption, and the cells, grid, dots, cross and frame.
  paintView(i, view) {
    $(`view-caption-${i}`).textContent = view ? view.caption : '';
    $(`view-${i}`).parentElement.hidden = !view;
    if (view) this.drawView(this.viewContext($(`view-${i}`), this.side * CELL + 1), view, CELL);
  }

  // A view's cells of `cell` CSS pixels from (0, 0) on.
  drawView(ctx, view, cell) {
    const s = this.style;
    const side = this.side;
    const radius = side >> 1;
    for (let j = 0; j < side; ++j)
      for (let k = 0; k < side; ++k) {
        const [colour, nearlyWhite] = view.cells[j * side + k];
        ctx.fillStyle = colour;
        ctx.fillRect(k * cell, j * cell, cell, cell);
        // Not white, though it looks so: hatched, as the scan sees ink there.
        if (nearlyWhite) this.hatch(ctx, k * cell, j * cell, cell);
      }
    ctx.strokeStyle = s.grid;
    ctx.lineWidth = 1;
    ctx.beginPath();
    for (let k = 0; k <= side; ++k) {
      ctx.moveTo(k * cell + 0.5, 0);
      ctx.lineTo(k * cell + 0.5, side * cell + 1);
      ctx.moveTo(0, k * cell + 0.5);
      ctx.lineTo(side * cell + 1, k * cell + 0.5);
    }
    ctx.stroke();

    ctx.save();
    ctx.beginPath();
    ctx.rect(0, 0, side * cell + 1, side * cell + 1);
    ctx.clip();
    // The frame first: the dots (in the core's order, the larger last) and
    // the cross over it, none of them covered; their places are in cells.
    this.frame(ctx, radius * cell, radius * cell, cell);
    for (const d of view.dots) this.dot(ctx, d.x * cell, d.y * cell, d.marked, cell);
    if (view.cross) this.cross(ctx, view.cross.x * cell, view.cross.y * cell, cell * s.crossArm);
    ctx.restore();
  }

  // The frame around a cell of `side` at (x, y): its edge, then the frame
  // over it, to stand out on any colour; both wholly outside the cell, so
  // that its colour shows whole (a stroke is centred on its outline).
  frame(ctx, x, y, side) {
    const s = this.style;
    const out = (s.frameWidth + 2) / 2;
    for (const [colour, width] of [[s.frameEdge, s.frameWidth + 2], [s.frame, s.frameWidth]]) {
      ctx.strokeStyle = colour;
      ctx.lineWidth = width;
      ctx.strokeRect(x - out, y - out, side + 2 * out, side + 2 * out);
    }
  }

  // A canvas `css` CSS pixels square, sharp at the device's pixels, cleared.
  viewContext(canvas, css) {
    const ratio = devicePixelRatio || 1;
    canvas.width = canvas.height = Math.round(css * ratio);
    canvas.style.width = canvas.style.height = `${css}px`;
    const ctx = canvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, css, css);
    return ctx;
  }

  dot(ctx, x, y, marked, cell = CELL) {
    const s = this.style;
    ctx.beginPath();
    ctx.arc(x, y, cell * (marked ? s.markedDotRadius : s.dotRadius), 0, 2 * Math.PI);
    ctx.fillStyle = marked ? s.markedDot : s.dot;
    ctx.fill();
    ctx.strokeStyle = marked ? s.markedDotEdge : s.dotEdge;
    ctx.lineWidth = marked ? s.markedDotEdgeWidth : s.dotEdgeWidth;
    ctx.stroke();
  }

  cross(ctx, x, y, arm) {
    ctx.strokeStyle = this.style.cross;
    ctx.lineWidth = this.style.crossWidth;
    ctx.beginPath();
    ctx.moveTo(x - arm, y - arm);
    ctx.lineTo(x + arm, y + arm);
    ctx.moveTo(x - arm, y + arm);
    ctx.lineTo(x + arm, y - arm);
    ctx.stroke();
  }

  hatch(ctx, x, y, side) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, side, side);
    ctx.clip();
    ctx.strokeStyle = this.style.hatch;
    ctx.lineWidth = 1;
    ctx.beginPath();
    for (let d = 0; d <= 2 * side; d += 4) {
      ctx.moveTo(x + d - side, y + side);
      ctx.lineTo(x + d, y);
    }
    ctx.stroke();
    ctx.restore();
  }

  // The figure of the pixel explained, as shown (by generation or not):
  // the core's SVG (k 0), or painted here as PNG at k PNG pixels a pixel of
  // the figure, laid out as the SVG.
  async saveFigure(k) {
    const said = this.said;
    if (!said || said.state !== 'explained') return;
    const painted = this.colouring();
    const { x, y } = this.explained;
    const name = `rotation-pixel-${x}-${y}-at-${this.core.angle().degrees}${painted ? '-by-generation' : ''}`;
    if (!k) {
      download(new Blob([this.core.explainSvg()], { type: 'image/svg+xml' }), `${name}.svg`);
      return;
    }
    const f = this.layout;
    const side = this.side * f.cell;
    const width = 2 * f.margin + 2 * side + f.gap;
    const canvas = document.createElement('canvas');
    canvas.width = width * k;
    canvas.height = (2 * f.margin + f.caption + side + f.legend) * k;
    const ctx = canvas.getContext('2d');
    ctx.scale(k, k);
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, canvas.height / k);
    ctx.font = `${f.textSize}px "Liberation Sans", sans-serif`;
    const text = (words, left, top) => { ctx.fillStyle = '#000'; ctx.fillText(words, left, top); };
    const right = f.margin + side + f.gap;
    said.views.forEach((view, i) => {
      if (!view) return;
      text(view.caption, f.margin + i * (side + f.gap), f.margin + f.textSize);
      ctx.save();
      ctx.translate(f.margin + i * (side + f.gap), f.margin + f.caption);
      this.drawView(ctx, view, f.cell);
      ctx.restore();
    });
    // The legend, as the SVG lays it out.
    const top = f.margin + f.caption + side + 12;
    const words = (left, line, what) => text(said.legend[what], left + 22, top + line * f.legendLine + 13);
    this.dot(ctx, f.margin + 8, top + 8, false, f.cell);
    words(f.margin, 0, 'dot');
    this.dot(ctx, f.margin + 8, top + f.legendLine + 8, true, f.cell);
    words(f.margin, 1, 'markedDot');
    this.frame(ctx, right + 3, top + 3, 10);
    words(right, 0, 'frame');
    this.hatch(ctx, f.margin + 2, top + 2 * f.legendLine + 2, 12);
    words(f.margin, 2, 'nearlyWhite');
    if (said.views[1] && said.views[1].cross) {
      this.cross(ctx, right + 8, top + f.legendLine + 8, 6);
      words(right, 1, 'cross');
    }
    download(await pngOf(canvas), `${name}${k > 1 ? `-${k}x` : ''}.png`);
  }

  // The legend's marks, drawn as the views draw them.
  paintLegendMarks() {
    const mark = (id, paint) => {
      const ctx = this.viewContext($(id), CELL + 2);
      paint(ctx, CELL / 2 + 1);
    };
    mark('legend-dot', (ctx, c) => this.dot(ctx, c, c, false));
    mark('legend-marked-dot', (ctx, c) => this.dot(ctx, c, c, true));
    mark('legend-frame', (ctx) => this.frame(ctx, 6, 6, CELL - 12));
    mark('legend-cross', (ctx, c) => this.cross(ctx, c, c, CELL * this.style.crossArm));
    mark('legend-nearly-white', (ctx) => {
      ctx.fillStyle = '#fff';
      ctx.fillRect(1, 1, CELL, CELL);
      this.hatch(ctx, 1, 1, CELL);
    });
  }

  showLegend(legend, cross) {
    const words = { dot: legend.dot, 'marked-dot': legend.markedDot, frame: legend.frame, cross: legend.cross,
      'nearly-white': legend.nearlyWhite };
    for (const [key, text] of Object.entries(words)) $(`legend-${key}-words`).textContent = text;
    $('legend-cross').parentElement.hidden = !cross;
  }
}
