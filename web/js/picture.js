// The drawing window's picture: the core's bytes shown in a <canvas> at a
// whole number of device pixels a picture pixel, and the text drawn into
// those bytes.
import { pngOf } from './files.js';
import { drawText, resolve } from './fonts.js';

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
    this.fit();
    // Fitted again whenever the room changes: the window, the zoom, the
    // panel above the picture (More opened) on a narrow screen.
    addEventListener('resize', () => this.fit());
    new ResizeObserver(() => this.fit()).observe(document.getElementById('panel'));
    this.showAll();
  }

  // The scale: as many device pixels a picture pixel as the device has to a
  // CSS pixel (so that browser zoom, which raises that ratio, enlarges the
  // picture), rounded to a whole number so that every picture pixel is a
  // sharp block; fewer where the room is too narrow for that, never less
  // than one. Fitted again when the room or the ratio changes (zoom,
  // another screen, turning a phone).
  fit() {
    const ratio = window.devicePixelRatio || 1;
    const window_ = this.canvas.parentElement;
    const windows = window_.parentElement;
    const border = window_.offsetWidth - window_.clientWidth;
    // and the room beside the picture for the scan bar's marks
    const style = getComputedStyle(window_);
    let room = windows.clientWidth - border - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    if (getComputedStyle(windows).flexDirection !== 'column') {
      // side by side: what the panel and the gap leave
      room -= document.getElementById('panel').offsetWidth + parseFloat(getComputedStyle(windows).columnGap || '0');
    }
    const fits = Math.floor(room * ratio / this.size);
    this.scale = Math.max(1, Math.min(Math.round(ratio), fits));
    // A large screen (a projector): more, so long as the explain panel
    // still fits beside the picture and the picture in the window's height.
    if (getComputedStyle(windows).flexDirection !== 'column') {
      const explain = document.getElementById('explain');
      const beside = room - parseFloat(getComputedStyle(explain).flexBasis) - parseFloat(getComputedStyle(windows).columnGap);
      const below = innerHeight - this.canvas.offsetTop - window_.offsetTop - border - parseFloat(style.paddingBottom)
        - parseFloat(getComputedStyle(document.body).paddingBottom);
      this.scale = Math.max(this.scale, Math.floor(Math.min(beside, below) * ratio / this.size));
    }
    const css = `${this.size * this.scale / ratio}px`;
    this.canvas.style.width = css;
    this.canvas.style.height = css;
    // On a device pixel's edge, too: a picture that starts between two is
    // shown blurred. The margins take up what lies above and to the left.
    this.canvas.style.margin = '0';
    const at = this.canvas.getBoundingClientRect();
    const snap = (v) => (Math.ceil(v * ratio - 0.001) - v * ratio) / ratio;
    this.canvas.style.margin = `${snap(at.top + scrollY)}px 0 0 ${snap(at.left + scrollX)}px`;
    if (this.ratioWatch) this.ratioWatch.removeEventListener('change', this.onRatio);
    this.ratioWatch = matchMedia(`(resolution: ${ratio}dppx)`);
    this.onRatio = () => this.fit();
    this.ratioWatch.addEventListener('change', this.onRatio, { once: true });
  }

  // Copies rows [top, bottom), columns [left, right) of the core's bytes
  // (blue, green, red) into the shown image (red, green, blue, opaque); or
  // of `src`, laid out alike, into `image`.
  convert(left, top, right, bottom, src = this.core.pixels(), image = this.image) {
    const dst = image.data;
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
    this.showingInstead = false;
  }

  // Another picture on the screen in place of this one (the picture by
  // generation): `bgr`, laid out as the core's bytes. The picture's bytes,
  // and the image kept of them, stay as they are.
  showInstead(bgr) {
    if (!this.instead) this.instead = this.ctx.createImageData(this.size, this.size);
    this.instead.data.fill(255);
    this.convert(0, 0, this.size, this.size, bgr, this.instead);
    this.ctx.putImageData(this.instead, 0, 0);
    this.showingInstead = true;
  }

  // The picture itself on the screen again.
  restore() {
    if (!this.showingInstead) return;
    this.ctx.putImageData(this.image, 0, 0);
    this.showingInstead = false;
  }

  // Shows what the scan changed since the last time.
  showChanged() {
    const r = this.core.takeChanged();
    if (!r) return;
    this.convert(r.left, r.top, r.right, r.bottom);
    this.ctx.putImageData(this.image, 0, 0, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  // Rows of red, green, blue and alpha bytes as wide as the picture into the
  // core's blue-green-red bytes `dst`, from row `top` on.
  fromRgba(rgba, dst, top = 0) {
    const stride = this.core.stride;
    const rows = rgba.length / (4 * this.size);
    for (let y = 0; y < rows; ++y)
      for (let x = 0, s = 4 * y * this.size, d = (top + y) * stride; x < this.size; ++x, s += 4, d += 3) {
        dst[d] = rgba[s + 2];
        dst[d + 1] = rgba[s + 1];
        dst[d + 2] = rgba[s];
      }
  }

  // The command's TextOut: the text drawn by the browser into the picture's
  // own bytes. Only the rows of its character cell are copied there and
  // back, with a quarter of an em to spare above and below: the cell's
  // ascent and descent are the face's Windows metrics, which bound its
  // glyphs (Windows clips them there).
  textOut(font, x, y, text) {
    const f = resolve(font);
    const spare = Math.ceil(f.em / 4) + 1;
    const top = Math.max(0, Math.min(this.size, y - spare));
    const bottom = Math.max(top, Math.min(this.size, y + f.ascent + f.descent + spare));
    if (bottom > top) {
      this.convert(0, top, this.size, bottom);
      this.workCtx.putImageData(this.image, 0, 0, 0, top, this.size, bottom - top);
      drawText(this.workCtx, font, x, y, text);
      this.fromRgba(this.workCtx.getImageData(0, top, this.size, bottom - top).data, this.core.pixels(), top);
    }
    this.core.markAllChanged();
  }

  // A picture of the user's own as the one "Draw" scans, and shown at once:
  // opaque RGBA of the picture's size, or null where the core has read it
  // into its own bytes already.
  setOwn(rgba) {
    if (rgba) this.fromRgba(rgba, this.core.ownPixels());
    this.core.showOwn();
    this.showAll();
  }

  // The picture as it is shown now, kept aside.
  snapshot() {
    return new ImageData(new Uint8ClampedArray(this.image.data), this.size, this.size);
  }

  // The picture as it is shown (or a snapshot of it), as PNG: a data: URL,
  // or a Blob to save.
  toPngUrl(snapshot) {
    if (!snapshot) return this.canvas.toDataURL('image/png');
    this.workCtx.putImageData(snapshot, 0, 0);
    return this.work.toDataURL('image/png');
  }

  // As shown, as an SVG document: white, and a rect for every run of
  // pixels of one colour in a row that is not white, with crisp edges.
  toSvg() {
    const { data } = this.ctx.getImageData(0, 0, this.size, this.size);
    const hex = (i) => `#${((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0')}`;
    const parts = [`<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" `
      + `width="${this.size}" height="${this.size}" viewBox="0 0 ${this.size} ${this.size}" `
      + `shape-rendering="crispEdges">\n<rect width="${this.size}" height="${this.size}" fill="#ffffff"/>\n`];
    for (let y = 0; y < this.size; ++y)
      for (let x = 0; x < this.size;) {
        const colour = hex(4 * (y * this.size + x));
        let end = x + 1;
        while (end < this.size && hex(4 * (y * this.size + end)) === colour) ++end;
        if (colour !== '#ffffff')
          parts.push(`<rect x="${x}" y="${y}" width="${end - x}" height="1" fill="${colour}"/>\n`);
        x = end;
      }
    parts.push('</svg>\n');
    return new Blob(parts, { type: 'image/svg+xml' });
  }

  // As shown, at `k` PNG pixels a picture pixel: each one a k x k block.
  toPngBlob(k = 1) {
    const out = document.createElement('canvas');
    out.width = out.height = this.size * k;
    const ctx = out.getContext('2d');
    ctx.imageSmoothingEnabled = false; // nearest neighbour
    ctx.drawImage(this.canvas, 0, 0, out.width, out.height);
    return pngOf(out);
  }
}
