// The angle sweep in a worker of its own, so that the page's input is never
// held while the core counts (a method at an angle takes a good part of a
// second on the software arithmetic): a module of the core of its own,
// given the picture to start from and the range (its share of the page's);
// it answers with the angles done and their CSV as it goes.
import createRotationCore from '../rotation-core.js';

const made = createRotationCore({ textOut() {} });
const MILLISECONDS_A_REPORT = 250;

onmessage = async ({ data }) => {
  const m = await made;
  m._rotation_start();
  m.HEAPU8.set(data.pixels, m._rotation_own_pixels());
  const bytes = m.lengthBytesUTF8(data.range) + 1;
  const at = m._malloc(bytes);
  m.stringToUTF8(data.range, at, bytes);
  const started = m._rotation_sweep_start_own(at) === 1;
  m._free(at);
  if (!started) {
    postMessage({ error: m.UTF8ToString(m._rotation_lab_error()) });
    return;
  }
  const count = m._rotation_sweep_count();
  let done = 0;
  let reported = performance.now();
  while (done < count) {
    done = m._rotation_sweep_step();
    if (done === count || performance.now() - reported > MILLISECONDS_A_REPORT) {
      postMessage({ done, count, csv: m.UTF8ToString(m._rotation_sweep_csv()) });
      reported = performance.now();
    }
  }
};
