/**
 * When the result list asks for its next page: once the sentinel at its end
 * comes within this many pixels of the scrolling box, above or below.
 */
export const LOAD_MORE_MARGIN_PX = 360;

/** The observer's root margin: grown above and below, not at the sides. */
export const LOAD_MORE_ROOT_MARGIN = `${LOAD_MORE_MARGIN_PX}px 0px`;

/** The scroll test of the list itself: less than the margin left below the visible part. */
export function isNearListEnd(box: { scrollHeight: number; scrollTop: number; clientHeight: number }): boolean {
  return box.scrollHeight - box.scrollTop - box.clientHeight < LOAD_MORE_MARGIN_PX;
}

/** The list scrolls by itself (wide screens) rather than with the document (narrow screens). */
export function scrollsItself(box: { scrollHeight: number; clientHeight: number }): boolean {
  return box.scrollHeight > box.clientHeight;
}
