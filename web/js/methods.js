// The method chooser: the methods of the core's table (constants.json's
// "methods", the program's own scan first), the one the next "Draw" rotates
// by, with its one-line summary beneath.
const $ = (id) => document.getElementById(id);

export class MethodChooser {
  // `methods`: constants.json's list; `changed(name)` hears every choice.
  constructor(core, methods, changed) {
    this.core = core;
    this.methods = methods;
    this.select = $('method');
    this.select.replaceChildren(...methods.map((m) => Object.assign(document.createElement('option'),
      { value: m.name, textContent: m.name })));
    this.select.addEventListener('change', () => {
      this.apply();
      changed(this.name);
    });
    this.apply();
  }

  get name() { return this.select.value; }

  get method() { return this.methods[this.select.selectedIndex]; }

  // Sets the chooser (a name of the table, as the link gives it).
  set name(name) {
    this.select.value = name;
    this.apply();
  }

  apply() {
    this.core.setMethod(this.select.selectedIndex);
    $('method-summary').textContent = this.method.summary;
  }
}
