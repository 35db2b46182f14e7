// The picture by generation of copy, on the screen only: the check box
// under "More". Every pixel the scan wrote shows in the colour of its
// generation (the core paints them: a copy of the text dark red, a copy of
// a copy orange, and so on); the picture's bytes, and so the next "Draw",
// stay the plain scan's. "Save as PNG" saves what is shown, and says so.
const $ = (id) => document.getElementById(id);

export class GenerationView {
  constructor(core, picture, label) {
    this.core = core;
    this.picture = picture;
    this.box = $('by-generation');
    this.saveLabel = $('save').textContent;
    this.shown = false; // the picture by generation is on the screen
    $('by-generation-label').textContent = label;
    this.box.addEventListener('change', () => this.update());
  }

  // The picture by generation while the box is ticked and the picture is
  // finished (not while a "Draw" runs, nor before the first); else the
  // picture itself.
  update() {
    const painted = this.box.checked ? this.core.generationPixels() : null;
    if (painted) this.picture.showInstead(painted);
    else this.picture.restore();
    this.shown = Boolean(painted);
    $('save').textContent = this.shown ? `${this.saveLabel} (coloured by generation)` : this.saveLabel;
    const legend = $('generation-legend');
    const highest = this.shown ? this.core.highestGeneration() : 0;
    legend.replaceChildren(...Array.from({ length: highest }, (_, i) => {
      const swatch = Object.assign(document.createElement('span'), { className: 'swatch' });
      swatch.style.background = this.core.generationColour(i + 1);
      const item = document.createElement('li');
      item.append(swatch, `${i + 1}: ${this.core.generationName(i + 1)}`);
      return item;
    }));
    legend.hidden = highest === 0;
  }
}
