// The site's own files, fetched so that a failure says which file and why
// (the browser's own words are only "Failed to fetch").
export async function fetchFile(path) {
  let response;
  try {
    response = await fetch(path);
  } catch (e) {
    throw new Error(`${path}: the server cannot be reached, and the page has no copy of the file `
      + `kept for offline use (${e.message})`);
  }
  if (!response.ok) {
    const reason = `${response.status}${response.statusText ? ` ${response.statusText}` : ''}`;
    throw new Error(`${path}: the server answered ${reason}`);
  }
  return response;
}

// Saves `blob` as a download named `name`.
export function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// A canvas as a PNG Blob.
export const pngOf = (canvas) => new Promise((done) => canvas.toBlob(done, 'image/png'));
