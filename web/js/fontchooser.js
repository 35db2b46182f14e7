// "Font": the chooser of the bundled faces, with style, size, underline,
// strikeout and colour, and a sample. OK gives the new description, Cancel
// (or Esc) none. The size is checked by the browser's own form validation
// against the program's limits: OK with no size, or one out of range, says
// so and keeps the chooser open with every other choice as it was.
import { drawText, ensure, faceNames, resolve } from './fonts.js';

export const SAMPLE = 'AaBbYyZz';

export class FontChooser {
  // `core` gives the limits and the sizes' rule.
  constructor(dialog, core) {
    this.dialog = dialog;
    this.core = core;
    this.face = dialog.querySelector('#font-face');
    this.style = dialog.querySelector('#font-style');
    this.size = dialog.querySelector('#font-size');
    this.underline = dialog.querySelector('#font-underline');
    this.strikeout = dialog.querySelector('#font-strikeout');
    this.color = dialog.querySelector('#font-color');
    this.sample = dialog.querySelector('#font-sample');
    this.size.min = String(core.constants.smallestPoints);
    this.size.max = String(core.constants.largestPoints);
    for (const name of faceNames()) this.face.add(new Option(name, name));
    dialog.addEventListener('input', () => this.drawSample());
    dialog.addEventListener('change', () => this.drawSample());
  }

  // The size in points that a description shows in the chooser.
  points(desc) {
    return this.core.emToPoints(resolve(desc).em);
  }

  // What the controls say, as a description; the height stays as it was
  // unless the size was changed.
  described() {
    const style = this.style.value;
    const pt = Number(this.size.value);
    return {
      face: this.face.value,
      height: pt === this.startPoints ? this.start.height : this.core.pointsToHeight(pt),
      bold: style.startsWith('bold'),
      italic: style.endsWith('italic'),
      underline: this.underline.checked,
      strikeout: this.strikeout.checked,
      color: this.color.value,
    };
  }

  // The sample at a size that fits its box, once its face is loaded.
  async drawSample() {
    const pt = Number(this.size.value);
    const desc = { ...this.described(), height: -Math.min(40, Math.max(6, Number.isInteger(pt) && pt > 0 ? pt : 12)) };
    try {
      await ensure(desc);
    } catch {
      return; // the sample stays as it was; OK reports the face when it is used
    }
    const ctx = this.sample.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, this.sample.width, this.sample.height);
    drawText(ctx, desc, 8, 8, SAMPLE);
  }

  // Shows the chooser for `desc`; resolves with the chosen description, or
  // null when cancelled.
  choose(desc) {
    this.start = desc;
    this.startPoints = this.points(desc);
    this.face.value = desc.face;
    this.style.value = desc.bold ? (desc.italic ? 'bold-italic' : 'bold') : desc.italic ? 'italic' : 'regular';
    this.size.value = String(this.startPoints);
    this.underline.checked = desc.underline;
    this.strikeout.checked = desc.strikeout;
    this.color.value = desc.color;
    this.drawSample();
    this.dialog.returnValue = '';
    this.dialog.showModal();
    return new Promise((done) => {
      // OK submits the form, which the browser lets through only when the
      // size is valid; anything else closes the chooser as Cancel.
      this.dialog.addEventListener('close', () => done(this.dialog.returnValue === 'ok' ? this.described() : null),
        { once: true });
    });
  }
}
