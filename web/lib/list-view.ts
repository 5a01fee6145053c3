/**
 * How many cards a new list renders before its first paint: as many as reach
 * the bottom of the visible part of the list, and one more for a card cut by
 * that edge, so that the first frame of a list shows it whole while the rest
 * of its cards follow in steps after that frame.
 */

/** Cards rendered at first while nothing has been measured yet: more than a tall window shows. */
export const UNMEASURED_CARDS = 24;

/** Cards beyond those that fill the visible part: one cut by its lower edge, one for rounding. */
export const SPARE_CARDS = 1;

/**
 * Cards more that a page more renders before its first paint: the scroll that
 * brought it may still move the list on before the first step of its rest.
 */
export const AHEAD_CARDS = 8;

/** What a list's first render is sized from, in CSS pixels. */
export interface ListView {
  /** From the top of the list's content to the lower edge of its visible part (its scroll offset included). */
  readonly reach: number;
  /** The smallest step from one card's top to the next's seen so far; 0 while none has been measured. */
  readonly stride: number;
}

export const UNMEASURED: ListView = { reach: 0, stride: 0 };

/** The number of cards that fill `view` from the top of the list. */
export function cardsToFill(view: ListView): number {
  const { reach, stride } = view;
  if (!(stride > 0) || !Number.isFinite(reach) || !(reach > 0)) return UNMEASURED_CARDS;
  return Math.ceil(reach / stride) + SPARE_CARDS;
}

/** One measured box: its top and bottom in the viewport, in CSS pixels. */
export interface Edges {
  readonly top: number;
  readonly bottom: number;
}

/**
 * The view of a list from its box, its scroll offset, the viewport's height
 * and its first two cards (or placeholders). The list scrolls itself on wide
 * screens and with the document on narrow ones; either way what shows ends
 * at the nearer of its own lower edge and the viewport's. A step of cards
 * keeps the smallest ever measured, so a list is never sized from a larger one.
 */
export function measuredView(
  list: Edges, scrollTop: number, viewportHeight: number,
  cards: readonly Edges[], seen: ListView,
): ListView {
  const reach = Math.min(list.bottom, viewportHeight) - list.top + scrollTop;
  let stride = 0;
  if (cards.length >= 2) stride = cards[1].top - cards[0].top;
  else if (cards.length === 1) stride = cards[0].bottom - cards[0].top;
  if (!(stride > 0)) stride = seen.stride;
  else if (seen.stride > 0) stride = Math.min(stride, seen.stride);
  return { reach: Math.max(0, reach), stride };
}

/**
 * Cards a new list adds in its first step once its first cards are painted;
 * later steps are sized from the time the step before took.
 */
export const STEP_CARDS = 64;

/** The fewest and the most cards of one step. */
export const MIN_STEP_CARDS = 16;
export const MAX_STEP_CARDS = 128;

/**
 * The time one step may take, from the render of its cards to their layout,
 * in ms: two frames. Steps follow one another at once, not a frame apart, and
 * each costs about a frame's time on top of its own (the frame painted between
 * them), so fewer and larger steps bring the whole list sooner; a key typed
 * meanwhile waits for the step in hand (the keys after it hold the steps off).
 */
export const STEP_BUDGET_MS = 32;

/**
 * How many cards a list shows after its next step: `step` more than it shows
 * now, never more than `total`, and never fewer than it shows.
 */
export function nextStep(shown: number, total: number, step: number = STEP_CARDS): number {
  return Math.max(shown, Math.min(total, shown + Math.max(1, Math.floor(step))));
}

/**
 * The size of the step after one of `step` cards that took `tookMs`: as many
 * cards as fit the budget at that pace, but at most twice as many as before,
 * so that one quick step on an idle moment does not make the next a long one.
 * A time that cannot be right (none, negative, not a number) keeps the step.
 */
export function sizedStep(step: number, tookMs: number): number {
  if (!(tookMs >= 0) || !Number.isFinite(tookMs)) return step;
  const fitting = tookMs === 0 ? 2 * step : Math.floor((step * STEP_BUDGET_MS) / tookMs);
  return Math.min(MAX_STEP_CARDS, 2 * step, Math.max(MIN_STEP_CARDS, fitting));
}

/**
 * The height that the cards of a list not rendered yet will take: `rest`
 * cards, one every `stride` pixels. Held below the rendered cards, it gives
 * the list its whole height from its first frame, so that the scroll bar and
 * a jump to the end mean what they will mean once every card is there. Cards
 * are one line of each text and of one height, so the estimate is exact; until
 * a card has been measured it is nothing.
 */
export function restHeight(rest: number, stride: number): number {
  if (!(rest > 0) || !(stride > 0) || !Number.isFinite(rest * stride)) return 0;
  return rest * stride;
}

/** The keys that scroll the box holding the focus (or the page), unless the focus is in a field. */
const SCROLL_KEYS: ReadonlySet<string> = new Set(["End", "Home", "PageDown", "PageUp", "ArrowDown", "ArrowUp", " "]);

/**
 * Whether a key pressed outside any text field or select scrolls. Such a key
 * moves through a list as far as the list reaches when it acts, so a list
 * still arriving must be whole before it does.
 */
export function scrollsByKey(key: unknown, inField: boolean): boolean {
  return !inField && typeof key === "string" && SCROLL_KEYS.has(key);
}
