// The core, compiled to WebAssembly: the rotation command's two parts, the
// picture's bytes in the module's memory, the explanation of a pixel and the
// picture by generation of copy, and the rules the page shares with the
// program (the reading of seconds, the font sizes; its limits and defaults
// are in constants.json). Every number of "Draw" and every word of an
// explanation comes from here; the page only draws the text and shows the
// bytes.
import createRotationCore from '../rotation-core.js';
import { fetchFile } from './files.js';

const WASM = 'rotation-core.wasm';

// The module's code, compiled while it downloads where the server says what
// it is (application/wasm), else once it is all there.
async function compile(imports) {
  const response = await fetchFile(WASM);
  try {
    if ((response.headers.get('Content-Type') || '').startsWith('application/wasm'))
      return await WebAssembly.instantiateStreaming(response, imports);
    return await WebAssembly.instantiate(await response.arrayBuffer(), imports);
  } catch (e) {
    throw new Error(`${WASM}: the browser cannot compile it as WebAssembly (${e.message})`);
  }
}

// Fetches and compiles the module's code ourselves, so that a failure names
// the file and the reason (emscripten's own loader says only that it
// failed).
function loadModule(textOut) {
  let failed;
  const failure = new Promise((_, reject) => { failed = reject; });
  const made = createRotationCore({
    textOut,
    instantiateWasm(imports, receive) {
      compile(imports).then(({ instance, module }) => receive(instance, module), failed);
      return {};
    },
  });
  return Promise.race([made, failure]);
}

export async function loadCore(textOut) {
  const m = await loadModule(textOut);
  m._rotation_start();
  const size = m._rotation_size();
  const stride = m._rotation_stride();
  const viewSide = m._rotation_view_side();

  // Runs `call` with `text` as a NUL-terminated UTF-8 string in the module's
  // memory.
  const withText = (text, call) => {
    const bytes = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(bytes);
    try {
      m.stringToUTF8(text, at, bytes);
      return call(at);
    } finally {
      m._free(at);
    }
  };

  return {
    size,
    stride,
    viewSide, // the magnified views' cells across
    // The picture's bytes (blue, green, red; rows of `stride` bytes). A new
    // view each time: the memory may have grown since.
    pixels: () => new Uint8Array(m.HEAPU8.buffer, m._rotation_pixels(), stride * size),
    // The user's picture, laid out alike; "Draw" scans it instead of the
    // text while useOwn(true) holds.
    ownPixels: () => new Uint8Array(m.HEAPU8.buffer, m._rotation_own_pixels(), stride * size),
    useOwn: (use) => m._rotation_use_own(use ? 1 : 0),
    // A PNG (png.js's pngData) as the user's picture, read as the program
    // reads one, in the middle of the picture: '' or why it cannot be read
    // (the user's picture then stays as it was).
    readOwnPng(png) {
      const parts = [png.palette, png.transparency, png.rows];
      const at = parts.map((bytes) => (bytes ? m._malloc(Math.max(1, bytes.length)) : 0));
      try {
        parts.forEach((bytes, i) => { if (bytes) m.HEAPU8.set(bytes, at[i]); });
        const length = (bytes) => (bytes ? bytes.length : 0);
        return m.UTF8ToString(m._rotation_read_own_png(png.width, png.height, png.bitDepth, png.colourType,
          png.interlace, at[0], length(png.palette), at[1], length(png.transparency), at[2], length(png.rows)));
      } finally {
        at.forEach((a) => { if (a) m._free(a); });
      }
    },
    // The user's picture shown as it is, as the picture now.
    showOwn: () => m._rotation_show_own(),
    // "Draw" up to its scan; false on an error (error()).
    prepare(text) {
      const units = m._malloc(2 * Math.max(1, text.length));
      try {
        const view = new Uint16Array(m.HEAPU8.buffer, units, text.length);
        for (let i = 0; i < text.length; ++i) view[i] = text.charCodeAt(i);
        return m._rotation_prepare(units, text.length) === 1;
      } finally {
        m._free(units);
      }
    },
    // What the last prepared "Draw" read the entry as: the angle in degrees,
    // and whether the entry was a number as written.
    angle: () => ({ degrees: m._rotation_angle(), isNumber: m._rotation_angle_is_number() === 1 }),
    // The next `rows` rows of the scan; false on an error.
    scan: (rows) => m._rotation_scan(rows) === 1,
    rowsDone: () => m._rotation_rows_done(),
    // The scan bar's figures of the row shown: its status ("row 212 of 500:
    // 3 102 pixels written"), and where the writes of that row landed:
    // {left, top, right, bottom}, or null.
    rowStatus: () => m.UTF8ToString(m._rotation_row_status()),
    rowLanded() {
      const at = m._rotation_row_landed() >> 2;
      const [left, top, right, bottom] = m.HEAP32.subarray(at, at + 4);
      return right > left && bottom > top ? { left, top, right, bottom } : null;
    },
    stop: () => m._rotation_stop(),
    // Shows the picture as it stood after `row` of the last scan, up to the
    // row the scan has got to; false where there is no such row.
    showRow: (row) => m._rotation_show_row(row) === 1,
    // The scan bar paused the scan, or let it go on: a paused scan is
    // explained as of its row.
    pause: (paused) => m._rotation_pause(paused ? 1 : 0),
    error: () => m.UTF8ToString(m._rotation_error()),
    // What changed since the last call: {left, top, right, bottom}, or null.
    takeChanged() {
      const at = m._rotation_take_changed() >> 2;
      const [left, top, right, bottom] = m.HEAP32.subarray(at, at + 4);
      return right > left && bottom > top ? { left, top, right, bottom } : null;
    },
    markAllChanged: () => m._rotation_mark_all_changed(),
    // Why pixel (x, y) is what it is, as the core says it in one object:
    // {state: 'explained', heading, words, views, legend}, or {state:
    // 'nothing'} before the first "Draw" has ended, {state: 'running'} while
    // one runs and {state: 'undrawn'} while a picture of one's own is shown
    // as it was opened. `views` are the two magnified views (the pixel, and
    // where it came from), each null or {caption, centre: {x, y} (the
    // picture's pixel in its middle), cells: [[colour, nearly white]] row by
    // row, dots: [{x, y, marked}] in the order they are drawn, cross: {x, y}
    // or null}, the dots and the cross in cells from the view's top-left
    // corner. `legend` is what the views' marks mean: {dot, markedDot,
    // frame, cross, nearlyWhite}. `layers`: {numbers, bits}, the layers
    // below the reason that the words hold, and byGeneration: the picture is
    // shown coloured by generation (the views show it so, the words say so).
    explain(x, y, layers = { numbers: false, bits: false }) {
      const said = JSON.parse(m.UTF8ToString(m._rotation_explain(x, y, layers.byGeneration ? 1 : 0,
        layers.numbers ? 1 : 0, layers.bits ? 1 : 0)));
      if (said.state === 'outside') throw new Error(`no pixel (${x}, ${y}) in the picture`);
      return said;
    },
    // The totals of the scan the explanations are of, in words, counted in
    // parts (the holes take a while): each call counts `rows` more rows and
    // gives '' until all are counted.
    totals: (rows) => m.UTF8ToString(m._rotation_explain_totals(rows)),
    // The last explanation's figure as SVG, its views coloured as its cells.
    explainSvg: () => m.UTF8ToString(m._rotation_explain_svg()),
    // The picture as it stands painted by generation of copy, laid out as
    // pixels(), or null where there is no finished picture; the picture
    // itself stays as it is.
    generationPixels() {
      const at = m._rotation_generation_pixels();
      return at ? new Uint8Array(m.HEAPU8.buffer, at, stride * size) : null;
    },
    // The highest generation in the picture, and a generation's colour
    // ('#rrggbb') and its name.
    highestGeneration: () => m._rotation_highest_generation(),
    generationColour: (g) => `#${m._rotation_generation_colour(g).toString(16).padStart(6, '0')}`,
    generationName: (g) => m.UTF8ToString(m._rotation_generation_name(g)),
    // The lab. The method the next "Draw" rotates by: its place in
    // constants.json's "methods".
    setMethod: (index) => m._rotation_set_method(index),
    // The faults of the last "Draw" under its method, or null where its scan
    // did not finish or the picture changed since: {method, missed, extra,
    // twice, lost, restored, tripLost, tripAdded, marks: {missed, extra,
    // twice}}, each list of marks the pixels' indices y * size + x in scan
    // order; or {error}.
    faults: () => JSON.parse(m.UTF8ToString(m._rotation_lab_faults())),
    // The same counts for method `index` of the table on the same picture
    // and angle (a row of the faults table), or null.
    faultsOf: (index) => JSON.parse(m.UTF8ToString(m._rotation_lab_table_row(index))),
    // The round trip's picture (after faults()), laid out as pixels(): the
    // restored pixels black, the lost and added in their colours; or null.
    roundTripPixels() {
      const at = m._rotation_lab_round_trip();
      return at ? new Uint8Array(m.HEAPU8.buffer, at, stride * size) : null;
    },
    // A pace as `rotation --pace` reads it: the seconds, or null when the
    // program would refuse it.
    readPace(text) {
      const seconds = withText(text, (at) => m._rotation_read_pace(at));
      return seconds >= 0 ? seconds : null;
    },
    // The program's message for a refused pace. The value is quoted as
    // typed: a page has no terminal for it to drive, so nothing is escaped.
    paceError: (what, text) => withText(what, (w) => withText(`'${text}'`,
      (q) => m.UTF8ToString(m._rotation_pace_error(w, q)))),
    // The font chooser's sizes at the picture's resolution.
    pointsToHeight: (points) => m._rotation_points_to_height(points),
    emToPoints: (em) => m._rotation_em_to_points(em),
    // The module itself and its strings, for comparesweep.js's calls.
    module: m,
    withText,
  };
}
