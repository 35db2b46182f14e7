// The core, compiled to WebAssembly: the rotation command's two parts and
// the picture's bytes in the module's memory. Every number of "Draw" comes
// from here; the page only draws the text and shows the bytes.
import createRotationCore from '../rotation-core.js';

export async function loadCore(textOut) {
  const m = await createRotationCore({ textOut });
  m._rotation_start();
  const size = m._rotation_size();
  const stride = m._rotation_stride();
  return {
    size,
    stride,
    // The picture's bytes (blue, green, red; rows of `stride` bytes). A new
    // view each time: the memory may have grown since.
    pixels: () => new Uint8Array(m.HEAPU8.buffer, m._rotation_pixels(), stride * size),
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
    // The next `rows` rows of the scan; false on an error.
    scan: (rows) => m._rotation_scan(rows) === 1,
    rowsDone: () => m._rotation_rows_done(),
    stop: () => m._rotation_stop(),
    error: () => m.UTF8ToString(m._rotation_error()),
    // What changed since the last call: {left, top, right, bottom}, or null.
    takeChanged() {
      const at = m._rotation_take_changed() >> 2;
      const [left, top, right, bottom] = m.HEAP32.subarray(at, at + 4);
      return right > left && bottom > top ? { left, top, right, bottom } : null;
    },
    markAllChanged: () => m._rotation_mark_all_changed(),
  };
}
