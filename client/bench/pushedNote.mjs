// The record another device pushes for a benchmark note: plain fields at one time stamp, tagged
// "bench", around the note's document update (base64). Shared by the Chromium and desktop
// benchmarks so both seed the service with the same shape.
export function pushedNote(update, t) {
  return {
    id: crypto.randomUUID(),
    f: {
      kind: { v: 'note', t },
      colour: { v: 'default', t },
      notebook: { v: null, t },
      binned: { v: false, t },
    },
    u: { pinned: { v: false, t }, archived: { v: false, t }, tags: { v: ['bench'], t } },
    updates: [update],
  };
}
