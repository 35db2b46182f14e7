// "Font": the chooser of the bundled faces, with style, size, underline,
// strikeout and colour, and a sample. OK gives the new description, Cancel
// (or Esc) none.
import { FACES, PIXELS_PER_POINT, drawText, points } from './fonts.js';

export class FontChooser {
  constructor(dialog) {
    this.dialog = dialog;
    this.face = dialog.querySelector('#font-face');
    this.style = dialog.querySelector('#font-style');
    this.size = dialog.querySelector('#font-size');
    this.underline = dialog.querySelector('#font-underline');
    this.strikeout = dialog.querySelector('#font-strikeout');
    this.color = dialog.querySelector('#font-color');
    this.sample = dialog.querySelector('#font-sample');
    for (const { name } of FACES) this.face.add(new Option(name, name));
    dialog.addEventListener('input', () => this.drawSample());
    dialog.addEventListener('change', () => this.drawSample());
  }

  // What the controls say, as a description; the height stays as it was
  // unless the size was changed.
  described() {
    const style = this.style.value;
    const pt = Math.round(Number(this.size.value));
    return {
      face: this.face.value,
      height: pt === this.startPoints ? this.start.height : -Math.round(pt * PIXELS_PER_POINT),
      bold: style.startsWith('bold'),
      italic: style.endsWith('italic'),
      underline: this.underline.checked,
      strikeout: this.strikeout.checked,
      color: this.color.value,
    };
  }

  drawSample() {
    const ctx = this.sample.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, this.sample.width, this.sample.height);
    const desc = { ...this.described(), height: -Math.min(40, Math.max(6, Number(this.size.value) || 12)) };
    drawText(ctx, desc, 8, 8, 'AaBbYyZz');
  }

  // Shows the chooser for `desc`; resolves with the chosen description, or
  // null when cancelled.
  choose(desc) {
    this.start = desc;
    this.startPoints = points(desc);
    this.face.value = desc.face;
    this.style.value = `${desc.bold ? 'bold' : ''}${desc.bold && desc.italic ? '-' : ''}${desc.italic ? 'italic' : ''}`
      || 'regular';
    this.size.value = String(this.startPoints);
    this.underline.checked = desc.underline;
    this.strikeout.checked = desc.strikeout;
    this.color.value = desc.color;
    this.drawSample();
    this.dialog.returnValue = '';
    this.dialog.showModal();
    return new Promise((done) => {
      this.dialog.addEventListener('close', () => {
        const ok = this.dialog.returnValue === 'ok' && this.size.checkValidity() && this.size.value !== '';
        done(ok ? this.described() : null);
      }, { once: true });
    });
  }
}
