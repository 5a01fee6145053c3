/**
 * Named moments of loading and the first list, for the real-window benchmark to read back with
 * `performance.getEntriesByType("mark")`. A page without the Performance API (jsdom, an old engine) simply
 * records nothing.
 */
export function mark(name: string): void {
  if (typeof performance !== "undefined" && typeof performance.mark === "function") performance.mark(name);
}

/** Marks `name` once the next frame has been drawn: a task queued from the frame's callback runs after it. */
export function markAfterPaint(name: string): void {
  if (typeof requestAnimationFrame !== "function") return;
  requestAnimationFrame(() => setTimeout(() => mark(name), 0));
}
