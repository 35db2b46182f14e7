// The drawing window's picture: the core's bytes shown in a <canvas>, one
// picture pixel to one device pixel, and the text drawn into those bytes.
import { drawText } from './fonts.js';

export class Picture {
  constructor(canvas, core) {
    this.canvas = canvas;
    this.core = core;
    this.size = core.size;
    this.ctx = canvas.getContext('2d', { alpha: false });
    this.image = this.ctx.createImageData(this.size, this.size);
    this.image.data.fill(255);
    // Where the text is drawn: the picture as it stands, then the text.
    this.work = document.createElement('canvas');
    this.work.width = this.work.height = this.size;
    this.workCtx = this.work.getContext('2d', { willReadFrequently: true });
    this.fitToDevicePixels();
    this.showAll();
  }

  // CSS pixels are device pixels over the ratio: the canvas is sized so that
  // each of its pixels is one device pixel, and sized again when the ratio
  // changes (zoom, another screen).
  fitToDevicePixels() {
    const ratio = window.devicePixelRatio || 1;
    this.canvas.style.width = `${this.size / ratio}px`;
    this.canvas.style.height = `${this.size / ratio}px`;
    matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', () => this.fitToDevicePixels(),
      { once: true });
  }

  // Copies rows [top, bottom), columns [left, right) of the core's bytes
  // (blue, green, red) into the shown image (red, green, blue, opaque).
  convert(left, top, right, bottom) {
    const src = this.core.pixels();
    const dst = this.image.data;
    const stride = this.core.stride;
    for (let y = top; y < bottom; ++y) {
      let s = y * stride + 3 * left;
      let d = 4 * (y * this.size + left);
      for (let x = left; x < right; ++x, s += 3, d += 4) {
        dst[d] = src[s + 2];
        dst[d + 1] = src[s + 1];
        dst[d + 2] = src[s];
      }
    }
  }

  showAll() {
    this.core.takeChanged();
    this.convert(0, 0, this.size, this.size);
    this.ctx.putImageData(this.image, 0, 0);
  }

  // Shows what the scan changed since the last time.
  showChanged() {
    const r = this.core.takeChanged();
    if (!r) return;
    this.convert(r.left, r.top, r.right, r.bottom);
    this.ctx.putImageData(this.image, 0, 0, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  // The command's TextOut: the text drawn by the browser into the picture's
  // own bytes.
  textOut(font, x, y, text) {
    this.convert(0, 0, this.size, this.size);
    this.workCtx.putImageData(this.image, 0, 0);
    drawText(this.workCtx, font, x, y, text);
    const drawn = this.workCtx.getImageData(0, 0, this.size, this.size).data;
    const dst = this.core.pixels();
    const stride = this.core.stride;
    for (let y0 = 0; y0 < this.size; ++y0)
      for (let x0 = 0, s = 4 * y0 * this.size, d = y0 * stride; x0 < this.size; ++x0, s += 4, d += 3) {
        dst[d] = drawn[s + 2];
        dst[d + 1] = drawn[s + 1];
        dst[d + 2] = drawn[s];
      }
    this.core.markAllChanged();
  }

  // The picture as it is shown, as PNG: a data: URL, or a Blob to save.
  toPngUrl() {
    return this.canvas.toDataURL('image/png');
  }

  toPngBlob() {
    return new Promise((done) => this.canvas.toBlob(done, 'image/png'));
  }
}
