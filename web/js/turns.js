// The browser's turn, without waiting for the next frame: a task of its own
// after whatever is queued (a paint when one is due, a click), for work done
// in parts (the scan, the count of the holes).
export const nextTurn = () => new Promise((done) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => done();
  channel.port2.postMessage(null);
});
