/**
 * Runs `then` once the next frame has been painted: a frame callback runs just
 * before the paint, and a zero timeout from there runs after it. Returns the
 * cleanup, which also stops whatever `then` started.
 */
export function afterNextPaint(then: () => () => void): () => void {
  let stop: (() => void) | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = (run: () => void) =>
    typeof window.requestAnimationFrame === "function" ? window.requestAnimationFrame(run) : undefined;
  const afterFrame = () => {
    timer = setTimeout(() => {
      timer = undefined;
      stop = then();
    }, 0);
  };
  const id = frame(afterFrame);
  if (id === undefined) afterFrame();
  return () => {
    if (id !== undefined) window.cancelAnimationFrame(id);
    if (timer !== undefined) clearTimeout(timer);
    stop?.();
  };
}
