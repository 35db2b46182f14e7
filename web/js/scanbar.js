// The scan in the teacher's hand: while a "Draw" runs, or after it, the
// scan bar pauses and resumes it, steps it a row forward or back, shows the
// picture as it stood after any row (the slider) and stops it. The row read
// last is marked at the picture's left edge, where its writes landed at its
// right edge (the rows) and below it (the columns): nothing over the pixels.
// main.js runs the scan and asks here, between its parts, how far it may go
// (limit), waits here while paused (hold), and says when rows were read
// (progress).
const $ = (id) => document.getElementById(id);
const KEYS = { p: 'pause', P: 'pause', ',': 'back', '.': 'forward', s: 'stop', S: 'stop' };

export class ScanBar {
  // `say`: the status line; `showRow(n)`: shows the picture as it stood
  // after row n (true when it could); `paused()`: the scan paused or went
  // on; `changed()`: the picture shown changed.
  constructor(core, picture, { say, showRow, paused, changed }) {
    Object.assign(this, { core, picture, say, showRow, onPause: paused, changed, rows: core.size });
    Object.assign(this, { live: false, paused: false, stopped: false, pauseAt: null, steps: [], shown: 0 });
    this.bar = $('scan-bar');
    this.slider = $('scan-row');
    this.slider.max = String(this.rows);
    for (const what of ['pause', 'back', 'forward', 'stop']) $(`scan-${what}`).addEventListener('click', () => this.ask(what));
    this.slider.addEventListener('input', () => this.ask({ row: Number(this.slider.value) }));
    document.addEventListener('keydown', (e) => this.key(e));
    addEventListener('resize', () => this.mark());
    new ResizeObserver(() => this.mark()).observe($('picture'));
  }

  // The keys work but where one types, and not under a dialog.
  key(e) {
    const t = e.target;
    if (e.ctrlKey || e.altKey || e.metaKey || !(e.key in KEYS) || this.bar.hidden || t.closest('dialog[open]')
      || (t.tagName === 'INPUT' && !['range', 'checkbox'].includes(t.type)) || t.tagName === 'SELECT') return;
    e.preventDefault();
    this.ask(KEYS[e.key]);
  }

  // A scan starts: the bar shows at once; `pauseAt`, a link's row, pauses
  // it after that row.
  begin(pauseAt) {
    Object.assign(this, { live: true, paused: false, stopped: false, pauseAt, steps: [], shown: 0, landed: null,
      asked: false });
    this.bar.hidden = false;
    $('drawing').classList.add('scan-shown');
    this.picture.fit();
    this.update();
  }

  // How many of `n` rows the scan may read now.
  limit(n) {
    if (this.paused || this.stopped) return 0;
    return this.pauseAt === null ? n : Math.max(0, Math.min(n, this.pauseAt - this.core.rowsDone()));
  }

  // Rows were read. `quick`: a scan as fast as it goes says its row alone
  // while it runs (the figures cost the core a pass of their own).
  progress(quick = false) {
    this.shown = this.core.rowsDone();
    this.quick = quick;
    this.landed = quick ? undefined : this.core.rowLanded(); // undefined: not asked yet
    if (this.pauseAt !== null && this.shown >= this.pauseAt) {
      this.pauseAt = null;
      this.setPaused(true);
    }
    this.update();
  }

  // The scan ended (done, stopped, failed, the page ended): the bar stays,
  // to go over the rows it read.
  end() {
    Object.assign(this, { live: false, paused: false, steps: [], asked: this.stopped });
    this.release();
    this.update();
  }

  release() {
    if (this.wake) this.wake();
    this.wake = null;
  }

  ask(what) {
    if (what === 'stop' || what === 'pause') {
      if (!this.live) return;
      if (what === 'stop') this.stopped = true;
      else this.setPaused(!this.paused);
      this.release();
      return;
    }
    // A step or the slider pauses the scan there.
    if (this.live && !this.paused) this.setPaused(true);
    this.steps.push(what);
    this.asked = true;
    if (this.live) this.release();
    else this.runSteps();
  }

  setPaused(paused) {
    this.paused = paused;
    this.core.pause(paused);
    this.update();
    this.onPause();
  }

  // While paused: does what the bar asks, in order, until the scan goes on
  // or stops. False where a row forward failed (core.error()).
  async hold() {
    while (this.live && this.paused && !this.stopped) {
      if (!this.steps.length) await new Promise((done) => { this.wake = done; });
      if (!this.runSteps()) return false;
    }
    // It goes on from the picture it had got to.
    if (!this.stopped) this.goTo(this.core.rowsDone());
    return true;
  }

  runSteps() {
    while (this.steps.length) {
      const what = this.steps.shift();
      const row = what === 'back' ? this.shown - 1 : what === 'forward' ? this.shown + 1 : what.row;
      if (!this.goTo(Math.max(0, Math.min(this.rows, row)))) return false;
    }
    return true;
  }

  // The picture as it stood after `row`: read on by the scan where it has
  // not got there yet, else as the core has it of that row.
  goTo(row) {
    const done = this.core.rowsDone();
    if (this.live && row > done) {
      if (this.shown !== done) this.showRow(done);
      const ok = this.core.scan(row - done);
      this.picture.showChanged();
      this.progress();
      this.changed();
      if (!ok) this.live = false;
      return ok;
    }
    const moved = row <= done && row !== this.shown && this.showRow(row);
    if (moved) {
      this.shown = row;
      this.landed = this.core.rowLanded();
      this.changed();
    }
    this.update();
    if (moved && !this.live) this.say(`Shown as after ${this.rowText()}.`);
    return true;
  }

  get row() { return this.shown; }

  // "row 212 of 500: 3 102 pixels written"
  rowText() { return this.core.rowStatus(); }

  update() {
    const last = this.live ? this.rows : this.core.rowsDone();
    $('scan-pause').textContent = this.paused ? 'Resume' : 'Pause';
    $('scan-pause').disabled = $('scan-stop').disabled = !this.live;
    $('scan-back').disabled = this.shown === 0;
    $('scan-forward').disabled = this.shown >= last;
    this.slider.value = String(this.shown);
    // The figures where the scan stands still or a row is asked for.
    const full = this.live ? this.paused || !this.quick : this.asked;
    const text = full ? this.rowText() : `row ${this.shown} of ${this.rows}`;
    if (full && this.landed === undefined) this.landed = this.core.rowLanded();
    this.slider.setAttribute('aria-valuetext', text);
    // Said once the scan pauses, not at every row.
    $('status').setAttribute('aria-busy', String(this.live && !this.paused));
    if (this.live) this.say(`${this.paused ? 'Paused after' : 'Drawing…'} ${text}.`);
    this.mark();
  }

  mark() {
    const canvas = $('picture');
    const k = canvas.getBoundingClientRect().width / this.rows;
    const [x0, y0, side, thick] = [canvas.offsetLeft, canvas.offsetTop, this.rows * k, Math.max(3, k)];
    const l = !this.bar.hidden && this.shown > 0 && this.landed;
    const place = (id, on, left, top, width, height) => {
      $(id).hidden = !on;
      if (on) Object.assign($(id).style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });
    };
    place('row-mark', !this.bar.hidden && this.shown > 0, x0 - 9, y0 + (this.shown - 0.5) * k - thick / 2, 8, thick);
    place('landed-rows', l, x0 + side + 1, l && y0 + l.top * k, 8, l && Math.max(thick, (l.bottom - l.top) * k));
    place('landed-columns', l, l && x0 + l.left * k, y0 + side + 1, l && Math.max(thick, (l.right - l.left) * k), 8);
  }
}
