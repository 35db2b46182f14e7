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
